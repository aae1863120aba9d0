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

// The calls of one sweep, in this order (debug builds of the fast search
// check it):
//  - beginSweep(state) once, after rebuildBins and before any ball is treated;
//  - for each ball in list order, from the first, search(ball) after its
//    thermal update, then ballMoved(ball) after its motion.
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

namespace fastsearch {
struct Session;
}

// The fast search: the same effective collide calls as the chain walk, found
// from an index of the balls' present places (its parts are private to the
// model, in sim/search/).
class FastContactSearch final : public ContactSearch {
public:
    FastContactSearch();
    ~FastContactSearch() override;
    FastContactSearch(const FastContactSearch&) = delete;
    FastContactSearch& operator=(const FastContactSearch&) = delete;

    void beginSweep(SimulationState& state) override;
    void search(Ball& ball) override;
    void ballMoved(Ball& ball) override;

private:
    // The tests' way to its knobs and counters (tests/sim).
    friend struct FastSearchTestAccess;
    std::unique_ptr<fastsearch::Session> session_;
};

// The search a run uses: the fast one, or the chain walk when plain is set.
std::unique_ptr<ContactSearch> makeContactSearch(bool plain);

}  // namespace caloria
