#pragma once
// The console of a command-line tool (caloria-batch, caloria-sweep): every
// line the tool itself prints goes through it. Its lines go to standard
// output; its problems to standard error after the tool's name
// ("caloria-sweep: cannot create ..."), which scripts look for.
#include <cstdio>
#include <string>

namespace caloria {

class ToolConsole {
public:
    // name: the prefix of its problems ("caloria-batch"). The streams are
    // the standard ones unless a test hands its own.
    explicit ToolConsole(std::string name, std::FILE* out = stdout, std::FILE* err = stderr);

    // text as given, line ends included, on standard output at once.
    void print(const std::string& text);
    // "name: message" as one line on standard error.
    void problem(const std::string& message);
    // A mistake on the command line: the problem, then the short usage.
    void usageError(const std::string& message, const std::string& usage);

private:
    std::string name_;
    std::FILE* out_;
    std::FILE* err_;
};

}  // namespace caloria
