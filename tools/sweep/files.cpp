/*
 * Turns text into numbers and rows for the sweep, and writes its files. The number readers use
 * std::from_chars, which ignores the locale and skips no leading space, and accept a text only
 * when all of it was used up. readCsv passes each line that is not empty to split, and its callers
 * turn the fields into numbers with fieldValue.
 */
#include "tools/sweep/files.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

#include "io/output_file.h"

namespace caloria::sweep {

// value is set only on success, so the caller's own value survives a refusal. "12x", " 12", "+12"
// and numbers too large for long long are all refused.
bool parseWhole(const std::string& text, long long low, long long high, long long& value) {
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    value = v;
    return true;
}

bool parseNumber(const std::string& text, double& value) {
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

double fieldValue(const std::string& text) {
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nan("");
    return v;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline reports no empty part after a final separator: "a," would give one field instead of
    // two, and a row ending in an empty value would look narrower than its header.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

std::vector<std::vector<std::string>> readCsv(const std::string& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        rows.push_back(split(line, ','));
    }
    return rows;
}

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool writeFile(const std::string& path, const std::string& text, const char* kind, ToolConsole& console) {
    const IoResult result = writeTextFile(kind, path.c_str(), text);
    if (!result.ok) console.problem(result.message);
    return result.ok;
}

}  // namespace caloria::sweep
