#pragma once
// Console lines of the program, and its problems. Each line text carries its
// own line end, exactly as the program prints it; the standard console
// flushes each one at once.
#include <string>

namespace caloria {

class Console {
public:
    virtual ~Console() = default;
    virtual void print(const std::string& text) = 0;
    // What failed, as one line without its end: "caloria: " and the message
    // on standard error. Every console reports problems there, a quiet one
    // too: a run that prints nothing else still says what went wrong.
    virtual void reportProblem(const std::string& message);
};

// Standard output, flushed after every text.
Console& standardConsole();

}  // namespace caloria
