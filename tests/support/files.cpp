/*
 * Reads and writes whole files in binary mode, converts their line ends, counts substrings, and
 * gives each test a temporary folder that lives as long as its ScratchFolder object. Reading goes
 * through readFile, so a file that cannot be opened gives empty text there and in readTextFile.
 */
#include "tests/support/files.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace caloria::test {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string withLfLineEnds(const std::string& text) {
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A CR is dropped only when an LF follows directly: "a\r\nb\rc" becomes "a\nb\rc", the
        // lone CR kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        result += text[i];
    }
    return result;
}

std::string withPlatformLineEnds(const std::string& text) {
#ifdef _WIN32
    std::string result;
    result.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n') result += '\r';
        result += c;
    }
    return result;
#else
    return text;
#endif
}

std::string readTextFile(const fs::path& path) {
    return withLfLineEnds(readFile(path));
}

void writeFile(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

std::string uniqueSuffix() {
    // Ticks of a clock that does not go backwards, not a time of day.
    return std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

ScratchFolder::ScratchFolder(const std::string& what) {
    // Null when no test is running, for example in a benchmark or in set-up code shared by a
    // suite.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test != nullptr ? test->name() : "outside-a-test";
    // Parameterised tests are named "Case/0": keep the name one folder.
    for (char& c : name) {
        if (c == '/' || c == '\\') c = '-';
    }
    path_ = std::filesystem::temp_directory_path() / ("caloria-" + what + "-" + name + "-" + uniqueSuffix());
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

ScratchFolder::~ScratchFolder() {
    // The overload that takes an error code reports a failed removal there instead of throwing,
    // which would end the program from a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

}  // namespace caloria::test
