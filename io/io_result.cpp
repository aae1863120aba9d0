#include "io/io_result.h"

#include <cstdio>
#include <cstring>

namespace caloria {

std::string quoteFound(std::string_view found, size_t maxChars) {
    std::string quoted;
    for (size_t i = 0; i < found.size(); ++i) {
        const unsigned char byte = static_cast<unsigned char>(found[i]);
        // A backslash is escaped too, so that "\x1b" in a message always
        // means the byte and never the four characters.
        char piece[5] = {static_cast<char>(byte), 0};
        if (byte < 0x20 || byte >= 0x7F || byte == '\\') std::snprintf(piece, sizeof piece, "\\x%02x", byte);
        // The limit is on what is shown: four characters for an escaped byte.
        if (quoted.size() + std::strlen(piece) > maxChars) return quoted + "...";
        quoted += piece;
    }
    return quoted;
}

}  // namespace caloria
