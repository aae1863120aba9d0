#pragma once
// What a file operation tells its caller. The io functions never print: the
// caller decides where a failure is reported (the console, a message box, an
// exit code), so the same writer serves the desktop program, the batch runner
// and the tests.
#include <string>
#include <string_view>

namespace caloria {

struct IoResult {
    bool ok = true;
    // What went wrong, as one line that names the file; empty on success.
    std::string message;

    static IoResult success() { return {}; }
    static IoResult failure(std::string message) { return {false, std::move(message)}; }
    explicit operator bool() const { return ok; }
};

// Text found in a file, fit to be quoted in a message: bytes that are not
// printable ASCII written as \xNN, at most maxChars characters of that, and
// "..." when it was cut.
std::string quoteFound(std::string_view found, size_t maxChars = 32);

}  // namespace caloria
