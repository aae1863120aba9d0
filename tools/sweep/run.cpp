// Writing a sweep into its folder and running it through GNU parallel, or
// writing its Slurm job arrays.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <regex>

#include "tools/sweep/files.h"
#include "tools/sweep/sweep.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
// POSIX leaves the declaration of environ to the program; the spawn headers do not promise one.
extern char** environ;
#endif

namespace caloria::sweep {

namespace fs = std::filesystem;

namespace {

// Follows symbolic links, so a link to the program placed elsewhere still leads to the folder of
// the real file. If that lookup fails the path is empty and so is the result.
std::string programFolder(const std::string& programPath) {
    std::error_code ignored;
    const fs::path self = fs::weakly_canonical(fs::absolute(programPath), ignored);
    return self.parent_path().string();
}

// Runs program with arguments, no shell in between, and the given variable
// set in its environment; its exit code, or -1 when it could not be started.
int runProgram(const std::vector<std::string>& arguments, const std::string& variable, ToolConsole& console) {
#ifdef _WIN32
    (void)arguments;
    (void)variable;
    console.problem("GNU parallel runs on Linux; use --dry-run or --slurm here");
    return -1;
#else
    (void)console;
    // posix_spawnp wants arrays of char pointers that end in a null. They point into the caller's
    // strings, which must live until the call returns; the casts only satisfy its signature.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    // Keeps the equals sign, so PARALLEL_SHELL=/bin/sh gives PARALLEL_SHELL= and a longer name
    // that merely starts the same way does not match.
    const std::string name = variable.substr(0, variable.find('=') + 1);
    std::vector<char*> env;
    for (char** e = environ; *e != nullptr; ++e) {
        // An inherited setting of the same name is dropped; with two entries it would be open
        // which one the program sees.
        if (std::strncmp(*e, name.c_str(), name.size()) != 0) env.push_back(*e);
    }
    env.push_back(const_cast<char*>(variable.c_str()));
    env.push_back(nullptr);
    pid_t pid = 0;
    // Looks the program up in PATH, and reports failure through its return value, an error number,
    // rather than through errno.
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        // A signal may interrupt the wait while the program is still running, so EINTR waits
        // again; giving up there would leave the child behind.
        if (errno != EINTR) return -1;
    }
    // A program ended by a signal has no exit code and gives -1 too.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

// What an earlier sweep in the same folder left that would otherwise pass
// for this one's: every output of the grid's runs, the collected table and
// page, and the job scripts. Only these names are removed.
bool removeOldOutputs(const std::string& folder, const std::vector<GridRun>& runs, ToolConsole& console) {
    std::error_code error;
    // A file that is not there is no error for fs::remove, so a fresh folder passes. Each real
    // failure is reported by name.
    auto remove = [&](const fs::path& path) {
        fs::remove(path, error);
        if (error) console.problem("cannot remove " + path.string() + ": " + error.message());
        return !error;
    };
    bool ok = true;
    for (const GridRun& run : runs) {
        // The removal stands before the && so that it is tried even after an earlier failure, and
        // one call names all the files that are in the way.
        for (const char* file : runOutputs) ok = remove(fs::path(run.folder) / file) && ok;
    }
    for (const char* file : {"summary.csv", "sweep.html", "joblog.tsv"}) ok = remove(fs::path(folder) / file) && ok;
    // Matches sweep.slurm and sweep-12.slurm in full, but not sweep-old.slurm. The job scripts are
    // found by pattern because an earlier sweep may have needed more arrays than this one.
    static const std::regex script("sweep(-[0-9]+)?\\.slurm");
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (std::regex_match(entry.path().filename().string(), script)) ok = remove(entry.path()) && ok;
    }
    return ok;
}

// Only writes the scripts and prints how to submit them. The sbatch lines come after all scripts
// are written, so a failure leaves no advice to submit half a sweep.
int writeSlurm(const SweepOptions& options, const std::string& folder, const std::string& commandsFile, size_t runs,
               ToolConsole& console) {
    const std::vector<SlurmArray> arrays = slurmArrays(options, runs);
    std::vector<std::string> scripts;
    for (const SlurmArray& array : arrays) {
        const std::string script = (fs::path(folder) / array.file).string();
        if (!writeFile(script, slurmScript(options, commandsFile, folder, array, runs), "Slurm script", console)) return 1;
        scripts.push_back(script);
    }
    if (arrays.size() > 1) {
        console.print(std::to_string(runs) + " runs are more than an array may hold (--array-limit " +
                      std::to_string(options.arrayLimit) + ", the cluster's MaxArraySize - 1): " +
                      std::to_string(arrays.size()) + " job arrays, submit each:\n");
    } else {
        console.print("submit with:\n");
    }
    for (const std::string& script : scripts) console.print("  sbatch " + shellQuote(script) + "\n");
    console.print("then: caloria-sweep collect " + shellQuote(folder) + "\n");
    return 0;
}

}  // namespace

