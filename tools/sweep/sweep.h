#pragma once
// caloria-sweep: a grid of caloria-batch runs, written as one command line
// per run for GNU parallel (this machine or a list of ssh hosts) or Slurm
// job arrays, and the collection of their statistics into one table and one
// page of charts. Caloria schedules nothing itself.
//
// The parts, one file each: options.cpp (the command line), grid.cpp (the
// grid, the runs' command lines and the run table), slurm.cpp (the job
// scripts), run.cpp (writing a sweep and running it), collect.cpp (the runs'
// statuses and the summary), page.cpp (sweep.html).
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "io/io_result.h"
#include "tools/console/tool_console.h"

namespace caloria::sweep {

// ---- Options (options.cpp) ----

// A coefficient of the grid: its batch option and its column name.
struct Parameter {
    std::string option;  // "--added-heat"
    std::string column;  // "added_heat"
    std::vector<double> values;
};

// Slurm's default MaxArraySize is 1001: array indices 0 to 1000.
inline constexpr long long defaultArrayLimit = 1000;

struct SweepOptions {
    std::string population;  // fixed, mixed or random
    std::optional<int> preset;
    std::optional<long long> count;
    std::optional<double> radius;
    long long steps = -1;
    std::optional<long long> statsEvery;
    std::optional<long long> averageFrom;
    std::vector<uint32_t> seeds{1};
    std::vector<Parameter> parameters;  // in the order given
    bool noDraw = false;
    bool reports = false;  // a report page for every run

    std::string folder = "sweep";  // --output
    std::string batch;             // --batch: caloria-batch; beside this program when empty
    std::optional<int> jobs;       // --jobs, passed to parallel
    std::string sshLoginFile;      // --sshloginfile, passed to parallel
    bool slurm = false;            // write job-array scripts instead of running
    bool dryRun = false;           // write the command lines only

    // The job arrays' requests.
    std::optional<int> cpusPerRun;  // default: 1 with --no-draw, 2 with drawing
    std::string timeLimit;          // --time-limit, as sbatch's --time takes it; none when empty
    std::string partition;          // none when empty: the cluster's default
    std::optional<int> throttle;    // at most this many tasks of an array at once
    long long arrayLimit = defaultArrayLimit;  // the largest task id an array may have

