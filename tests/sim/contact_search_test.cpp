// The fast contact search against the chain walk: the same populations run
// side by side, one state with each search, must agree to the last bit.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <new>
#include <ostream>
#include <string>

#include "loop/run_state.h"
#include "io/frame_log.h"
#include "io/state_file.h"
#include "sim/bins.h"
#include "sim/contact_search.h"
#include "loop/loop_host.h"
#include "loop/loop.h"
#include "sim/population.h"
#include "sim/random.h"
#include "sim/state.h"
#include "sim/thermal.h"
#include "tests/sim/fast_search_test_access.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/files.h"
#include "tests/support/quiet_host.h"
#include "scenes/scenes.h"

namespace caloria {
namespace {

using namespace test;

struct Population {
    const char* name;
    void (*setup)(SimulationState&);
    int steps;
    // Whether the index must have answered searches (chains long enough),
    // whether searches must have walked their short chains from the index's
    // copies of the positions, and whether searches must have fallen back to
    // the chains (values the index cannot hold) or must never have; and
    // whether searches must have been served by the neighbour lists as well
    // as by gathering from the index (which every list search falls back to
    // when a push carries the ball out of its skin). Every population that
    // uses the index must also have gathered again after a push and widened
    // the lists' skin or paused them; most must have met balls through the
    // away lists. Populations that widen the skin run a second time with it
    // kept narrow, where their lists pause instead.
    bool usesIndex;
    bool walksShort;
    bool fallsBack;
    bool usesLists = false;
    bool meetsAway = true;
    bool widensSkin = false;
};

// Each population runs with the index made in every sweep, its searches
// asking ahead for what later ones read as those of large populations do,
// where the expectations above hold. Those whose chains are all short run a second
// time as the program runs them, with sweeps that only walk the chains, and
// a third time so, their walks testing two positions at a time as on a
// machine without AVX2 (where this machine has it, the second run tests
// four).
struct SearchCase {
    Population population;
    bool indexEverySweep;
    bool narrowSkin = false;
    bool pairedTests = false;
};

const Population populations[] = {
    {"FixedPreset0", [](SimulationState& s) { fixedPreset(s, 0, 4711); }, 400, false, true, false},
    {"FixedPreset16", [](SimulationState& s) { fixedPreset(s, 16, 4711); }, 12, true, false, false, true},
    {"MixedDefault", [](SimulationState& s) { mixedDefault(s, 4712); }, 200, true, false, false, true},
    {"RandomDefault", [](SimulationState& s) { randomDefault(s, 4713); }, 300, true, true, false},
    {"Crowded", crowded, 300, true, true, false},
    {"NotANumberCentres", notANumberCentres, 200, true, true, false, true},
    {"NotANumberRadius", notANumberRadius, 40, true, true, true},
    {"Infinities", infinities, 60, true, true, true, false, false},
    {"OddRadii", oddRadii, 200, true, true, false},
    {"UnequalPartners", unequalPartners, 200, true, true, false},
    {"SmallFastBalls", smallFastBalls, 30, true, false, false, true, true, true},
};

std::vector<SearchCase> searchCases() {
    std::vector<SearchCase> cases;
    for (const Population& p : populations) {
        cases.push_back({p, true});
        if (p.walksShort) {
            cases.push_back({p, false});
            cases.push_back({p, false, false, true});
        }
        if (p.widensSkin) cases.push_back({p, true, true});
    }
    return cases;
}

std::string caseName(const SearchCase& c) {
    return std::string(c.population.name) + (c.indexEverySweep ? "_Indexed" : "_Walked") +
           (c.narrowSkin ? "NarrowSkin" : "") + (c.pairedTests ? "Paired" : "");
}

void PrintTo(const SearchCase& c, std::ostream* os) { *os << caseName(c); }

std::string show(double v) {
    char text[64];
    std::snprintf(text, sizeof text, "%a", v);
    return text;
}

// Every ball field to the bit, and the air temperature.
::testing::AssertionResult sameBalls(const SimulationState& fast, const SimulationState& plain) {
    if (std::memcmp(&fast.ambientTemperature, &plain.ambientTemperature, sizeof(double)) != 0) {
        return ::testing::AssertionFailure() << "air temperature differs";
    }
    const Ball* a = fast.balls.first;
    const Ball* b = plain.balls.first;
    for (int i = 0; a != nullptr || b != nullptr; ++i, a = a->next, b = b->next) {
        if (a == nullptr || b == nullptr) return ::testing::AssertionFailure() << "ball counts differ";
        const struct {
            const char* name;
            double Ball::*field;
        } fields[] = {{"x", &Ball::x},     {"y", &Ball::y},   {"vx", &Ball::vx},         {"vy", &Ball::vy},
                      {"mass", &Ball::mass}, {"radius", &Ball::radius}, {"temperature", &Ball::temperature}};
        for (const auto& f : fields) {
            if (std::memcmp(&(a->*f.field), &(b->*f.field), sizeof(double)) != 0) {
                return ::testing::AssertionFailure() << "ball " << i << " " << f.name << ": fast " << show(a->*f.field)
                                                     << ", chain walk " << show(b->*f.field);
            }
        }
        if (a->color != b->color) return ::testing::AssertionFailure() << "ball " << i << " color";
    }
    return ::testing::AssertionSuccess();
}

class ContactSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ContactSearch, AgreesWithTheChainWalkToTheLastBit) {
    const Population& p = GetParam().population;
    const bool indexEverySweep = GetParam().indexEverySweep;
    RunState fast;
    RunState plain;
    p.setup(fast);
    p.setup(plain);
    FastContactSearch fastSearch;
    PlainContactSearch plainSearch;
    if (indexEverySweep) {
        FastSearchTestAccess::indexEverySweep(fastSearch);
        FastSearchTestAccess::askAheadAtAnySize(fastSearch);
    }
    if (GetParam().narrowSkin) FastSearchTestAccess::keepSkinNarrow(fastSearch);
    if (GetParam().pairedTests) FastSearchTestAccess::pairedTests(fastSearch);
    ASSERT_GT(fast.balls.count, 0);
    ASSERT_TRUE(sameBalls(fast, plain));
    QuietHost host;
    for (int step = 1; step <= p.steps; ++step) {
        runStep(fast, host, fastSearch, false);
        runStep(plain, host, plainSearch, false);
        if (step % 10 == 0 || step == p.steps) {
            ASSERT_TRUE(sameBalls(fast, plain)) << "after step " << step;
        }
    }

