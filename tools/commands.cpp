/*
 * Keeps the lximage subcommand table and the helpers its handlers share. CommandRegistrar objects
 * call registerCommand during static initialisation, findCommand and commands() read the table,
 * and parseInvocation splits the remaining words into positional arguments and --name value
 * options validated against the command's lists. Invocation's accessors convert option text only
 * when asked, and every bad input ends in a thrown Failure. facade() creates the shared processor
 * once, routing its log text into a captured report that processorReport and selectedBuild read
 * after forcing that creation, and check turns a nonzero facade result into a Failure or a
 * warning.
 */
#include "commands.h"

#include "ImageProcessor/primitives.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace lximage {

namespace {

// A function-local static, so registrars in other files' static initialisers find the vector
// constructed whatever order those files initialise in.
std::vector<Command>& registry() {
    static std::vector<Command> all;
    return all;
}

QString& capturedReport() {
    static QString report;
    return report;
}

// Appends one logged text, inserting a newline only when the report is non-empty and does not
// already end in one: 'a' then 'b' puts one newline between them, and 'a' ending in a newline then
// 'b' adds no second one.
void captureLog(const QString& text) {
    QString& report = capturedReport();
    if (!report.isEmpty() && !report.endsWith(QLatin1Char('\n')))
        report += QLatin1Char('\n');
    report += text;
}

} // namespace

void usageError(const std::string& message) { throw Failure{ExitUsage, message}; }

void runtimeError(const std::string& message) { throw Failure{ExitFailure, message}; }

Invocation::Invocation(std::string command, std::vector<std::string> args,
                       std::map<std::string, std::string> options)
    : m_command(std::move(command)), m_args(std::move(args)), m_options(std::move(options)) {}

const std::string& Invocation::arg(size_t index) const {
    if (index >= m_args.size())
        usageError(m_command + ": missing argument " + std::to_string(index + 1));
    return m_args[index];
}

bool Invocation::has(const std::string& name) const { return m_options.count(name) != 0; }

std::string Invocation::text(const std::string& name, const std::string& fallback) const {
    auto it = m_options.find(name);
    return it == m_options.end() ? fallback : it->second;
}

int Invocation::integer(const std::string& name, int fallback, int min, int max) const {
    auto it = m_options.find(name);
    if (it == m_options.end())
        return fallback;
    const char* s = it->second.c_str();
    char* end = nullptr;
    // strtoll sets errno only on failure, so it is cleared first for the ERANGE test.
    errno = 0;
    const long long v = std::strtoll(s, &end, 10);
    // Rejects empty text, trailing characters such as 12px, values outside long long and values
    // outside [min, max]; the range is tested on the long long before narrowing, so 3000000000
    // fails instead of wrapping.
    if (end == s || *end != '\0' || errno == ERANGE || v < min || v > max)
        usageError(m_command + ": --" + name + " needs a whole number from " + std::to_string(min) + " to "
                   + std::to_string(max) + ", got '" + it->second + "'");
    return static_cast<int>(v);
}

double Invocation::number(const std::string& name, double fallback) const {
    auto it = m_options.find(name);
    if (it == m_options.end())
        return fallback;
    const char* s = it->second.c_str();
    char* end = nullptr;
    const double v = std::strtod(s, &end);
    // isfinite also rejects inf and nan, which strtod accepts as words, and overflow to infinity.
    if (end == s || *end != '\0' || !std::isfinite(v))
        usageError(m_command + ": --" + name + " needs a number, got '" + it->second + "'");
    return v;
}

int Invocation::choice(const std::string& name, std::initializer_list<std::pair<const char*, int>> values,
                       int fallback) const {
    auto it = m_options.find(name);
    if (it == m_options.end())
        return fallback;
    std::string names;
    for (const auto& v : values) {
        if (it->second == v.first)
            return v.second;
        names += names.empty() ? v.first : std::string(", ") + v.first;
    }
    // usageError throws, so control never reaches the end of the function without a value.
    usageError(m_command + ": --" + name + " must be one of " + names + ", got '" + it->second + "'");
}

