#include "tools/batch/batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

#include "io/output_file.h"
#include "io/text_format.h"
#include "io/system_path.h"
#include "io/state_file.h"
#include "report/report.h"
#include "loop/loop.h"
#include "sim/contact_search.h"
#include "loop/run_state.h"
#include "stats/csv.h"
#include "stats/recorder.h"
#include "stats/settings.h"
#include "app/console.h"
#include "host/console_host.h"
#include "tools/batch/progress.h"
#include "tools/batch/run_description.h"

namespace caloria {

namespace {

// --quiet: no console lines; problems still go to standard error.
class QuietConsole : public Console {
public:
    void print(const std::string&) override {}
};

// The desktop's host with the run description in place of the start-up
// dialogs: each step of the start-up takes its part of the run.
class BatchHost : public ConsoleHost {
public:
    BatchHost(RunState& state, const BatchOptions& options, Console& console)
        : ConsoleHost(state, console,
                      options.drawInline   ? DrawMode::Inline
                      : options.drawThread ? DrawMode::Threaded
                                           : DrawMode::Automatic,
                      options.drawTwice ? SurfaceDrawing::Twice : SurfaceDrawing::Once),
          state_(state),
          run_(options.run) {}

    void runStartupDialog(StartupDialog dialog) override {
        if (!loadFailed && !applyStartupStep(state_, run_, dialog, console_)) loadFailed = true;
    }

    bool loadFailed = false;

private:
    RunState& state_;
    const RunDescription& run_;
};

}  // namespace

namespace {

// The settings a report shows, as the run ended up with them.
RunSettings runSettings(const RunState& state, const BatchOptions& options, uint32_t seed, double rate) {
    RunSettings r = describeRun(state);
    if (!options.run.loadFile.empty()) r.counts += " from " + options.run.loadFile;
    r.seed = std::to_string(seed) + (options.run.seed ? "" : " (from the clock)");
    r.steps = options.run.steps;
    r.stepsPerSecond = rate;
    r.statsEvery = options.statsEvery;
    return r;
}

// Writes the statistics files asked for; returns how many could not be
// written (each is reported on console).
long long writeStatisticsFiles(const RunStatistics& run, const BatchOptions& options, Console& console) {
    const std::pair<const std::string&, std::string> files[] = {
        {options.statsFile, options.statsFile.empty() ? "" : seriesCsv(run.series)},
        {options.profileFile, options.profileFile.empty() ? "" : profileCsv(run.averages)},
        {options.fieldFile, options.fieldFile.empty() ? "" : fieldCsv(run.averages)},
    };
    long long unwritten = 0;
    for (const auto& [path, text] : files) {
        if (path.empty()) continue;
        const IoResult result = writeTextFile("statistics file", path.c_str(), text);
        if (!result.ok) {
            console.reportProblem(result.message);
            ++unwritten;
        }
    }
    return unwritten;
}

}  // namespace

namespace {

// The batch runner's part in the step loop: the save asked for at the end,
// served at the loop's own place in the last step; the files that failed and
// those skipped, counted; the progress line.
class BatchTally : public StepObserver {
public:
    BatchTally(const BatchOptions& options, ProgressLine& progress) : options_(options), progress_(progress) {}
    void beforeStep(SimulationState& state, int64_t step) override {
        if (step == options_.run.steps && !options_.run.saveFile.empty()) state.saveRequested = 1;
    }
    void afterStep(const SimulationState&, const StepResult& result) override {
        unwrittenFiles += result.unwrittenFiles;
        skippedOutputs += result.skippedOutputs;
        if (result.saveServed && !result.save.ok) saveFailed = true;
        progress_.stepDone(++steps_);
    }

