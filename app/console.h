#pragma once
// Console lines of the program. Each text carries its own line end, exactly as
// the program prints it; the standard console flushes each one at once.
#include <string>

namespace caloria {

class Console {
public:
    virtual ~Console() = default;
    virtual void print(const std::string& text) = 0;
};

// Standard output, flushed after every text.
Console& standardConsole();

// printf-style formatting into a string.
#if defined(__GNUC__)
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
std::string formatText(const char* format, ...);
#endif

}  // namespace caloria
