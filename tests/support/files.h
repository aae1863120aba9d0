#pragma once
// Whole files in and out, byte for byte, for the tests.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace caloria::test {

inline std::string readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeAll(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

}  // namespace caloria::test
