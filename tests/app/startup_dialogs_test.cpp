/*
 * Plays the startup dialogs on an in-memory view, from the logging dialog to the finished
 * population. The choice dialog puts a type's defaults, or a run loaded from the state file, into
 * the shared state; the size dialogs then show and change that state, and buildPopulation makes
 * balls from it. Button steps reach the state at once, whereas a typed count is read on OK, so
 * cancelling keeps the first and drops the second. The bins are set on opening by the fixed dialog
 * and on OK by the random and mixed ones.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "loop/run_state.h"
#include "fakes.h"
#include "io/state_file.h"
#include "io/text_format.h"
#include "sim/population.h"
#include "tests/support/process.h"
#include "app/dialogs.h"
#include "app/memory_view.h"
#include "tests/support/files.h"

namespace caloria {
namespace {

using testing::RecordingConsole;
using testing::FakeServices;

class StartupDialogs : public testing::DialogTest {};

TEST(ReadCount, ReadsAsAtoiFromTheFirstNineteenCharacters) {
    // Text after the number is ignored, and text without a number gives 0. Blanks are skipped
    // before the sign but not after it, so "- 5" gives 0 as well. Values beyond 32 bits are held
    // at the nearest limit, which plain atoi does not promise. The cut after nineteen characters
    // drops the final 2 of the twenty-character case and leaves 4.
    const std::pair<const char*, int32_t> cases[] = {
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"   42", 42},
        {"\t\n 3", 3},
        {"-17x", -17},
        {"+8", 8},
        {"- 5", 0},
        {"4 2", 4},
        // Twenty characters: the last digit is not read.
        {"00000000000000000042", 4},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"9999999999999999999", INT32_MAX},
        {"-9999999999999999999", INT32_MIN},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_EQ(readCount(text), expected) << '"' << text << '"';
    }
}

// ---------------------------------------------------------------- Logging

TEST_F(StartupDialogs, LoggingCreateOpenRunsTheChooser) {
    LoggingDialog dialog(state, console, services);
    EXPECT_TRUE(dialog.initialise(view));
    // Returns true although the dialog stays open, so the return value cannot be read as the end
    // of the dialog.
    EXPECT_TRUE(view.click(dialog, idCreateOpen));
    EXPECT_EQ(services.chooserRuns, 1);
    EXPECT_FALSE(view.ended());
    EXPECT_EQ(console.output, "");
}

TEST_F(StartupDialogs, LoggingAutoLoggingPrintsThePathOnlyWhenMarked) {
    LoggingDialog dialog(state, console, services);
    dialog.initialise(view);
    // The fake chooser hands out this path, so it has to be set before the click that runs it.
    services.nextChoice = "/tmp/out/a.bmp";
    view.click(dialog, idCreateOpen);

    EXPECT_TRUE(view.click(dialog, idAutoLogging));
    EXPECT_EQ(state.screenFlag.get(), 1);
    EXPECT_EQ(console.output, "full path::> /tmp/out/a.bmp\n");

    // The second click turns the flag back to 0. The console collects its output, so the unchanged
    // string shows that nothing was printed this time.
    EXPECT_TRUE(view.click(dialog, idAutoLogging));
    EXPECT_EQ(state.screenFlag.get(), 0);
    EXPECT_EQ(console.output, "full path::> /tmp/out/a.bmp\n");
    EXPECT_FALSE(view.ended());
}

TEST_F(StartupDialogs, LoggingWithoutAChosenPathEndsTheLineAfterTheMarker) {
    LoggingDialog dialog(state, console, services);
    dialog.initialise(view);
    view.click(dialog, idAutoLogging);
    EXPECT_EQ(console.output, "full path::> \n");
}

TEST_F(StartupDialogs, LoggingEndsWithOkOrCancel) {
    for (int id : {idOk, idCancel}) {
        LoggingDialog dialog(state, console, services);
        MemoryDialogView v;
        EXPECT_TRUE(dialog.command(v, id, notifyClicked));
        EXPECT_TRUE(v.ended());
        EXPECT_EQ(v.result(), id);
    }
    LoggingDialog dialog(state, console, services);
    EXPECT_FALSE(dialog.command(view, 4711, notifyClicked));
    EXPECT_FALSE(view.ended());
}

// ------------------------------------------------------ Population choice

class PopulationChoice : public StartupDialogs {
protected:
    void SetUp() override {
        // This sets the name; no file exists there until writeStateFile runs, which the failed
        // load test relies on.
        state.stateFileName = (folder / "State.dat").string();
    }

    // A saved run of three balls at the path the dialog loads from.
    void writeStateFile() {
        auto source = std::make_unique<RunState>();
        // 200 times 3 covers 600, as do the other bin pairs used in these tests: 150 by 4, 75 by 8
        // and 10 by 60.
        source->binSize = 200;
        source->binRows = 3;
        for (int i = 0; i < 3; ++i) {
            Ball* ball = newBall(*source);
            ball->x = 10.0 * i;
            ball->radius = 5.0;
            ball->temperature = 21.0;
            appendBall(source->balls, ball);
        }
        // ballCount is a field apart from the list's balls.count, so it is set by hand to match
        // the three balls linked above.
        source->ballCount = 3;
        // 57 and 33.0 differ from a new run's 0 and 10.0, so a test can tell whether the load took
        // effect or was undone.
        source->fileSequence = 57;
        source->ambientTemperature = 33.0;
        // A fatal gtest assertion needs a function returning void, hence no result for the caller.
        // It leaves this helper, not the calling test.
        ASSERT_TRUE(saveState(*source, state.stateFileName.c_str()));
    }

    // Declared before folder, because members are initialised in that order and folder takes its
    // path from here.
    test::ScratchFolder scratch{"dialogs"};
    std::filesystem::path folder = scratch.path();
};

TEST_F(PopulationChoice, OpensOnFixedWithItsDefaults) {
    // Opening is not passive: the Random set here gives way to Fixed, with its 60 balls of radius
    // 50.
    state.populationType = PopulationType::Random;
    PopulationChoiceDialog dialog(state, console, services);
    EXPECT_TRUE(dialog.initialise(view));
    EXPECT_TRUE(view.isChecked(idFixedSize));
    EXPECT_EQ(state.populationType, PopulationType::Fixed);
    EXPECT_EQ(state.ballCount, 60);
    EXPECT_EQ(state.ballRadius, 50.0);
}

TEST_F(PopulationChoice, EachClickAppliesTheDefaultsOfItsType) {
    struct Case {
        int id;
        PopulationType type;
        double timeStep;
    };
    const Case cases[] = {
        {idMixedSizes, PopulationType::Mixed, 0.1},
        {idRandomSizes, PopulationType::Random, 0.1},
        {idFixedSize, PopulationType::Fixed, 0.04},
        {idFixedSize, PopulationType::Fixed, 0.04},  // again on the chosen one
    };
    PopulationChoiceDialog dialog(state, console, services);
    dialog.initialise(view);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // A value none of the rows expects, so the check below sees that the defaults were applied
        // again, even by a second click on Fixed.
        state.timeStep = 0.3;
        EXPECT_FALSE(view.click(dialog, c.id));
        EXPECT_EQ(state.populationType, c.type);
        EXPECT_EQ(state.timeStep.get(), c.timeStep);
        EXPECT_TRUE(view.isChecked(c.id));
    }
    EXPECT_EQ(state.smallCount, 6000);  // left by the Mixed click
    EXPECT_FALSE(view.ended());
}

TEST_F(PopulationChoice, SavedClickedAgainLoadsTheRunOnce) {
    writeStateFile();
    PopulationChoiceDialog dialog(state, console, services);
    dialog.initialise(view);

    EXPECT_FALSE(view.click(dialog, idSavedState));
    EXPECT_EQ(state.populationType, PopulationType::Saved);
    EXPECT_EQ(state.balls.count, 3);
    // A double click, then one more.
    view.click(dialog, idSavedState);
    // Another load would risk appending the same three balls again, leaving 6 in the list against
    // a ballCount of 3.
    view.click(dialog, idSavedState);
    EXPECT_EQ(state.populationType, PopulationType::Saved);
    EXPECT_EQ(state.balls.count, 3);
    EXPECT_EQ(state.ballCount, 3);
    EXPECT_EQ(state.balls.last->x, 20.0);
    EXPECT_EQ(state.balls.last->next, nullptr);

    // What the run saves next holds as many ball lines as its count says.
    const IoOutcome<ParsedState> again = parseState(formatState(state));
    ASSERT_TRUE(again.ok) << again.message;
    EXPECT_EQ(again.value.ballCount, 3);
    EXPECT_TRUE(services.messages.empty());
    EXPECT_TRUE(view.click(dialog, idOk));
    EXPECT_EQ(view.result(), idOk);
}

// The dialog has to remember the settings from just before a load and put them back when another
// type is picked, together with an empty list. Without that, the file's coefficients, bins and
// file numbering would leak into a run that has nothing to do with it.
TEST_F(PopulationChoice, AnotherTypeAfterALoadLeavesNoLoadedBalls) {
    writeStateFile();
    for (const int id : {idFixedSize, idMixedSizes, idRandomSizes}) {
        SCOPED_TRACE(id);
        auto fresh = std::make_unique<RunState>();
        fresh->stateFileName = state.stateFileName;
        PopulationChoiceDialog dialog(*fresh, console, services);
        MemoryDialogView choices;
        dialog.initialise(choices);
        // Settings of this run that the file's differ from.
        fresh->conduction = 0.5;
        fresh->ambientExchange = 0.25;
        choices.click(dialog, idSavedState);
        // These confirm that the load changed the fields; otherwise the checks for the old values
        // below would pass without proving anything.
        ASSERT_EQ(fresh->balls.count, 3);
        ASSERT_EQ(fresh->fileSequence, 57);
        ASSERT_NE(fresh->conduction.get(), 0.5);
        ASSERT_EQ(fresh->binRows, 3);

        choices.click(dialog, id);
        // The settings as they stood before the load, the bins too, which
        // did not fit the room yet.
        EXPECT_EQ(fresh->conduction.get(), 0.5);
        EXPECT_EQ(fresh->ambientExchange.get(), 0.25);
        EXPECT_EQ(fresh->binSize, 0);
        EXPECT_EQ(fresh->binRows, 0);
        EXPECT_EQ(fresh->balls.count, 0);
        EXPECT_EQ(fresh->balls.first, nullptr);
        EXPECT_EQ(fresh->balls.last, nullptr);
        // A new run: its own numbering and the air of a new run.
        EXPECT_EQ(fresh->fileSequence, 0);
        EXPECT_EQ(fresh->ambientTemperature, 10.0);
        EXPECT_NE(fresh->populationType, PopulationType::Saved);

        // Back to the saved run: loaded once more, whole, and only once.
        choices.click(dialog, idSavedState);
        choices.click(dialog, idSavedState);
        EXPECT_EQ(fresh->balls.count, 3);
        EXPECT_EQ(fresh->balls.first->x, 0.0);
        EXPECT_EQ(fresh->balls.last->x, 20.0);
        // Exactly two links from first to last: three balls, not six.
        EXPECT_EQ(fresh->balls.first->next->next, fresh->balls.last);

        // Then Fixed, and the builder makes exactly the Fixed population.
        choices.click(dialog, idFixedSize);
        choices.click(dialog, idOk);
        // Loaded balls left behind could show up here as 63 instead of 60.
        buildPopulation(*fresh);
        EXPECT_EQ(fresh->balls.count, 60);
        int linked = 0;
        // The list is walked because a right count alone does not show that the links match it.
        for (const Ball* ball = fresh->balls.first; ball != nullptr; ball = ball->next) {
            ++linked;
            EXPECT_EQ(ball->radius, 50.0);
        }
        EXPECT_EQ(linked, 60);
    }
}

TEST_F(PopulationChoice, FailedLoadRestoresTypeAndSelectionAndTellsTheUser) {
    PopulationChoiceDialog dialog(state, console, services);
    dialog.initialise(view);
    // Mixed differs from the Fixed the dialog opens on, so a failed load that fell back to the
    // opening choice would be noticed.
    view.click(dialog, idMixedSizes);

    EXPECT_FALSE(view.click(dialog, idSavedState));  // no file yet
    EXPECT_EQ(state.populationType, PopulationType::Mixed);
    EXPECT_TRUE(view.isChecked(idMixedSizes));
    EXPECT_FALSE(view.isChecked(idSavedState));
    EXPECT_EQ(state.balls.count, 0);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(services.messages[0].first, "Saved state");
    EXPECT_NE(services.messages[0].second.find(state.stateFileName), std::string::npos);
    // The console has it too, as a problem: a quiet run still shows it.
    ASSERT_EQ(console.problems.size(), 1u);
    // rfind with position 0 can match at the start alone, so this is a prefix test; the text after
    // the last colon is left open.
    EXPECT_EQ(console.problems[0].rfind(state.stateFileName + ": cannot open the state file: ", 0), 0u)
        << console.problems[0];
    EXPECT_EQ(console.output, "");
}

TEST_F(PopulationChoice, SavedAgainAfterALoadReadsNothing) {
    writeStateFile();
    PopulationChoiceDialog dialog(state, console, services);
    dialog.initialise(view);
    view.click(dialog, idSavedState);
    // The temporary stream truncates the file and closes at the end of the statement, so the
    // broken text is in the file before the next click.
    std::ofstream(state.stateFileName) << "not a state file\n";

    // The run is already in the list: the file is not read again.
    view.click(dialog, idSavedState);
    EXPECT_EQ(state.populationType, PopulationType::Saved);
    EXPECT_TRUE(view.isChecked(idSavedState));
    EXPECT_FALSE(view.isChecked(idFixedSize));
    EXPECT_EQ(state.balls.count, 3);
    EXPECT_TRUE(services.messages.empty());

    // Given up and chosen again, the broken file is refused and the other
    // choice stands.
    view.click(dialog, idMixedSizes);
    view.click(dialog, idSavedState);
    EXPECT_EQ(state.populationType, PopulationType::Mixed);
    EXPECT_TRUE(view.isChecked(idMixedSizes));
    // Mixed had already emptied the list, and the refused file must add nothing to it, not even
    // part of a run.
    EXPECT_EQ(state.balls.count, 0);
    EXPECT_EQ(services.messages.size(), 1u);
}

TEST_F(PopulationChoice, CancelEndsAndTheLastTypeStands) {
    PopulationChoiceDialog dialog(state, console, services);
    dialog.initialise(view);
    view.click(dialog, idRandomSizes);
    // The type is applied by the click itself, so closing with Cancel does not bring back the
    // opening Fixed.
    EXPECT_TRUE(dialog.command(view, idCancel, notifyClicked));
    EXPECT_EQ(view.result(), idCancel);
    EXPECT_EQ(state.populationType, PopulationType::Random);
}

// ------------------------------------------------------------ Fixed size

TEST_F(StartupDialogs, FixedOpensWithTheDefaultsAndTheFirstPreset) {
    applyPopulationDefaults(state, PopulationType::Fixed);
    // Bins unlike the 200 by 3 checked below, to show that opening this dialog replaces them.
    state.binSize = 75;
    state.binRows = 8;
    FixedSizeDialog dialog(state);
    EXPECT_TRUE(dialog.initialise(view));
    EXPECT_EQ(view.itemText(idBallCount), "60");
    EXPECT_EQ(view.itemText(idRadiusDisplay), "50.0");
    const std::vector<std::string> entries = view.listEntries(idPresetList);
    ASSERT_EQ(entries.size(), static_cast<size_t>(fixedPresetCount));
    for (int i = 0; i < fixedPresetCount; ++i) EXPECT_EQ(entries[i], fixedPresets[i].text);
    EXPECT_EQ(view.listSelection(idPresetList), 0);
    EXPECT_EQ(view.itemText(idPresetList), "Balls = 60 radius = 50");
    EXPECT_EQ(state.binSize, 200);
    EXPECT_EQ(state.binRows, 3);

    EXPECT_TRUE(view.click(dialog, idOk));
    EXPECT_EQ(view.result(), idOk);
    EXPECT_EQ(state.ballCount, 60);
    EXPECT_EQ(state.ballRadius, 50.0);
    EXPECT_EQ(state.timeStep.get(), 0.04);
    EXPECT_EQ(console.output, "");
}

struct RadiusCase {
    double start;
    int button;
    double expected;
    const char* shown;
};

TEST_F(StartupDialogs, FixedRadiusButtonsStopAtTheirLimits) {
    // Up steps by 0.2 and down by 0.1. From 49.9 the sum 50.1 is held at 50.0, while 49.75 gives
    // 49.95, which stays in the state though one decimal shows it as 50.0. Going down, 0.55 would
    // reach 0.45 and is held at 0.5.
    const RadiusCase cases[] = {
        {49.9, idRadiusLarger, 50.0, "50.0"},
        {49.8, idRadiusLarger, 50.0, "50.0"},
        {49.75, idRadiusLarger, 0.2 + 49.75, "50.0"},  // just below the limit: not held
        {30.0, idRadiusLarger, 0.2 + 30.0, "30.2"},
        {0.55, idRadiusSmaller, 0.5, "0.5"},
        {0.5, idRadiusSmaller, 0.5, "0.5"},
        {10.0, idRadiusSmaller, 10.0 - 0.1, "9.9"},
    };
    FixedSizeDialog dialog(state);
    dialog.initialise(view);
    for (const RadiusCase& c : cases) {
        SCOPED_TRACE(c.start);
        state.ballRadius = c.start;
        EXPECT_FALSE(view.click(dialog, c.button));
        EXPECT_EQ(state.ballRadius, c.expected);
        EXPECT_EQ(view.itemText(idRadiusDisplay), c.shown);
    }
    // The radius buttons leave the grid alone.
    EXPECT_EQ(state.binSize, 200);
    EXPECT_EQ(state.binRows, 3);
}

TEST_F(StartupDialogs, FixedPresetWithTheMislabelledRadius) {
    applyPopulationDefaults(state, PopulationType::Fixed);
    FixedSizeDialog dialog(state);
    dialog.initialise(view);
    // The entry's text is separate from the values it applies: index 14 reads 4.2 in the list, but
    // the state and the radius display get 4.1.
    EXPECT_FALSE(view.choose(dialog, idPresetList, 14));
    EXPECT_EQ(view.itemText(idPresetList), "Balls = 8000 radius = 4.2");
    EXPECT_EQ(state.ballCount, 8000);
    EXPECT_EQ(state.ballRadius, 4.1);
    EXPECT_EQ(state.timeStep.get(), 0.1);
    EXPECT_EQ(view.itemText(idBallCount), "8000");
    EXPECT_EQ(view.itemText(idRadiusDisplay), "4.1");
}

TEST_F(StartupDialogs, FixedPresetWithoutTimeStepKeepsTheCurrentOne) {
    FixedSizeDialog dialog(state);
    dialog.initialise(view);
    state.timeStep = 0.16;
    // Preset 2 carries no time step, so 0.16 survives; preset 14 above does carry one and sets
    // 0.1.
    view.choose(dialog, idPresetList, 2);
    EXPECT_EQ(state.ballCount, 100);
    EXPECT_EQ(state.ballRadius, 38.3);
    EXPECT_EQ(state.timeStep.get(), 0.16);
}

TEST_F(StartupDialogs, FixedListCommandOtherThanSelectionChangeAppliesNothing) {
    applyPopulationDefaults(state, PopulationType::Fixed);
    FixedSizeDialog dialog(state);
    dialog.initialise(view);
    // This moves the selection without telling the dialog. The click notification that follows
    // must not apply entry 14, which would give 8000 balls.
    view.setListSelection(idPresetList, 14);
    EXPECT_FALSE(dialog.command(view, idPresetList, notifyClicked));
    EXPECT_EQ(state.ballCount, 60);
    EXPECT_EQ(view.itemText(idRadiusDisplay), "50.0");
}

TEST_F(StartupDialogs, FixedOkTakesATypedCountAndCancelDoesNot) {
    const std::pair<const char*, int32_t> typed[] = {{"12abc", 12}, {"", 0}, {"  250", 250}};
    for (const auto& [text, count] : typed) {
        SCOPED_TRACE(text);
        MemoryDialogView v;
        // Back to 60 balls for each text, so a count from the previous one cannot hide a missing
        // read.
        applyPopulationDefaults(state, PopulationType::Fixed);
        FixedSizeDialog dialog(state);
        dialog.initialise(v);
        v.setItemText(idBallCount, text);
        EXPECT_TRUE(v.click(dialog, idOk));
        EXPECT_EQ(state.ballCount, count);
    }
    applyPopulationDefaults(state, PopulationType::Fixed);
    FixedSizeDialog dialog(state);
    dialog.initialise(view);
    view.setItemText(idBallCount, "12");
    EXPECT_TRUE(dialog.command(view, idCancel, notifyClicked));
    EXPECT_EQ(view.result(), idCancel);
    EXPECT_EQ(state.ballCount, 60);
}

// ----------------------------------------------------------- Random size

TEST_F(StartupDialogs, RandomRadiusButtons) {
    applyPopulationDefaults(state, PopulationType::Random);
    RandomSizeDialog dialog(state, console);
    EXPECT_TRUE(dialog.initialise(view));
    EXPECT_EQ(view.itemText(idBallCount), "5000");
    EXPECT_EQ(view.itemText(idRadiusDisplay), "8.1");

    view.click(dialog, idRadiusLarger);
    EXPECT_EQ(view.itemText(idRadiusDisplay), "8.3");
    // From 8.3 the ceiling of 40.0 is 31.7 away, or 159 steps of 0.2, so 200 clicks run well into
    // it. The fixed dialog's ceiling is 50.0.
    for (int i = 0; i < 200; ++i) view.click(dialog, idRadiusLarger);
    EXPECT_EQ(state.ballRadius, 40.0);
    EXPECT_EQ(view.itemText(idRadiusDisplay), "40.0");

    state.ballRadius = 0.55;
    view.click(dialog, idRadiusSmaller);
    EXPECT_EQ(state.ballRadius, 0.5);
    EXPECT_EQ(console.output, "");
    EXPECT_FALSE(view.ended());
}

TEST_F(StartupDialogs, RandomOkPrintsTheSettingsAndSetsTheBins) {
    applyPopulationDefaults(state, PopulationType::Random);
    RandomSizeDialog dialog(state, console);
    dialog.initialise(view);
    // OK ends this dialog with result 0 and returns false, where the fixed dialog returns true and
    // ends with idOk.
    EXPECT_FALSE(view.click(dialog, idOk));
    EXPECT_TRUE(view.ended());
    EXPECT_EQ(view.result(), 0);
    EXPECT_EQ(console.output, "5000 8.1   0.9901  0.99999 1.20 0.10 125.0\n");
    EXPECT_EQ(state.binSize, 75);
    EXPECT_EQ(state.binRows, 8);
}

TEST_F(StartupDialogs, RandomOkReadsTheTypedCount) {
    applyPopulationDefaults(state, PopulationType::Random);
    RandomSizeDialog dialog(state, console);
    dialog.initialise(view);
    view.setItemText(idBallCount, "12abc");
    view.click(dialog, idOk);
    EXPECT_EQ(state.ballCount, 12);
    // The line starts with 12, so the typed count has to be read before the settings are printed.
    EXPECT_EQ(console.output.rfind("12 8.1 ", 0), 0u) << console.output;
}

TEST_F(StartupDialogs, RandomEscapeKeepsTheStepsAndReadsNothing) {
    applyPopulationDefaults(state, PopulationType::Random);
    // Bins that OK would replace with 75 by 8; finding them intact shows that Escape skips that
    // step.
    state.binSize = 10;
    state.binRows = 60;
    RandomSizeDialog dialog(state, console);
    dialog.initialise(view);
    view.click(dialog, idRadiusLarger);
    view.setItemText(idBallCount, "7");
    EXPECT_TRUE(dialog.command(view, idCancel, notifyClicked));
    EXPECT_EQ(view.result(), idCancel);
    EXPECT_EQ(state.ballRadius, 0.2 + 8.1);
    EXPECT_EQ(state.ballCount, 5000);
    EXPECT_EQ(state.binSize, 10);
    EXPECT_EQ(state.binRows, 60);
    EXPECT_EQ(console.output, "");
}

// ------------------------------------------------------------ Mixed size

TEST_F(StartupDialogs, MixedOpensWithTheDefaultsAndOkPrintsThem) {
    applyPopulationDefaults(state, PopulationType::Mixed);
    MixedSizeDialog dialog(state, console);
    EXPECT_TRUE(dialog.initialise(view));
    const std::pair<int, const char*> shown[] = {
        {idSmallCount, "6000"}, {idMediumCount, "1000"}, {idLargeCount, "9"},
        {idSmallRadius, "4.30"}, {idMediumRadius, "7.20"}, {idLargeRadius, "15.10"},
    };
    for (const auto& [id, text] : shown) EXPECT_EQ(view.itemText(id), text) << id;

    EXPECT_FALSE(view.click(dialog, idOk));
    EXPECT_EQ(view.result(), 0);
    EXPECT_EQ(console.output, "Mixed population s:6000, 4.30 m:1000, 7.20 l:9, 15.10\n");
    EXPECT_EQ(state.binSize, 150);
    EXPECT_EQ(state.binRows, 4);
}

TEST_F(StartupDialogs, MixedRadiusButtonsStepTheirOwnRow) {
    struct Case {
        int button;
        double SimulationState::*radius;
        int field;
        double delta;
    };
    const Case cases[] = {
        {idSmallUp, &SimulationState::smallRadius, idSmallRadius, 0.1},
        {idSmallDown, &SimulationState::smallRadius, idSmallRadius, -0.1},
        {idMediumUp, &SimulationState::mediumRadius, idMediumRadius, 0.1},
        {idMediumDown, &SimulationState::mediumRadius, idMediumRadius, -0.1},
        {idLargeUp, &SimulationState::largeRadius, idLargeRadius, 0.1},
        {idLargeDown, &SimulationState::largeRadius, idLargeRadius, -0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Each row starts from the defaults, since the total below assumes 4.3, 7.2 and 15.1.
        applyPopulationDefaults(state, PopulationType::Mixed);
        MemoryDialogView v;
        MixedSizeDialog dialog(state, console);
        dialog.initialise(v);
        const double before = state.*c.radius;
        // Repeats the dialog's arithmetic, as the comparison is exact; the expected text is then
        // derived from the same number.
        const double expected = c.delta > 0 ? 0.1 + before : before - 0.1;
        EXPECT_FALSE(v.click(dialog, c.button));
        EXPECT_EQ(state.*c.radius, expected);
        EXPECT_EQ(v.itemText(c.field), formatText("%4.2f", expected));
        // The other rows are untouched.
        const double total = state.smallRadius + state.mediumRadius + state.largeRadius;
        // The total starts at 26.6 and moves by 0.1 alone; a button that also touched another row
        // would shift it further. Nearly equal is enough, because the two sums may round
        // differently.
        EXPECT_DOUBLE_EQ(total, 4.3 + 7.2 + 15.1 + c.delta);
    }
}

TEST_F(StartupDialogs, MixedRadiusGoesBelowZeroWithoutLimit) {
    applyPopulationDefaults(state, PopulationType::Mixed);
    MixedSizeDialog dialog(state, console);
    dialog.initialise(view);
    // 43 steps of 0.1 take 4.3 to about zero; repeated rounding can leave a tiny remainder, hence
    // the tolerance. The next step goes to about -0.1, as this button has no floor like the 0.5 of
    // the fixed and random dialogs.
    for (int i = 0; i < 43; ++i) view.click(dialog, idSmallDown);
    EXPECT_NEAR(state.smallRadius, 0.0, 1e-12);
    view.click(dialog, idSmallDown);
    EXPECT_LT(state.smallRadius, -0.09);
    EXPECT_EQ(view.itemText(idSmallRadius), "-0.10");
}

TEST_F(StartupDialogs, MixedOkReadsCountsButNotTypedRadii) {
    applyPopulationDefaults(state, PopulationType::Mixed);
    MixedSizeDialog dialog(state, console);
    dialog.initialise(view);
    view.setItemText(idSmallCount, "12abc");
    view.setItemText(idMediumCount, "");
    view.setItemText(idLargeCount, "  3");
    // OK does not read the radius items: the typed 99.00 is ignored, and 15.1 stays in the state
    // and is printed.
    view.setItemText(idLargeRadius, "99.00");
    view.click(dialog, idOk);
    EXPECT_EQ(state.smallCount, 12);
    EXPECT_EQ(state.mediumCount, 0);
    EXPECT_EQ(state.largeCount, 3);
    EXPECT_EQ(state.largeRadius, 15.1);
    EXPECT_EQ(console.output, "Mixed population s:12, 4.30 m:0, 7.20 l:3, 15.10\n");
    EXPECT_EQ(state.binSize, 150);
}

TEST_F(StartupDialogs, MixedEscapeKeepsTheStepsAndReadsNothing) {
    applyPopulationDefaults(state, PopulationType::Mixed);
    state.binSize = 10;
    state.binRows = 60;
    MixedSizeDialog dialog(state, console);
    dialog.initialise(view);
    view.click(dialog, idLargeUp);
    view.setItemText(idSmallCount, "1");
    EXPECT_TRUE(dialog.command(view, idCancel, notifyClicked));
    EXPECT_EQ(view.result(), idCancel);
    // The step up was stored when clicked, taking 15.1 to 15.2; the typed 1 is still just text in
    // the view.
    EXPECT_EQ(state.largeRadius, 0.1 + 15.1);
    EXPECT_EQ(state.smallCount, 6000);
    EXPECT_EQ(state.binSize, 10);
    EXPECT_EQ(state.binRows, 60);
    EXPECT_EQ(console.output, "");
}

}  // namespace
}  // namespace caloria
