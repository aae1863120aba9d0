// Collection: each run's state from its folder, its means over the
// averaging window, the summary table and the runs that are not a success.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "tools/sweep/files.h"
#include "tools/sweep/sweep.h"

namespace caloria::sweep {

namespace fs = std::filesystem;

namespace {

// The run's state as its status file tells it (the statistics aside).
RunState statusOf(const fs::path& runFolder, std::optional<int>& exitCode) {
    // Reads what the run's own shell line left in its folder: "running" first, then "exit N" once
    // the batch runner has ended. Without the file the run counts as not started.
    bool found = false;
    const auto lines = readCsv((runFolder / statusFile).string(), found);
    if (!found) return RunState::missing;
    // The shell empties the file before it writes the new text, so a reader can meet it empty
    // between the two; that moment must not count as a failure.
    if (lines.empty() || lines[0].size() != 1) return RunState::running;  // being written
    const std::string& text = lines[0][0];
    long long code = 0;
    // Only "exit " followed by a whole number from 0 to 255 sets exitCode: "exit 0" gives ok,
    // "exit 3" gives failed with 3. Other text, "running" among it, falls through to running with
    // exitCode left empty.
    if (text.rfind("exit ", 0) == 0 && parseWhole(text.substr(5), 0, 255, code)) {
        exitCode = static_cast<int>(code);
        return code == 0 ? RunState::ok : RunState::failed;
    }
    return RunState::running;
}

}  // namespace

const char* stateName(RunState state) {
    switch (state) {
        case RunState::ok: return "ok";
        case RunState::failed: return "failed";
        case RunState::noStatistics: return "no-statistics";
        case RunState::running: return "running";
        case RunState::missing: return "missing";
    }
    // Reached only by a value outside the enumeration; it gives every path a string to return.
    return "missing";
}

// A fault in the run table refuses the whole collection, while a fault in one run's files only
// marks that run's row, so one bad run does not hide the others.
IoOutcome<Summary> collectSummary(const std::string& folder) {
    IoOutcome<Summary> outcome;
    const auto refuse = [&](const std::string& message) {
        // The assignment through the base replaces only the result part; the summary filled so far
        // stays in value, so a caller must look at ok before using it.
        static_cast<IoResult&>(outcome) = IoResult::failure(message);
        return outcome;
    };
    bool found = false;
    const auto manifest = readCsv((fs::path(folder) / "runs.csv").string(), found);
    if (!found || manifest.empty()) return refuse("no run table " + (fs::path(folder) / "runs.csv").string());
    const std::vector<std::string>& header = manifest[0];
    if (header.size() < 5 || header[0] != "run" || header[1] != "folder" || header[2] != "steps" ||
        header[3] != "average_from") {
        return refuse("the run table does not start with run,folder,steps,average_from");
    }
    Summary& summary = outcome.value;
    // The fifth column on is what manifestCsv writes as the seed and the varied coefficients, so
    // the seed is handled as a parameter like the others.
    summary.parameters.assign(header.begin() + 4, header.end());
    for (size_t r = 1; r < manifest.size(); ++r) {
        const auto& fields = manifest[r];
        // Past this check every index below the header's size is valid in fields, and the row gets
        // exactly one value for each of summary.parameters, which problems relies on when it
        // indexes them together.
        if (fields.size() != header.size()) {
            return refuse("row " + std::to_string(r) + " of the run table has " + std::to_string(fields.size()) +
                          " fields");
        }
        // A run's folder is a name beside the table, never a path elsewhere.
        const std::string& name = fields[1];
        // The colon is refused too: on Windows it can begin a drive path such as C:x, which would
        // replace the sweep's folder when the two are joined below.
        if (name.empty() || name.find_first_of("/\\:") != std::string::npos || name == "." || name == "..") {
            return refuse("row " + std::to_string(r) + " of the run table names a folder outside the sweep");
        }
        Summary::Row row;
        row.run = fields[0];
        for (size_t c = 4; c < fields.size(); ++c) row.parameters.push_back(fieldValue(fields[c]));
        const double averageFrom = fieldValue(fields[3]);
        // The first run speaks for the sweep, since manifestCsv writes the same steps and window
        // into every row. Each row's samples are still chosen by its own averageFrom.
        if (r == 1) {
            summary.steps = static_cast<long long>(fieldValue(fields[2]));
            summary.averageFrom = static_cast<long long>(averageFrom);
        }

        row.state = statusOf(fs::path(folder) / name, row.exitCode);
        bool haveStats = false;
        // Statistics are read only for a run that ended with 0; for the others haveStats stays
        // false and the averaging is skipped.
        const auto stats =
            row.state == RunState::ok ? readCsv((fs::path(folder) / name / "stats.csv").string(), haveStats)
                                      : std::vector<std::vector<std::string>>{};
        if (haveStats && !stats.empty()) {
            const auto& columns = stats[0];
            // The first successful run with a non-empty stats.csv fixes the measures and their
            // order. Later runs are matched by column name, so their columns may stand in another
            // order, and a measure they lack gets no mean.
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
                // A line whose width differs from the header's, such as one cut short, is left
                // out, which also keeps the column indexes below within the line.
                if (stepAt == columns.end() || values.size() != columns.size()) continue;
                const double step = fieldValue(values[static_cast<size_t>(stepAt - columns.begin())]);
                // Written as a negated comparison so that a step or a window start that is not a
                // number, for which >= is false, drops the line too.
                if (!(step >= averageFrom)) continue;
                // The line counts as a sample even if some of its values are empty, while each
                // mean divides by its own count: 2, empty and 4 give 3 samples and a mean of 3.
                ++row.samples;
                for (size_t m = 0; m < summary.measures.size(); ++m) {
                    const auto column = std::find(columns.begin(), columns.end(), summary.measures[m]);
                    if (column == columns.end()) continue;
                    const double v = fieldValue(values[static_cast<size_t>(column - columns.begin())]);
                    if (std::isnan(v)) continue;
                    sums[m] += v;
                    ++counts[m];
                }
            }
            for (size_t m = 0; m < sums.size(); ++m) row.means.push_back(counts[m] > 0 ? sums[m] / counts[m] : std::nan(""));
        }
        // Catches a missing or empty stats.csv, one without a step column, and one with no line at
        // or after averageFrom. The exit status stays 0 in such a row.
        if (row.state == RunState::ok && row.samples == 0) row.state = RunState::noStatistics;
        summary.rows.push_back(row);
    }
    bool haveSettings = false;
    const auto settings = readCsv((fs::path(folder) / "settings.csv").string(), haveSettings);
    // Starts at 1 to pass over the header. A missing settings file gives no rows at all, so the
    // summary then has no settings and the collection still succeeds.
    for (size_t r = 1; r < settings.size(); ++r) {
        if (settings[r].size() == 2) summary.settings.emplace_back(settings[r][0], settings[r][1]);
    }
    // Runs that are not a success get empty means in every column.
    for (Summary::Row& row : summary.rows) {
        if (row.state != RunState::ok) {
            row.samples = 0;
            row.means.clear();
        }
        // Done after all runs are read, because the measures are unknown until the first run with
        // statistics; rows before it would otherwise have fewer columns than the header.
        row.means.resize(summary.measures.size(), std::nan(""));
    }
    return outcome;
}