    int cpusPerTask() const { return cpusPerRun ? *cpusPerRun : noDraw ? 1 : 2; }
};

// What the command line asks for.
struct Command {
    enum class Kind { run, collect } kind = Kind::run;
    SweepOptions options;        // run
    std::string collectFolder;   // collect
};

// How reading the command line ended.
enum class Parsed {
    go,       // the command is read; do it
    printed,  // --help or --version: text holds what to print on standard output, exit 0
    usage,    // a mistake: text holds the message, exit 2
};
Parsed parseCommandLine(const std::vector<std::string>& arguments, Command& command, std::string& text);

// The options of a run (a command line without "collect"); false with the
// reason on a mistake. Every value that reaches a command line is checked
// here: numbers must read whole as finite numbers, so nothing of a value can
// act as shell syntax.
bool parseSweepOptions(const std::vector<std::string>& arguments, SweepOptions& options, std::string& error);

// "1.2,1.275" as numbers; false unless every item is a finite number.
bool parseNumberList(const std::string& text, std::vector<double>& values);
// "1-5,9" as seeds 1 2 3 4 5 9; false unless each is a whole number from 0
// to 4294967295 and each range runs upwards.
bool parseSeedList(const std::string& text, std::vector<uint32_t>& seeds);
// sbatch's --time: minutes, minutes:seconds, hours:minutes:seconds, days-hours,
// days-hours:minutes or days-hours:minutes:seconds.
bool isSlurmTime(const std::string& text);

// The short usage that follows a usage error's message.
const char* usage();

// ---- The grid and its command lines (grid.cpp) ----

// A word for a POSIX shell that reaches the program as it is, whatever it
// holds.
std::string shellQuote(const std::string& word);
// A number as a command line and a CSV take it: the shortest text that reads
// back as the same double.
std::string numberText(double value);

// One run of the grid: its values, in the order of the parameters, and its
// seed.
struct GridRun {
    int index = 0;  // from 1
    std::vector<double> values;
    uint32_t seed = 1;
    std::string folder;  // absolute
};

// Every combination of the parameters' values and the seeds, the seeds
// varying fastest; each run in a folder of its own under folder.
std::vector<GridRun> expandGrid(const SweepOptions& options, const std::string& folder);

// The files a run writes in its folder, each removed before the run starts,
// so that nothing of an earlier sweep in the same folder passes for its own.
// "status" holds "running" while the run goes on, then "exit N".
inline constexpr const char* statusFile = "status";
inline constexpr const char* runOutputs[] = {"stats.csv", "profile.csv", "field.csv", "report.html", "batch.log",
                                             statusFile};

// The arguments of caloria-batch for one run (the program first).
std::vector<std::string> batchArguments(const SweepOptions& options, const GridRun& run);
// That, as one line for a POSIX shell: the run's old outputs removed, its
// status "running", the run with its console output kept in its folder, then
// its exit status recorded and returned.
std::string commandLine(const SweepOptions& options, const GridRun& run);

// The table of the runs (run, folder, steps, average_from, seed and the
// parameters), read back by collect.
std::string manifestCsv(const SweepOptions& options, const std::vector<GridRun>& runs);
// The settings every run shares, as setting,value rows (settings.csv), for
// the head of sweep.html.
std::string settingsCsv(const SweepOptions& options);

// ---- Slurm (slurm.cpp) ----

// A file name pattern as an #SBATCH directive's value takes it: the folder
// in double quotes, with a backslash before a double quote or a backslash
// and every % doubled so that Slurm takes it as it is, then the pattern's
// file name (like "slurm-%A_%a.log"), whose % signs Slurm fills in.
std::string sbatchPath(const std::string& folder, const std::string& pattern);

// One job array: tasks 1 to size run lines first + 1 to first + size of the
// command file.
struct SlurmArray {
    std::string file;  // the script's name in the sweep's folder
    size_t first = 0;
    size_t size = 0;
};
// The arrays a grid of runs needs: one when it fits under the array limit,
// several of at most the limit each otherwise.
std::vector<SlurmArray> slurmArrays(const SweepOptions& options, size_t runs);
// The script of one array. A task past the end of its share of the grid
// fails.
std::string slurmScript(const SweepOptions& options, const std::string& commandsFile, const std::string& folder,
                        const SlurmArray& array, size_t runs);

// ---- Running (run.cpp) ----

// Writes the command lines and the run table into options.folder, removes
// the runs' old outputs, then runs them (or writes the Slurm scripts); the
// process exit code. What it says and what fails goes to console.
int runSweep(const SweepOptions& options, const std::string& programPath, ToolConsole& console);

// ---- Collection (collect.cpp) ----

// How a run ended, as its folder tells.
enum class RunState {
    ok,         // exit 0 and statistics in the window
    failed,     // a non-zero exit status
    noStatistics,  // exit 0 but no sample in the averaging window
    running,    // started, no exit status yet: still running or stopped before its end
    missing,    // never started: no status in its folder
};
const char* stateName(RunState state);

// The summary of a collected sweep, as collect writes it.
struct Summary {
    std::vector<std::string> parameters;  // column names, the seed among them
    std::vector<std::string> measures;    // the series' columns averaged
    struct Row {
        std::string run;
        RunState state = RunState::missing;
        std::optional<int> exitCode;
        std::vector<double> parameters;
        int64_t samples = 0;  // in the averaging window; 0 for a run that is not a success
        std::vector<double> means;  // not numbers for a run that is not a success
    };
    std::vector<Row> rows;
    // The run table's steps and averaging window (the first row's).
    long long steps = 0, averageFrom = 0;
    // settings.csv, when the sweep wrote one.
    std::vector<std::pair<std::string, std::string>> settings;
};
// The summary of the runs of folder; a failure names the run table and what
// is wrong with it.
IoOutcome<Summary> collectSummary(const std::string& folder);
std::string summaryCsv(const Summary& summary);
// One line for each run that is not a success, naming it and what it lacks.
std::vector<std::string> problems(const Summary& summary, const std::string& folder);

// Reads the runs of folder, writes summary.csv and sweep.html there; the
// process exit code: 1 when any run is not a success (each one named as a
// problem on console, the rest still collected).
int collect(const std::string& folder, ToolConsole& console);

// ---- The page (page.cpp) ----
std::string summaryHtml(const Summary& summary);

}  // namespace caloria::sweep
