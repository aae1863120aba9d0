#pragma once
// Whole files in and out for the tests, byte for byte or as text with its line
// ends made comparable, and names that keep apart the folders of test programs
// running at the same time.
#include <filesystem>
#include <string>

namespace caloria::test {

// The whole content of a file, byte for byte; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The text with every CR LF turned into LF, for comparing text files written
// in text mode on any platform.
std::string withLfLineEnds(const std::string& text);

// The text with every LF turned into the line end that a file written in text
// mode gets on this platform: CR LF on Windows, LF elsewhere.
std::string withPlatformLineEnds(const std::string& text);

// readFile, then withLfLineEnds.
std::string readTextFile(const std::filesystem::path& path);

// Writes bytes as the whole file, byte for byte.
void writeFile(const std::filesystem::path& path, const std::string& bytes);

// How many times part occurs in text, without overlaps.
size_t occurrences(const std::string& text, const std::string& part);

// Tells apart the folders of test programs that run at the same time on one
// machine, from other checkouts too, whose tests have the same names.
std::string uniqueSuffix();

// A folder of the test's own, made empty on construction and removed with
// everything in it on destruction: "caloria-<what>-<test name>-<suffix>" in
// the system's temporary folder, so that tests of one program, of programs
// running at the same time and of other checkouts never share one.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& what);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
    operator const std::filesystem::path&() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace caloria::test
