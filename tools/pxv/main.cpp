// pxv: the pxvision command-line tool.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Command.h"
#include "Files.h"
#include "pxvision/PxVersion.h"

namespace pxv {

// The list is a function-local static, built on first call. Registrars are static objects whose
// constructors run before main, in no fixed order across source files, so a namespace-scope vector
// could be used before it was constructed.
static std::vector<Command>& table() {
    static std::vector<Command> commands;
    return commands;
}

CommandRegistrar::CommandRegistrar(const Command& c) {
    auto& t = table();
    // Inserting at the upper bound keeps the table sorted by name whatever the registration order,
    // so the usage text comes out alphabetical. The std::string makes the comparison go by text,
    // not by pointer.
    t.insert(std::upper_bound(t.begin(), t.end(), c,
                              [](const Command& a, const Command& b) {
                                  return std::string(a.name) < b.name;
                              }),
             c);
}

const std::vector<Command>& Commands() { return table(); }

int Fail(const std::string& message) {
    fprintf(stderr, "pxv: %s\n", message.c_str());
    return 1;
}

int ParseInt(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const long v = strtol(text.c_str(), &end, 10);
    // An empty string needs its own test because strtol leaves end at the terminator, as after a
    // full parse. "12x" fails on *end. The explicit bounds matter where long has 64 bits:
    // 3000000000 parses without ERANGE but would not survive the cast to int.
    if (text.empty() || *end != '\0' || errno == ERANGE || v < -2147483647L - 1 || v > 2147483647L) {
        throw UsageError{std::string("bad ") + what + ": '" + text + "' is not an integer"};
    }
    return static_cast<int>(v);
}

double ParseDouble(const std::string& text, const char* what) {
    errno = 0;
    char* end = nullptr;
    const double v = strtod(text.c_str(), &end);
    // ERANGE rejects values beyond the range of double, such as 1e999.
    if (text.empty() || *end != '\0' || errno == ERANGE) {
        throw UsageError{std::string("bad ") + what + ": '" + text + "' is not a number"};
    }
    return v;
}

static void printUsage(FILE* out) {
    fprintf(out, "usage: pxv <command> [arguments]\n\ncommands:\n");
    for (const Command& c : Commands()) {
        const std::string head = std::string(c.name) + (c.args[0] ? " " : "") + c.args;
        // 36 is the width of the padded column; a longer head would push its summary out of line.
        if (head.size() <= 36) {
            fprintf(out, "  %-36s %s\n", head.c_str(), c.summary);
        } else {
            // A long synopsis gets its own line; the summary follows, aligned.
            fprintf(out, "  %s\n  %-36s %s\n", head.c_str(), "", c.summary);
        }
    }
    fprintf(out, "  %-36s %s\n", "--help", "show this text");
    fprintf(out, "\noptions of every command:\n");
    fprintf(out, "  %-36s %s\n", "--max-pixels N", "largest image a file may hold (default 2^28)");
    fprintf(out, "  %-36s %s\n", "--max-bytes N", "most pixel data a file may hold (default 1G)");
    fprintf(out, "  %-36s %s\n", "-", "as an input file: read standard input");
}

static int runVersion(const std::vector<std::string>& args) {
    if (!args.empty()) throw UsageError{"version takes no arguments"};
    printf("pxv %s\n", PXF_GetVersionString());
    return 0;
}
static CommandRegistrar versionCommand({"version", "", "print the library version", runVersion});

}  // namespace pxv

int main(int argc, char** argv) {
    using namespace pxv;
    // The limits are global options: they may stand anywhere before a "--".
    std::vector<std::string> words(argv + 1, argv + argc);
    // This runs before words[0] is read, so a limit option in front of the command is not mistaken
    // for its name. No command is known yet, so the error is printed without a synopsis.
    try {
        TakeLimitOptions(words);
    } catch (const UsageError& e) {
        fprintf(stderr, "pxv: %s\n", e.message.c_str());
        return 2;
    }
    // A missing command is an error: usage goes to stderr with status 2, while requested help goes
    // to stdout with status 0.
    if (words.empty()) {
        printUsage(stderr);
        return 2;
    }
    const std::string word = words[0];
    if (word == "--help" || word == "-h" || word == "help") {
        printUsage(stdout);
        return 0;
    }
    const auto& commands = Commands();
    const auto it = std::find_if(commands.begin(), commands.end(),
                                 [&](const Command& c) { return word == c.name; });
    if (it == commands.end()) {
        fprintf(stderr, "pxv: unknown command '%s'\n\n", word.c_str());
        printUsage(stderr);
        return 2;
    }
    const std::vector<std::string> args(words.begin() + 1, words.end());
    // Bad arguments give status 2 and the command's synopsis; other standard exceptions give
    // status 1 through Fail.
    try {
        return it->run(args);
    } catch (const UsageError& e) {
        fprintf(stderr, "pxv: %s\nusage: pxv %s %s\n", e.message.c_str(), it->name, it->args);
        return 2;
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
