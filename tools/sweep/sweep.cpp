/*
 * Turns a parameter grid into shell command lines for caloria-batch, has GNU parallel or a Slurm
 * job array run them, and gathers the results into one table and one web page. Parsed options go
 * through expandGrid, and the resulting list of runs gives both commands.txt and runs.csv, so line
 * i of the one and data row i of the other describe the same run. Collecting works from the files
 * in the sweep folder alone: it reads runs.csv, then the stats.csv of each run named there. It can
 * therefore be called long after the runs were started, by another process.
 */
#include "tools/sweep/sweep.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "io/output_file.h"
#include "report/svg_plot.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
// POSIX leaves it to the program to declare this. It is passed on to posix_spawnp, so the child
// gets the same environment as this process.
extern char** environ;
#endif

namespace caloria::sweep {

namespace fs = std::filesystem;

namespace {

// The coefficients a grid can vary, as caloria-batch names them.
struct Known {
    // Serves twice: it is matched against the sweep's own arguments and later handed unchanged to
    // the batch program.
    const char* option;
    const char* column;
};
// The parser, the command lines and the run table all work from the entries found here, so a new
// coefficient needs a row in this table and a mention in usage(), but no branch of its own.
constexpr Known knownParameters[] = {
    {"--added-heat", "added_heat"}, {"--conduction", "conduction"}, {"--ambient-exchange", "ambient_exchange"},
    {"--time-step", "time_step"},   {"--buoyancy", "buoyancy"},
};

// The whole text has to be the number: for "12x" from_chars stops at the x, end is not the end of
// the text, and the result is false. Leading spaces and a plus sign are refused too, and a number
// too large for long long comes back as an error. The caller's value is written on success alone.
bool parseWhole(const std::string& text, long long low, long long high, long long& value) {
    long long v = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || v < low || v > high) return false;
    value = v;
    return true;
}

// from_chars also reads "inf" and "nan", so the isfinite test is what keeps them out of the grid.
// As in parseWhole, a failure leaves value as it was.
bool parseNumber(const std::string& text, double& value) {
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

// Empty parts in the middle are kept, so "1,,2" gives three parts. An empty text gives no parts at
// all.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) parts.push_back(part);
    // getline reports no empty part after a final separator: "1,2," would give two parts. Adding
    // the third makes a list with a trailing comma fail to parse, and keeps the field count right
    // for a CSV row whose last field is empty.
    if (!text.empty() && text.back() == separator) parts.emplace_back();
    return parts;
}

// Symbolic links are resolved first, so a link to this program from another folder still leads to
// the folder of the real file, where runSweep looks for caloria-batch.
std::string programFolder(const std::string& programPath) {
    std::error_code ignored;
    const fs::path self = fs::weakly_canonical(fs::absolute(programPath), ignored);
    return self.parent_path().string();
}

// Runs program with arguments, no shell in between; its exit code, or -1
// when it could not be started.
int runProgram(const std::vector<std::string>& arguments) {
#ifdef _WIN32
    (void)arguments;
    std::fprintf(stderr, "caloria-sweep: GNU parallel runs on Linux; use --dry-run or --slurm here\n");
    return -1;
#else
    // The array borrows the characters of arguments, which must stay unchanged until the spawn
    // returns. The null pointer at the end marks the end of the list for the child.
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal handled by this process can interrupt the wait while the child is still running.
    // EINTR therefore means waiting again, and other errors end the wait.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    // A child ended by a signal has no exit code, so it gives -1 as well.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

bool writeFile(const std::string& path, const std::string& text, const char* kind) {
    const IoResult result = writeTextFile(kind, path.c_str(), text);
    if (!result.ok) std::fprintf(stderr, "caloria-sweep: %s\n", result.message.c_str());
    return result.ok;
}

// A CSV file as rows of fields (no quoting: the files read here hold
// numbers and names without commas). Line ends CR LF or LF.
std::vector<std::vector<std::string>> readCsv(const std::string& path, bool& found) {
    // Binary mode keeps the bytes the same on each platform, and the carriage return is then taken
    // off by hand below. found tells a file that cannot be opened from one that is merely empty,
    // as both give no rows.
    std::ifstream in(path, std::ios::binary);
    found = static_cast<bool>(in);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Blank lines are dropped, so a row's index counts the lines with content and can differ
        // from its line number in an editor.
        if (line.empty()) continue;
        rows.push_back(split(line, ','));
    }
    return rows;
}

// A value in a CSV field: empty (not a number) when not written.
double fieldValue(const std::string& text) {
    // Unlike parseNumber, failure is a value here: an empty or unreadable field becomes NaN, which
    // the averaging skips and summaryCsv writes as an empty field again.
    double v = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nan("");
    return v;
}

}  // namespace

