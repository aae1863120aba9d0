#pragma once
// Starts a program the way a user would from a console, with no shell in
// between, so that arguments with spaces or quotes reach it as they are on
// every platform.
#include <filesystem>
#include <string>
#include <vector>

namespace caloria::test {

struct ProcessResult {
    // The program's exit code, or -1 when it could not be started or did not
    // end normally (a signal).
    int exitCode = -1;
    std::string out;  // standard output, as written (CR LF stays CR LF)
    std::string err;  // standard error, likewise
};

// Runs program with the given arguments and waits for it. Its output goes to
// two files in scratchFolder (which must exist), read back afterwards.
ProcessResult runProgram(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                         const std::filesystem::path& scratchFolder);

// This process's id, to keep scratch folders of test programs running at the
// same time apart.
long currentProcessId();

}  // namespace caloria::test
