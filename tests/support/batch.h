#pragma once
// Running caloria-batch from a test: every argument reaches it whole, and the
// console text comes back with LF line ends, as the lines are compared. The
// including test program names the runner in CALORIA_BATCH.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/process.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace caloria::test {

using Arguments = std::vector<std::string>;

inline Arguments operator+(Arguments a, const Arguments& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

using BatchRun = ProcessResult;

// Runs caloria-batch in dir (which must exist). A prefix (a limit or a trap,
// POSIX shell only) runs the command through the shell instead.
inline BatchRun runBatch(const Arguments& arguments, const std::filesystem::path& dir,
                         const std::string& prefix = "") {
    if (prefix.empty()) {
        ProcessResult run = runProgram(CALORIA_BATCH, arguments, dir);
        run.out = withLfLineEnds(run.out);
        run.err = withLfLineEnds(run.err);
        return run;
    }
#ifdef _WIN32
    ADD_FAILURE() << "a shell prefix needs a POSIX shell";
    return {};
#else
    const std::filesystem::path out = dir / "stdout.txt", err = dir / "stderr.txt";
    auto quote = [](const std::string& text) {
        std::string quoted = "'";
        for (const char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        return quoted + "'";
    };
    std::string command = prefix + quote(CALORIA_BATCH);
    for (const std::string& argument : arguments) command.append(" ").append(quote(argument));
    command.append(" >").append(quote(out.string())).append(" 2>").append(quote(err.string()));
    const int status = std::system(command.c_str());
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return {code, readFile(out), readFile(err)};
#endif
}

}  // namespace caloria::test
