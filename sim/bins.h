#pragma once
#include <cstdint>

namespace caloria {

struct Ball;
struct SimulationState;

struct BinCell {
    int32_t column;
    int32_t row;
};

// The bin holding the ball's centre; false when the centre lies outside the
// bins in use (or is not a number).
bool binOf(const SimulationState& state, const Ball& ball, BinCell& cell);

// Which edges of its bin the disc crosses: 8 left, 4 upper, 2 right, 1 lower.
int edgeCode(const SimulationState& state, const Ball& ball, BinCell cell);

// Neighbour bins searched after the own bin, by edge code; at most three.
struct NeighbourList {
    int count;
    BinCell offsets[3];
};
const NeighbourList& neighbourOffsets(int code);

// The bins a search walks, in the order it walks them: the ball's own bin,
// then the neighbour bins its edge code names that lie inside the grid. The
// chain walk and the fast search both take their order from here.
struct SearchedBins {
    int count;
    int32_t bins[4];  // binIndex values
};
// False, with no bins, when the ball's own bin lies outside the grid: such a
// ball searches nothing.
bool searchedBins(const SimulationState& state, const Ball& ball, SearchedBins& searched);

void rebuildBins(SimulationState& state);

// Lets ball meet every ball of its own bin and of the neighbour bins its disc
// reaches, in chain order, walking every chain in full: the reference every
// contact search is held to (see contact_search.h).
void collideNeighbours(SimulationState& state, Ball& ball);

// Sets binSize and binRows from the largest radius; a radius that is not a
// number leaves them as they are.
void binSizeForRadius(SimulationState& state, double radius);
// The same rule as a value: false for a radius that is not a number.
bool binRuleForRadius(double radius, int32_t& binSize, int32_t& binRows);

// True when binSize and binRows tile the room inside the grid's 120 x 60 table.
bool binGeometryUsable(int32_t binSize, int32_t binRows);

}  // namespace caloria