const char* usage() {
    return "usage: caloria-sweep --population fixed|mixed|random --steps K [--preset N] [--count N] [--radius R]\n"
           "                     [--seeds LIST] [--added-heat LIST] [--conduction LIST] [--ambient-exchange LIST]\n"
           "                     [--time-step LIST] [--buoyancy LIST] [--stats-every N] [--average-from STEP]\n"
           "                     [--no-draw] [--reports] [--output DIR] [--batch PROGRAM]\n"
           "                     [--jobs N] [--sshloginfile FILE] [--slurm] [--dry-run]\n"
           "       caloria-sweep collect DIR\n"
           "LIST: numbers separated by commas (1.2,1.275,1.35); seeds also as ranges (1-5,9).\n";
}

// The list is built aside and copied at the end, so one bad item leaves values untouched. An empty
// list is refused, and expandGrid relies on that: it reads the first value of each parameter
// without checking.
bool parseNumberList(const std::string& text, std::vector<double>& values) {
    std::vector<double> parsed;
    for (const std::string& item : split(text, ',')) {
        double v = 0.0;
        if (!parseNumber(item, v)) return false;
        parsed.push_back(v);
    }
    if (parsed.empty()) return false;
    values = parsed;
    return true;
}

// "1-5,9" gives 1, 2, 3, 4, 5, 9. Order and duplicates are kept. A negative seed such as "-3" is
// refused, because its dash is at position 0 and the text before it is empty. A range that runs
// backwards, such as "5-1", is refused too.
bool parseSeedList(const std::string& text, std::vector<uint32_t>& seeds) {
    std::vector<uint32_t> parsed;
    for (const std::string& item : split(text, ',')) {
        const size_t dash = item.find('-');
        long long first = 0, last = 0;
        if (dash == std::string::npos) {
            if (!parseWhole(item, 0, UINT32_MAX, first)) return false;
            last = first;
        } else if (!parseWhole(item.substr(0, dash), 0, UINT32_MAX, first) ||
                   !parseWhole(item.substr(dash + 1), 0, UINT32_MAX, last) || last < first) {
            return false;
        }
        // A grid of more than a million runs is a typing mistake.
        if (last - first >= 1000000 || parsed.size() > 1000000) return false;
        // The counter is wider than a seed on purpose: with last at 4294967295, a 32-bit counter
        // would wrap to 0 and the loop would not end.
        for (long long s = first; s <= last; ++s) parsed.push_back(static_cast<uint32_t>(s));
    }
    if (parsed.empty()) return false;
    seeds = parsed;
    return true;
}

