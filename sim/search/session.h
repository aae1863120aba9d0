#pragma once
// The fast contact search's session: what kind of sweep this is, the balls
// filed from the chains, the parts it keeps from sweep to sweep, and the
// searches that use them.
//
// Why this gives exactly what the chain walk gives.
//
// The chain walk of one search calls collide(ball, p) for every p filed in the
// searched bins, bin after bin in the order of searchedBins, each chain from
// its head; chains hold their balls in the reverse of list order. Call that
// order the walk rank of p. A call whose balls do not touch changes nothing,
// and during the search only the searching ball and the balls it touches
// move. So a ball that has not been met yet still sits where it sat when the
// search began, and each partner is met once: after meeting it, only higher
// ranks follow.
//
// The fast search therefore gathers from an index of present places every
// ball of the searched chains that could touch the searching ball while it
// stays within a margin of where it stands, sorts them by rank and walks just
// them as the chain walk would: each is tested with collide's own contact
// test against the searching ball as it is at that moment. Every ball left
// out lies too far away to touch it, and stays so until the searching ball
// leaves the margin; when a push carries it out, the rest is gathered again
// around its new place, from the next rank on.
//
// Whatever the index cannot vouch for goes to the chain walk: a bin geometry
// outside the grid's table, chains that are not those of the balls' bins,
// places or radii that are not numbers or lie beyond regularLimit. So do
// searches whose chains are short, where the walk costs less than a
// gathering, and whole sweeps in which every search's chains are short.
//
// Most searches of a crowded room need not gather from the index at all:
// neighbour lists kept over several steps name the balls that can touch (see
// neighbour_lists.h).
//
// All of this holds only for the calls in the order contact_search.h gives;
// debug builds check that order where the search relies on it.
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <span>

#include "sim/bins.h"
#include "sim/search/buffer.h"
#include "sim/search/chain_copies.h"
#include "sim/search/gathering.h"
#include "sim/search/neighbour_lists.h"
#include "sim/search/size_level_index.h"
#include "sim/state.h"

namespace caloria::fastsearch {

// Searched chains this short together are walked instead: a gathering costs
// about as much as testing this many balls. With no more balls than this in
// the room, no chain can be long.
constexpr int32_t shortChainLength = 160;
// When no search of a sweep can walk more than this many balls, the sweep
// walks them all and makes no index: the index would cost more than it saves.
constexpr int32_t defaultWalkOnlyLength = 320;
// Making the index and keeping it current costs a sweep about as much as
// testing this many more balls in each search's walk. So a sweep also walks
// them all when its searches together would walk no more than this many
// balls a ball beyond what the index would have them walk.
constexpr int32_t defaultWalkExcessPerBall = 40;
// Sweeps that take the finding of that count, once made.
constexpr int32_t walkCostSweeps = 8;

// Searches of balls inside the grid since the search was made, by how they
// were served, and how often its other paths ran.
struct SearchCounts {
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

// Populations from this many balls on outgrow the processor's nearer caches,
// and a search asks ahead for what the searches after it will read. Below it
// the asking costs more than it saves.
constexpr int32_t outgrowsCaches = 65536;

// What kind of sweep this is, decided when it begins.
enum class SweepMode {
    // Too few balls for any chain to be long: every search walks the chains.
    FewBalls,
    // The chains are not those of the balls' bins, or the bin geometry lies
    // outside the grid's table: every search walks the chains.
    ChainsOnly,
    // No search can face long chains: every search walks the chain copies,
    // and no index or lists are made.
    WalkOnly,
    // Searches are served by the index and the lists, or walk the copies of
    // their chains when these are short.
    Indexed,
};

// The fast search's state, kept from sweep to sweep.
struct Session {
    SimulationState* state = nullptr;
    SweepMode mode = SweepMode::FewBalls;
    // A sweep in which no search can walk more than this many balls walks the
    // copies of the chains and makes no index. 0 here and below 0 in
    // walkExcessPerBall make every sweep with long enough chains use the
    // index, which the tests use to reach its paths with small populations.
    int32_t walkOnlyLength = defaultWalkOnlyLength;
    // A sweep whose searches would walk no more than this many balls a ball
    // beyond shortChainLength walks the copies too; below 0, none does.
    int32_t walkExcessPerBall = defaultWalkExcessPerBall;
    // What that count found at the last sweep that made it, and for how many
    // more sweeps it stands: the chains change little from step to step, and
    // the count costs a pass over the balls.
    bool walksCheap = false;
    int32_t walksCheapFor = 0;
    // From this many balls on, a search asks ahead for what the searches
    // after it will read (tests ask at any size).
    int32_t askAheadFrom = outgrowsCaches;
    // Whether walks over the copies test four positions at a time (on
    // machines with AVX2) rather than two. Either finds the same pairs.
    bool wideTests = wideTestsAvailable();

