#pragma once
// What a batch run is: where its balls come from, its coefficients, its
// seed, how many steps, what it writes and where. The command line fills it
// (options.cpp), the checks here refuse what the dialogs and the keys could
// not have given, and the batch runner sets it into the state at the places
// where the desktop's start-up asks its dialogs, with the lines they print.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "loop/loop_host.h"
#include "loop/run_state.h"
#include "sim/coefficients.h"
#include "app/console.h"

namespace caloria {

struct RunDescription {
    std::string loadFile;  // --load: the "Saved state" choice
    // --population: Fixed, Mixed or Random; none with --load.
    std::optional<PopulationType> population;
    std::optional<int> preset;  // a row of the Fixed list
    std::optional<int32_t> count;
    std::optional<double> radius;
    std::optional<uint32_t> seed;  // none: from the clock
    // The coefficients given, entry for entry of the coefficients' table
    // (sim/coefficients.h).
    std::array<std::optional<double>, coefficientCount> coefficients;
    long long steps = -1;  // -1: not given
    std::string saveFile;      // --save: the state at the end of the last step
    std::string outputFolder;  // of the frame logs and snapshots
    bool frameLogs = false;
    bool snapshots = false;
};

// The population types --population names, and their words.
std::optional<PopulationType> populationNamed(const std::string& name);
const char* populationName(PopulationType type);

// The values coefficient c may take, as a refusal names them: "a number
// from 0.99 to 1" ("a number greater than 0" for one whose lower limit is
// refused).
std::string coefficientRange(const Coefficient& c);
// The refusal of value for coefficient c ("--conduction takes a number from
// ..."), or nothing when its buttons (or the keys) could reach it.
std::optional<std::string> coefficientRefusal(const Coefficient& c, double value);
// The refusal of a description whose parts do not go together (a load with a
// population's sizes, a radius the population's dialog does not offer, no
// steps), or nothing.
std::optional<std::string> combinationRefusal(const RunDescription& run);

// Sets what run gives at the start-up's step that dialog stands for, leaving
// the state as that dialog leaves it on OK with the same values entered, and
// prints on console what the dialog prints. False when the saved run could
// not be loaded: the problem is reported on console and the state stays a
// saved run's, so that the start-up builds nothing.
bool applyStartupStep(RunState& state, const RunDescription& run, StartupDialog step, Console& console);

// After the start-up: a loaded run's coefficients (as Parameters > Settings
// sets them, with its line), buoyancy (as the U and D keys set it), the
// outputs switched on and the file the last step saves to.
void applyAfterStartup(RunState& state, const RunDescription& run, Console& console);

}  // namespace caloria
