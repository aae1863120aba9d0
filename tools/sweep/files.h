#pragma once
// What the parts of caloria-sweep share: numbers read whole, CSV files as
// rows of fields, and whole files written with a message on failure.
#include <string>
#include <vector>

#include "tools/console/tool_console.h"

namespace caloria::sweep {

// text read whole as a number from low to high; false otherwise.
bool parseWhole(const std::string& text, long long low, long long high, long long& value);
// text read whole as a finite number; false otherwise.
bool parseNumber(const std::string& text, double& value);
// A CSV field's value: not a number when empty or not a number.
double fieldValue(const std::string& text);

std::vector<std::string> split(const std::string& text, char separator);

// A CSV file as rows of fields (no quoting: the files read here hold
// numbers and names without commas). Line ends CR LF or LF; empty lines
// skipped. found tells whether the file could be opened.
std::vector<std::vector<std::string>> readCsv(const std::string& path, bool& found);

// The whole file as text; empty when it cannot be read.
std::string readWhole(const std::string& path);

// Writes text as the whole file; on failure reports why on console and
// returns false.
bool writeFile(const std::string& path, const std::string& text, const char* kind, ToolConsole& console);

}  // namespace caloria::sweep
