// The batch runner's run description, set into the state at the start-up's
// steps, against the dialogs' own logic clicked through with the same
// choices: the same state, the same state file, the same console lines.
#include "tools/batch/run_description.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/dialogs.h"
#include "app/memory_view.h"
#include "io/state_file.h"
#include "loop/loop.h"
#include "sim/coefficients.h"
#include "sim/population.h"
#include "tests/support/fakes.h"
#include "tests/support/files.h"
#include "tests/support/quiet_host.h"

namespace caloria {
namespace {

namespace fs = std::filesystem;

// The start-up's steps taken from the description, as the batch runner's
// host takes them.
class DescribedHost : public test::QuietHost {
public:
    // Both arguments are kept by reference, so the state and the description must outlive the
    // host.
    DescribedHost(RunState& state, const RunDescription& run) : state_(state), run_(run) {}
    void runStartupDialog(StartupDialog step) override {
        // The first refused step sets loadFailed, and the short-circuit then skips every later
        // step, so the console keeps the problem of that step and nothing is applied after it.
        if (!loadFailed && !applyStartupStep(state_, run_, step, console)) loadFailed = true;
    }
    test::RecordingConsole console;
    bool loadFailed = false;

private:
    RunState& state_;
    const RunDescription& run_;
};

// The start-up's dialogs answered through their logic, as a user gives the
// same choices: the type's button, the Fixed list's row, the typed count,
// each coefficient entered, OK.
class DialogHost : public test::QuietHost {
public:
    // Keeps references, as DescribedHost does; the two hosts of a case share one description but
    // each has its own state.
    DialogHost(RunState& state, const RunDescription& run) : state_(state), run_(run) {}

    void runStartupDialog(StartupDialog dialog) override {
        // Each step gets a fresh logic and view, and initialise fills the view from the state
        // before any choice is made. What the description leaves out therefore stays as the dialog
        // showed it, and OK takes it over.
        auto logic = makeDialogLogic(startupDialogTemplateId(dialog), state_, console, services_);
        MemoryDialogView view;
        logic->initialise(view);
        switch (dialog) {
            case StartupDialog::Logging:
                if (!run_.outputFolder.empty()) state_.logFolder.set(run_.outputFolder);
                if (run_.snapshots) view.click(*logic, idAutoLogging);
                break;
            case StartupDialog::PopulationChoice:
                if (!run_.loadFile.empty()) {
                    // The name has to be in the state before the click on the saved-state button.
                    // The population type afterwards tells whether the load worked: anything but
                    // Saved counts as failed, and OK is then not clicked.
                    state_.stateFileName = run_.loadFile;
                    view.click(*logic, idSavedState);
                    if (state_.populationType != PopulationType::Saved) loadFailed = true;
                } else {
                    // The population is read without a check, so a description with no load file
                    // must name one. combinationRefusal turns away a description with neither.
                    view.click(*logic, *run_.population == PopulationType::Mixed    ? idMixedSizes
                                       : *run_.population == PopulationType::Random ? idRandomSizes
                                                                                    : idFixedSize);
                }
                break;
            case StartupDialog::FixedSize:
                // The row is chosen before the count is typed, so a count given with a preset has
                // the last word: preset 0 with count 77 leaves 77 in the field when OK is clicked.
                if (run_.preset) view.choose(*logic, idPresetList, *run_.preset);
                if (run_.count) view.setItemText(idBallCount, std::to_string(*run_.count));
                // The radius is not typed into an item but put straight into the state, and before
                // OK, so that the click already finds it there.
                if (run_.radius) state_.ballRadius = *run_.radius;
                break;
            case StartupDialog::RandomSize:
                if (run_.count) view.setItemText(idBallCount, std::to_string(*run_.count));
                if (run_.radius) state_.ballRadius = *run_.radius;
                break;
            case StartupDialog::Parameters:
                enterCoefficients(*logic, view);
                break;
            case StartupDialog::MixedSize:
                break;
        }
        if (!loadFailed) view.click(*logic, idOk);
    }

