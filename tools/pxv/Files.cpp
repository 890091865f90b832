/*
 * Reads the size limits from the command line, hands them to the library, and tests computed
 * result sizes against them. TakeLimitOptions has to run before images are read or CheckResultSize
 * is called, as both depend on the limits it sets. The limits are library-wide state, so they hold
 * for whatever follows in the process.
 */
#include "Files.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Command.h"

namespace pxv {

namespace {

uint64_t parseAmount(const std::string& option, const std::string& text) {
    uint64_t value = 0;
    size_t i = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        // Tested before multiplying, so that value * 10 + 9 cannot wrap around.
        if (value > (UINT64_MAX - 9) / 10) throw UsageError{option + ": '" + text + "' is too large"};
        value = value * 10 + uint64_t(text[i] - '0');
    }
    int shift = 0;
    // Exactly one character left over is taken as the unit, in either case: "4K" is 4 << 10 =
    // 4096, while "2KB" leaves two and fails below.
    if (i + 1 == text.size()) {
        const char unit = char(text[i] | 0x20);
        shift = unit == 'k' ? 10 : unit == 'm' ? 20 : unit == 'g' ? 30 : unit == 't' ? 40 : -1;
        ++i;
    }
    if (i == 0 || i != text.size() || shift < 0)
        throw UsageError{option + ": '" + text + "' is not a whole number (with K, M, G or T)"};
    // 16777215T still fits, but 16777216T would be 2 to the power 64 and shift out to 0.
    if (shift && value > (UINT64_MAX >> shift)) throw UsageError{option + ": '" + text + "' is too large"};
    return value << shift;
}

}  // namespace

void TakeLimitOptions(std::vector<std::string>& args) {
    std::vector<std::string> kept;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Set before the test below, so the "--" itself is kept and ParseArgs still sees it.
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
        // 0 is replaced here for pixels, because pxv's default differs from the library's; for
        // bytes it is passed on.
        if (name == "--max-pixels")
            px::SetDIBPixelLimit(amount ? amount : kPxvPixelLimit);
        else
            px::SetDIBByteLimit(amount);
    }
    // args changes only when everything parsed; after an exception it is as before, though limits
    // set by earlier options remain.
    args.swap(kept);
}

std::string CheckResultSize(double width, double height, const CPxImage& model) {
    // Computed in double, so huge sizes cannot wrap around to a small product; fractions count as
    // a whole pixel.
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
