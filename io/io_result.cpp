#include "io/io_result.h"

#include <cstdio>

namespace caloria {

std::string quoteFound(std::string_view found, size_t maxChars) {
    std::string quoted;
    const bool cut = found.size() > maxChars;
    if (cut) found = found.substr(0, maxChars);
    for (const char c : found) {
        const unsigned char byte = static_cast<unsigned char>(c);
        // A backslash is escaped too, so that "\x1b" in a message always
        // means the byte and never the four characters.
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            quoted += c;
        } else {
            char escape[5];
            std::snprintf(escape, sizeof escape, "\\x%02x", byte);
            quoted += escape;
        }
    }
    if (cut) quoted += "...";
    return quoted;
}

}  // namespace caloria
