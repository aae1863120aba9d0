#include "tools/batch/batch.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <utility>

#include "io/output_file.h"
#include "io/state_file.h"
#include "report/report.h"
#include "sim/contact_search.h"
#include "sim/host.h"
#include "loop/loop.h"
#include "sim/report.h"
#include "sim/state.h"
#include "stats/csv.h"
#include "stats/recorder.h"
#include "stats/settings.h"
#include "app/dialogs.h"
#include "app/main_window_logic.h"
#include "app/memory_view.h"
#include "render/surface_host.h"

namespace caloria {

const char* batchUsage() {
    return "usage: caloria-batch (--load FILE | --population fixed|mixed|random [--preset N] [--count N]\n"
           "                      [--radius R] [--seed S])\n"
           "                     --steps K [--save FILE] [--output DIR] [--frame-logs] [--snapshots]\n"
           "                     [--no-draw] [--quiet] [--plain-search] [--draw-inline] [--draw-twice]\n"
           "                     [--stats FILE] [--stats-every N] [--profile FILE] [--field FILE] [--report FILE]\n"
           "                     [--average-from STEP] [--added-heat X] [--conduction X]\n"
           "                     [--ambient-exchange X] [--time-step X] [--buoyancy X]\n";
}

namespace {

bool parseLong(const char* text, long long low, long long high, long long& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    errno = 0;
    const long long v = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high) return false;
    value = v;
    return true;
}

bool parseDouble(const char* text, double& value) {
    if (text == nullptr || *text == '\0') return false;
    char* end = nullptr;
    const double v = std::strtod(text, &end);
    if (*end != '\0') return false;
    value = v;
    return true;
}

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

class BatchHost : public SurfaceHost {
public:
    BatchHost(SimulationState& state, const BatchOptions& options, Console& console)
        : SurfaceHost(state, options.drawInline ? DrawMode::Inline : DrawMode::Automatic,
                      options.drawTwice ? SurfaceDrawing::Twice : SurfaceDrawing::Once),
          state_(state),
          options_(options),
          console_(console) {}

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
        if (!options_.addedHeat && !options_.conduction && !options_.ambientExchange && !options_.timeStep) return;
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
        const std::pair<const std::optional<double>&, int> given[] = {
            {options_.conduction, idConductionValue},
            {options_.ambientExchange, idAmbientValue},
            {options_.addedHeat, idAddedHeatValue},
            {options_.timeStep, idTimeValue},
        };
        for (const auto& [value, id] : given) {
            if (value && !parameters->enterValue(view, id, *value)) coefficientRefused = true;
        }
    }

    SimulationState& state_;
    const BatchOptions& options_;
    Console& console_;
    BatchServices services_;
};

}  // namespace

namespace {

const std::map<std::string, std::string BatchOptions::*> fileOptions = {
    {"--stats", &BatchOptions::statsFile},
    {"--profile", &BatchOptions::profileFile},
    {"--field", &BatchOptions::fieldFile},
    {"--report", &BatchOptions::reportFile},
};

using Coefficient = std::optional<double> BatchOptions::*;
const std::map<std::string, Coefficient> coefficientOptions = {
    {"--added-heat", &BatchOptions::addedHeat},       {"--conduction", &BatchOptions::conduction},
    {"--ambient-exchange", &BatchOptions::ambientExchange}, {"--time-step", &BatchOptions::timeStep},
    {"--buoyancy", &BatchOptions::buoyancy},
};

// The control of "Parameters" that shows each coefficient; buoyancy has none.
int parameterValueId(Coefficient coefficient) {
    if (coefficient == &BatchOptions::addedHeat) return idAddedHeatValue;
    if (coefficient == &BatchOptions::conduction) return idConductionValue;
    if (coefficient == &BatchOptions::ambientExchange) return idAmbientValue;
    if (coefficient == &BatchOptions::timeStep) return idTimeValue;
    return 0;
}

// What the dialog (or, for buoyancy, the keys) would accept.
bool coefficientAllowed(Coefficient coefficient, double value) {
    const ParameterColumn* column = parameterColumnOf(parameterValueId(coefficient));
    return column != nullptr ? withinLimits(*column, value) : buoyancyAllowed(value);
}

std::string coefficientRange(Coefficient coefficient) {
    const ParameterColumn* column = parameterColumnOf(parameterValueId(coefficient));
    if (column == nullptr) return "a number greater than 0";
    return "a number from " + formatText("%g", column->lowerLimit) + " to " + formatText("%g", column->upperLimit);
}

// The settings a report shows, as the run ended up with them.
RunSettings runSettings(const SimulationState& state, const BatchOptions& options, uint32_t seed, double rate) {
    RunSettings r = describeRun(state);
    if (!options.loadFile.empty()) r.counts += " from " + options.loadFile;
    r.seed = std::to_string(seed) + (options.seed ? "" : " (from the clock)");
    r.steps = options.steps;
    r.stepsPerSecond = rate;
    r.statsEvery = options.statsEvery;
    return r;
}

// Writes the statistics files asked for; returns how many could not be
// written (each is reported).
long long writeStatisticsFiles(const RunStatistics& run, const BatchOptions& options) {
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
            reportProblem(result.message);
            ++unwritten;
        }
    }
    return unwritten;
}

}  // namespace

