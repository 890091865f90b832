// The pxv command table. Each subcommand lives in its own cmd_<name>.cpp and adds itself to the
// table with a static PxvCommandRegistrar; main.cpp dispatches on the first argument.
#pragma once

#include <string>
#include <vector>

namespace pxv {

struct Command {
    const char* name;     // the subcommand word, e.g. "info"
    const char* args;     // argument synopsis for the usage text, e.g. "FILE"
    const char* summary;  // one line for --help
    // Runs with the arguments after the subcommand word. Returns the exit status.
    int (*run)(const std::vector<std::string>& args);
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

// Reports an error on standard error ("pxv: <message>") and returns exit status 1.
int Fail(const std::string& message);

// Parses a whole decimal integer or raises UsageError naming the argument.
int ParseInt(const std::string& text, const char* what);
double ParseDouble(const std::string& text, const char* what);

}  // namespace pxv
