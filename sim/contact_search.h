#pragma once
// The fast contact search: the same effective collide calls as walking the bin
// chains in full, found from an index of the balls' current positions.
#include <cstdint>

namespace caloria {

struct Ball;
struct SimulationState;

// The index lives in the simulation state and is owned by it; its layout stays
// private to contact_search.cpp.
struct ContactSearchIndex;
struct ContactSearchIndexDeleter {
    void operator()(ContactSearchIndex* index) const;
};

// Lets ball meet the balls that the chain walk would let it meet and that
// touch it, in the walk's order, so that every ball, velocity and temperature
// ends as the chain walk leaves it, to the last bit.
//
// Calls are expected as the sweep makes them: after rebuildBins, once per ball
// in list order, each ball moved only by its own motion between its search and
// the next ball's. A call for the first ball of the list starts a new index;
// any call that does not continue the sweep in list order starts one too and,
// if balls have left the chains they were filed in, walks the chains for the
// rest of that sweep.
void collideNeighboursFast(SimulationState& state, Ball& ball);

// A sweep in which no search can walk more than `length` balls walks every
// chain and makes no index (320 unless set). 0 makes every sweep use the index,
// which the tests use to reach its paths with small populations.
void setWalkOnlyLength(SimulationState& state, int32_t length);

// Searches of balls inside the grid since the state's first fast search, by
// how they were served: from the index; by walking the chains because they
// were short (with too few balls for any long chain, every search counts
// here); by walking the chains (in part or whole) because the index could not
// vouch for the result.
struct ContactSearchCounts {
    int64_t indexed = 0;
    int64_t shortChains = 0;
    int64_t fallBack = 0;
    // Of the indexed ones: served from the neighbour lists alone.
    int64_t listed = 0;
};
ContactSearchCounts contactSearchCounts(const SimulationState& state);

}  // namespace caloria