    long long unwrittenFiles = 0;
    long long skippedOutputs = 0;  // for want of disk space
    bool saveFailed = false;

private:
    const BatchOptions& options_;
    ProgressLine& progress_;
    long long steps_ = 0;
};

}  // namespace

int runBatch(const BatchOptions& given, ToolConsole& tool, RunStatistics* statistics) {
    BatchOptions options = given;
    RunDescription& run = options.run;
    auto state = std::make_unique<RunState>();
    if (!run.outputFolder.empty()) {
        std::string folder = run.outputFolder;
        const char last = folder.back();
        if (last != '/' && last != std::filesystem::path::preferred_separator) folder += '/';
        if (const int error = createFolders(folder); error != 0) {
            tool.problem("cannot create output folder " + folder + ": " + std::strerror(error));
            return 1;
        }
        run.outputFolder = folder;
    }

    QuietConsole quiet;
    Console& console = options.quiet ? static_cast<Console&>(quiet) : standardConsole();
    BatchHost host(*state, options, console);
    host.reportDrawModeChanges();  // on the run's console: --quiet drops it
    const uint32_t seed = run.seed ? *run.seed : seedFromClock();
    runStartup(*state, host, seed);
    if (host.loadFailed) {
        // The load has already said which file and what was wrong.
        return 1;
    }
    applyAfterStartup(*state, run, console);

    int exitCode = 0;
    // A failed save is reported as the desktop program reports it, and fails
    // the run: a file of that name may still be there from before.
    if (!run.saveFile.empty() && run.steps == 0) {
        const IoResult save = saveState(*state);
        if (!save.ok) {
            console.reportProblem(save.message);
            exitCode = 1;
        }
    }
    const bool draw = !options.noDraw;
    const std::unique_ptr<ContactSearch> search = makeContactSearch(options.plainSearch);
    ProgressLine progress(wantProgress(options.quiet, standardErrorIsTerminal()) ? stderr : nullptr, run.steps);
    BatchTally tally(options, progress);
    std::optional<StatisticsRecorder> recorder;
    std::vector<StepObserver*> observers{&tally};
    if (options.keepsStatistics()) {
        recorder.emplace(StatisticsRecorder::Settings{options.statsEvery, options.averagingFrom(), run.steps});
        observers.push_back(&*recorder);
    }
    const auto start = std::chrono::steady_clock::now();
    runSteps(*state, host, *search, draw, observers, run.steps);
    long long unwrittenFiles = tally.unwrittenFiles;
    const long long skippedOutputs = tally.skippedOutputs;
    if (tally.saveFailed) exitCode = 1;
    host.finishDrawing();  // the last step's discs count toward the time
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.finish();
    const double rate = seconds > 0.0 ? static_cast<double>(run.steps) / seconds : 0.0;

    tool.print(formatText("steps=%lld balls=%d seconds=%.3f steps_per_second=%.1f draw_mode=%s\n", run.steps,
                          state->balls.count, seconds, rate, host.drawModeSummary().c_str()));
    if (recorder) {
        RunStatistics run = recorder->snapshot();
        run.settings = runSettings(*state, options, seed, rate);
        unwrittenFiles += writeStatisticsFiles(run, options, console);
        if (!options.reportFile.empty()) {
            // The room as the last step left it, when the run draws.
            std::optional<RoomPicture> picture;
            if (draw) {
                const Surface& window = host.window();
                picture = copyRoomPicture(window.width(), window.height(), static_cast<int>(2.0 * state->halfWidth),
                                          static_cast<int>(2.0 * state->halfHeight),
                                          [&](uint32_t* pixels) { window.copyPixelsTo(pixels); });
            }
            const IoResult written = writeReport(run, picture ? &*picture : nullptr, options.reportFile.c_str());
            if (!written.ok) {
                console.reportProblem(written.message);
                ++unwrittenFiles;
            }
        }
        if (statistics != nullptr) *statistics = std::move(run);
    }
    if (unwrittenFiles > 0) {
        // Each kind was reported when it began to fail; this is the tally.
        tool.problem(formatText("%lld output file%s could not be written", unwrittenFiles, unwrittenFiles == 1 ? "" : "s"));
        exitCode = 1;
    }
    if (skippedOutputs > 0) {
        tool.problem(
            formatText("%lld output file%s skipped for want of disk space", skippedOutputs, skippedOutputs == 1 ? "" : "s"));
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace caloria