    // After the start-up: a loaded run's coefficients through Parameters >
    // Settings, buoyancy as the keys set it, the outputs.
    void finish() {
        const auto& given = run_.coefficients;
        // The Parameters columns and the start of the coefficient table run in the same order, so
        // one index serves both. Entries from this index on have no column and are written to the
        // state directly.
        const size_t shown = parameterColumns().size();
        // The other populations had their coefficients entered at the start-up's Parameters step.
        // For a loaded run the dialog is opened only if one of its own columns has a value, so
        // buoyancy alone does not open it.
        if (state_.populationType == PopulationType::Saved &&
            std::any_of(given.begin(), given.begin() + shown, [](const auto& v) { return v.has_value(); })) {
            auto logic = makeDialogLogic(parametersTemplateId, state_, console, services_);
            MemoryDialogView view;
            logic->initialise(view);
            enterCoefficients(*logic, view);
            view.click(*logic, idOk);
        }
        for (size_t i = shown; i < coefficientCount; ++i) {
            // Each table entry holds a pointer to a member of the state, so the loop needs no
            // coefficient's name.
            if (given[i]) state_.*coefficients[i].field = *given[i];
        }
        state_.smallFlag = run_.frameLogs ? 1 : 0;
        state_.screenFlag = run_.snapshots ? 1 : 0;
        // The save name replaces the load name in the same field, so it can be set only once the
        // start-up has loaded the file.
        if (!run_.saveFile.empty()) state_.stateFileName = run_.saveFile;
    }

    test::RecordingConsole console;
    bool loadFailed = false;

private:
    // Shared by the start-up's step and finish(). The logic must be a ParametersDialog, or the
    // cast throws. The ASSERT needs a function returning void, and it leaves this function alone,
    // not the test that called it.
    void enterCoefficients(DialogLogic& logic, MemoryDialogView& view) {
        auto& parameters = dynamic_cast<ParametersDialog&>(logic);
        for (size_t i = 0; i < parameterColumns().size(); ++i) {
            if (run_.coefficients[i]) {
                ASSERT_TRUE(parameters.enterValue(view, parameterColumns()[i].valueId, *run_.coefficients[i]));
            }
        }
    }

