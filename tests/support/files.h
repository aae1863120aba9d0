#pragma once
// Whole files in and out, byte for byte, for the tests.
#include <chrono>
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

// Tells apart the folders of test programs that run at the same time on one
// machine, from other checkouts too, whose tests have the same names.
inline std::string uniqueSuffix() {
    return std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
}

}  // namespace caloria::test