    const std::string name = caseName(GetParam());
    const test::ScratchFolder scratch("contact-search");
    auto outputPath = [&](const std::string& file) { return (scratch / file).string(); };
    ASSERT_TRUE(saveState(fast, outputPath(name + "_fast.dat").c_str()).ok);
    ASSERT_TRUE(saveState(plain, outputPath(name + "_plain.dat").c_str()).ok);
    const std::string fastState = readFile(outputPath(name + "_fast.dat"));
    EXPECT_FALSE(fastState.empty());
    EXPECT_EQ(fastState, readFile(outputPath(name + "_plain.dat")));
    ASSERT_TRUE(writeFrameLog(fast, outputPath(name + "_fast.log").c_str()).ok);
    ASSERT_TRUE(writeFrameLog(plain, outputPath(name + "_plain.log").c_str()).ok);
    EXPECT_EQ(readFile(outputPath(name + "_fast.log")), readFile(outputPath(name + "_plain.log")));

    // The comparison means little unless the paths it is about were taken.
    const fastsearch::SearchCounts counts = FastSearchTestAccess::counts(fastSearch);
    EXPECT_GT(counts.indexed + counts.shortChains, 0);
    if (!indexEverySweep) {
        EXPECT_GT(counts.shortChains, 0);
        return;
    }
    if (p.usesIndex) {
        EXPECT_GT(counts.indexed, 0);
        EXPECT_GT(counts.regathered, 0);
        EXPECT_GT(counts.listPauses + FastSearchTestAccess::skinWidenings(fastSearch), 0);
        if (p.meetsAway) {
            EXPECT_GT(counts.metAway, 0);
        }
    }
    if (p.walksShort) {
        EXPECT_GT(counts.shortChains, 0);
    }
    if (p.usesLists && !GetParam().narrowSkin) {
        EXPECT_GT(counts.listed, 0);
        EXPECT_GT(counts.indexed, counts.listed);
    }
    if (GetParam().narrowSkin) {
        EXPECT_EQ(FastSearchTestAccess::skinWidenings(fastSearch), 0);
        EXPECT_GT(counts.listPauses, 0);
    } else if (p.widensSkin) {
        // Widened until they last, the lists serve most searches.
        EXPECT_GT(FastSearchTestAccess::skinWidenings(fastSearch), 0);
        EXPECT_GT(2 * counts.listed, counts.indexed);
    }
    if (p.fallsBack) {
        EXPECT_GT(counts.fallBack, 0);
    } else {
        EXPECT_EQ(counts.fallBack, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Populations, ContactSearch, ::testing::ValuesIn(searchCases()),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return caseName(info.param); });

// The crowded room twice, its bins rebuilt, and a sweep of the fast search
// begun on the first with the index made.
struct CrowdedSweep {
    CrowdedSweep() {
        for (SimulationState* s : {&fast, &plain}) {
            crowded(*s);
            rebuildBins(*s);
        }
        FastSearchTestAccess::indexEverySweep(search);
        search.beginSweep(fast);
    }
    RunState fast;
    RunState plain;
    FastContactSearch search;
};

#ifdef NDEBUG
// Searches that do not follow the sweep (here: the list backwards, twice,
// with no motion in between) break the call order, which a debug build stops
// at (below); a release build still meets exactly what the chain walk meets,
// and the index still serves them.
TEST(ContactSearchOrder, SearchesOutOfListOrderAgreeWithTheChainWalk) {
    CrowdedSweep room;
    SimulationState& fast = room.fast;
    SimulationState& plain = room.plain;
    FastContactSearch& search = room.search;
    for (int round = 0; round < 2; ++round) {
        for (Ball *a = fast.balls.last, *b = plain.balls.last; a != nullptr; a = a->prev, b = b->prev) {
            search.search(*a);
            collideNeighbours(plain, *b);
        }
        ASSERT_TRUE(sameBalls(fast, plain)) << "round " << round;
    }
    EXPECT_GT(FastSearchTestAccess::counts(search).indexed, 0);
}
#endif

// A ball moved during a sweep by something other than its search, reported
// through ballMoved: later searches must meet it where it is now.
TEST(ContactSearchOrder, BallsMovedMidSweepAreMetWhereTheyAre) {
    CrowdedSweep room;
    SimulationState& fast = room.fast;
    SimulationState& plain = room.plain;
    FastContactSearch& search = room.search;
    int k = 0;
    for (Ball *a = fast.balls.first, *b = plain.balls.first; a != nullptr; a = a->next, b = b->next, ++k) {
        search.search(*a);
        collideNeighbours(plain, *b);
        // Every seventh ball carries a ball further on in the list by a few
        // radii, within the room, as a later phase of a step might.
        if (k % 7 == 0 && a->next != nullptr && a->next->next != nullptr) {
            Ball* movedFast = a->next->next;
            Ball* movedPlain = b->next->next;
            for (Ball* moved : {movedFast, movedPlain}) {
                moved->x = moved->x * 0.5 + 13.0;
                moved->y = moved->y * 0.5 - 7.0;
            }
            search.ballMoved(*movedFast);
        }
    }
    EXPECT_TRUE(sameBalls(fast, plain));
    EXPECT_GT(FastSearchTestAccess::counts(search).indexed, 0);
}

// Balls moved across bins after the chains were built: the chains, not the
// places, decide who meets whom. Moving every ball changes the chains'
// heads; moving only the first ball of the list, the tail of its chain,
// changes no head at all.
TEST(ContactSearchOrder, ChainsThatNoLongerMatchThePositionsStillDecide) {
    for (const bool all : {true, false}) {
        RunState fast;
        RunState plain;
        for (SimulationState* s : {&fast, &plain}) {
            crowded(*s);
            rebuildBins(*s);
            for (Ball* b = s->balls.first; b != nullptr; b = all ? b->next : nullptr) {
                b->x += 237.0;
                b->y -= 11.0;
            }
        }
        FastContactSearch search;
        search.beginSweep(fast);
        for (Ball *a = fast.balls.first, *b = plain.balls.first; a != nullptr; a = a->next, b = b->next) {
            search.search(*a);
            collideNeighbours(plain, *b);
        }
        EXPECT_TRUE(sameBalls(fast, plain)) << (all ? "every ball moved" : "first ball moved");
        EXPECT_GT(FastSearchTestAccess::counts(search).fallBack, 0);
    }
}

#ifndef NDEBUG
// Calls that break the sweep's order stop a debug build at once, before the
// search relies on what they break. The same calls in order run on in the
// tests above (a sweep after each rebuild, searches in list order, a ball
// moved mid-sweep and reported).
TEST(ContactSearchOrderDeathTest, CallsOutOfTheSweepsOrderStopADebugBuild) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* breach;
        void (*calls)(CrowdedSweep&);
    } cases[] = {
        {"a sweep begun on the chains of the one before",
         [](CrowdedSweep& room) { room.search.beginSweep(room.fast); }},
        {"the second ball searched first",
         [](CrowdedSweep& room) { room.search.search(*room.fast.balls.first->next); }},
        {"a ball moved mid-sweep and not reported",
         [](CrowdedSweep& room) {
             Ball* moved = room.fast.balls.first->next->next;
             moved->x += 0.01 * moved->radius;
             for (Ball* b = room.fast.balls.first; b != nullptr; b = b->next) room.search.search(*b);
         }},
    };
    for (const auto& c : cases) {
        CrowdedSweep room;
        EXPECT_DEATH(c.calls(room), "Assertion") << c.breach;
    }
}
#endif