    RunState& state_;
    const RunDescription& run_;
    test::FakeServices services_;
};

struct Case {
    const char* name;
    RunDescription run;
};

// The smallest description of a built population: steps is set because a negative number of steps
// is refused, and all else keeps its default.
RunDescription population(PopulationType type) {
    RunDescription run;
    run.population = type;
    run.steps = 1;
    return run;
}

// Takes the description by value and returns the changed copy, so one base serves many cases
// without one case's change reaching the next.
template <typename Change>
RunDescription with(RunDescription run, Change change) {
    change(run);
    return run;
}

// Covers each population type bare or with options, and a loaded run with and without
// coefficients. Zeros are tried on purpose: preset 0 and count 0 are given values, not missing
// ones, as the hosts ask whether the optional holds something and not whether it is nonzero.
std::vector<Case> cases() {
    const auto fixed = population(PopulationType::Fixed);
    const auto random = population(PopulationType::Random);
    const auto mixed = population(PopulationType::Mixed);
    RunDescription load;
    load.loadFile = CALORIA_FIXTURES "/two_balls.dat";
    load.steps = 1;
    return {
        {"fixed", fixed},
        {"fixed preset", with(fixed, [](RunDescription& r) { r.preset = 5; })},
        {"fixed preset 0, count, radius", with(fixed, [](RunDescription& r) {
             r.preset = 0;
             r.count = 77;
             r.radius = 12.3;
         })},
        {"fixed count 0", with(fixed, [](RunDescription& r) { r.count = 0; })},
        {"fixed coefficients", with(fixed, [](RunDescription& r) {
             // Fills the coefficients in table order, buoyancy last; the cases that set single
             // entries use the same positions, 4 being buoyancy.
             r.coefficients = {0.995, 0.9999, 1.4, 0.2, 3.5};
         })},
        {"random", random},
        {"random count, radius, outputs", with(random, [](RunDescription& r) {
             r.count = 300;
             r.radius = 6.5;
             r.coefficients[2] = 2.5;
             r.coefficients[4] = 100.0;
             r.outputFolder = "out/";
             r.snapshots = true;
             r.frameLogs = true;
         })},
        {"mixed", with(mixed, [](RunDescription& r) { r.coefficients[3] = 0.1; })},
        {"loaded", load},
        {"loaded, coefficients", with(load, [](RunDescription& r) {
             r.coefficients[0] = 0.99;
             r.coefficients[4] = 3.0;
             r.saveFile = "end.dat";
         })},
        {"loaded, buoyancy alone", with(load, [](RunDescription& r) { r.coefficients[4] = 7.0; })},
    };
}

// What the state file does not hold.
void expectSameUnsaved(const RunState& a, const RunState& b) {
    EXPECT_EQ(a.populationType, b.populationType);
    // Floating-point values are compared exactly: both ways must arrive at the same number, not at
    // a near one.
    EXPECT_EQ(a.ballRadius, b.ballRadius);
    EXPECT_EQ(a.smallFlag.get(), b.smallFlag.get());
    EXPECT_EQ(a.screenFlag.get(), b.screenFlag.get());
    EXPECT_EQ(a.logFolder.get(), b.logFolder.get());
    EXPECT_EQ(a.stateFileName, b.stateFileName);
    EXPECT_EQ(a.buoyancyFactor.get(), b.buoyancyFactor.get());
    EXPECT_EQ(a.balls.count, b.balls.count);
}

// Each case runs the start-up twice from fresh states with the same arguments, once per host, and
// then compares console, unsaved fields and saved bytes. A failed EXPECT lets the next case run,
// while a failed ASSERT ends the whole test; the trace names the case in either event.
TEST(RunDescription, StartsWhereTheDialogsStartWithTheSameChoices) {
    test::ScratchFolder scratch("run-description");
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        auto described = std::make_unique<RunState>();
        auto clicked = std::make_unique<RunState>();
        DescribedHost describedHost(*described, c.run);
        DialogHost dialogHost(*clicked, c.run);
        runStartup(*described, describedHost, 7);
        runStartup(*clicked, dialogHost, 7);
        ASSERT_FALSE(describedHost.loadFailed);
        ASSERT_FALSE(dialogHost.loadFailed);
        // The counterpart of finish(): both must run before the comparison, since the output
        // flags, the save name and a loaded run's coefficients are settled only here.
        applyAfterStartup(*described, c.run, describedHost.console);
        dialogHost.finish();

        EXPECT_EQ(describedHost.console.lines, dialogHost.console.lines);
        EXPECT_EQ(describedHost.console.problems, dialogHost.console.problems);
        expectSameUnsaved(*described, *clicked);
        // The state file holds the rest: the counts, coefficients, bins and
        // every ball.
        const fs::path a = scratch.path() / "described.dat";
        const fs::path b = scratch.path() / "clicked.dat";
        // Both saves must succeed before the bytes are compared, as every case writes to the same
        // two names and a failed save could leave the previous case's file to be read.
        ASSERT_TRUE(saveState(*described, a.string().c_str()).ok);
        ASSERT_TRUE(saveState(*clicked, b.string().c_str()).ok);
        EXPECT_EQ(test::readFile(a), test::readFile(b));
    }
}

// Exactly one problem shows that the steps after the failed one added none, and the ball count of
// 0 that no other population was built instead.
TEST(RunDescription, AFailedLoadIsReportedAndBuildsNothing) {
    RunDescription run;
    run.loadFile = "no such folder/none.dat";
    run.steps = 1;
    auto state = std::make_unique<RunState>();
    DescribedHost host(*state, run);
    runStartup(*state, host, 1);
    EXPECT_TRUE(host.loadFailed);
    ASSERT_EQ(host.console.problems.size(), 1u);
    EXPECT_NE(host.console.problems[0].find("none.dat"), std::string::npos) << host.console.problems[0];
    EXPECT_EQ(state->balls.count, 0);
}

// The radius cases sit at the edges: for fixed the largest radius is accepted and 50.01 refused,
// for random 40.01 is refused, and 0.49 falls just under the common minimum of 0.5.
TEST(RunDescription, RefusalsNameWhatDoesNotGoTogether) {
    struct Refusal {
        const char* name;
        RunDescription run;
        const char* message;  // null: accepted
    };
    const auto fixed = population(PopulationType::Fixed);
    RunDescription load;
    load.loadFile = "a.dat";
    load.steps = 1;
    const Refusal refusals[] = {
        {"fixed", fixed, nullptr},
        {"neither", with(fixed, [](RunDescription& r) { r.population.reset(); }),
         "give either --load FILE or --population TYPE"},
        {"both", with(load, [](RunDescription& r) { r.population = PopulationType::Fixed; }),
         "give either --load FILE or --population TYPE"},
        {"load and count", with(load, [](RunDescription& r) { r.count = 3; }),
         "--preset, --count and --radius go with --population"},
        {"random preset", with(population(PopulationType::Random), [](RunDescription& r) { r.preset = 2; }),
         "--preset goes with --population fixed"},
        {"mixed radius", with(population(PopulationType::Mixed), [](RunDescription& r) { r.radius = 5.0; }),
         "--count and --radius go with --population fixed or random"},
        {"fixed largest", with(fixed, [](RunDescription& r) { r.radius = largestFixedRadius; }), nullptr},
        {"fixed too large", with(fixed, [](RunDescription& r) { r.radius = 50.01; }),
         "--radius takes a number from 0.5 to 50 with --population fixed"},
        {"random too large", with(population(PopulationType::Random), [](RunDescription& r) { r.radius = 40.01; }),
         "--radius takes a number from 0.5 to 40 with --population random"},
        {"too small", with(fixed, [](RunDescription& r) { r.radius = 0.49; }),
         "--radius takes a number from 0.5 to 50 with --population fixed"},
        {"no steps", with(fixed, [](RunDescription& r) { r.steps = -1; }), "--steps K is required"},
    };
    for (const Refusal& r : refusals) {
        const std::optional<std::string> refusal = combinationRefusal(r.run);
        if (r.message == nullptr) {
            // The refusal is read only when the expectation fails, and then it holds a text.
            EXPECT_FALSE(refusal) << r.name << ": " << *refusal;
        } else {
            // An unexpected acceptance is compared as the word "accepted", so the failure shows it
            // instead of reading an empty optional.
            EXPECT_EQ(refusal.value_or("accepted"), r.message) << r.name;
        }
    }
}

// nextafter gives the closest double beyond a limit, so even the smallest overstep must be
// refused. The upper limit itself is allowed; the lower one is refused exactly when the table sets
// aboveLowerOnly.
TEST(RunDescription, CoefficientsAreRefusedOutsideTheirTableLimits) {
    for (const Coefficient& c : coefficients) {
        SCOPED_TRACE(c.option);
        const double infinity = std::numeric_limits<double>::infinity();
        EXPECT_FALSE(coefficientRefusal(c, c.upperLimit));
        EXPECT_TRUE(coefficientRefusal(c, std::nextafter(c.upperLimit, infinity)));
        EXPECT_EQ(coefficientRefusal(c, c.lowerLimit).has_value(), c.aboveLowerOnly);
        const std::optional<std::string> below = coefficientRefusal(c, std::nextafter(c.lowerLimit, -infinity));
        // The text is read on the next line, so a missing refusal has to stop the test here.
        ASSERT_TRUE(below);
        EXPECT_EQ(*below, std::string(c.option) + " takes " + coefficientRange(c));
    }
}

}  // namespace
}  // namespace caloria
