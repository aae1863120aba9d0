#include "app/console.h"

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

void Console::reportProblem(const std::string& message) {
    std::fprintf(stderr, "caloria: %s\n", message.c_str());
    std::fflush(stderr);
}

Console& standardConsole() {
    static StandardConsole console;
    return console;
}

}  // namespace caloria
