#pragma once
// The floating-point std::to_chars and std::from_chars that the C++ library
// of Emscripten 3.1.6 lacks (it has the integer ones only), given to every
// file of the web build by -include (CMakeLists.txt). They are what the
// standard defines them as: to_chars with a precision is printf in the C
// locale, from_chars is strtod without white space, a plus sign or a hex
// prefix. musl, Emscripten's C library, prints and reads doubles exactly
// (correctly rounded both ways), and the web build has no other locale
// than "C", so the state file, the CSV files and the report's SVG read and
// write the same characters and values as the Linux build.
#if defined(__EMSCRIPTEN__) && defined(__cplusplus)
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace std {

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    const char* pattern = format == chars_format::fixed        ? "%.*f"
                       : format == chars_format::scientific ? "%.*e"
                                                            : "%.*g";
    char buffer[512];
    const int n = std::snprintf(buffer, sizeof buffer, pattern, precision, value);
    if (n < 0 || n >= static_cast<int>(sizeof buffer) || n > last - first) return {last, errc::value_too_large};
    for (int i = 0; i < n; ++i) first[i] = buffer[i];
    return {first + n, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value, chars_format format) {
    // The shortest text that reads back as the value: the fewest digits of
    // %.*g that do so.
    char buffer[40];
    for (int digits = 1; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, format == chars_format::fixed ? "%.*f" : "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value || digits == 17 || value != value) break;
    }
    int n = 0;
    while (buffer[n] != '\0') ++n;
    if (n > last - first) return {last, errc::value_too_large};
    for (int i = 0; i < n; ++i) first[i] = buffer[i];
    return {first + n, errc{}};
}

inline to_chars_result to_chars(char* first, char* last, double value) {
    return to_chars(first, last, value, chars_format::general);
}

inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    // A bounded, terminated copy of what could belong to the number; strtod
    // reads the longest number at its start.
    char buffer[1024];
    long n = 0;
    for (const char* p = first; p < last && n < static_cast<long>(sizeof buffer) - 1; ++p) {
        const char c = *p;
        const bool part = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' ||
                          c == '+' || c == '-' || c == '(' || c == ')' || c == '_';
        if (!part) break;
        buffer[n++] = c;
    }
    buffer[n] = '\0';
    const long sign = n > 0 && buffer[0] == '-' ? 1 : 0;
    if (n == sign || buffer[sign] == '+' || buffer[sign] == '-') return {first, errc::invalid_argument};
    // No hex in the general format: "0x1p3" is the number 0 and then "x".
    if (n > sign + 1 && buffer[sign] == '0' && (buffer[sign + 1] == 'x' || buffer[sign + 1] == 'X')) {
        buffer[sign + 1] = '\0';
    }
    char* end = nullptr;
    errno = 0;
    const double read = std::strtod(buffer, &end);
    if (end == buffer) return {first, errc::invalid_argument};
    const char* ptr = first + (end - buffer);
    if (errno == ERANGE && (read == 0.0 || std::isinf(read))) return {ptr, errc::result_out_of_range};
    value = read;
    return {ptr, errc{}};
}

}  // namespace std
#endif
