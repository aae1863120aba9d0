#include "io/text_format.h"

#include <cstdio>

namespace caloria {

namespace {

// Most texts fit on the stack; the rare longer one is formatted a second
// time straight into its place in out.
void appendFormatList(std::string& out, const char* format, va_list args) {
    char buffer[512];
    va_list again;
    va_copy(again, args);
    const int length = std::vsnprintf(buffer, sizeof buffer, format, args);
    if (length >= 0) {
        if (static_cast<size_t>(length) < sizeof buffer) {
            out.append(buffer, static_cast<size_t>(length));
        } else {
            const size_t at = out.size();
            out.resize(at + static_cast<size_t>(length) + 1);
            std::vsnprintf(out.data() + at, static_cast<size_t>(length) + 1, format, again);
            out.resize(at + static_cast<size_t>(length));
        }
    }
    va_end(again);
}

}  // namespace

void appendFormat(std::string& out, const char* format, ...) {
    va_list args;
    va_start(args, format);
    appendFormatList(out, format, args);
    va_end(args);
}

std::string formatText(const char* format, ...) {
    std::string text;
    va_list args;
    va_start(args, format);
    appendFormatList(text, format, args);
    va_end(args);
    return text;
}

}  // namespace caloria
