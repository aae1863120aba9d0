#pragma once
// caloria-sweep: a grid of caloria-batch runs, written as one command line
// per run for GNU parallel (this machine or a list of ssh hosts) or a Slurm
// job array, and the collection of their statistics into one table and one
// page of charts. Caloria schedules nothing itself.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace caloria::sweep {

// A coefficient of the grid: its batch option and its column name.
struct Parameter {
    std::string option;  // "--added-heat"
    std::string column;  // "added_heat"
    std::vector<double> values;
};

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
    bool slurm = false;            // write a job-array script instead of running
    bool dryRun = false;           // write the command lines only
};

// The options of a sweep; false with the reason on a mistake. Every value
// that reaches a command line is checked here: numbers must read whole as
// finite numbers, so nothing of a value can act as shell syntax.
bool parseSweepOptions(const std::vector<std::string>& arguments, SweepOptions& options, std::string& error);

// "1.2,1.275" as numbers; false unless every item is a finite number.
bool parseNumberList(const std::string& text, std::vector<double>& values);
// "1-5,9" as seeds 1 2 3 4 5 9; false unless each is a whole number from 0
// to 4294967295 and each range runs upwards.
bool parseSeedList(const std::string& text, std::vector<uint32_t>& seeds);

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

// The arguments of caloria-batch for one run (the program first).
std::vector<std::string> batchArguments(const SweepOptions& options, const GridRun& run);
// That, as one line for a shell, with the run's console output kept in its
// folder.
std::string commandLine(const SweepOptions& options, const GridRun& run);

// The table of the runs (run, folder, steps, average_from, seed and the
// parameters), read back by collect.
std::string manifestCsv(const SweepOptions& options, const std::vector<GridRun>& runs);
// A Slurm job array: task i runs line i of commandsFile.
std::string slurmScript(const std::string& commandsFile, const std::string& folder, size_t runs);

// Writes the command lines and the manifest into options.folder, then runs
// them (or writes the Slurm script); the process exit code.
int runSweep(const SweepOptions& options, const std::string& programPath);

// Reads the runs of folder, writes summary.csv and sweep.html there; the
// process exit code (1 when a run has no statistics, the rest still
// collected).
int collect(const std::string& folder);

// The summary of a collected sweep, as collect writes it.
struct Summary {
    std::vector<std::string> parameters;  // column names, the seed among them
    std::vector<std::string> measures;    // the series' columns averaged
    struct Row {
        std::string run;
        std::vector<double> parameters;
        int64_t samples = 0;  // in the averaging window; 0 for a run without statistics
        std::vector<double> means;
    };
    std::vector<Row> rows;
};
bool collectSummary(const std::string& folder, Summary& summary, std::string& error);
std::string summaryCsv(const Summary& summary);
std::string summaryHtml(const Summary& summary);

const char* usage();

}  // namespace caloria::sweep
