/*
 * Runs a program with its standard output and error sent to two files, waits for it to end, then
 * reads both files into the result. The Windows version builds one quoted command line for
 * CreateProcessW; the other passes an argument array to posix_spawn, so needs no quoting. In both,
 * the exit code keeps its -1 unless the program started and its end was read.
 */
#include "tests/support/process.h"

#include "tests/support/files.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
// POSIX leaves this declaration to the program; runProgram passes it on so the child gets the same
// environment.
extern char** environ;
#endif

namespace caloria::test {

namespace fs = std::filesystem;

#ifdef _WIN32

long currentProcessId() {
    return static_cast<long>(GetCurrentProcessId());
}

namespace {

// One argument quoted so that the C runtime's command-line parser gives it
// back unchanged: backslashes are literal except before a quote, where they
// are doubled along with the escaped quote.
std::wstring quoteArgument(const std::wstring& argument) {
    // An empty argument must go on to be quoted as "", or it would vanish between the spaces of
    // the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    for (auto it = argument.begin();; ++it) {
        size_t backslashes = 0;
        while (it != argument.end() && *it == L'\\') {
            ++it;
            ++backslashes;
        }
        if (it == argument.end()) {
            quoted.append(backslashes * 2, L'\\');
            break;
        }
        if (*it == L'"') {
            // One backslash before a quote is written as three: two stand for the backslash
            // itself, the third escapes the quote.
            quoted.append(backslashes * 2 + 1, L'\\');
        } else {
            quoted.append(backslashes, L'\\');
        }
        quoted += *it;
    }
    quoted += L'"';
    return quoted;
}

// Arguments are narrow text in the code page the C runtime uses for them.
std::wstring widen(const std::string& text) {
    // MultiByteToWideChar reports an error for a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    // The first call only measures. As the source length is given, no terminator is counted, and
    // the second call fills the string exactly.
    const int length = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

HANDLE createOutputFile(const fs::path& path) {
    // The child can use the handle only if it is inheritable and CreateProcessW is told to pass
    // handles on; both are needed.
    SECURITY_ATTRIBUTES inherit{};
    inherit.nLength = sizeof inherit;
    inherit.bInheritHandle = TRUE;
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

ProcessResult runProgram(const fs::path& program, const std::vector<std::string>& arguments,
                         const fs::path& scratchFolder) {
    const fs::path outPath = scratchFolder / "stdout.txt", errPath = scratchFolder / "stderr.txt";
    ProcessResult result;
    // CreateProcessW gets no separate program name below and takes it from the start of this line,
    // so a path with spaces must be quoted.
    std::wstring commandLine = quoteArgument(program.wstring());
    for (const std::string& argument : arguments) {
        commandLine += L' ';
        commandLine += quoteArgument(widen(argument));
    }
    HANDLE out = createOutputFile(outPath);
    HANDLE err = createOutputFile(errPath);
    if (out != INVALID_HANDLE_VALUE && err != INVALID_HANDLE_VALUE) {
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        // CreateProcessW may write into the command line: it gets a copy.
        std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
        writable.push_back(L'\0');
        if (CreateProcessW(nullptr, writable.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                           &process)) {
            // The files are read only after the program has ended, when its output is complete.
            WaitForSingleObject(process.hProcess, INFINITE);
            DWORD code = 0;
            if (GetExitCodeProcess(process.hProcess, &code)) result.exitCode = static_cast<int>(code);
            CloseHandle(process.hThread);
            CloseHandle(process.hProcess);
        }
    }
    if (out != INVALID_HANDLE_VALUE) CloseHandle(out);
    if (err != INVALID_HANDLE_VALUE) CloseHandle(err);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

#else

long currentProcessId() {
    return static_cast<long>(getpid());
}

ProcessResult runProgram(const fs::path& program, const std::vector<std::string>& arguments,
                         const fs::path& scratchFolder) {
    const fs::path outPath = scratchFolder / "stdout.txt", errPath = scratchFolder / "stderr.txt";
    ProcessResult result;
    // Owns the strings that argv points into, so it must not change once the pointers are taken.
    std::vector<std::string> argv0{program.string()};
    argv0.insert(argv0.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& a : argv0) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptors 1 and 2 are opened on the files in the child only; O_TRUNC drops the output of
    // an earlier run in the same folder.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        pid_t waited = 0;
        // A signal to this process can interrupt the wait with EINTR while the child still runs,
        // so the wait is repeated.
        do {
            waited = waitpid(pid, &status, 0);
        } while (waited < 0 && errno == EINTR);
        if (waited == pid && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    result.out = readFile(outPath);
    result.err = readFile(errPath);
    return result;
}

#endif

}  // namespace caloria::test