bool parseBatchOptions(int argc, char** argv, BatchOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        auto needValue = [&]() {
            if (value == nullptr) {
                error = arg + " needs a value";
                return false;
            }
            ++i;
            return true;
        };
        long long n = 0;
        double d = 0.0;
        if (arg == "--load") {
            if (!needValue()) return false;
            o.loadFile = value;
        } else if (arg == "--population") {
            if (!needValue()) return false;
            o.population = value;
            if (o.population != "fixed" && o.population != "mixed" && o.population != "random") {
                error = "--population takes fixed, mixed or random";
                return false;
            }
        } else if (arg == "--preset") {
            if (!needValue()) return false;
            if (!parseLong(value, 0, 16, n)) {
                error = "--preset takes a row number from 0 to 16";
                return false;
            }
            o.preset = static_cast<int>(n);
        } else if (arg == "--count") {
            if (!needValue()) return false;
            if (!parseLong(value, 0, ballCountCeiling, n)) {
                error = "--count takes a whole number from 0 to " + std::to_string(ballCountCeiling);
                return false;
            }
            o.count = static_cast<int32_t>(n);
        } else if (arg == "--radius") {
            if (!needValue()) return false;
            if (!parseDouble(value, d)) {
                error = "--radius takes a number";
                return false;
            }
            o.radius = d;
        } else if (arg == "--seed") {
            if (!needValue()) return false;
            if (!parseLong(value, 0, UINT32_MAX, n)) {
                error = "--seed takes a whole number from 0 to 4294967295";
                return false;
            }
            o.seed = static_cast<uint32_t>(n);
        } else if (arg == "--steps") {
            if (!needValue()) return false;
            if (!parseLong(value, 0, (1LL << 62), n)) {
                error = "--steps takes a whole number of 0 or more";
                return false;
            }
            o.steps = n;
        } else if (arg == "--save") {
            if (!needValue()) return false;
            o.saveFile = value;
        } else if (arg == "--output") {
            if (!needValue()) return false;
            o.outputFolder = value;
            if (o.outputFolder.empty()) {
                error = "--output needs a folder";
                return false;
            }
        } else if (arg == "--frame-logs") {
            o.frameLogs = true;
        } else if (arg == "--snapshots") {
            o.snapshots = true;
        } else if (arg == "--no-draw") {
            o.noDraw = true;
        } else if (arg == "--quiet") {
            o.quiet = true;
        } else if (arg == "--plain-search") {
            o.plainSearch = true;
        } else if (arg == "--draw-inline") {
            o.drawInline = true;
        } else if (arg == "--draw-twice") {
            o.drawTwice = true;
        } else if (const auto file = fileOptions.find(arg); file != fileOptions.end()) {
            if (!needValue()) return false;
            o.*file->second = value;
            if (o.*file->second == "") {
                error = arg + " needs a file name";
                return false;
            }
        } else if (arg == "--stats-every") {
            if (!needValue()) return false;
            if (!parseLong(value, 1, (1LL << 62), n)) {
                error = "--stats-every takes a whole number of 1 or more";
                return false;
            }
            o.statsEvery = n;
        } else if (arg == "--average-from") {
            if (!needValue()) return false;
            if (!parseLong(value, 0, (1LL << 62), n)) {
                error = "--average-from takes a step number of 0 or more";
                return false;
            }
            o.averageFrom = n;
        } else if (const auto coefficient = coefficientOptions.find(arg); coefficient != coefficientOptions.end()) {
            if (!needValue()) return false;
            if (!parseDouble(value, d) || !coefficientAllowed(coefficient->second, d)) {
                error = arg + " takes " + coefficientRange(coefficient->second);
                return false;
            }
            o.*coefficient->second = d;
        } else {
            error = "unknown argument " + arg;
            return false;
        }
    }
    if (o.loadFile.empty() == o.population.empty()) {
        error = "give either --load FILE or --population TYPE";
        return false;
    }
    if (!o.loadFile.empty() && (o.preset || o.count || o.radius)) {
        error = "--preset, --count and --radius go with --population";
        return false;
    }
    if (o.preset && o.population != "fixed") {
        error = "--preset goes with --population fixed";
        return false;
    }
    if ((o.count || o.radius) && o.population == "mixed") {
        error = "--count and --radius go with --population fixed or random";
        return false;
    }
    if (o.radius) {
        // The limits of the dialogs' radius buttons: a ball of another size
        // does not fit the room, or not its bins.
        const double largest = o.population == "random" ? 40.0 : 50.0;
        if (!(*o.radius >= 0.5 && *o.radius <= largest)) {
            error = "--radius takes a number from 0.5 to " + formatText("%.0f", largest) + " with --population " +
                    o.population;
            return false;
        }
    }
    if (o.steps < 0) {
        error = "--steps K is required";
        return false;
    }
    if (o.averageFrom && *o.averageFrom > o.steps) {
        error = "--average-from takes a step from 0 to --steps";
        return false;
    }
    return true;
}