void registerCommand(Command command) {
    std::vector<Command>& all = registry();
    for (const Command& c : all)
        if (c.name == command.name) {
            // Two entries under one name is a build mistake; say so instead of picking one.
            std::fprintf(stderr, "lximage: command '%s' registered twice\n", command.name.c_str());
            std::abort();
        }
    all.push_back(std::move(command));
}

std::vector<Command> commands() {
    // Sorts a copy, so the registry itself keeps registration order.
    std::vector<Command> sorted = registry();
    std::sort(sorted.begin(), sorted.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
    return sorted;
}

// The pointer refers into the registry vector, which a later registration may reallocate.
const Command* findCommand(const std::string& name) {
    for (const Command& c : registry())
        if (c.name == name)
            return &c;
    return nullptr;
}

Invocation parseInvocation(const Command& command, const std::vector<std::string>& words) {
    std::vector<std::string> args;
    std::map<std::string, std::string> options;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        // Only a word longer than two characters that starts with -- is an option, so a bare -- is
        // taken as a positional argument.
        if (w.size() > 2 && w.compare(0, 2, "--") == 0) {
            const std::string name = w.substr(2);
            if (std::find(command.options.begin(), command.options.end(), name) == command.options.end())
                usageError(command.name + ": unknown option --" + name + " (usage: lximage " + command.name + " "
                           + command.usage + ")");
            // A value may start with a single '-' (negative numbers), never with "--".
            if (i + 1 >= words.size() || words[i + 1].compare(0, 2, "--") == 0)
                usageError(command.name + ": option --" + name + " needs a value");
            if (options.count(name))
                usageError(command.name + ": option --" + name + " given twice");
            // The value is always the next word, consumed here: in, --value, -3, out gives
            // arguments in and out and option value -3.
            options[name] = words[++i];
        } else {
            args.push_back(w);
        }
    }
    const int n = static_cast<int>(args.size());
    if (n < command.minArgs || n > command.maxArgs)
        usageError(command.name + ": expected " +
                   (command.minArgs == command.maxArgs ? std::to_string(command.minArgs)
                                                       : std::to_string(command.minArgs) + " to " +
                                                             std::to_string(command.maxArgs)) +
                   " argument(s), got " + std::to_string(n) + " (usage: lximage " + command.name + " " +
                   command.usage + ")");
    return Invocation(command.name, std::move(args), std::move(options));
}

LxImageProcessor& facade() {
    static LxImageProcessor* instance = [] {
        // Installed first so that the start-up report reaches this tool rather than stderr.
        if (!LxAppError::theLogCB)
            LxAppError::theLogCB = captureLog;
        return LxImageProcessor::getInstance(captureLog);
    }();
    return *instance;
}

QString processorReport() {
    facade();
    return capturedReport();
}

std::string selectedBuild() {
    facade();
    static const char* const names[] = {"px (generic)", "w7 (SSE2)", "t7 (SSE3)", "v8 (SSSE3)", "p8 (SSE4.1)"};
    // Read after facade() has created the processor; an index outside the five names is printed as
    // a number.
    const int index = ippJumpIndexForMergedLibs;
    if (index < 0 || index > 4)
        return "unknown (index " + std::to_string(index) + ")";
    return names[index];
}

std::string toLocal(const QString& text) { return text.toLocal8Bit().toStdString(); }

std::string recordText(const LxAppError& record) {
    std::string line = toLocal(record.getFunction());
    if (!line.empty())
        line += ": ";
    line += toLocal(record.getMessage()) + " (code " + std::to_string(record.getCode()) + ", " +
            toLocal(record.getModuleName()) + ")";
    // Only the first cause level is shown; deeper causes are left out of the line.
    if (const LxAppError* cause = record.getCause())
        line += "; cause: " + toLocal(cause->getMessage()) + " (status " + std::to_string(cause->getCode()) +
                ", " + toLocal(cause->getModuleName()) + ")";
    return line;
}

int check(int code, const std::string& operation) {
    if (code == 0)
        return code;
    const std::string texts = recordText(facade().getErrorObj());
    // isError separates errors, which throw with exit code 1, from warnings, which print to stderr
    // and hand the code back to the caller.
    if (facade().isError(code))
        runtimeError(operation + " failed: " + texts);
    std::fprintf(stderr, "lximage: %s: warning: %s\n", operation.c_str(), texts.c_str());
    return code;
}

} // namespace lximage
