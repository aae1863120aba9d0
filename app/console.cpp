#include "app/console.h"

#include <cstdarg>
#include <cstdio>

namespace caloria {

namespace {

class StandardConsole final : public Console {
public:
    void print(const std::string& text) override {
        std::fputs(text.c_str(), stdout);
        // The lines are diagnostics the user watches while the room runs.
        std::fflush(stdout);
    }
};

}  // namespace

Console& standardConsole() {
    static StandardConsole console;
    return console;
}

std::string formatText(const char* format, ...) {
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string text;
    if (length < 0) {
        va_end(again);
        return text;
    }
    if (static_cast<size_t>(length) < sizeof small) {
        text.assign(small, static_cast<size_t>(length));
    } else {
        text.resize(static_cast<size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<size_t>(length));
    }
    va_end(again);
    return text;
}

}  // namespace caloria
