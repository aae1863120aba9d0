#include "tools/batch/batch.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "io/output_file.h"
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
#include "app/dialogs.h"
#include "app/main_window_logic.h"
#include "app/memory_view.h"
#include "host/console_host.h"
#include "tools/batch/options.h"
#include "tools/batch/progress.h"

namespace caloria {

namespace {

// --quiet: no console lines; problems still go to standard error.
class QuietConsole : public Console {
public:
    void print(const std::string&) override {}
};

class BatchServices : public DialogServices {
public:
    void chooseLogFolder() override {}
    std::string lastChosenPath() const override { return {}; }
    void showMessage(const std::string&, const std::string& text) override { message = text; }
    std::string message;
};

class BatchHost : public ConsoleHost {
public:
    BatchHost(RunState& state, const BatchOptions& options, Console& console)
        : ConsoleHost(state, console,
                      options.drawInline   ? DrawMode::Inline
                      : options.drawThread ? DrawMode::Threaded
                                           : DrawMode::Automatic,
                      options.drawTwice ? SurfaceDrawing::Twice : SurfaceDrawing::Once),
          state_(state),
          options_(options) {}

    void runStartupDialog(StartupDialog dialog) override {
        auto logic = makeDialogLogic(startupDialogTemplateId(dialog), state_, console_, services_);
        // Each dialog is confirmed through the same logic the desktop shows.
        MemoryDialogView view;
        logic->initialise(view);
        switch (dialog) {
            case StartupDialog::Logging:
                if (!options_.outputFolder.empty()) state_.logFolder.set(options_.outputFolder);
                if (options_.snapshots) view.click(*logic, idAutoLogging);
                break;
            case StartupDialog::PopulationChoice:
                if (!options_.loadFile.empty()) {
                    state_.stateFileName = options_.loadFile;
                    view.click(*logic, idSavedState);
                    if (state_.populationType != PopulationType::Saved) loadFailed = true;
                } else {
                    const int id = options_.population == "mixed"    ? idMixedSizes
                                   : options_.population == "random" ? idRandomSizes
                                                                     : idFixedSize;
                    view.click(*logic, id);
                }
                break;
            case StartupDialog::FixedSize:
                if (options_.preset) view.choose(*logic, idPresetList, *options_.preset);
                if (options_.count) view.setItemText(idBallCount, std::to_string(*options_.count));
                if (options_.radius) state_.ballRadius = *options_.radius;
                break;
            case StartupDialog::RandomSize:
                if (options_.count) view.setItemText(idBallCount, std::to_string(*options_.count));
                if (options_.radius) state_.ballRadius = *options_.radius;
                break;
            case StartupDialog::Parameters:
                enterCoefficients(*logic, view);
                break;
            case StartupDialog::MixedSize:
                break;
        }
        if (!loadFailed) view.click(*logic, idOk);
    }


    // A loaded run skips the start-up "Parameters": the coefficients given
    // go through the same dialog, as Parameters > Settings opens it.
    void enterCoefficientsAfterLoad() {
        const auto& given = options_.coefficients;
        if (std::none_of(given.begin(), given.begin() + parameterColumns().size(),
                         [](const std::optional<double>& v) { return v.has_value(); })) {
            return;
        }
        auto logic = makeDialogLogic(parametersTemplateId, state_, console_, services_);
        MemoryDialogView view;
        logic->initialise(view);
        enterCoefficients(*logic, view);
        view.click(*logic, idOk);
    }

    bool loadFailed = false;
    // A coefficient the dialog refused (the options were checked against
    // its limits, so only a change of those limits can bring this).
    bool coefficientRefused = false;

private:
    void enterCoefficients(DialogLogic& logic, MemoryDialogView& view) {
        auto* parameters = dynamic_cast<ParametersDialog*>(&logic);
        if (parameters == nullptr) {
            coefficientRefused = true;
            return;
        }
        // The dialog's columns are the table's first entries, in its order.
        for (size_t i = 0; i < parameterColumns().size(); ++i) {
            const std::optional<double>& value = options_.coefficients[i];
            if (value && !parameters->enterValue(view, parameterColumns()[i].valueId, *value)) coefficientRefused = true;
        }
    }

