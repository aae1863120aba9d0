/*
 * Writes a tool's lines to two streams that it neither opens nor closes, flushing after each
 * write, so that the text has left the process's buffer by the time a call returns.
 */
#include "tools/console/tool_console.h"

#include <utility>

namespace caloria {

ToolConsole::ToolConsole(std::string name, std::FILE* out, std::FILE* err)
    : name_(std::move(name)), out_(out), err_(err) {}

void ToolConsole::print(const std::string& text) {
    std::fputs(text.c_str(), out_);
    std::fflush(out_);
}

void ToolConsole::problem(const std::string& message) {
    std::fputs((name_ + ": " + message + "\n").c_str(), err_);
    std::fflush(err_);
}

void ToolConsole::usageError(const std::string& message, const std::string& usage) {
    std::fputs((name_ + ": " + message + "\n" + usage).c_str(), err_);
    std::fflush(err_);
}

}  // namespace caloria
