/*
 * Sets up a run's balls in two stages. First the counts, radii and coefficients are written into
 * the simulation state, from a type's defaults or from a row of the preset table; then
 * buildPopulation reads them and appends balls to the state's list. A change to those values
 * therefore has to come before the build to have an effect on it. Places, speeds and, for the
 * Random type, radii are drawn from the state's random source, so the same seed, settings and room
 * give the same balls.
 */
#include "sim/population.h"

#include "sim/random.h"

namespace caloria {

// Fields that a type does not use keep what they held: addedHeat, written for Random alone,
// survives a later switch to Fixed or Mixed.
void applyPopulationDefaults(SimulationState& state, PopulationType type) {
    switch (type) {
        case PopulationType::Fixed:
            state.populationType = PopulationType::Fixed;
            state.ballCount = 60;
            state.ballRadius = 50.0;
            state.timeStep = 0.04;
            state.buoyancyFactor = 1.5;
            break;
        case PopulationType::Mixed:
            state.populationType = PopulationType::Mixed;
            state.smallCount = 6000;
            state.mediumCount = 1000;
            state.largeCount = 9;
            state.smallRadius = 4.3;
            state.mediumRadius = 7.2;
            state.largeRadius = 15.1;
            state.timeStep = 0.1;
            state.buoyancyFactor = 110.5;
            break;
        case PopulationType::Random:
            state.populationType = PopulationType::Random;
            state.ballCount = 5000;
            state.ballRadius = 8.1;
            state.timeStep = 0.1;
            state.buoyancyFactor = 125.0;
            state.addedHeat = 1.2;
            break;
        case PopulationType::Saved:
            break;  // served by the population choice dialog itself
    }
}

namespace {

// The draws come in a fixed order: the radius if it is random, then x, y, vx and vy. Reordering
// them, or adding one, gives a seed a different population.
void createBall(SimulationState& state, bool randomRadius, double radius) {
    Ball* ball = newBall(state);
    ball->temperature = 21.0;
    ball->binNext = nullptr;
    if (randomRadius) {
        // Runs from 1.0 to ballRadius + 1.0, so the default of 8.1 gives radii from 1.0 to 9.1.
        radius = unitRandom(state) * state.ballRadius + 1.0;
    }
    ball->radius = radius;
    // 1.20062 is airDensity(21.0) to the last bit; same grouping as ballMass.
    ball->mass = ((((radius * 3.14159) * radius) * radius) * 1.20062) / 1000;
    const double ux = unitRandom(state);
    // A draw of 0 lands on -halfWidth and a draw of 1 on +halfWidth. The radius plays no part, so
    // a ball may start partly past a wall until reflectWalls sets it back.
    ball->x = (ux + ux) * state.halfWidth - state.halfWidth;
    const double uy = unitRandom(state);
    ball->y = (uy + uy) * state.halfHeight - state.halfHeight;
    // randomInt is never negative, so the remainder is 0 to 4 and the speed a whole number from -2
    // to 2; a draw of 7 gives 0.
    ball->vx = static_cast<double>(randomInt(state) % 5 - 2);
    ball->vy = static_cast<double>(randomInt(state) % 5 - 2);
    appendBall(state.balls, ball);
}

// No count reaches the builder above the ceiling from the dialogs, the batch
// runner or the state file; should one come anyway, the list stops growing at
// the ceiling rather than filling the memory.
int32_t roomInList(const SimulationState& state, int32_t count) {
    const int32_t room = state.balls.count < ballCountCeiling ? ballCountCeiling - state.balls.count : 0;
    // With room for 10 more balls, a count of 25 becomes 10. A negative count passes through, and
    // the callers' loops then run zero times.
    return count < room ? count : room;
}

void createGroup(SimulationState& state, int32_t count, double radius) {
    const int32_t n = roomInList(state, count);
    for (int32_t i = 0; i < n; ++i) createBall(state, false, radius);
}

}  // namespace

void buildPopulation(SimulationState& state) {
    switch (state.populationType) {
        case PopulationType::Fixed:
            createGroup(state, state.ballCount, state.ballRadius);
            break;
        case PopulationType::Mixed:
            // Summed as they stand, negative counts included, and wrapping
            // like the machine's own addition should the sum pass 32 bits.
            state.ballCount = static_cast<int32_t>(static_cast<uint32_t>(state.smallCount) +
                                                   static_cast<uint32_t>(state.mediumCount) +
                                                   static_cast<uint32_t>(state.largeCount));
            // The order of the groups is the order in the list, and a later group gets only the
            // room that the earlier ones left.
            createGroup(state, state.smallCount, state.smallRadius);
            createGroup(state, state.mediumCount, state.mediumRadius);
            createGroup(state, state.largeCount, state.largeRadius);
            break;
        case PopulationType::Random:
            for (int32_t i = 0, n = roomInList(state, state.ballCount); i < n; ++i) createBall(state, true, 0.0);
            break;
        case PopulationType::Saved:
            break;
    }
}

const std::array<FixedPreset, fixedPresetCount> fixedPresets = {{
    {60, 50.0, 0.04, "Balls = 60 radius = 50"},
    {90, 40.0, 0.075, "Balls = 90 radius = 40"},
    {100, 38.3, 0.0, "Balls = 100 radius = 38.3"},
    {200, 28.2, 0.0, "Balls = 200 radius = 28.2"},
    {300, 24.1, 0.0, "Balls = 300 radius = 24.1"},
    {325, 21.3, 0.0, "Balls = 325 radius = 21.3"},
    {800, 13.5, 0.17, "Balls = 800 radius = 13.5"},
    {1000, 13.2, 0.0, "Balls = 1000 radius = 13.2"},
    {1250, 11.0, 0.0, "Balls = 1250 radius = 11.0"},
    {3000, 7.0, 0.0, "Balls = 3000 radius = 7.0"},
    {3500, 6.0, 0.0, "Balls = 3500 radius = 6.0"},
    {4000, 5.9, 0.0, "Balls = 4000 radius = 5.9"},
    {5000, 5.0, 0.05, "Balls = 5000 radius = 5.0"},
    {7000, 4.5, 0.0, "Balls = 7000 radius = 4.5"},
    // The list text says 4.2; the row's radius is 4.1, which the dialog then shows.
    {8000, 4.1, 0.1, "Balls = 8000 radius = 4.2"},
    {9250, 3.9, 0.0, "Balls = 9250 radius = 3.9"},
    {25000, 2.0, 0.125, "Balls = 25000 radius = 2.0"},
}};

void applyFixedPreset(SimulationState& state, int row) {
    // A row outside the table leaves the state as it was.
    if (row < 0 || row >= fixedPresetCount) return;
    const FixedPreset& preset = fixedPresets[static_cast<size_t>(row)];
    state.ballCount = preset.count;
    state.ballRadius = preset.radius;
    if (preset.timeStep != 0.0) state.timeStep = preset.timeStep;
}

}  // namespace caloria