// Options are written into o as they are read, so after a false result o may be partly filled and
// error says why. When an option is repeated, the last one counts.
bool parseSweepOptions(const std::vector<std::string>& args, SweepOptions& o, std::string& error) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        const bool hasValue = i + 1 < args.size();
        // Calling this moves i on to the value, so a branch may call it once, and after needValue
        // has confirmed that there is a next word. arg still refers to the option itself
        // afterwards, which is why the error texts can name it.
        auto value = [&]() -> const std::string& { return args[++i]; };
        auto needValue = [&] {
            if (hasValue) return true;
            error = arg + " needs a value";
            return false;
        };
        long long n = 0;
        double d = 0.0;
        const auto known = std::find_if(std::begin(knownParameters), std::end(knownParameters),
                                        [&](const Known& k) { return arg == k.option; });
        if (known != std::end(knownParameters)) {
            if (!needValue()) return false;
            Parameter p{known->option, known->column, {}};
            if (!parseNumberList(value(), p.values)) {
                error = arg + " takes numbers separated by commas";
                return false;
            }
            // A repeated coefficient replaces its earlier list but keeps its place, since the
            // order of o.parameters decides the order of the runs and of the table's columns.
            const auto same = std::find_if(o.parameters.begin(), o.parameters.end(),
                                           [&](const Parameter& q) { return q.option == p.option; });
            if (same != o.parameters.end()) {
                *same = p;
            } else {
                o.parameters.push_back(p);
            }
        } else if (arg == "--population") {
            if (!needValue()) return false;
            o.population = value();
            if (o.population != "fixed" && o.population != "mixed" && o.population != "random") {
                error = "--population takes fixed, mixed or random";
                return false;
            }
        } else if (arg == "--preset" || arg == "--count" || arg == "--steps" || arg == "--stats-every" ||
                   arg == "--average-from" || arg == "--jobs") {
            if (!needValue()) return false;
            // The limits serve the check and the message alike: "--jobs 0" is answered with "takes
            // a whole number from 1 to 4096", while "--count 0" passes.
            const long long low = arg == "--stats-every" || arg == "--jobs" ? 1 : 0;
            const long long high = arg == "--preset" ? 16 : arg == "--count" ? 1000000 : arg == "--jobs" ? 4096 : (1LL << 62);
            if (!parseWhole(value(), low, high, n)) {
                error = arg + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high);
                return false;
            }
            if (arg == "--preset") o.preset = static_cast<int>(n);
            if (arg == "--count") o.count = n;
            if (arg == "--steps") o.steps = n;
            if (arg == "--stats-every") o.statsEvery = n;
            if (arg == "--average-from") o.averageFrom = n;
            if (arg == "--jobs") o.jobs = static_cast<int>(n);
        } else if (arg == "--radius") {
            if (!needValue()) return false;
            if (!parseNumber(value(), d)) {
                error = "--radius takes a number";
                return false;
            }
            o.radius = d;
        } else if (arg == "--seeds") {
            if (!needValue()) return false;
            if (!parseSeedList(value(), o.seeds)) {
                error = "--seeds takes whole numbers and ranges (1-5) separated by commas";
                return false;
            }
        } else if (arg == "--output" || arg == "--batch" || arg == "--sshloginfile") {
            if (!needValue()) return false;
            std::string& target = arg == "--output" ? o.folder : arg == "--batch" ? o.batch : o.sshLoginFile;
            target = value();
            if (target.empty()) {
                error = arg + " needs a name";
                return false;
            }
            // The command file has one run per line: a line end inside a name
            // would start a command of its own.
            if (target.find_first_of("\r\n") != std::string::npos) {
                error = arg + " takes a name without line ends";
                return false;
            }
        } else if (arg == "--no-draw") {
            o.noDraw = true;
        } else if (arg == "--reports") {
            o.reports = true;
        } else if (arg == "--slurm") {
            o.slurm = true;
        } else if (arg == "--dry-run") {
            o.dryRun = true;
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    if (o.population.empty()) {
        error = "--population TYPE is required";
        return false;
    }
    // The parser lets no negative number through for --steps, so a negative count here is the
    // value o came in with and means the option was not given.
    if (o.steps < 0) {
        error = "--steps K is required";
        return false;
    }
    // This has to wait until all arguments are read, because --average-from may stand before
    // --steps.
    if (o.averageFrom && *o.averageFrom > o.steps) {
        error = "--average-from takes a step from 0 to --steps";
        return false;
    }
    if (o.slurm && !o.sshLoginFile.empty()) {
        error = "--sshloginfile goes with GNU parallel, not with --slurm";
        return false;
    }
    return true;
}

