#pragma once
// How a sweep finds the contacts of each ball. The loop holds one contact
// search for the whole run and tells it what happens: a sweep begins, this
// ball searches, this ball has moved. Two searches stand behind the one
// interface: the chain walk itself, and a fast search that keeps an index of
// the balls' places and gives the same result to the last bit.
#include <cstdint>
#include <memory>

namespace caloria {

struct Ball;
struct SimulationState;

// The calls of one sweep, in this order:
//  - beginSweep(state) once, after rebuildBins and before any ball is treated;
//  - for each ball, search(ball) after its thermal update, then ballMoved(ball)
//    after its motion.
// Whatever else moves a ball during the sweep reports it through ballMoved as
// well; a search keeps track of the balls its own contacts move.
//
// search(ball) lets ball meet the balls of its own bin and of the neighbour
// bins its disc reaches, as collideNeighbours does: every pair that touches is
// met in the chain walk's order, so every ball, velocity and temperature ends
// as the chain walk leaves it. (A pair that does not touch is left unchanged
// by collide, so a search may pass it over.)
class ContactSearch {
public:
    virtual ~ContactSearch() = default;
    virtual void beginSweep(SimulationState& state) = 0;
    virtual void search(Ball& ball) = 0;
    virtual void ballMoved(Ball& ball) = 0;
};

// The chain walk: collideNeighbours for every search; the reference that the
// fast search is held to.
class PlainContactSearch final : public ContactSearch {
public:
    void beginSweep(SimulationState& state) override { state_ = &state; }
    void search(Ball& ball) override;
    void ballMoved(Ball&) override {}

private:
    SimulationState* state_ = nullptr;
};

// Searches of balls inside the grid since the fast search was made, by how
// they were served, and how often its other paths ran.
struct ContactSearchCounts {
    // From the index or the neighbour lists.
    int64_t indexed = 0;
    // By walking the copies of the chains because they were short, or by
    // walking the chains in a sweep with too few balls for any chain to be
    // long (where every search, inside the grid or not, counts here).
    int64_t shortChains = 0;
    // By walking the chains (in part or whole) because the index could not
    // vouch for the result.
    int64_t fallBack = 0;
    // Of the indexed ones: served from the neighbour lists alone.
    int64_t listed = 0;
    // Gatherings made again within a search, when a push carried the ball
    // beyond what the balls gathered around it could vouch for.
    int64_t regathered = 0;
    // Balls a gathering found within reach in the away lists, the lists of
    // balls that have left the cell they were filed in at the sweep's start.
    int64_t metAway = 0;
    // Times the neighbour lists were left out for a pause, since they lasted
    // too few steps or did not fit in the room kept for them.
    int64_t listPauses = 0;
};

namespace fastsearch {
struct Session;
}

// The fast search: the same effective collide calls as the chain walk, found
// from an index of the balls' present places (see fast_search_parts.h).
class FastContactSearch final : public ContactSearch {
public:
    FastContactSearch();
    ~FastContactSearch() override;
    FastContactSearch(const FastContactSearch&) = delete;
    FastContactSearch& operator=(const FastContactSearch&) = delete;

    void beginSweep(SimulationState& state) override;
    void search(Ball& ball) override;
    void ballMoved(Ball& ball) override;

    // A sweep in which no search can walk more than `length` balls walks the
    // copies of the chains and makes no index (320 unless set). 0 makes every
    // sweep with long enough chains use the index, which the tests use to
    // reach its paths with small populations. Applies from the next sweep.
    void setWalkOnlyLength(int32_t length);

    const ContactSearchCounts& counts() const;

private:
    std::unique_ptr<fastsearch::Session> session_;
};

// The search a run uses: the fast one, or the chain walk when plain is set.
std::unique_ptr<ContactSearch> makeContactSearch(bool plain);

}  // namespace caloria
