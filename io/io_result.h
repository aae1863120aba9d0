#pragma once
// What a file operation tells its caller. The io functions never print: the
// caller decides where a failure is reported (the console, a message box, an
// exit code), so the same writer serves the desktop program, the batch runner
// and the tests.
#include <string>
#include <string_view>

namespace caloria {

// The one shape of every io answer: whether it worked, what went wrong, and a
// line worth telling although it worked.
struct IoResult {
    bool ok = true;
    // What went wrong, as one line that names the file; empty on success.
    std::string message;
    // A line worth reporting although the operation succeeded (a state file
    // whose bins were replaced); empty when there is nothing to say.
    std::string notice;
    // The system's error number (errno) behind a failure, 0 when the failure
    // is the program's own finding (a file that does not parse).
    int error = 0;

    static IoResult success() { return {}; }
    static IoResult failure(std::string message, int error = 0) { return {false, std::move(message), {}, error}; }
    explicit operator bool() const { return ok; }
};

// An io answer that carries what was read: value is meaningful only when ok.
template <typename T>
struct IoOutcome : IoResult {
    T value{};
};

// Text found in a file, fit to be quoted in a message: bytes that are not
// printable ASCII written as \xNN, at most maxChars characters of that, and
// "..." when it was cut.
std::string quoteFound(std::string_view found, size_t maxChars = 32);

}  // namespace caloria