int runBatch(const BatchOptions& given, RunStatistics* statistics) {
    BatchOptions options = given;
    auto state = std::make_unique<SimulationState>();
    if (!options.outputFolder.empty()) {
        std::string folder = options.outputFolder;
        const char last = folder.back();
        if (last != '/' && last != std::filesystem::path::preferred_separator) folder += '/';
        std::error_code error;
        std::filesystem::create_directories(folder, error);
        if (error) {
            std::fprintf(stderr, "caloria-batch: cannot create output folder %s: %s\n", folder.c_str(),
                         error.message().c_str());
            return 1;
        }
        options.outputFolder = folder;
    }

    QuietConsole quiet;
    Console& console = options.quiet ? static_cast<Console&>(quiet) : standardConsole();
    BatchHost host(*state, options, console);
    const uint32_t seed = options.seed ? *options.seed : seedFromClock();
    runStartup(*state, host, seed, options.quiet ? nullptr : stdout);
    if (host.loadFailed) {
        // The dialog has already said which file and what was wrong.
        return 1;
    }
    if (state->populationType == PopulationType::Saved) host.enterCoefficientsAfterLoad();
    if (options.buoyancy) state->buoyancyFactor = *options.buoyancy;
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
    auto checkSave = [&](const IoResult& save) {
        if (save.ok) return;
        reportProblem(save.message);
        exitCode = 1;
    };
    if (!options.saveFile.empty() && options.steps == 0) checkSave(saveState(*state));
    long long unwrittenFiles = 0;
    const bool draw = !options.noDraw;
    const std::unique_ptr<ContactSearch> search = makeContactSearch(options.plainSearch);
    std::optional<StatisticsRecorder> recorder;
    if (options.keepsStatistics()) {
        recorder.emplace(StatisticsRecorder::Settings{options.statsEvery, options.averagingFrom(), options.steps});
        recorder->start(*state);
    }
    const auto start = std::chrono::steady_clock::now();
    for (long long step = 1; step <= options.steps; ++step) {
        // The save is served at the loop's own place in the last step.
        if (step == options.steps && !options.saveFile.empty()) state->saveRequested = 1;
        if (recorder) recorder->beforeStep(*state);
        const StepResult result = runStep(*state, host, *search, draw, recorder ? recorder->stepBudget() : nullptr);
        if (recorder) recorder->afterStep(*state);
        unwrittenFiles += result.unwrittenFiles;
        if (result.saveServed) checkSave(result.save);
    }
    if (recorder) recorder->finish(*state);
    host.finishDrawing();  // the last step's discs count toward the time
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double rate = seconds > 0.0 ? static_cast<double>(options.steps) / seconds : 0.0;

    std::printf("steps=%lld balls=%d seconds=%.3f steps_per_second=%.1f\n", options.steps, state->balls.count, seconds,
                rate);
    std::fflush(stdout);
    if (recorder) {
        RunStatistics run = recorder->snapshot();
        run.settings = runSettings(*state, options, seed, rate);
        unwrittenFiles += writeStatisticsFiles(run, options);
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
                reportProblem(written.message);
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
    return exitCode;
}

}  // namespace caloria
