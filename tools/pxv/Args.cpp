// Argument parsing shared by the pxv commands (see Command.h).
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Command.h"
#include "pxvision/image/PxImage.h"

namespace pxv {

// The two escaped bytes are the UTF-8 multiplication sign. The sizes are 64-bit so that a result
// too large for int can still be named.
std::string NoMemory(int64_t width, int64_t height) {
    return "not enough memory for a " + std::to_string(width) + " \xC3\x97 " +
           std::to_string(height) + " image";
}

int ParseInt(const std::string& text, const char* what) {
    // strtol sets errno on overflow but does not clear it on success, so an old ERANGE would
    // otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, because strtol then returns 0 with end at the terminator. The
    // explicit bounds matter where long has 64 bits: 3000000000 fits there but would be cut by the
    // cast to int.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) {
        throw UsageError{std::string("bad ") + what + ": '" + text + "' is not an integer"};
    }
    return static_cast<int>(v);
}

double ParseDouble(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const double v = strtod(text.c_str(), &end);
    // The same checks as in ParseInt, without the int bounds; ERANGE catches values such as 1e999.
    if (text.empty() || *end != '\0' || errno == ERANGE) {
        throw UsageError{std::string("bad ") + what + ": '" + text + "' is not a number"};
    }
    return v;
}

// Call it after the image is loaded, since the rectangle is clipped to the image's size:
// 90,70,20,20 on a 100 x 80 image becomes left 90, top 70, right 100, bottom 80.
void ApplyAreaOption(const ParsedArgs& a, CPxImage& image, const std::string& path) {
    if (!a.Has("--aoi")) return;
    const AreaRect r = ParseArea(a.Value("--aoi"), "--aoi");
    CRect area(r.left, r.top, r.right, r.bottom);
    if (!area.IntersectRect(area, image.GetRect()))
        throw Failure{"the --aoi rectangle lies outside '" + path + "'"};
    image.GetImageInfo().SetAOIRect(area);
}

namespace {

// "-5", "-0.5", "-.5": a negative number, which is an operand, not an option.
bool isNegativeNumber(const std::string& a) {
    // Only the start is examined, so "-5x" also becomes an operand and is left for the number
    // parser to refuse. The length tests keep "-" and "-." out.
    return a.size() > 1 && a[0] == '-' &&
           ((a[1] >= '0' && a[1] <= '9') || (a[1] == '.' && a.size() > 2));
}

// Names must match exactly, without abbreviations. The result points into options, so it is valid
// only as long as that vector is unchanged.
const Option* findOption(const std::vector<Option>& options, const std::string& name) {
    for (const Option& o : options)
        if (name == o.name) return &o;
    return nullptr;
}

}  // namespace

// "10,20,30,40" gives left 10, top 20, right 40, bottom 60; right and bottom lie one past the last
// column and row.
AreaRect ParseArea(const std::string& text, const char* option) {
    const std::string name(option);
    int v[4];
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        // The first three numbers must end at a comma and the fourth takes all the rest, so in
        // "1,2,3,4,5" the last piece is "4,5", which ParseInt refuses.
        const size_t end = i < 3 ? text.find(',', start) : text.size();
        if (end == std::string::npos) throw UsageError{name + " takes X,Y,W,H"};
        v[i] = ParseInt(text.substr(start, end - start), option);
        start = end + 1;
    }
    if (v[2] <= 0 || v[3] <= 0) throw UsageError{"the " + name + " width and height must be positive"};
    // Added in 64 bits because two valid ints can overflow int, as 2147483647 + 1 would; the casts
    // below are made after the range check.
    const int64_t right = int64_t(v[0]) + v[2], bottom = int64_t(v[1]) + v[3];
    if (right > INT32_MAX || bottom > INT32_MAX) throw UsageError{"the " + name + " rectangle is too large"};
    return AreaRect{v[0], v[1], int(right), int(bottom)};
}

ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<Option>& options) {
    ParsedArgs parsed;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // optionsEnded is tested first, so after one "--" everything is an operand, a second "--"
        // included. The empty test must precede a[0].
        if (optionsEnded || a == "-" || a.empty() || a[0] != '-' || isNegativeNumber(a)) {
            parsed.operands.push_back(a);
            continue;
        }
        if (a == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t eq = a.find('=');
        // Without "=", eq is npos and substr returns the whole argument.
        const std::string name = a.substr(0, eq);
        const Option* o = findOption(options, name);
        if (!o) throw UsageError{"unknown option '" + name + "'"};
        if (!o->value) {
            if (eq != std::string::npos) throw UsageError{name + " takes no value"};
            parsed.values[name] = std::string();
        } else if (eq != std::string::npos) {
            parsed.values[name] = a.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            // The next argument is taken whatever it looks like, so "--tolerance -1" works; the
            // increment keeps the loop from reading it again.
            parsed.values[name] = args[++i];
        } else {
            throw UsageError{name + " needs a value (" + o->value + ")"};
        }
    }
    return parsed;
}

}  // namespace pxv
