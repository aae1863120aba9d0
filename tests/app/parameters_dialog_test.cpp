/*
 * Drives the parameters dialog without a window: a test puts coefficients into the shared state,
 * opens the dialog on an in-memory view, sends it clicks or values, and reads back the state, item
 * texts, console output and repaint count. Steps reach the state at once, so OK has no values left
 * to store and Escape does not undo them. The other tests cover the message dialogs, the factory
 * that turns a template id into dialog logic, and the text formatter.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>

#include "loop/run_state.h"
#include "fakes.h"
#include "app/dialogs.h"
#include "app/memory_view.h"
#include "io/text_format.h"

namespace caloria {
namespace {

using testing::RecordingConsole;
using testing::FakeServices;

// The base fixture supplies state, console, services and view. gtest builds a new fixture for each
// test, so nothing one test steps or prints reaches the next.
class Parameters : public testing::DialogTest {};

TEST_F(Parameters, ShowsEachCoefficientInItsFormat) {
    state.conduction = 0.99013;
    state.ambientExchange = 0.99999;
    state.addedHeat = 1.275;
    state.timeStep = 0.16;
    ParametersDialog dialog(state, console, services);
    EXPECT_TRUE(dialog.initialise(view));
    EXPECT_EQ(view.itemText(idConductionValue), "  0.9901");
    EXPECT_EQ(view.itemText(idAmbientValue), " 0.999990");
    EXPECT_EQ(view.itemText(idAddedHeatValue), "1.275");
    EXPECT_EQ(view.itemText(idTimeValue), "0.160");
}

// Limits act on steps, not on opening: 1.5 lies above the 0.9999 ceiling of the buttons, yet
// initialise shows it and leaves the state as it was.
TEST_F(Parameters, ValueOutsideItsLimitsIsShownUnchanged) {
    state.conduction = 1.5;
    ParametersDialog dialog(state, console, services);
    dialog.initialise(view);
    EXPECT_EQ(view.itemText(idConductionValue), "  1.5000");
    EXPECT_EQ(state.conduction.get(), 1.5);
}

struct StepCase {
    const char* name;
    Relaxed<double> SimulationState::*field;
    int button;
    int valueId;
    double start;
    int clicks;
    // Compared for exact equality, so it is written as the sum or difference itself (0.0001 +
    // 0.99013) where a rounded literal could miss by the last bit.
    double expected;
    const char* shown;
};

TEST_F(Parameters, StepsAreStoredAsComputedWithinStrictLimits) {
    const double belowOne = 1.0 - 0.000001;
    ASSERT_EQ(0.000001 + belowOne, 1.0);  // the sum lands exactly on the limit
    // A step that would pass the limit in its direction stores the limit: 0.99985 + 0.0001 =
    // 0.99995 becomes 0.9999. The opposite limit is not consulted, so a start of 1.5 steps down to
    // 1.4999 instead of jumping into range, while 1.2 stepped up drops back to 1.0.
    const StepCase cases[] = {
        // Not snapped to four decimals: the fifth stays in the field.
        {"conduction up", &SimulationState::conduction, idConductionLarger, idConductionValue, 0.99013, 1,
         0.0001 + 0.99013, "  0.9902"},
        {"conduction over", &SimulationState::conduction, idConductionLarger, idConductionValue, 0.99985, 1, 0.9999,
         "  0.9999"},
        {"conduction under", &SimulationState::conduction, idConductionSmaller, idConductionValue, 0.92005, 1, 0.92,
         "  0.9200"},
        {"conduction outside, back one step", &SimulationState::conduction, idConductionSmaller, idConductionValue,
         1.5, 1, 1.5 - 0.0001, "  1.4999"},
        {"ambient to exactly 1", &SimulationState::ambientExchange, idAmbientLarger, idAmbientValue, belowOne, 1, 1.0,
         " 1.000000"},
        {"ambient past 1", &SimulationState::ambientExchange, idAmbientLarger, idAmbientValue, belowOne, 2, 1.0,
         " 1.000000"},
        {"ambient above, up", &SimulationState::ambientExchange, idAmbientLarger, idAmbientValue, 1.2, 1, 1.0,
         " 1.000000"},
        {"ambient above, down", &SimulationState::ambientExchange, idAmbientSmaller, idAmbientValue, 1.2, 1,
         1.2 - 0.000001, " 1.199999"},
        {"ambient floor", &SimulationState::ambientExchange, idAmbientSmaller, idAmbientValue, 0.9300005, 1, 0.93,
         " 0.930000"},
        {"heat up", &SimulationState::addedHeat, idAddedHeatLarger, idAddedHeatValue, 1.275, 1, 0.001 + 1.275,
         "1.276"},
        {"heat ceiling", &SimulationState::addedHeat, idAddedHeatLarger, idAddedHeatValue, 2.4995, 1, 2.5, "2.500"},
        {"heat floor", &SimulationState::addedHeat, idAddedHeatSmaller, idAddedHeatValue, 0.5, 1, 0.5, "0.500"},
        {"time down", &SimulationState::timeStep, idTimeSmaller, idTimeValue, 0.16, 1, 0.16 - 0.001, "0.159"},
        {"time to its floor", &SimulationState::timeStep, idTimeSmaller, idTimeValue, 0.003, 2, 0.001, "0.001"},
        {"time stays at its floor", &SimulationState::timeStep, idTimeSmaller, idTimeValue, 0.003, 3, 0.001,
         "0.001"},
        {"time ceiling", &SimulationState::timeStep, idTimeLarger, idTimeValue, 0.5, 1, 0.5, "0.500"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        MemoryDialogView v;
        ParametersDialog dialog(state, console, services);
        dialog.initialise(v);
        // Set after initialise, so the item still shows the previous case's value until the click
        // rewrites it. The heat floor case opens on 2.500, left by the heat ceiling case, and must
        // read 0.500 although the click from 0.5 changes nothing in the state.
        state.*c.field = c.start;
        for (int i = 0; i < c.clicks; ++i) EXPECT_FALSE(v.click(dialog, c.button));
        EXPECT_EQ((state.*c.field).get(), c.expected);
        EXPECT_EQ(v.itemText(c.valueId), c.shown);
        EXPECT_FALSE(v.ended());
    }
    EXPECT_EQ(console.output, "");
}

TEST_F(Parameters, OkPrintsTheSettingsLineRepaintsAndEndsWithZero) {
    state.ballCount = 60;
    state.ballRadius = 50.0;
    ParametersDialog dialog(state, console, services);
    dialog.initialise(view);
    EXPECT_FALSE(view.click(dialog, idOk));
    // The printed line has coarser formats than the items: 1.275 is stored slightly below that
    // decimal, so two places give 1.27, not 1.28.
    EXPECT_EQ(console.output, "60 50.0   0.9901  0.99999 1.27 0.16 1.5\n");
    EXPECT_EQ(services.repaints, 1);
    EXPECT_TRUE(view.ended());
    // OK closes with 0, not idOk, and its click returns false, so the return value does not say
    // whether the dialog ended.
    EXPECT_EQ(view.result(), 0);
}

TEST_F(Parameters, EscapeKeepsTheStepsAndPrintsNothing) {
    ParametersDialog dialog(state, console, services);
    dialog.initialise(view);
    for (int i = 0; i < 3; ++i) view.click(dialog, idAddedHeatLarger);
    EXPECT_TRUE(dialog.command(view, idCancel, notifyClicked));
    EXPECT_EQ(view.result(), idCancel);
    // Three separate additions, nested as the clicks perform them, because adding 0.003 in one go
    // may round differently.
    EXPECT_EQ(state.addedHeat.get(), 0.001 + (0.001 + (0.001 + 1.275)));
    EXPECT_EQ(console.output, "");
    EXPECT_EQ(services.repaints, 0);
}

TEST_F(Parameters, OnlyAClickCountsAsOk) {
    ParametersDialog dialog(state, console);
    dialog.initialise(view);
    // The notification code counts as well as the id: idOk with a selection change neither prints
    // nor closes.
    EXPECT_FALSE(dialog.command(view, idOk, notifySelectionChanged));
    EXPECT_FALSE(view.ended());
    EXPECT_FALSE(dialog.command(view, idOk, notifyClicked));  // no services: no repaint to ask for
    EXPECT_TRUE(view.ended());
    EXPECT_EQ(console.output, "0 0.0   0.9901  0.99999 1.27 0.16 1.5\n");
}

TEST(MessageDialogs, OkAndCancelEndWithTheirId) {
    struct Case {
        int templateId;
        int id;
        bool ends;
    };
    const Case cases[] = {
        {settingsHelpTemplateId, idOk, true},  {settingsHelpTemplateId, idCancel, true},
        {aboutTemplateId, idOk, true},         {aboutTemplateId, idCancel, true},
        {aboutTemplateId, 3, false},           {settingsHelpTemplateId, 5005, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.templateId) + "/" + std::to_string(c.id));
        MessageDialog dialog(c.templateId);
        MemoryDialogView view;
        EXPECT_EQ(dialog.dialogTemplate().resourceId, c.templateId);
        EXPECT_TRUE(dialog.initialise(view));
        // Here the return value and the ending go together, unlike the parameters dialog, whose OK
        // closes and returns false. Ids 3 and 5005 do neither.
        EXPECT_EQ(dialog.command(view, c.id, notifyClicked), c.ends);
        EXPECT_EQ(view.ended(), c.ends);
        if (c.ends) {
            EXPECT_EQ(view.result(), c.id);
        }
    }
}

TEST(DialogFactory, MakesTheLogicOfEveryTemplate) {
    auto state = std::make_unique<RunState>();
    RecordingConsole console;
    FakeServices services;
    for (int id : {118, 120, 121, 122, 123, 124, 125, 126}) {
        auto logic = makeDialogLogic(id, *state, console, services);
        ASSERT_NE(logic, nullptr) << id;
        EXPECT_EQ(logic->dialogTemplate().resourceId, id);
    }
    // Null is the factory's answer for an id without dialog logic, 119 included although its
    // neighbours 118 and 120 have some.
    EXPECT_EQ(makeDialogLogic(119, *state, console, services), nullptr);
    EXPECT_EQ(makeDialogLogic(103, *state, console, services), nullptr);

    const std::pair<StartupDialog, int> startup[] = {
        {StartupDialog::Logging, 126},   {StartupDialog::PopulationChoice, 125}, {StartupDialog::FixedSize, 121},
        {StartupDialog::MixedSize, 123}, {StartupDialog::RandomSize, 122},       {StartupDialog::Parameters, 124},
    };
    // Each startup step maps to an id the loop above got logic for, so the result can go straight
    // to the factory; 118 and 120 belong to no step in this table.
    for (const auto& [dialog, id] : startup) EXPECT_EQ(startupDialogTemplateId(dialog), id);
}

TEST(FormatText, FormatsTextsLongerThanAnyShortBuffer) {
    const std::string long_(600, 'x');
    EXPECT_EQ(formatText("%s|%d", long_.c_str(), 42), long_ + "|42");
    EXPECT_EQ(formatText("%4.1f\n", 0.5), " 0.5\n");
}

}  // namespace
}  // namespace caloria

namespace caloria {
namespace {

// A value given rather than clicked toward (the batch runner's options): taken
// within the column's limits, the limits included, and shown as the buttons
// would show it; refused beyond them, leaving the coefficient as it was.
TEST_F(Parameters, EnteredValuesKeepTheButtonsLimits) {
    struct Case {
        int valueId;
        double value;
        bool taken;
        const char* shown;
    };
    // The NaN row matters for how the range is tested: ordered comparisons with NaN are false, so
    // a check for below or above the limits would let it through. idOk names no column and is
    // refused too.
    const Case cases[] = {
        {idConductionValue, 0.95, true, "  0.9500"},   {idConductionValue, 0.92, true, "  0.9200"},
        {idConductionValue, 0.9199, false, nullptr},   {idConductionValue, 1.0, false, nullptr},
        {idAmbientValue, 1.0, true, " 1.000000"},      {idAmbientValue, 1.0000001, false, nullptr},
        {idAddedHeatValue, 2.5, true, "2.500"},        {idAddedHeatValue, 0.49, false, nullptr},
        {idTimeValue, 0.001, true, "0.001"},           {idTimeValue, 0.0, false, nullptr},
        {idTimeValue, std::numeric_limits<double>::quiet_NaN(), false, nullptr},
        {idOk, 1.0, false, nullptr},
    };
    const RunState defaults;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.valueId) + " " + std::to_string(c.value));
        RunState fresh;
        MemoryDialogView shown;
        ParametersDialog dialog(fresh, console, services);
        dialog.initialise(shown);
        const std::string before = shown.itemText(c.valueId);
        EXPECT_EQ(dialog.enterValue(shown, c.valueId, c.value), c.taken);
        const ParameterColumn* column = parameterColumnOf(c.valueId);
        if (c.taken) {
            // A taken value implies a column, so the pointer is used here without a null test; the
            // refused branch needs one because of idOk.
            EXPECT_EQ((fresh.*column->field).get(), c.value);
            EXPECT_EQ(shown.itemText(c.valueId), c.shown);
        } else {
            EXPECT_EQ(shown.itemText(c.valueId), before);
            if (column != nullptr) {
                EXPECT_EQ((fresh.*column->field).get(), (defaults.*column->field).get());
            }
        }
    }
}

}  // namespace
}  // namespace caloria
