/*
 * Checks a run description and carries it into the RunState in place of the start-up dialogs. The
 * command line uses the names, ranges and combination rules here before anything runs. During
 * start-up BatchHost passes each dialog to applyStartupStep, which sets that dialog's share of the
 * state. applyAfterStartup then follows once, for the settings that no step takes or that a loaded
 * run passes by.
 */
#include "tools/batch/run_description.h"

#include <algorithm>

#include "io/text_format.h"
#include "sim/bins.h"
#include "sim/population.h"
#include "app/dialogs.h"

namespace caloria {

namespace {

struct NamedPopulation {
    const char* name;
    PopulationType type;
};
// Read in both directions, by populationNamed and populationName. Saved has no row, so
// --population cannot select it and its name comes from the fallback.
constexpr NamedPopulation populationNames[] = {
    {"fixed", PopulationType::Fixed},
    {"mixed", PopulationType::Mixed},
    {"random", PopulationType::Random},
};

// "Parameters" shows the table's first entries; buoyancy, after them, only
// the keys change.
size_t dialogCoefficients() { return parameterColumns().size(); }

// Covers first up to but not including end, and leaves a coefficient that was not given at the
// state's own value.
void setCoefficients(RunState& state, const RunDescription& run, size_t first, size_t end) {
    for (size_t i = first; i < end; ++i) {
        if (run.coefficients[i]) state.*coefficients[i].field = *run.coefficients[i];
    }
}

}  // namespace

std::optional<PopulationType> populationNamed(const std::string& name) {
    for (const NamedPopulation& p : populationNames) {
        if (name == p.name) return p.type;
    }
    return std::nullopt;
}

const char* populationName(PopulationType type) {
    for (const NamedPopulation& p : populationNames) {
        if (type == p.type) return p.name;
    }
    return "saved";
}

// parseBatchOptions cuts the first nine characters, "a number ", for its help, so both wordings
// must begin with them.
std::string coefficientRange(const Coefficient& c) {
    if (c.aboveLowerOnly) return "a number greater than " + formatText("%g", c.lowerLimit);
    return "a number from " + formatText("%g", c.lowerLimit) + " to " + formatText("%g", c.upperLimit);
}

std::optional<std::string> coefficientRefusal(const Coefficient& c, double value) {
    if (c.allows(value)) return std::nullopt;
    return std::string(c.option) + " takes " + coefficientRange(c);
}

std::optional<std::string> combinationRefusal(const RunDescription& run) {
    // True when both are given or neither is. Past this line exactly one is present, which is why
    // an empty loadFile is enough for applyStartupStep to dereference run.population.
    if (run.loadFile.empty() == !run.population) return "give either --load FILE or --population TYPE";
    if (!run.loadFile.empty() && (run.preset || run.count || run.radius)) {
        return "--preset, --count and --radius go with --population";
    }
    if (run.preset && run.population != PopulationType::Fixed) return "--preset goes with --population fixed";
    if ((run.count || run.radius) && run.population == PopulationType::Mixed) {
        return "--count and --radius go with --population fixed or random";
    }
    if (run.radius) {
        // What the population's dialog offers with its radius buttons.
        const double largest = run.population == PopulationType::Random ? largestRandomRadius : largestFixedRadius;
        // Written as a negated "within range" so that NaN, which fails both comparisons, is
        // refused too.
        if (!(*run.radius >= smallestRadius && *run.radius <= largest)) {
            return "--radius takes a number from " + formatText("%g", smallestRadius) + " to " +
                   formatText("%g", largest) + " with --population " + populationName(*run.population);
        }
    }
    // A negative count stands for "not given"; 0 is a valid run that takes no steps.
    if (run.steps < 0) return "--steps K is required";
    return std::nullopt;
}

// Returns false just when a state file fails to load; BatchHost then ignores the remaining steps
// and runBatch ends with 1.
bool applyStartupStep(RunState& state, const RunDescription& run, StartupDialog step, Console& console) {
    switch (step) {
        case StartupDialog::Logging:
            if (!run.outputFolder.empty()) state.logFolder.set(run.outputFolder);
            if (run.snapshots) {
                // No folder was chosen through the dialog's chooser.
                state.screenFlag = 1;
                console.print(snapshotPathLine(std::string()));
            }
            return true;
        case StartupDialog::PopulationChoice: {
            // The choice the dialog opens with, then the one given.
            applyPopulationDefaults(state, PopulationType::Fixed);
            if (run.loadFile.empty()) {
                applyPopulationDefaults(state, *run.population);
                return true;
            }
            // loadState receives nothing but the state, so the file name has to be in place before
            // the call.
            state.stateFileName = run.loadFile;
            state.populationType = PopulationType::Saved;
            const IoResult loaded = loadState(state);
            if (!loaded.ok) {
                console.reportProblem(loaded.message);
                return false;
            }
            // A load can succeed and still have something to tell; the run goes on.
            if (!loaded.notice.empty()) console.reportProblem(loaded.notice);
            return true;
        }
        case StartupDialog::FixedSize:
            state.binSize = fixedBinSize;
            state.binRows = fixedBinRows;
            // The preset goes first so that a given count or radius has the last word over its
            // row.
            if (run.preset) applyFixedPreset(state, *run.preset);
            if (run.count) state.ballCount = *run.count;
            if (run.radius) state.ballRadius = *run.radius;
            return true;
        case StartupDialog::RandomSize:
            if (run.count) state.ballCount = *run.count;
            if (run.radius) state.ballRadius = *run.radius;
            console.print(settingsLine(state));
            // Follows the radius override, so the bins are sized for the radius the run will use.
            binSizeForRadius(state, state.ballRadius);
            return true;
        case StartupDialog::MixedSize:
            console.print(mixedPopulationLine(state));
            // Mixed sizes share one grid, sized by the large radius.
            binSizeForRadius(state, state.largeRadius);
            return true;
        case StartupDialog::Parameters:
            setCoefficients(state, run, 0, dialogCoefficients());
            console.print(settingsLine(state));
            return true;
    }
    return true;
}

void applyAfterStartup(RunState& state, const RunDescription& run, Console& console) {
    // A loaded run skips the start-up's "Parameters".
    const auto given = [](const std::optional<double>& v) { return v.has_value(); };
    // The type is still Saved from the PopulationChoice step. The settings line is printed again
    // only if one of these coefficients was given.
    if (state.populationType == PopulationType::Saved &&
        std::any_of(run.coefficients.begin(), run.coefficients.begin() + dialogCoefficients(), given)) {
        setCoefficients(state, run, 0, dialogCoefficients());
        console.print(settingsLine(state));
    }
    // The coefficients past the dialog's own are set here for new and loaded runs alike.
    setCoefficients(state, run, dialogCoefficients(), coefficientCount);
    // Both flags are written as 0 too, so the command line decides and not what the state held
    // before.
    state.smallFlag = run.frameLogs ? 1 : 0;
    state.screenFlag = run.snapshots ? 1 : 0;
    // Must come after the load, which used the same field for its own file: with both --load and
    // --save, the save then goes to the new name.
    if (!run.saveFile.empty()) state.stateFileName = run.saveFile;
}

}  // namespace caloria
