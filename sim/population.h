#pragma once
#include <array>
#include <cstdint>

#include "sim/state.h"

namespace caloria {

// Writes the default counts, radii and coefficients of a type (Fixed, Mixed or
// Random) and makes it the population type.
void applyPopulationDefaults(SimulationState& state, PopulationType type);

// Creates every ball of the chosen type; nothing for Saved.
void buildPopulation(SimulationState& state);

struct FixedPreset {
    int32_t count;
    double radius;
    double timeStep;  // 0.0: the row has no time step of its own
    const char* text;
};

constexpr int fixedPresetCount = 17;
extern const std::array<FixedPreset, fixedPresetCount> fixedPresets;

// Applies row i of the Fixed list. Rows without a time step of their own keep
// the current one: a time step of 0 would freeze the room.
void applyFixedPreset(SimulationState& state, int row);

}  // namespace caloria
