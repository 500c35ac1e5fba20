// lximage's subcommand table. A subcommand is one entry, registered from any source
// file of the tool (tools/ops_<group>.cpp files are picked up by the build):
//
//   static lximage::CommandRegistrar invertCommand({
//       "invert", "IN OUT", "inverts every sample", 2, 2, {},
//       [](const lximage::Invocation& inv) {
//           LxImage image;
//           lximage::readImage(inv.arg(0), image);
//           lximage::check(lximage::facade().invert(&image, nullptr), "invert");
//           lximage::writeImage(image, inv.arg(1));
//           return 0;
//       }});
//
// Options are "--name value" pairs; a command lists the names it accepts. Handlers
// report failures by throwing lximage::Failure (usageError / runtimeError / check).
#ifndef LXIMAGE_COMMANDS_H
#define LXIMAGE_COMMANDS_H

#include "ImageProcessor/LxImageProcessor.h"

#include <QString>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lximage {

enum ExitCode { ExitOk = 0, ExitFailure = 1, ExitUsage = 2 };

// Thrown by handlers; main prints "lximage: <message>" on one line and exits with exitCode.
struct Failure {
    int exitCode;
    std::string message;
};

[[noreturn]] void usageError(const std::string& message);   // exit 2
[[noreturn]] void runtimeError(const std::string& message); // exit 1

// The parsed command line of one subcommand.
class Invocation {
public:
    Invocation(std::string command, std::vector<std::string> args, std::map<std::string, std::string> options);

    const std::string& command() const { return m_command; }
    const std::vector<std::string>& args() const { return m_args; }
    const std::string& arg(size_t index) const;

    bool has(const std::string& name) const;
    std::string text(const std::string& name, const std::string& fallback) const;
    // Whole numbers within [min, max]; anything else is a usage error.
    int integer(const std::string& name, int fallback, int min = -2147483647 - 1, int max = 2147483647) const;
    double number(const std::string& name, double fallback) const;
    // One of the named values, e.g. choice("direction", {{"vertical", 0}, {"horizontal", 1}}, 0).
    int choice(const std::string& name, std::initializer_list<std::pair<const char*, int>> values,
               int fallback) const;

private:
    std::string m_command;
    std::vector<std::string> m_args;
    std::map<std::string, std::string> m_options;
};

using Handler = int (*)(const Invocation&);

struct Command {
    std::string name;
    std::string usage;   // arguments and options after the name, e.g. "IN OUT [--value N]"
    std::string summary; // one line for the help text
    int minArgs;         // positional arguments accepted
    int maxArgs;
    std::vector<std::string> options; // accepted option names, without "--"
    Handler run;
};

void registerCommand(Command command);
// Commands sorted by name.
std::vector<Command> commands();
const Command* findCommand(const std::string& name);

// Registers at static initialisation: `static CommandRegistrar r({...});`
struct CommandRegistrar {
    explicit CommandRegistrar(Command command) { registerCommand(std::move(command)); }
};

// Parses argv after the subcommand name against the command's options; usage errors throw.
Invocation parseInvocation(const Command& command, const std::vector<std::string>& words);

// The process-wide facade; created on first use, its processor report captured.
LxImageProcessor& facade();
// The report the facade logged when it was created (creates it if needed).
QString processorReport();
// The processor build the dispatch selected, e.g. "p8 (SSE4.1)".
std::string selectedBuild();

// One line with the record's texts, e.g.
// `invert(): IPP error (code 4, Image Processor); cause: ippStsSizeErr: ... (status -6, IPP)`.
std::string recordText(const LxAppError& record);
// Turns the facade's result into a Failure for an error; a warning is printed and returns.
int check(int code, const std::string& operation);

std::string toLocal(const QString& text);

} // namespace lximage

#endif