// The word it's becomes 'it'\''s', and an empty word becomes '', which a shell still counts as an
// argument.
std::string shellQuote(const std::string& word) {
    // Inside single quotes nothing is special but the quote itself, which
    // ends the quoting, is written escaped, and starts it again.
    std::string out = "'";
    for (const char c : word) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// to_chars without a precision writes the shortest text that reads back as exactly the same
// double, whatever the locale: 1.275 stays 1.275. The batch program's argument and the run table
// thus carry the same value, and collecting can group runs by exact equality. The longest such
// text for a double is well under 40 characters.
std::string numberText(double value) {
    char buffer[40];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Counts through the grid like an odometer, with at[p] the position in the list of parameter p.
// For two parameters with values 1, 2 and 3, 4, the combinations are (1,3), (1,4), (2,3), (2,4),
// and each is run with every seed before the next one starts. Two seeds then give 8 runs.
std::vector<GridRun> expandGrid(const SweepOptions& options, const std::string& folder) {
    std::vector<GridRun> runs;
    std::vector<size_t> at(options.parameters.size(), 0);
    for (;;) {
        for (const uint32_t seed : options.seeds) {
            GridRun run;
            // Numbering starts at 1 to match the lines of the command file, which sed and the
            // Slurm task numbers count from 1. Past 9999 the folder name simply grows wider.
            run.index = static_cast<int>(runs.size()) + 1;
            for (size_t p = 0; p < options.parameters.size(); ++p) run.values.push_back(options.parameters[p].values[at[p]]);
            run.seed = seed;
            char name[32];
            std::snprintf(name, sizeof name, "run-%04d", run.index);
            run.folder = (fs::path(folder) / name).string();
            runs.push_back(run);
        }
        // The next combination, the last parameter turning fastest.
        size_t p = options.parameters.size();
        while (p > 0) {
            --p;
            // A wheel that still has values left ends the step. One that has run out goes back to
            // 0 and carries to the parameter before it, and when the first wheel runs out the grid
            // is complete.
            if (++at[p] < options.parameters[p].values.size()) break;
            at[p] = 0;
            if (p == 0) return runs;
        }
        // With no parameters the inner loop does not run at all, so one pass over the seeds is the
        // whole grid. Without this line the outer loop would repeat it forever.
        if (options.parameters.empty()) return runs;
    }
}

std::vector<std::string> batchArguments(const SweepOptions& o, const GridRun& run) {
    auto in = [&](const char* file) { return (fs::path(run.folder) / file).string(); };
    std::vector<std::string> a = {o.batch, "--population", o.population};
    if (o.preset) a.insert(a.end(), {"--preset", std::to_string(*o.preset)});
    if (o.count) a.insert(a.end(), {"--count", std::to_string(*o.count)});
    if (o.radius) a.insert(a.end(), {"--radius", numberText(*o.radius)});
    a.insert(a.end(), {"--seed", std::to_string(run.seed), "--steps", std::to_string(o.steps)});
    for (size_t p = 0; p < o.parameters.size(); ++p) a.insert(a.end(), {o.parameters[p].option, numberText(run.values[p])});
    if (o.statsEvery) a.insert(a.end(), {"--stats-every", std::to_string(*o.statsEvery)});
    if (o.averageFrom) a.insert(a.end(), {"--average-from", std::to_string(*o.averageFrom)});
    // The name stats.csv is fixed on both sides: collectSummary looks for it in each run's folder.
    a.insert(a.end(), {"--stats", in("stats.csv"), "--profile", in("profile.csv"), "--field", in("field.csv")});
    if (o.reports) a.insert(a.end(), {"--report", in("report.html")});
    if (o.noDraw) a.push_back("--no-draw");
    a.push_back("--quiet");
    return a;
}

// Each word is quoted, so spaces and shell signs in a name reach the batch program as they are.
// The error output is redirected after the standard output, which sends both into batch.log.
std::string commandLine(const SweepOptions& options, const GridRun& run) {
    std::string line;
    for (const std::string& word : batchArguments(options, run)) {
        if (!line.empty()) line += ' ';
        line += shellQuote(word);
    }
    // The folder first, so that the console's file can be made in it.
    return "mkdir -p " + shellQuote(run.folder) + " && " + line + " >" +
           shellQuote((fs::path(run.folder) / "batch.log").string()) + " 2>&1";
}

// The first four columns are what collectSummary checks for, and everything from the fifth on, the
// seed included, is read back as a parameter. Folders are written as bare names, so a sweep folder
// can be moved before it is collected.
std::string manifestCsv(const SweepOptions& o, const std::vector<GridRun>& runs) {
    // Without --average-from the second half of the run is averaged. The division drops the
    // remainder: 1001 steps average from step 500.
    const long long averageFrom = o.averageFrom ? *o.averageFrom : o.steps / 2;
    std::string out = "run,folder,steps,average_from,seed";
    for (const Parameter& p : o.parameters) (out += ',') += p.column;
    out += "\n";
    for (const GridRun& run : runs) {
        out += fs::path(run.folder).filename().string() + "," + fs::path(run.folder).filename().string() + "," +
               std::to_string(o.steps) + "," + std::to_string(averageFrom) + "," + std::to_string(run.seed);
        for (double v : run.values) (out += ',') += numberText(v);
        out += "\n";
    }
    return out;
}

// Bash puts the task number into the sed expression, so task 3 runs sed with 3p and gets the third
// line. exec replaces the script's shell, so the exit status of the task is that of the run.
std::string slurmScript(const std::string& commandsFile, const std::string& folder, size_t runs) {
    return "#!/bin/bash\n"
           "# A job array of the sweep's runs: task i runs line i of the command file.\n"
           "# Submit with sbatch from any folder; then: caloria-sweep collect " +
           shellQuote(folder) +
           "\n"
           "#SBATCH --job-name=caloria-sweep\n"
           "#SBATCH --array=1-" +
           std::to_string(runs) +
           "\n"
           "#SBATCH --cpus-per-task=2\n"
           "#SBATCH --output=" +
           (fs::path(folder) / "slurm-%A_%a.log").string() +
           "\n"
           "set -eu\n"
           "line=$(sed -n \"${SLURM_ARRAY_TASK_ID}p\" " +
           shellQuote(commandsFile) +
           ")\n"
           "exec bash -c \"$line\"\n";
}

// Returns 0 on success, 1 when a file, GNU parallel, a run or the collecting fails, and 2 for a
// name that cannot go into a command line.
int runSweep(const SweepOptions& given, const std::string& programPath) {
    SweepOptions options = given;
    std::error_code error;
    // The commands may start in another folder, on another machine or in a Slurm job, so the paths
    // in them must not depend on the present one.
    const std::string folder = fs::absolute(options.folder, error).lexically_normal().string();
    if (options.batch.empty()) {
        options.batch = (fs::path(programFolder(programPath)) / "caloria-batch").string();
#ifdef _WIN32
        options.batch += ".exe";
#endif
    } else {
        options.batch = fs::absolute(options.batch, error).string();
    }
    // The parser has checked the names as typed, but the current folder and the program's own path
    // have been added since.
    if ((folder + options.batch).find_first_of("\r\n") != std::string::npos) {
        std::fprintf(stderr, "caloria-sweep: a folder or program name with a line end cannot go into a command line\n");
        return 2;
    }
    fs::create_directories(folder, error);
    if (error) {
        std::fprintf(stderr, "caloria-sweep: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
        return 1;
    }
    const std::vector<GridRun> runs = expandGrid(options, folder);
    std::string commands;
    for (const GridRun& run : runs) commands += commandLine(options, run) + "\n";
    const std::string commandsFile = (fs::path(folder) / "commands.txt").string();
    // Both tables are on disk before anything starts, so --slurm and --dry-run leave a folder that
    // can be run by other means and collected later.
    if (!writeFile(commandsFile, commands, "command file") ||
        !writeFile((fs::path(folder) / "runs.csv").string(), manifestCsv(options, runs), "run table")) {
        return 1;
    }
    std::printf("%zu runs, one command line each in %s\n", runs.size(), commandsFile.c_str());
    if (options.slurm) {
        const std::string script = (fs::path(folder) / "sweep.slurm").string();
        if (!writeFile(script, slurmScript(commandsFile, folder, runs.size()), "Slurm script")) return 1;
        std::printf("submit with: sbatch %s\nthen: caloria-sweep collect %s\n", shellQuote(script).c_str(),
                    shellQuote(folder).c_str());
        return 0;
    }
    if (options.dryRun) return 0;

    std::vector<std::string> parallel = {"parallel", "--will-cite", "--joblog",
                                         (fs::path(folder) / "joblog.tsv").string()};
    if (options.jobs) parallel.insert(parallel.end(), {"--jobs", std::to_string(*options.jobs)});
    if (!options.sshLoginFile.empty()) parallel.insert(parallel.end(), {"--sshloginfile", options.sshLoginFile});
    // No command is named, so GNU parallel takes each line of the file as a complete command and
    // runs it through a shell.
    parallel.insert(parallel.end(), {"--arg-file", commandsFile});
    // Text still in the buffer would otherwise appear after the child's output when stdout goes to
    // a file or a pipe.
    std::fflush(stdout);
    const int code = runProgram(parallel);
    if (code < 0) {
        std::fprintf(stderr, "caloria-sweep: cannot run GNU parallel (Debian: apt-get install parallel)\n");
        return 1;
    }
    if (code != 0) {
        std::fprintf(stderr, "caloria-sweep: %d run%s failed (see batch.log in their folders and %s)\n", code,
                     code == 1 ? "" : "s", (fs::path(folder) / "joblog.tsv").string().c_str());
    }
    // Collecting goes ahead after failed runs too, so the finished ones still reach the summary.
    // The result stays 1 in that case.
    const int collected = collect(folder);
    return code != 0 ? 1 : collected;
}

// Problems with the run table stop the collecting with an error, while a run without a readable
// stats.csv merely gets a row with empty means. After a failure summary may hold part of the rows.
bool collectSummary(const std::string& folder, Summary& summary, std::string& error) {
    bool found = false;
    const auto manifest = readCsv((fs::path(folder) / "runs.csv").string(), found);
    if (!found || manifest.empty()) {
        error = "no run table " + (fs::path(folder) / "runs.csv").string();
        return false;
    }
    const std::vector<std::string>& header = manifest[0];
    if (header.size() < 5 || header[0] != "run" || header[1] != "folder" || header[2] != "steps" ||
        header[3] != "average_from") {
        error = "the run table does not start with run,folder,steps,average_from";
        return false;
    }
    summary = Summary{};
    summary.parameters.assign(header.begin() + 4, header.end());
    for (size_t r = 1; r < manifest.size(); ++r) {
        const auto& fields = manifest[r];
        if (fields.size() != header.size()) {
            error = "row " + std::to_string(r) + " of the run table has " + std::to_string(fields.size()) + " fields";
            return false;
        }
        // A run's folder is a name beside the table, never a path elsewhere.
        const std::string& name = fields[1];
        if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") {
            error = "row " + std::to_string(r) + " of the run table names a folder outside the sweep";
            return false;
        }
        Summary::Row row;
        row.run = fields[0];
        for (size_t c = 4; c < fields.size(); ++c) row.parameters.push_back(fieldValue(fields[c]));
        const double averageFrom = fieldValue(fields[3]);

        bool haveStats = false;
        const auto stats = readCsv((fs::path(folder) / name / "stats.csv").string(), haveStats);
        if (haveStats && !stats.empty()) {
            const auto& columns = stats[0];
            // The first run with statistics sets the list of measures for the whole summary. Later
            // runs are matched by column name, so their columns may stand in another order, and
            // names that the first run lacks are left out.
            if (summary.measures.empty()) {
                for (const std::string& c : columns) {
                    if (c != "step") summary.measures.push_back(c);
                }
            }
            std::vector<double> sums(summary.measures.size(), 0.0);
            std::vector<int64_t> counts(summary.measures.size(), 0);
            const auto stepAt = std::find(columns.begin(), columns.end(), "step");
            for (size_t s = 1; s < stats.size(); ++s) {
                const auto& values = stats[s];
                // A row with the wrong number of fields, such as a last line cut short when a run
                // was stopped, is left out.
                if (stepAt == columns.end() || values.size() != columns.size()) continue;
                const double step = fieldValue(values[static_cast<size_t>(stepAt - columns.begin())]);
                // Written as a negation so that NaN counts as outside the window: an unreadable
                // step skips its row, and an unreadable average_from skips them all.
                if (!(step >= averageFrom)) continue;
                ++row.samples;
                for (size_t m = 0; m < summary.measures.size(); ++m) {
                    const auto column = std::find(columns.begin(), columns.end(), summary.measures[m]);
                    if (column == columns.end()) continue;
                    const double v = fieldValue(values[static_cast<size_t>(column - columns.begin())]);
                    // Each measure has its own count, so an empty field lowers the count for that
                    // measure alone. Values 2, empty and 4 give a mean of 3, while row.samples is
                    // still 3.
                    if (std::isnan(v)) continue;
                    sums[m] += v;
                    ++counts[m];
                }
            }
            for (size_t m = 0; m < sums.size(); ++m) row.means.push_back(counts[m] > 0 ? sums[m] / counts[m] : std::nan(""));
        }
        summary.rows.push_back(row);
    }
    // Runs without statistics get empty means in every column.
    for (Summary::Row& row : summary.rows) row.means.resize(summary.measures.size(), std::nan(""));
    return true;
}

std::string summaryCsv(const Summary& summary) {
    std::string out = "run";
    for (const std::string& p : summary.parameters) (out += ',') += p;
    out += ",samples";
    for (const std::string& m : summary.measures) (out += ',') += m;
    out += "\n";
    for (const Summary::Row& row : summary.rows) {
        out += row.run;
        for (double v : row.parameters) (out += ',') += (std::isnan(v) ? std::string() : numberText(v));
        (out += ',') += std::to_string(row.samples);
        for (double v : row.means) (out += ',') += (std::isnan(v) ? std::string() : numberText(v));
        out += "\n";
    }
    return out;
}

// Relies on collectSummary having given each row one value per parameter and one mean per measure,
// since the rows are indexed without a check.
std::string summaryHtml(const Summary& summary) {
    // Each measure against each parameter that the sweep varied (the seed
    // alone when nothing else varied): every run a dot, the mean of the
    // runs at each value a line.
    std::vector<size_t> varied;
    for (size_t p = 0; p < summary.parameters.size(); ++p) {
        std::set<double> values;
        for (const auto& row : summary.rows) {
            // NaN compares false with everything, which would break the ordering of the set, so it
            // is kept out.
            if (!std::isnan(row.parameters[p])) values.insert(row.parameters[p]);
        }
        if (values.size() > 1 && summary.parameters[p] != "seed") varied.push_back(p);
    }
    if (varied.empty()) {
        for (size_t p = 0; p < summary.parameters.size(); ++p) {
            if (summary.parameters[p] == "seed") varied.push_back(p);
        }
    }
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Caloria sweep</title>\n<style>\n"
        "body { font-family: \"DejaVu Sans\", Helvetica, Arial, sans-serif; color: #222; background: #f3f4f6; margin: 0; }\n"
        "main { max-width: 1180px; margin: 0 auto; padding: 18px 20px 40px; }\n"
        "h1 { font-size: 26px; margin: 6px 0 2px; } h2 { font-size: 18px; margin: 18px 0 8px; }\n"
        ".grid { display: flex; flex-wrap: wrap; gap: 12px; }\n"
        ".grid > div { background: #fff; border: 1px solid #dcdfe4; border-radius: 6px; padding: 6px; }\n"
        "svg { max-width: 100%; height: auto; display: block; }\n</style>\n</head>\n<body>\n<main>\n"
        "<h1>Caloria sweep</h1>\n<p>" +
        std::to_string(summary.rows.size()) +
        " runs; each dot is a run's mean of the measure over its averaging window, the line the mean of the "
        "runs at each value.</p>\n";
    for (const size_t p : varied) {
        ((out += "<h2>Against ") += plot::escapeXml(summary.parameters[p])) += "</h2>\n<div class=\"grid\">\n";
        // A little room either side, so the dots at the ends stay whole.
        double low = INFINITY, high = -INFINITY;
        for (const auto& row : summary.rows) {
            if (std::isnan(row.parameters[p])) continue;
            low = std::min(low, row.parameters[p]);
            high = std::max(high, row.parameters[p]);
        }
        // Values from 1.2 to 1.35 get 0.009 on either side, so the axis runs from 1.191 to 1.359.
        // A single value has no width to take a share of and gets 0.5 either side.
        const double pad = high > low ? (high - low) * 0.06 : 0.5;
        for (size_t m = 0; m < summary.measures.size(); ++m) {
            // The time is the same in every run; it says nothing here.
            if (summary.measures[m] == "time") continue;
            plot::Chart chart;
            chart.width = 350;
            chart.height = 250;
            chart.title = summary.measures[m];
            chart.x.label = summary.parameters[p];
            chart.y.label = summary.measures[m];
            // low is still infinite when no run has a readable value for this parameter, and the
            // chart then keeps its own default range.
            if (std::isfinite(low)) {
                chart.x.low = low - pad;
                chart.x.high = high + pad;
            }
            plot::Series runs;
            runs.name = "run";
            runs.colour = 0x00A0522D;  // blue-grey dots
            runs.line = false;
            runs.markers = true;
            // Keyed by the parameter value, so runs that differ in seed or in other parameters
            // fall together, and the ordered map gives the line its points from left to right.
            // Means of 3 and 5 at 1.2 give one point at 4.
            std::map<double, std::pair<double, int>> means;
            for (const auto& row : summary.rows) {
                const double x = row.parameters[p], y = row.means[m];
                runs.x.push_back(x);
                runs.y.push_back(y);
                if (std::isnan(x) || std::isnan(y)) continue;
                means[x].first += y;
                means[x].second += 1;
            }
            plot::Series mean;
            mean.name = "mean";
            mean.colour = 0x00222222;
            for (const auto& [x, sum] : means) {
                mean.x.push_back(x);
                mean.y.push_back(sum.first / sum.second);
            }
            chart.series = {mean, runs};
            ((out += "<div>\n") += plot::lineChart(chart)) += "</div>\n";
        }
        out += "</div>\n";
    }
    out += "</main>\n</body>\n</html>\n";
    return out;
}

// Both files are written even when some runs have no samples in the window. The result is then 1,
// so a calling script notices the incomplete sweep.
int collect(const std::string& folder) {
    Summary summary;
    std::string error;
    if (!collectSummary(folder, summary, error)) {
        std::fprintf(stderr, "caloria-sweep: %s\n", error.c_str());
        return 1;
    }
    const std::string csv = (fs::path(folder) / "summary.csv").string();
    const std::string page = (fs::path(folder) / "sweep.html").string();
    if (!writeFile(csv, summaryCsv(summary), "summary") || !writeFile(page, summaryHtml(summary), "sweep page")) {
        return 1;
    }
    size_t missing = 0;
    for (const auto& row : summary.rows) missing += row.samples == 0 ? 1 : 0;
    std::printf("%zu runs collected into %s and %s\n", summary.rows.size() - missing, csv.c_str(), page.c_str());
    if (missing > 0) {
        std::fprintf(stderr, "caloria-sweep: %zu run%s without statistics in the window\n", missing,
                     missing == 1 ? "" : "s");
        return 1;
    }
    return 0;
}

}  // namespace caloria::sweep