// Returns 2 for names that cannot be used, 1 when a step fails and 0 otherwise. The names are
// checked before anything on disk is touched.
int runSweep(const SweepOptions& given, const std::string& programPath, ToolConsole& console) {
    SweepOptions options = given;
    std::error_code error;
    // Made absolute so that the paths built from it hold from any working directory. The
    // normalising works on the text alone and does not look at the disk.
    const std::string folder = fs::absolute(options.folder, error).lexically_normal().string();
    if (options.batch.empty()) {
        options.batch = (fs::path(programFolder(programPath)) / "caloria-batch").string();
#ifdef _WIN32
        options.batch += ".exe";
#endif
    } else {
        options.batch = fs::absolute(options.batch, error).string();
    }
    // The command file holds one run per line, so a line end inside a name would cut a command in
    // two.
    if ((folder + options.batch).find_first_of("\r\n") != std::string::npos) {
        console.problem("a folder or program name with a line end cannot go into a command line");
        return 2;
    }
    // In a file name pattern a backslash turns every % sign off, %A_%a too.
    if (options.slurm && folder.find('\\') != std::string::npos) {
        console.problem("Slurm takes no backslash in the folder of the job logs: " + folder);
        return 2;
    }
    fs::create_directories(folder, error);
    if (error) {
        console.problem("cannot create " + folder + ": " + error.message());
        return 1;
    }
    const std::vector<GridRun> runs = expandGrid(options, folder);
    // Has to come after expandGrid, which supplies the run folders, and before the new files and
    // job scripts are written, since it deletes scripts by name. If something cannot be removed
    // the sweep stops, so old results are not mixed with new ones.
    if (!removeOldOutputs(folder, runs, console)) return 1;
    std::string commands;
    for (const GridRun& run : runs) commands += commandLine(options, run) + "\n";
    const std::string commandsFile = (fs::path(folder) / "commands.txt").string();
    if (!writeFile(commandsFile, commands, "command file", console) ||
        !writeFile((fs::path(folder) / "runs.csv").string(), manifestCsv(options, runs), "run table", console) ||
        !writeFile((fs::path(folder) / "settings.csv").string(), settingsCsv(options), "settings", console)) {
        return 1;
    }
    console.print(std::to_string(runs.size()) + " runs, one command line each in " + commandsFile + "\n");
    // Tested before dryRun, so with both options set the job scripts are still written. Neither
    // way starts a run or collects.
    if (options.slurm) return writeSlurm(options, folder, commandsFile, runs.size(), console);
    if (options.dryRun) return 0;

    std::vector<std::string> parallel = {"parallel", "--will-cite", "--joblog",
                                         (fs::path(folder) / "joblog.tsv").string()};
    if (options.jobs) parallel.insert(parallel.end(), {"--jobs", std::to_string(*options.jobs)});
    if (!options.sshLoginFile.empty()) parallel.insert(parallel.end(), {"--sshloginfile", options.sshLoginFile});
    // No command is named, so parallel takes each line of the file as a full command line.
    parallel.insert(parallel.end(), {"--arg-file", commandsFile});
    // The command lines are POSIX shell, whatever shell started this program.
    const int code = runProgram(parallel, "PARALLEL_SHELL=/bin/sh", console);
    if (code < 0) {
        console.problem("cannot run GNU parallel (Debian: apt-get install parallel)");
        return 1;
    }
    // collect names every run that failed; parallel's count agrees with it.
    const int collected = collect(folder, console);
    // Collecting happens even when some runs failed, so the page still shows the rest. Any nonzero
    // code from parallel becomes 1; otherwise the result of collect decides.
    return code != 0 ? 1 : collected;
}

}  // namespace caloria::sweep
