// The pxv command table and the conventions every command follows.
//
// Adding a command: a file tools/pxv/cmd_<name>.cpp with a run function and a static
// CommandRegistrar (sources are globbed, no build edit). Its Command entry is the one source of
// `pxv <name> --help`, of the command list of `pxv --help` and of docs/pxv.md (regenerate with
// `make pxv-doc`; a test keeps them equal), so every option the command accepts is listed in
// its option table:
//
//     const std::vector<Option> kOptions = {
//         {"--to", "MODEL", "target colour model: gray8, rgb24, ..."},
//         {"--scale", nullptr, "stretch 16-bit grey to 8 bits by the image's maximum"},
//     };
//     int runConvert(const std::vector<std::string>& args) {
//         const ParsedArgs a = ParseArgs(args, kOptions);
//         if (a.operands.size() != 2) throw UsageError{"needs an input and an output file"};
//         CPxImage image;
//         ReadImage(image, a.operands[0]);                    // any format, "-" = stdin
//         ...
//         {
//             ProgressSession progress(&image, "Converting");  // bar + Ctrl-C
//             ok = ...;                                       // the long operation
//             progress.ThrowIfInterrupted();
//         }
//         WriteImage(result, a.operands[1]);                  // format by extension, "-" = stdout
//         Say("%s: ... written to %s\n", ...);                // status line (quiet with -q)
//         return 0;
//     }
//     CommandRegistrar convertCommand({"convert", "IN OUT --to MODEL [--scale]",
//                                      "convert an image to another colour model", runConvert,
//                                      kOptions, "pxv convert photo.jpg grey.png --to gray8"});
//
// Conventions (main.cpp and the helpers below do them, so a command need not):
//   - Global options anywhere before `--`: -h/--help (the command's help; the command does not
//     run), --version, -q/--quiet, --verbose, --threads N (or PXV_THREADS), --max-pixels N,
//     --max-bytes N,
//     --format bmp|png|tif|jpg (the format of an image written to standard output). They are
//     removed before the command sees its arguments.
//   - Exit status: 0 success; 1 a failure (Fail, or a thrown Failure: "pxv: <message>" on
//     standard error); 2 a usage error (UsageError: the message and the command's synopsis);
//     130 interrupted by Ctrl-C (nothing written).
//   - Messages name the file and the cause: "cannot read 'a.png': truncated PNG file: ...".
//     ReadImage and WriteImage word them; commands add what only they know.
//   - Results a command computes (info, histogram tables) go to standard output with printf;
//     status lines ("written to ...") go through Say, which -q silences and which moves to
//     standard error when an argument is "-" (an image on a pipe).
//   - Long operations run inside a ProgressSession: the terminal bar on standard error (only
//     when it is a terminal and not -q), and Ctrl-C stops the operation at its next row or
//     stage; the command then ends with status 130 and writes nothing.
//   - Out of memory: std::bad_alloc is caught by main ("not enough memory"); a command that
//     knows the size it was building says "not enough memory for a W × H image" (NoMemory).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class CPxImage;

namespace pxv {

// One option of a command: its name, the placeholder of its value (null for a flag) and one
// line of help.
struct Option {
    const char* name;
    const char* value;
    const char* help;
};

struct Command {
    const char* name;     // the subcommand word, e.g. "info"
    const char* args;     // synopsis for the usage text, e.g. "FILE [--channel C]"
    const char* summary;  // one line for --help
    // Runs with the arguments after the subcommand word (global options removed). Returns the
    // exit status.
    int (*run)(const std::vector<std::string>& args);
    std::vector<Option> options = {};  // every option it accepts
    const char* example = nullptr;     // one command line, shown in --help and docs/pxv.md
    const char* details = nullptr;     // more text for --help (paragraphs, "\n"-separated)
};

// Commands sorted by name.
const std::vector<Command>& Commands();

struct CommandRegistrar {
    explicit CommandRegistrar(const Command& c);
};

// Thrown by a command for bad arguments: main prints the message and the command's usage and
// exits with status 2.
struct UsageError {
    std::string message;
};

// Thrown by a command (or ReadImage / WriteImage) for a failure: main prints "pxv: <message>"
// and exits with `status` (1, or 130 when interrupted).
struct Failure {
    std::string message;
    int status = 1;
};

// Reports an error on standard error ("pxv: <message>") and returns exit status 1.
int Fail(const std::string& message);
// "not enough memory for a W × H image"
std::string NoMemory(int64_t width, int64_t height);

// Parses a whole decimal integer or raises UsageError naming the argument.
int ParseInt(const std::string& text, const char* what);
double ParseDouble(const std::string& text, const char* what);
// The rectangle of an "X,Y,W,H" option value (width and height positive) as left, top, right,
// bottom, or UsageError naming the option.
struct AreaRect {
    int left, top, right, bottom;
};
AreaRect ParseArea(const std::string& text, const char* option);

// A command's arguments split by its option table: "--name value" and "--name=value" for
// options with a value, "--name" for flags; "--" ends options; "-" and negative numbers
// ("-5", "-0.5") are operands. An option not in the table or a missing value raises UsageError.
struct ParsedArgs {
    std::vector<std::string> operands;
    std::map<std::string, std::string> values;  // last one wins; flags map to ""
    bool Has(const char* name) const { return values.count(name) != 0; }
    std::string Value(const char* name, const std::string& fallback = std::string()) const {
        const auto it = values.find(name);
        return it == values.end() ? fallback : it->second;
    }
};
ParsedArgs ParseArgs(const std::vector<std::string>& args, const std::vector<Option>& options);
// With an --aoi option in `a`: image's area of interest := that rectangle clipped to the image;
// Failure when it lies outside the image (`path` names the image in the message).
void ApplyAreaOption(const ParsedArgs& a, CPxImage& image, const std::string& path);

// The global options in effect.
struct GlobalOptions {
    bool quiet = false;
    bool verbose = false;
    std::string stdoutFormat;  // --format, for images written to "-"; "" = BMP
    bool statusToStderr = false;  // an argument is "-"
};
const GlobalOptions& Globals();
GlobalOptions& MutableGlobals();

// A status line (printf format) on standard output, or standard error when an image uses a
// pipe; nothing with -q.
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A warning ("pxv: warning: ...") on standard error, nothing with -q.
void Warn(const std::string& message);

// Loads an image file of any format the build reads ("-": standard input), palette images as
// the colours they show (as indices with their palette when expandPalette is false). Returns
// the file's format name ("PNG"). Throws Failure with the file and the cause.
const char* ReadImage(CPxImage& image, const std::string& path, bool expandPalette = true);
// Writes the image in the format of the path's extension ("-": standard output, --format),
// safely: a failed write leaves no file and an existing one as it was. Prints the format's
// warnings. Throws Failure (nothing is written after Ctrl-C).
void WriteImage(const CPxImage& image, const std::string& path);
// Throws Failure when the output's extension names no format this build writes, so a command
// can refuse before its work.
void CheckOutputName(const std::string& path);

// Ctrl-C was pressed (the handler main installs only counts; a second press ends pxv at once).
bool Interrupted();

}  // namespace pxv