    // By item, the ball's list position in this sweep.
    int32_t count = 0;
    Buffer<Ball*> balls;
    Buffer<int32_t> filedOf;  // its bin in this sweep, or unfiled
    Buffer<int32_t> slotOf;   // its slot in the index, or none
    Buffer<Staged> staged;
    // The item searched last, where the next search and move are looked for
    // first; and a searched ball whose entries do not show its own pushes yet
    // (none when there is none).
    int32_t lastSearched = none;
    int32_t lagging = none;

    // By bin.
    Buffer<const Ball*> lastFiled;
    Buffer<int32_t> filedInBin;
    int32_t binsUsed = 0;  // bin numbers below this are the ones in use

    // Room for one search's gathering.
    Buffer<Near> near;
    Buffer<int32_t> candidates;

    SizeLevelIndex index;
    NeighbourLists lists;
    ChainCopies copies;
    SearchCounts counts;

    // What the checks of the call order remember: the ball searched last in
    // this sweep, and the bin rebuild the last sweep began on.
    const Ball* lastBall = nullptr;
    uint64_t sweptRebuild = 0;
};

inline std::span<Ball* const> ballsOf(const Session& s) { return {s.balls.data(), static_cast<size_t>(s.count)}; }
inline std::span<const int32_t> filedOfBalls(const Session& s) {
    return {s.filedOf.data(), static_cast<size_t>(s.count)};
}

// The chain copies of this sweep, unless they are made.
inline void makeSweepCopies(Session& s) {
    if (s.copies.made) return;  // as at every search but the sweep's first
    makeCopies(s.copies, ballsOf(s), filedOfBalls(s), {s.filedInBin.data(), static_cast<size_t>(s.binsUsed)});
}

// Brings what an indexed sweep keeps of a filed ball beyond its copy up to
// its present place.
inline void refreshIndexed(Session& s, int32_t item, const Ball& ball) {
    if (s.mode != SweepMode::Indexed) return;
    const int32_t slot = s.slotOf[item];
    trackMover(s.lists, ball, s.index.entries.data(), slot);
    moveEntry(s.index, slot, ball.x, ball.y);
}

// Brings everything the sweep keeps of a ball up to its present place.
inline void refresh(Session& s, int32_t item) {
    if (s.filedOf[item] == unfiled) return;  // nobody meets it in this sweep
    const Ball& ball = *s.balls[item];
    if (s.copies.made) moveCopy(s.copies, item, ball.x, ball.y);
    refreshIndexed(s, item, ball);
}

// The same for the ball at walk position `at` of the copies, which a walk
// over them has just met: neither its copy nor the ball is looked up.
inline void refreshWalked(Session& s, int32_t at) {
    const Ball& ball = *s.copies.ball[at];
    s.copies.x[at] = ball.x;
    s.copies.y[at] = ball.y;
    refreshIndexed(s, s.copies.item[at], ball);
}

// The same for a ball gathered in an indexed sweep, which is filed and whose
// slot the gathering noted, so that neither is looked up again.
inline void refreshGathered(Session& s, int32_t item, int32_t slot, const Ball& ball) {
    assert(s.mode == SweepMode::Indexed && s.filedOf[item] != unfiled && s.slotOf[item] == slot);
    if (s.copies.made) moveCopy(s.copies, item, ball.x, ball.y);
    trackMover(s.lists, ball, s.index.entries.data(), slot);
    moveEntry(s.index, slot, ball.x, ball.y);
}

// Whether a copy of a place is still the place, to the bit (values that are
// not numbers included).
inline bool samePlace(double copy, double place) {
    // memcmp rather than std::bit_cast, which the C++ library of the web
    // build (Emscripten 3.1.6) lacks; both compile to one integer compare.
    return std::memcmp(&copy, &place, sizeof copy) == 0;
}

// The searches (searches.cpp). Each leaves what the sweep keeps of every ball
// it moved up to date, but for the searching ball's own entries (lagging).
//
// The chain walk of a search over the copies (valid for any values).
void walkShortChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched);
// The chain walk from just after rank `after`, keeping the index up to date.
void walkChains(Session& s, Ball& ball, int32_t self, const SearchedBins& searched, int64_t after);
// A search of a ball the index holds, whose chains are long.
void gatherAndReplay(Session& s, Ball& ball, int32_t self, const SearchedBins& searched);

}  // namespace caloria::fastsearch
