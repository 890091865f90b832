// Reading and writing images for the pxv commands, status lines and warnings (see Command.h).
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Command.h"
#include "pxvision/image/PxImage.h"
#include "pxvision/image/PxImageFile.h"
#include "pxvision/platform/PxFile.h"

namespace pxv {

namespace {

// One set of options serves the whole process. Say, Warn and stdoutFormat read it at each call, so
// a change made through MutableGlobals() takes effect from the next call on.
GlobalOptions g_globals;

std::string shownName(const std::string& path) {
    return path == "-" ? std::string("standard input") : "'" + path + "'";
}

// The option that lifts a limit, for messages about files over it.
std::string limitHint(const px::ImageFileResult& r) {
    // The hint is chosen by the wording of the library's message, so the texts searched for here
    // must keep matching it. A message that names 4 GiB gets no hint, even though its error is
    // kTooLarge.
    if (r.error != px::ImageFileError::kTooLarge || r.message.find("4 GiB") != std::string::npos)
        return std::string();
    if (r.message.find(" bytes") != std::string::npos) return "; raise the limit with --max-bytes N";
    return "; raise the limit with --max-pixels N";
}

// Standard input in full, at most the byte limit and room for headers and a palette.
std::vector<uint8_t> readStandardInput() {
    const uint64_t limit = px::GetDIBByteLimit() + 64 * 1024;
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        // A signal that arrives before any byte was read makes read fail with EINTR. That is no
        // input error, so the loop reads again.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Failure{std::string("cannot read standard input: ") + strerror(errno)};
        if (n == 0) break;
        // Tested before the chunk is appended, so the vector never holds more than the limit.
        // Input of exactly limit bytes still passes.
        if (bytes.size() + size_t(n) > limit)
            throw Failure{"cannot read standard input: more than " + std::to_string(limit) +
                          " bytes (raise --max-bytes)"};
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    return bytes;
}

void writeStandardOutput(const BYTE* data, size_t n) {
    // write bypasses the buffer of stdout, so text printed earlier must go out first or it would
    // land after the image bytes.
    fflush(stdout);
    while (n > 0) {
        const ssize_t done = ::write(STDOUT_FILENO, data, n);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) throw Failure{std::string("cannot write standard output: ") + strerror(errno)};
        // write may take fewer bytes than asked, as on a pipe: if 65536 of 100000 are taken, the
        // next turn sends the remaining 34464.
        data += done;
        n -= size_t(done);
    }
}

px::ImageFormat stdoutFormat() {
    const std::string& f = g_globals.stdoutFormat;
    if (f.empty()) return px::ImageFormat::kBmp;
    // The dot makes the value look like a file extension, so "png" is looked up as ".png". An
    // unknown value gives kUnknown, which CheckOutputName reports.
    return px::ImageFormatOfPath(("." + f).c_str());
}

void warnAboutResult(const CPxImage& image, px::ImageFormat format) {
    const std::string caution = px::ImageFileWarning(image, format);
    if (!caution.empty()) Warn(caution);
    // A result over the load limits in effect: say how to read it back.
    const uint64_t pixels = uint64_t(image.Width()) * uint64_t(image.Height());
    const uint64_t bytes = uint64_t(image.GetDataSizeBytes());
    std::string options;
    // The limits are tested separately, so the advice can name either option or both. With a pixel
    // limit of 1000000, a 2000 x 1000 result gives --max-pixels 2000000.
    if (pixels > px::GetDIBPixelLimit()) options += " --max-pixels " + std::to_string(pixels);
    if (bytes > px::GetDIBByteLimit()) options += " --max-bytes " + std::to_string(bytes);
    if (!options.empty())
        Warn("the " + std::to_string(image.Width()) + " x " + std::to_string(image.Height()) +
             " result is larger than pxv reads with these limits; read it back with" + options);
}

}  // namespace

const GlobalOptions& Globals() { return g_globals; }
GlobalOptions& MutableGlobals() { return g_globals; }

void Say(const char* format, ...) {
    if (g_globals.quiet) return;
    FILE* out = g_globals.statusToStderr ? stderr : stdout;
    va_list ap;
    va_start(ap, format);
    vfprintf(out, format, ap);
    va_end(ap);
}

void Warn(const std::string& message) {
    if (!g_globals.quiet) fprintf(stderr, "pxv: warning: %s\n", message.c_str());
}

const char* ReadImage(CPxImage& image, const std::string& path, bool expandPalette) {
    px::ImageLoadOptions options;
    options.expandPalette = expandPalette;
    px::ImageFileResult r;
    if (path == "-") {
        const std::vector<uint8_t> bytes = readStandardInput();
        r = px::LoadImageFile(image, bytes.data(), bytes.size(), options);
    } else {
        r = px::LoadImageFile(image, path.c_str(), options);
    }
    std::string hint = limitHint(r);
    // rfind from position 0 tests only the start of the message. A path that is some special file
    // other than a directory gets this hint in place of the one about limits.
    if (r.error == px::ImageFileError::kCannotOpen && r.message.rfind("is a ", 0) == 0 &&
        r.message != "is a directory")
        hint = " (pxv reads standard input as '-')";
    if (!r) throw Failure{"cannot read " + shownName(path) + ": " + r.message + hint};
    return px::ImageFormatName(r.format);
}

// Looks only at the name and the formats built in and opens no file, so a command can call it
// before reading its input. WriteImage repeats the check in any case.
void CheckOutputName(const std::string& path) {
    const px::ImageFormat format = path == "-" ? stdoutFormat() : px::ImageFormatOfPath(path.c_str());
    if (format == px::ImageFormat::kUnknown) {
        // A bad --format is a mistake in the command line, hence UsageError; a bad file name is a
        // Failure.
        if (path == "-") throw UsageError{"unknown --format '" + g_globals.stdoutFormat + "'"};
        throw Failure{"cannot write '" + path +
                      "': the name does not end in an image extension (.bmp, .png, .tif, .tiff, "
                      ".jpg, .jpeg)"};
    }
    if (!px::ImageFormatAvailable(format))
        throw Failure{"cannot write '" + path + "': this build writes " + px::ImageFormatsBuilt() +
                      " only, not " + px::ImageFormatName(format)};
}

void WriteImage(const CPxImage& image, const std::string& path) {
    // Tested before any output is opened, so a file already at path stays as it was. 130 is 128 +
    // 2, the shell's status for a program ended by SIGINT.
    if (Interrupted()) throw Failure{"interrupted; nothing written", 130};
    CheckOutputName(path);
    const std::string shown = path == "-" ? std::string("standard output") : "'" + path + "'";
    px::ImageFileResult r;
    if (path == "-") {
        // The image is encoded completely in memory first, so an encoding error sends nothing to
        // standard output.
        CSharedFile memory;
        r = px::SaveImageFile(image, stdoutFormat(), memory);
        if (r) writeStandardOutput(memory.GetBuffer(), size_t(memory.GetLength()));
    } else {
        r = px::SaveImageFile(image, path.c_str());
    }
    if (!r) throw Failure{"cannot write " + shown + ": " + r.message};
    warnAboutResult(image, r.format);
}

}  // namespace pxv
