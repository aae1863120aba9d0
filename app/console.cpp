#include "app/console.h"

#include <cstdio>

#ifdef _WIN32
#include <windows.h>

#include "io/system_path.h"
#endif

namespace caloria {

namespace {

// The text (UTF-8, as every text of the program) on stream. A Windows
// console shows it through the wide function, whatever its code page; a
// file or pipe gets the UTF-8 bytes.
void putText(std::FILE* stream, const std::string& text) {
#ifdef _WIN32
    const HANDLE handle = GetStdHandle(stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode)) {
        std::fflush(stream);
        const std::wstring wide = wideText(text);
        DWORD written = 0;
        if (wide.empty() || WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr)) {
            return;
        }
    }
#endif
    std::fputs(text.c_str(), stream);
    std::fflush(stream);
}

class StandardConsole final : public Console {
public:
    // The lines are diagnostics the user watches while the room runs: each
    // goes out at once.
    void print(const std::string& text) override { putText(stdout, text); }
};

}  // namespace

void Console::reportProblem(const std::string& message) { putText(stderr, "caloria: " + message + "\n"); }

Console& standardConsole() {
    static StandardConsole console;
    return console;
}

}  // namespace caloria
