// A typed count above what a run may hold is refused by the size dialogs with
// a message naming the limit; below it, counts are read as they always were.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fakes.h"
#include "sim/population.h"
#include "app/dialogs.h"
#include "app/templates.h"

namespace caloria {
namespace {

using testing::DialogTest;

struct CountCase {
    PopulationType type;
    std::vector<std::string> typed;  // the count fields, in id order
    bool refused;
    std::vector<int32_t> counts;  // what the fields set when accepted
};

std::vector<int> countFields(PopulationType type) {
    if (type == PopulationType::Mixed) return {idSmallCount, idMediumCount, idLargeCount};
    return {idBallCount};
}

int templateOf(PopulationType type) {
    switch (type) {
        case PopulationType::Fixed: return startupDialogTemplateId(StartupDialog::FixedSize);
        case PopulationType::Random: return startupDialogTemplateId(StartupDialog::RandomSize);
        default: return startupDialogTemplateId(StartupDialog::MixedSize);
    }
}

std::vector<int32_t> countsOf(const SimulationState& state, PopulationType type) {
    if (type == PopulationType::Mixed) return {state.smallCount, state.mediumCount, state.largeCount};
    return {state.ballCount};
}

class CountCeiling : public DialogTest {};

TEST_F(CountCeiling, SizeDialogsRefuseACountAboveTheCeiling) {
    using P = PopulationType;
    const CountCase cases[] = {
        {P::Fixed, {"1000001"}, true, {}},
        {P::Fixed, {"99999999999999999999"}, true, {}},
        {P::Fixed, {"1000000"}, false, {1000000}},
        {P::Fixed, {"-5"}, false, {-5}},
        {P::Fixed, {"12abc"}, false, {12}},
        {P::Random, {"2147483647"}, true, {}},
        {P::Random, {" +1000001"}, true, {}},
        {P::Random, {"1000000"}, false, {1000000}},
        {P::Random, {""}, false, {0}},
        {P::Random, {"-2147483648"}, false, {INT32_MIN}},
        {P::Mixed, {"1000001", "0", "0"}, true, {}},
        // Each below the ceiling, together above it: the builder would make them all.
        {P::Mixed, {"600000", "400001", "0"}, true, {}},
        {P::Mixed, {"1000000", "-5", "0"}, false, {1000000, -5, 0}},
        {P::Mixed, {"-2000000000", "-2000000000", "7"}, false, {-2000000000, -2000000000, 7}},
    };
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.typed.front());
        state.ballCount = 0;
        applyPopulationDefaults(state, c.type);
        const std::vector<int32_t> before = countsOf(state, c.type);
        MemoryDialogView view;
        services.messages.clear();
        console.output.clear();
        // The dialog as the program makes it, with its services.
        auto dialog = makeDialogLogic(templateOf(c.type), state, console, services);
        ASSERT_NE(dialog, nullptr);
        dialog->initialise(view);
        const std::vector<int> fields = countFields(c.type);
        for (size_t i = 0; i < fields.size(); ++i) view.setItemText(fields[i], c.typed[i]);
        view.click(*dialog, idOk);

        if (c.refused) {
            EXPECT_FALSE(view.ended()) << "the dialog must stay open for a correction";
            ASSERT_EQ(services.messages.size(), 1u);
            EXPECT_EQ(services.messages[0].first, findDialogTemplate(templateOf(c.type))->caption);
            EXPECT_NE(services.messages[0].second.find("1000000"), std::string::npos) << services.messages[0].second;
            EXPECT_EQ(countsOf(state, c.type), before);
            EXPECT_EQ(console.output, "");
            // The field keeps what was typed, and a correction is taken.
            EXPECT_EQ(view.itemText(fields[0]), c.typed[0]);
            for (int field : fields) view.setItemText(field, "10");
            view.click(*dialog, idOk);
            EXPECT_TRUE(view.ended());
            EXPECT_EQ(countsOf(state, c.type), std::vector<int32_t>(fields.size(), 10));
        } else {
            EXPECT_TRUE(view.ended());
            EXPECT_TRUE(services.messages.empty());
            EXPECT_EQ(countsOf(state, c.type), c.counts);
        }
    }
}

TEST_F(CountCeiling, TheMessageNamesTheLimit) {
    EXPECT_NE(countAboveCeilingMessage().find(std::to_string(ballCountCeiling)), std::string::npos);
}

}  // namespace
}  // namespace caloria