    RunState& state_;
    const BatchOptions& options_;
    BatchServices services_;
};

}  // namespace

namespace {

// The settings a report shows, as the run ended up with them.
RunSettings runSettings(const RunState& state, const BatchOptions& options, uint32_t seed, double rate) {
    RunSettings r = describeRun(state);
    if (!options.loadFile.empty()) r.counts += " from " + options.loadFile;
    r.seed = std::to_string(seed) + (options.seed ? "" : " (from the clock)");
    r.steps = options.steps;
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
        if (step == options_.steps && !options_.saveFile.empty()) state.saveRequested = 1;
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

int runBatch(const BatchOptions& given, RunStatistics* statistics) {
    BatchOptions options = given;
    auto state = std::make_unique<RunState>();
    if (!options.outputFolder.empty()) {
        std::string folder = options.outputFolder;
        const char last = folder.back();
        if (last != '/' && last != std::filesystem::path::preferred_separator) folder += '/';
        if (const int error = createFolders(folder); error != 0) {
            std::fprintf(stderr, "caloria-batch: cannot create output folder %s: %s\n", folder.c_str(),
                         std::strerror(error));
            return 1;
        }
        options.outputFolder = folder;
    }

    QuietConsole quiet;
    Console& console = options.quiet ? static_cast<Console&>(quiet) : standardConsole();
    BatchHost host(*state, options, console);
    host.reportDrawModeChanges();  // on the run's console: --quiet drops it
    const uint32_t seed = options.seed ? *options.seed : seedFromClock();
    runStartup(*state, host, seed);
    if (host.loadFailed) {
        // The dialog has already said which file and what was wrong.
        return 1;
    }
    if (state->populationType == PopulationType::Saved) host.enterCoefficientsAfterLoad();
    // Buoyancy has no place in the dialog: it is set as the U and D keys set it.
    for (size_t i = parameterColumns().size(); i < coefficientCount; ++i) {
        if (options.coefficients[i]) state.get()->*coefficients[i].field = *options.coefficients[i];
    }
    if (host.coefficientRefused) {
        std::fprintf(stderr, "caloria-batch: the Parameters dialog refused a coefficient\n%s", batchUsage());
        return 2;
    }
    state->smallFlag = options.frameLogs ? 1 : 0;
    state->screenFlag = options.snapshots ? 1 : 0;
    if (!options.saveFile.empty()) state->stateFileName = options.saveFile;

    int exitCode = 0;
    // A failed save is reported as the desktop program reports it, and fails
    // the run: a file of that name may still be there from before.
    if (!options.saveFile.empty() && options.steps == 0) {
        const IoResult save = saveState(*state);
        if (!save.ok) {
            console.reportProblem(save.message);
            exitCode = 1;
        }
    }
    const bool draw = !options.noDraw;
    const std::unique_ptr<ContactSearch> search = makeContactSearch(options.plainSearch);
    ProgressLine progress(wantProgress(options.quiet, standardErrorIsTerminal()) ? stderr : nullptr, options.steps);
    BatchTally tally(options, progress);
    std::optional<StatisticsRecorder> recorder;
    std::vector<StepObserver*> observers{&tally};
    if (options.keepsStatistics()) {
        recorder.emplace(StatisticsRecorder::Settings{options.statsEvery, options.averagingFrom(), options.steps});
        observers.push_back(&*recorder);
    }
    const auto start = std::chrono::steady_clock::now();
    runSteps(*state, host, *search, draw, observers, options.steps);
    long long unwrittenFiles = tally.unwrittenFiles;
    const long long skippedOutputs = tally.skippedOutputs;
    if (tally.saveFailed) exitCode = 1;
    host.finishDrawing();  // the last step's discs count toward the time
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    progress.finish();
    const double rate = seconds > 0.0 ? static_cast<double>(options.steps) / seconds : 0.0;

    std::printf("steps=%lld balls=%d seconds=%.3f steps_per_second=%.1f draw_mode=%s\n", options.steps,
                state->balls.count, seconds, rate, host.drawModeSummary().c_str());
    std::fflush(stdout);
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
        std::fprintf(stderr, "caloria-batch: %lld output file%s could not be written\n", unwrittenFiles,
                     unwrittenFiles == 1 ? "" : "s");
        exitCode = 1;
    }
    if (skippedOutputs > 0) {
        std::fprintf(stderr, "caloria-batch: %lld output file%s skipped for want of disk space\n", skippedOutputs,
                     skippedOutputs == 1 ? "" : "s");
        exitCode = 1;
    }
    return exitCode;
}

}  // namespace caloria