// Values that are not a number become empty fields, which fieldValue reads back as not a number.
// The exit code is empty for a run that recorded none.
std::string summaryCsv(const Summary& summary) {
    std::string out = "run,status,exit_code";
    for (const std::string& p : summary.parameters) (out += ',') += p;
    out += ",samples";
    for (const std::string& m : summary.measures) (out += ',') += m;
    out += "\n";
    for (const Summary::Row& row : summary.rows) {
        ((out += row.run) += ',') += stateName(row.state);
        (out += ',') += row.exitCode ? std::to_string(*row.exitCode) : std::string();
        for (double v : row.parameters) (out += ',') += (std::isnan(v) ? std::string() : numberText(v));
        (out += ',') += std::to_string(row.samples);
        for (double v : row.means) (out += ',') += (std::isnan(v) ? std::string() : numberText(v));
        out += "\n";
    }
    return out;
}

// Gives exactly one line for each run that is not ok, in table order; collect subtracts their
// number from the rows to count the successes.
std::vector<std::string> problems(const Summary& summary, const std::string& folder) {
    std::vector<std::string> lines;
    for (const Summary::Row& row : summary.rows) {
        if (row.state == RunState::ok) continue;
        std::string values;
        for (size_t p = 0; p < summary.parameters.size(); ++p) {
            // Builds the list in brackets that tells runs apart, for example "run-0002 (seed=2)"
            // in a sweep over seeds alone.
            values += (p == 0 ? " (" : ", ") + summary.parameters[p] + "=" + numberText(row.parameters[p]);
        }
        if (!values.empty()) values += ")";
        const std::string log = (fs::path(folder) / row.run / "batch.log").string();
        std::string line = row.run + values;
        switch (row.state) {
            // The exit code can be read without a test here, since statusOf returns failed only
            // after setting it.
            case RunState::failed: line += " failed with exit status " + std::to_string(*row.exitCode) + "; see " + log; break;
            case RunState::noStatistics: line += " ended well but left no statistics in its window; see " + log; break;
            case RunState::running: line += " is still running, or was stopped before it could record its exit status"; break;
            case RunState::missing: line += " is missing: it has not started (no status in its folder)"; break;
            case RunState::ok: break;
        }
        lines.push_back(line);
    }
    return lines;
}

// Returns 0 only when both files were written and every run is ok. The files are written before
// the problems are reported, so an unfinished sweep still gets its summary, and collecting again
// later replaces it.
int collect(const std::string& folder, ToolConsole& console) {
    const IoOutcome<Summary> collected = collectSummary(folder);
    if (!collected.ok) {
        console.problem(collected.message);
        return 1;
    }
    const Summary& summary = collected.value;
    const std::string csv = (fs::path(folder) / "summary.csv").string();
    const std::string page = (fs::path(folder) / "sweep.html").string();
    // If the summary fails, the page is not attempted; writeFile has already reported the reason,
    // so nothing more is printed.
    if (!writeFile(csv, summaryCsv(summary), "summary", console) ||
        !writeFile(page, summaryHtml(summary), "sweep page", console)) {
        return 1;
    }
    const std::vector<std::string> lines = problems(summary, folder);
    const std::string runs = std::to_string(summary.rows.size());
    console.print(std::to_string(summary.rows.size() - lines.size()) + " of " + runs + " runs collected into " + csv +
                  " and " + page + "\n");
    for (const std::string& line : lines) console.problem(line);
    if (!lines.empty()) {
        console.problem(std::to_string(lines.size()) + " of " + runs +
                        " runs are not a success (marked in the status column of " + csv + ")");
        return 1;
    }
    return 0;
}

}  // namespace caloria::sweep
