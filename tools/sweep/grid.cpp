// The grid of runs, the command line of each and the run table.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

#include "sim/coefficients.h"
#include "tools/sweep/sweep.h"

namespace caloria::sweep {

namespace fs = std::filesystem;

// The word it's becomes 'it'\''s', and an empty word becomes '', which the shell still passes on
// as an argument.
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

std::string numberText(double value) {
    char buffer[40];
    // Without a precision, to_chars writes the shortest text that reads back as the same double,
    // so 1.275 stays 1.275 in commands and tables. That needs at most 24 characters, well within
    // the buffer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    return std::string(buffer, end);
}

// Counts through the combinations with one index per parameter. Values 1,2 and 5,6 with seeds 1,2
// give (1,5), (1,6), (2,5), (2,6), each with both seeds: eight runs. Each parameter must have at
// least one value, as index 0 is used before any test; parseNumberList refuses an empty list.
std::vector<GridRun> expandGrid(const SweepOptions& options, const std::string& folder) {
    std::vector<GridRun> runs;
    std::vector<size_t> at(options.parameters.size(), 0);
    for (;;) {
        for (const uint32_t seed : options.seeds) {
            GridRun run;
            run.index = static_cast<int>(runs.size()) + 1;
            for (size_t p = 0; p < options.parameters.size(); ++p) run.values.push_back(options.parameters[p].values[at[p]]);
            run.seed = seed;
            char name[32];
            // The width is a minimum, so run 10000 becomes run-10000 and names stay unique.
            std::snprintf(name, sizeof name, "run-%04d", run.index);
            run.folder = (fs::path(folder) / name).string();
            runs.push_back(run);
        }
        // The next combination, the last parameter turning fastest.
        size_t p = options.parameters.size();
        while (p > 0) {
            --p;
            // Stops at the first parameter that still has a next value. One that has run out goes
            // back to its first value and carries to the parameter on its left; when the leftmost
            // runs out, the grid is complete.
            if (++at[p] < options.parameters[p].values.size()) break;
            at[p] = 0;
            if (p == 0) return runs;
        }
        // Without parameters the loop above does not run, and one round of the seeds is the whole
        // grid; without this return the outer loop would never end.
        if (options.parameters.empty()) return runs;
    }
}

// The words are plain, not quoted; commandLine quotes each of them for the shell. Options that
// were not given are left out, so the batch runner's own defaults apply.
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
    a.insert(a.end(), {"--stats", in("stats.csv"), "--profile", in("profile.csv"), "--field", in("field.csv")});
    if (o.reports) a.insert(a.end(), {"--report", in("report.html")});
    if (o.noDraw) a.push_back("--no-draw");
    a.push_back("--quiet");
    return a;
}

std::string commandLine(const SweepOptions& options, const GridRun& run) {
    auto in = [&](const char* file) { return shellQuote((fs::path(run.folder) / file).string()); };
    std::string line = "mkdir -p " + shellQuote(run.folder) + " && rm -f";
    for (const char* file : runOutputs) (line += ' ') += in(file);
    // The braces make everything after them depend on the && chain. Without them, the part after
    // the first semicolon would run even when the folder could not be made, and would record a
    // status for a batch run that never started.
    line += " && echo running >" + in(statusFile) + " && { ";
    bool first = true;
    for (const std::string& word : batchArguments(options, run)) {
        if (!first) line += ' ';
        first = false;
        line += shellQuote(word);
    }
    // The exit status is kept whatever it is, and handed on to the scheduler.
    return line + " >" + in("batch.log") + " 2>&1; s=$?; echo \"exit $s\" >" + in(statusFile) + "; exit \"$s\"; }";
}

std::string manifestCsv(const SweepOptions& o, const std::vector<GridRun>& runs) {
    // Half the steps rounded down: 2001 steps average from step 1000. settingsCsv works out the
    // same default, so the two must change together.
    const long long averageFrom = o.averageFrom ? *o.averageFrom : o.steps / 2;
    std::string out = "run,folder,steps,average_from,seed";
    for (const Parameter& p : o.parameters) (out += ',') += p.column;
    out += "\n";
    for (const GridRun& run : runs) {
        // Only the folder's last name is written, so a sweep can be moved and still be collected,
        // and collectSummary refuses names that contain a path.
        out += fs::path(run.folder).filename().string() + "," + fs::path(run.folder).filename().string() + "," +
               std::to_string(o.steps) + "," + std::to_string(averageFrom) + "," + std::to_string(run.seed);
        for (double v : run.values) (out += ',') += numberText(v);
        out += "\n";
    }
    return out;
}

std::string settingsCsv(const SweepOptions& o) {
    std::string out = "setting,value\n";
    auto add = [&](const std::string& name, const std::string& value) { out += name + "," + value + "\n"; };
    add("population", o.population);
    if (o.preset) add("preset", std::to_string(*o.preset));
    if (o.count) add("balls", std::to_string(*o.count));
    if (o.radius) add("radius", numberText(*o.radius) + " px");
    add("steps", std::to_string(o.steps));
    // The 10 is only reported here: batchArguments passes --stats-every just when it was given, so
    // this number has to follow the batch runner's default.
    add("samples every", std::to_string(o.statsEvery ? *o.statsEvery : 10) + " steps");
    add("averaging window", "steps " + std::to_string(o.averageFrom ? *o.averageFrom : o.steps / 2) + " to " +
                                std::to_string(o.steps));
    add("drawing", o.noDraw ? "off" : "on");
    std::string seeds;
    for (size_t i = 0; i < o.seeds.size(); ++i) {
        // Runs of consecutive seeds as ranges.
        size_t j = i;
        while (j + 1 < o.seeds.size() && o.seeds[j + 1] == o.seeds[j] + 1) ++j;
        // Groups are parted by a space because readCsv splits at every comma: seeds 1,2,3,9 are
        // written as "1-3 9".
        if (!seeds.empty()) seeds += ' ';
        seeds += std::to_string(o.seeds[i]);
        if (j > i) (seeds += '-') += std::to_string(o.seeds[j]);
        i = j;
    }
    add("seeds", seeds);
    for (const Coefficient& c : coefficients) {
        const bool given = std::any_of(o.parameters.begin(), o.parameters.end(),
                                       [&](const Parameter& p) { return p.option == c.option; });
        // Skips the two leading dashes, so --conduction is listed as conduction. Varied
        // coefficients are left out since the run table has a column for each.
        if (!given) add(std::string(c.option + 2), "caloria-batch's default");
    }
    return out;
}

}  // namespace caloria::sweep
