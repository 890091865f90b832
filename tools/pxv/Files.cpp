#include "Files.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Command.h"
#include "pxvision/platform/PxFile.h"
#include "pxvision/platform/PxSafeFile.h"

namespace pxv {

namespace {

// A bitmap's headers and palette on top of its pixel data: what standard input may hold
// beyond the byte limit.
constexpr uint64_t kHeaderRoom = 64 * 1024;

constexpr const char* kNotABitmap =
    "not a readable bitmap of 8, 16, 24, 32, 48, 64, 96 or 128 bits within the limits";

// Reads standard input in full into `data`; false with `why` set when it cannot be read or
// holds more than `limit` bytes.
bool readStandardInput(std::vector<BYTE>& data, uint64_t limit, std::string& why) {
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            why = std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        if (data.size() + size_t(n) > limit) {
            why = "more than " + std::to_string(limit) + " bytes (raise --max-bytes)";
            return false;
        }
        data.insert(data.end(), buf, buf + n);
    }
}

uint64_t parseAmount(const std::string& option, const std::string& text) {
    uint64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (value > (UINT64_MAX - 9) / 10) throw UsageError{option + ": '" + text + "' is too large"};
        value = value * 10 + uint64_t(text[i] - '0');
    }
    int shift = 0;
    if (i + 1 == text.size()) {
        const char unit = char(text[i] | 0x20);
        shift = unit == 'k' ? 10 : unit == 'm' ? 20 : unit == 'g' ? 30 : unit == 't' ? 40 : -1;
        ++i;
    }
    if (i == 0 || i != text.size() || shift < 0)
        throw UsageError{option + ": '" + text + "' is not a whole number (with K, M, G or T)"};
    if (shift && value > (UINT64_MAX >> shift)) throw UsageError{option + ": '" + text + "' is too large"};
    return value << shift;
}

}  // namespace

std::string LoadInput(CPxImage& image, const std::string& path) {
    if (path == "-") {
        std::vector<BYTE> data;
        std::string why;
        if (!readStandardInput(data, px::GetDIBByteLimit() + kHeaderRoom, why))
            return "cannot read standard input: " + why;
        if (!px::LoadDIB(image, data.data(), data.size()))
            return std::string("cannot read standard input: ") + kNotABitmap;
        return "";
    }
    CFile file;
    std::string why;
    int err = 0;
    if (!px::OpenRegularFile(file, path.c_str(), &why, &err)) {
        if (err == EINVAL) why += " (pxv reads standard input as '-')";
        return "cannot read '" + path + "': " + why;
    }
    if (!px::LoadDIB(image, file)) return "cannot read '" + path + "': " + kNotABitmap;
    return "";
}

void TakeLimitOptions(std::vector<std::string>& args) {
    std::vector<std::string> kept;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--") optionsEnded = true;
        std::string name = a, value;
        const size_t eq = a.find('=');
        if (eq != std::string::npos) {
            name = a.substr(0, eq);
            value = a.substr(eq + 1);
        }
        if (optionsEnded || (name != "--max-pixels" && name != "--max-bytes")) {
            kept.push_back(a);
            continue;
        }
        if (eq == std::string::npos) {
            if (i + 1 >= args.size()) throw UsageError{name + " needs a number"};
            value = args[++i];
        }
        const uint64_t amount = parseAmount(name, value);
        if (name == "--max-pixels")
            px::SetDIBPixelLimit(amount);
        else
            px::SetDIBByteLimit(amount);
    }
    args.swap(kept);
}

std::string CheckResultSize(double width, double height, const CPxImage& model) {
    const double pixels = std::ceil(width) * std::ceil(height);
    const double bytes = pixels * model.GetByteCount();
    if (pixels <= double(px::GetDIBPixelLimit()) && bytes <= double(px::GetDIBByteLimit())) return "";
    char text[160];
    std::snprintf(text, sizeof text,
                  "the result would be %.0f x %.0f pixels (%.0f bytes), above the limits of %llu "
                  "pixels and %llu bytes (--max-pixels, --max-bytes)",
                  std::ceil(width), std::ceil(height), bytes,
                  (unsigned long long)px::GetDIBPixelLimit(), (unsigned long long)px::GetDIBByteLimit());
    return text;
}

}  // namespace pxv