// After the first steps have sized the index, a step allocates nothing. The
// small rooms walk their chains as the program runs them, so the index is
// made for them in every sweep here.
TEST(ContactSearchMemory, StepsAllocateNothingOnceWarm) {
    const struct {
        void (*setup)(SimulationState&);
        bool indexEverySweep;
    } rooms[] = {{[](SimulationState& s) { mixedDefault(s, 4712); }, false}, {crowded, true}, {notANumberRadius, true}};
    for (const auto& room : rooms) {
        RunState state;
        room.setup(state);
        FastContactSearch search;
        if (room.indexEverySweep) FastSearchTestAccess::indexEverySweep(search);
        QuietHost host;
        const long long before = allocationCount();
        runStep(state, host, search, false);
        // The counter sees allocations: the first step makes the index.
        EXPECT_GT(allocationCount(), before);
        runStep(state, host, search, false);
        const long long warm = allocationCount();
        for (int i = 0; i < 20; ++i) runStep(state, host, search, false);
        EXPECT_EQ(allocationCount(), warm);
        EXPECT_GT(FastSearchTestAccess::counts(search).indexed, 0);
    }
}

TEST(ContactSearchMemory, ALaterSweepWithTheIndexAllocatesNothing) {
    // Warmed up with sweeps that only walk, then sweeps that make the index
    // and the lists for the first time.
    RunState state;
    randomDefault(state, 4713);
    FastContactSearch search;
    QuietHost host;
    runStep(state, host, search, false);
    runStep(state, host, search, false);
    ASSERT_EQ(FastSearchTestAccess::counts(search).indexed, 0) << "the warm-up is meant to walk only";
    const long long warm = allocationCount();
    FastSearchTestAccess::indexEverySweep(search);
    for (int i = 0; i < 10; ++i) runStep(state, host, search, false);
    EXPECT_EQ(allocationCount(), warm);
    EXPECT_GT(FastSearchTestAccess::counts(search).indexed, 0);
}

}  // namespace
}  // namespace caloria
