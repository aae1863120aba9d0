/*
 * Checks how a run's starting balls come about: the random sequence, the defaults and presets that
 * fill a RunState, and buildPopulation, which turns those settings into a linked list of balls.
 * The order of calls matters: defaults or a preset first, then the seed, then the build, which
 * draws from the generator held in the state. Because equal seeds give equal draws, results can be
 * compared exactly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "loop/run_state.h"
#include "sim/population.h"
#include "sim/random.h"
#include "sim/state.h"

namespace caloria {
namespace {

TEST(Random, RangeAndUnitEnds) {
    auto state = std::make_unique<RunState>();
    seedRandom(*state, 12345);
    // Both start at the opposite end of the range, so the checks after the loop pass only if 0 and
    // 32767 were really drawn. The fixed seed makes that outcome repeatable.
    int low = 32767, high = 0;
    for (int i = 0; i < 200000; ++i) {
        const int v = randomInt(*state);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 32767);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 32767);
    // The classic runtime sequence for seed 1 starts 41, 18467, 6334.
    seedRandom(*state, 1);
    EXPECT_EQ(randomInt(*state), 41);
    EXPECT_EQ(randomInt(*state), 18467);
    EXPECT_EQ(randomInt(*state), 6334);
}

// Picks are applied in turn to one state, so a value can outlive the pick that wrote it: the heat
// of 1.2 set by Random must still stand after Fixed, and the 60 balls of Fixed after Mixed.
TEST(PopulationDefaults, LaterPicksKeepFieldsTheyDoNotWrite) {
    auto state = std::make_unique<RunState>();
    applyPopulationDefaults(*state, PopulationType::Random);
    EXPECT_EQ(state->addedHeat.get(), 1.2);
    applyPopulationDefaults(*state, PopulationType::Fixed);
    EXPECT_EQ(state->populationType, PopulationType::Fixed);
    EXPECT_EQ(state->addedHeat.get(), 1.2);
    EXPECT_EQ(state->timeStep.get(), 0.04);
    EXPECT_EQ(state->buoyancyFactor.get(), 1.5);
    EXPECT_EQ(state->ballCount, 60);
    EXPECT_EQ(state->ballRadius, 50.0);
    applyPopulationDefaults(*state, PopulationType::Mixed);
    EXPECT_EQ(state->timeStep.get(), 0.1);
    EXPECT_EQ(state->buoyancyFactor.get(), 110.5);
    EXPECT_EQ(state->largeRadius, 15.1);
    EXPECT_EQ(state->ballCount, 60);  // Mixed writes no ballCount
}

TEST(BuildPopulation, MixedGroupsInOrder) {
    auto state = std::make_unique<RunState>();
    applyPopulationDefaults(*state, PopulationType::Mixed);
    seedRandom(*state, 7);
    buildPopulation(*state);
    EXPECT_EQ(state->ballCount, 7009);
    EXPECT_EQ(state->balls.count, 7009);
    int index = 0;
    for (const Ball* b = state->balls.first; b != nullptr; b = b->next, ++index) {
        // The groups lie in the list as 6000 small, 1000 medium and 9 large balls, so index 5999
        // is the last small one and index 7000 the first large one.
        const double expected = index < 6000 ? 4.3 : index < 7000 ? 7.2 : 15.1;
        ASSERT_EQ(b->radius, expected) << index;
        ASSERT_EQ(b->temperature, 21.0);
        // 1.20062 is the air density at the balls' 21 degrees. The comparison is exact, so the
        // multiplications must stay in this order.
        ASSERT_EQ(b->mass, ((((expected * 3.14159) * expected) * expected) * 1.20062) / 1000);
        // Velocities are whole numbers from -2 to 2, the remainder of a draw by 5, less 2.
        ASSERT_TRUE(b->vx == std::floor(b->vx) && b->vx >= -2 && b->vx <= 2);
        ASSERT_TRUE(b->vy == std::floor(b->vy) && b->vy >= -2 && b->vy <= 2);
        ASSERT_TRUE(b->x >= -600.0 && b->x <= 600.0 && b->y >= -300.0 && b->y <= 300.0);
        ASSERT_EQ(b->binNext, nullptr);
        if (b->next != nullptr) {
            ASSERT_EQ(b->next->prev, b);
        }
    }
    EXPECT_EQ(state->balls.first->prev, nullptr);
    EXPECT_EQ(state->balls.last->radius, 15.1);
}

TEST(BuildPopulation, NegativeAndZeroCounts) {
    auto state = std::make_unique<RunState>();
    state->populationType = PopulationType::Mixed;
    state->smallCount = -5;
    state->mediumCount = 10;
    state->largeCount = 9;
    buildPopulation(*state);
    // ballCount is the plain sum, -5 + 10 + 9 = 14, while the list holds the 10 + 9 = 19 balls
    // really built, as a negative group adds none. Code that walks the balls can't take the two
    // counts as equal.
    EXPECT_EQ(state->ballCount, 14);
    EXPECT_EQ(state->balls.count, 19);

    for (PopulationType type : {PopulationType::Fixed, PopulationType::Random}) {
        auto empty = std::make_unique<RunState>();
        empty->populationType = type;
        empty->ballCount = -3;
        empty->ballRadius = 5.0;
        buildPopulation(*empty);
        EXPECT_EQ(empty->balls.first, nullptr);
        EXPECT_EQ(empty->balls.last, nullptr);
        EXPECT_EQ(empty->balls.count, 0);
    }
}

TEST(BuildPopulation, DrawOrderOfOneBall) {
    // A Random ball takes five draws: radius, x, y, vx, vy.
    auto state = std::make_unique<RunState>();
    // The generator's position is part of the state, so a second state with the same seed can
    // replay the draws without disturbing the first.
    auto mirror = std::make_unique<RunState>();
    applyPopulationDefaults(*state, PopulationType::Random);
    state->ballCount = 1;
    seedRandom(*state, 99);
    seedRandom(*mirror, 99);
    buildPopulation(*state);
    const Ball& b = *state->balls.first;
    // Each draw has its own statement, since C++ leaves the order of calls within one expression
    // largely open and a swapped pair would give other values.
    const double radius = unitRandom(*mirror) * 8.1 + 1.0;
    const double ux = unitRandom(*mirror);
    const double uy = unitRandom(*mirror);
    const double vx = static_cast<double>(randomInt(*mirror) % 5 - 2);
    const double vy = static_cast<double>(randomInt(*mirror) % 5 - 2);
    EXPECT_EQ(b.radius, radius);
    // The unit draw is stretched over the whole room: 0.25 gives 0.5 * 600 - 600 = -300.
    EXPECT_EQ(b.x, (ux + ux) * 600.0 - 600.0);
    EXPECT_EQ(b.y, (uy + uy) * 300.0 - 300.0);
    EXPECT_EQ(b.vx, vx);
    EXPECT_EQ(b.vy, vy);
    EXPECT_GE(b.radius, 1.0);
    EXPECT_LE(b.radius, 9.1);
}

TEST(FixedPresets, RowsAndKeptTimeStep) {
    auto state = std::make_unique<RunState>();
    state->timeStep = 0.33;
    applyFixedPreset(*state, 2);  // no time step of its own
    EXPECT_EQ(state->ballCount, 100);
    EXPECT_EQ(state->ballRadius, 38.3);
    EXPECT_EQ(state->timeStep.get(), 0.33);
    applyFixedPreset(*state, 14);
    EXPECT_EQ(state->ballCount, 8000);
    EXPECT_EQ(state->ballRadius, 4.1);
    EXPECT_EQ(state->timeStep.get(), 0.1);
    EXPECT_STREQ(fixedPresets[14].text, "Balls = 8000 radius = 4.2");
    applyFixedPreset(*state, 16);
    EXPECT_EQ(state->ballCount, 25000);
    EXPECT_EQ(state->timeStep.get(), 0.125);
    applyFixedPreset(*state, 17);  // outside the table: ignored
    EXPECT_EQ(state->ballCount, 25000);
}

// The list links the caller's own objects and copies nothing, so they must live as long as the
// list is used. The first append sets both ends; the second moves only the last end and joins the
// neighbours both ways.
TEST(BallList, AppendLinks) {
    BallList list;
    Ball a, b;
    appendBall(list, &a);
    EXPECT_EQ(list.first, &a);
    EXPECT_EQ(list.last, &a);
    EXPECT_EQ(list.count, 1);
    EXPECT_EQ(a.prev, nullptr);
    EXPECT_EQ(a.next, nullptr);
    appendBall(list, &b);
    EXPECT_EQ(list.first, &a);
    EXPECT_EQ(list.last, &b);
    EXPECT_EQ(a.next, &b);
    EXPECT_EQ(b.prev, &a);
    EXPECT_EQ(list.count, 2);
}

}  // namespace
}  // namespace caloria
