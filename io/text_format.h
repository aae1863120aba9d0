#pragma once
// printf-style formatting into strings: the state file's fields, the dialogs'
// numbers, the console lines. One implementation, so every text the program
// writes formats a number the same way.
#include <cstdarg>
#include <string>

namespace caloria {

// Appends the formatted text to out, without allocating when out has room;
// a value far wider than its field (1e300 with four decimals) is written
// whole.
#if defined(__GNUC__)
void appendFormat(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
#else
void appendFormat(std::string& out, const char* format, ...);
#endif

// The formatted text as a string of its own.
#if defined(__GNUC__)
std::string formatText(const char* format, ...) __attribute__((format(printf, 1, 2)));
#else
std::string formatText(const char* format, ...);
#endif

}  // namespace caloria
