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

#include "io/frame_log.h"
#include "io/state_file.h"
#include "sim/bins.h"
#include "sim/contact_search.h"
#include "sim/host.h"
#include "sim/loop.h"
#include "sim/population.h"
#include "sim/random.h"
#include "sim/state.h"
#include "sim/thermal.h"

// Every allocation of this test program is counted, so that a step can be
// shown to allocate nothing.
namespace {
std::atomic<long long> allocationCount{0};
}

// Kept out of line, like the deletes below: inlined, the compiler would pair
// the malloc and free inside them with the new and delete around them and
// report a mismatch.
__attribute__((noinline)) void* operator new(std::size_t size) {
    allocationCount.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace caloria {
namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();

class QuietHost : public SimulationHost {
public:
    void drawBall(const Ball&, uint32_t) override {}
    void repaintAll() override {}
    void drawFrameCounter(int32_t) override {}
    IoResult writeSnapshot(const char*) override { return IoResult::success(); }
    void runStartupDialog(StartupDialog) override {}
};

Ball* addBall(SimulationState& s, double x, double y, double radius, double vx = 0.0, double vy = 0.0) {
    Ball* b = newBall(s);
    b->x = x;
    b->y = y;
    b->radius = radius;
    b->vx = vx;
    b->vy = vy;
    b->temperature = 21.0;
    b->mass = ballMass(radius, 21.0);
    appendBall(s.balls, b);
    s.ballCount = s.balls.count;
    return b;
}

// Balls of radius lo..hi spread over a rectangle, from the state's own random
// source, so both states of a pair get the same ones.
void addCrowd(SimulationState& s, int count, double left, double top, double width, double height, double lo,
              double hi) {
    for (int i = 0; i < count; ++i) {
        const double x = left + unitRandom(s) * width;
        const double y = top + unitRandom(s) * height;
        const double r = lo + unitRandom(s) * (hi - lo);
        addBall(s, x, y, r, unitRandom(s) * 4.0 - 2.0, unitRandom(s) * 4.0 - 2.0);
    }
}

void fixedPreset(SimulationState& s, int row) {
    applyPopulationDefaults(s, PopulationType::Fixed);
    applyFixedPreset(s, row);
    s.binSize = 200;
    s.binRows = 3;
    seedRandom(s, 4711);
    buildPopulation(s);
}

void mixedDefault(SimulationState& s) {
    applyPopulationDefaults(s, PopulationType::Mixed);
    binSizeForRadius(s, 15.1);
    seedRandom(s, 4712);
    buildPopulation(s);
}

void randomDefault(SimulationState& s) {
    applyPopulationDefaults(s, PopulationType::Random);
    binSizeForRadius(s, 8.1);
    seedRandom(s, 4713);
    buildPopulation(s);
}

// Clumps, exact touches, centres and disc rims on bin edges, balls outside
// the grid, and a pile far denser than the room can hold.
void crowded(SimulationState& s) {
    applyPopulationDefaults(s, PopulationType::Random);
    s.binSize = 75;
    s.binRows = 8;
    seedRandom(s, 4714);
    for (int k = 0; k < 120; ++k) addBall(s, 10.0 + k * 1e-10, 20.0 - k * 1e-11, 6.0, 1.0, -1.0);
    for (int k = 0; k < 40; ++k) addBall(s, -200.0, -100.0, 3.0);
    for (int k = 0; k < 10; ++k) addBall(s, -500.0 + 8.0 * k, 200.0, 4.0, k % 2 ? 1.0 : -1.0);
    for (int k = 0; k < 10; ++k) addBall(s, 400.0, -250.0 + 8.0 * k, 4.0);
    for (int c = 0; c <= 16; c += 2) {
        for (int r = 0; r <= 8; r += 2) {
            const double ex = -600.0 + 75.0 * c;
            const double ey = -300.0 + 75.0 * r;
            addBall(s, ex, ey, 5.0);
            addBall(s, ex + 5.0, ey + 37.5, 5.0);  // x - radius exactly on the left edge
            addBall(s, ex + 37.5, ey - 5.0, 5.0);  // y + radius exactly on the lower edge
        }
    }
    addBall(s, 600.0, 0.0, 5.0, -1.0, 0.0);
    addBall(s, 0.0, 300.0, 5.0, 0.0, -1.0);
    addBall(s, -700.0, 10.0, 5.0, 1.0, 0.0);
    addBall(s, 10.0, -400.0, 5.0, 0.0, 1.0);
    addBall(s, -650.0, 12.0, 5.0, 1.0, 0.0);  // less than one bin beyond the wall: column 0
    addCrowd(s, 1500, -300.0, 150.0, 300.0, 150.0, 2.0, 8.0);
    addCrowd(s, 1500, -600.0, -300.0, 1200.0, 600.0, 1.0, 9.0);
}

// Values the index cannot hold: each must leave the result exactly as the
// chain walk has it. These and the odd radii below use the coarse bins of the
// Fixed sizes, whose chains are long enough for the index to be asked.
void hostileStart(SimulationState& s, uint32_t seed) {
    applyPopulationDefaults(s, PopulationType::Random);
    s.binSize = 200;
    s.binRows = 3;
    seedRandom(s, seed);
    addCrowd(s, 1200, -600.0, -300.0, 1200.0, 600.0, 3.0, 7.0);
}

// Centres that are not numbers: in no chain, so nobody ever meets them.
void notANumberCentres(SimulationState& s) {
    hostileStart(s, 4715);
    addBall(s, notANumber, 0.0, 5.0);
    addBall(s, 100.0, notANumber, 5.0);
    addCrowd(s, 400, -600.0, -300.0, 1200.0, 600.0, 3.0, 7.0);
}

// A radius that is not a number touches every ball it meets and spreads
// non-numbers through the room within a few steps.
void notANumberRadius(SimulationState& s) {
    hostileStart(s, 4716);
    addBall(s, 300.0, 100.0, notANumber);
    addCrowd(s, 400, -600.0, -300.0, 1200.0, 600.0, 3.0, 7.0);
}

// An infinite speed (its partners' speeds and then places stop being
// numbers), a radius beyond any the index holds, a centre far outside.
void infinities(SimulationState& s) {
    hostileStart(s, 4717);
    addBall(s, -100.0, 100.0, 5.0, infinity, 0.0);
    addBall(s, 250.0, -80.0, 1e12);
    addBall(s, 1e300, 0.0, 5.0);
    addCrowd(s, 400, -600.0, -300.0, 1200.0, 600.0, 3.0, 7.0);
}

void oddRadii(SimulationState& s) {
    hostileStart(s, 4718);
    for (int k = 0; k < 30; ++k) addBall(s, -300.0 + 20.0 * k, 50.0, -5.0);
    for (int k = 0; k < 30; ++k) addBall(s, -300.0 + 20.0 * k, 60.0, 0.0);
    for (int k = 0; k < 30; ++k) addBall(s, -300.0 + 20.0 * k, 70.0, 1e-7);
    addBall(s, 0.0, 0.0, 120.0);  // wider than a bin: its own bin only
    // Rows of exact touches (distance equal to the radius sum), where the
    // index must find them.
    for (int k = 0; k < 10; ++k) addBall(s, -500.0 + 8.0 * k, 200.0, 4.0, k % 2 ? 1.0 : -1.0);
    for (int k = 0; k < 10; ++k) addBall(s, 400.0, -250.0 + 6.0 * k, 3.0, 0.0, k % 2 ? 1.0 : -1.0);
    addCrowd(s, 300, -600.0, -300.0, 1200.0, 600.0, 2.0, 6.0);
}

// Partners of very different sizes in one size group and across groups: the
// index gathers by each partner's own radius, so the smallest balls next to
// the largest, and exact diagonal touches between them, must all be found.
void unequalPartners(SimulationState& s) {
    hostileStart(s, 4719);
    for (int k = 0; k < 12; ++k) {
        const double x = -540.0 + 90.0 * k;
        const double y = k % 2 ? 120.0 : -140.0;
        addBall(s, x, y, 18.0, 0.0, k % 2 ? -1.0 : 1.0);
        // 12 and 16 from the centre: exactly the radius sum 20 apart.
        addBall(s, x + 12.0, y + 16.0, 2.0, 1.0, 0.0);
        addBall(s, x - 16.0, y - 12.0, 2.0, 0.0, 1.0);
        addBall(s, x + 12.0, y - 16.0, 9.5 - 7.5, -1.0, 0.0);
        addBall(s, x - 30.0, y, 12.0, 0.0, 0.0);  // radius sum 30: touching
    }
    addCrowd(s, 1500, -600.0, -300.0, 1200.0, 600.0, 0.3, 1.0);
    addCrowd(s, 40, -600.0, -300.0, 1200.0, 600.0, 16.0, 19.0);
}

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
    // uses the index must also have gathered again after a push and paused
    // the lists; most must have met balls through the away lists.
    bool usesIndex;
    bool walksShort;
    bool fallsBack;
    bool usesLists = false;
    bool meetsAway = true;
};

// Each population runs with the index made in every sweep, where the
// expectations above hold. Those whose chains are all short run a second
// time as the program runs them, with sweeps that only walk the chains.
struct SearchCase {
    Population population;
    bool indexEverySweep;
};

const Population populations[] = {
    {"FixedPreset0", [](SimulationState& s) { fixedPreset(s, 0); }, 400, false, true, false},
    {"FixedPreset16", [](SimulationState& s) { fixedPreset(s, 16); }, 12, true, false, false, true},
    {"MixedDefault", mixedDefault, 200, true, false, false, true},
    {"RandomDefault", randomDefault, 300, true, true, false},
    {"Crowded", crowded, 300, true, true, false},
    {"NotANumberCentres", notANumberCentres, 200, true, true, false, true},
    {"NotANumberRadius", notANumberRadius, 40, true, true, true},
    {"Infinities", infinities, 60, true, true, true, false, false},
    {"OddRadii", oddRadii, 200, true, true, false},
    {"UnequalPartners", unequalPartners, 200, true, true, false},
};

std::vector<SearchCase> searchCases() {
    std::vector<SearchCase> cases;
    for (const Population& p : populations) {
        cases.push_back({p, true});
        if (p.walksShort) cases.push_back({p, false});
    }
    return cases;
}

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.population.name; }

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

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string outputPath(const std::string& name) { return ::testing::TempDir() + "contact_search_" + name; }

class ContactSearch : public ::testing::TestWithParam<SearchCase> {};

TEST_P(ContactSearch, AgreesWithTheChainWalkToTheLastBit) {
    const Population& p = GetParam().population;
    const bool indexEverySweep = GetParam().indexEverySweep;
    SimulationState fast;
    SimulationState plain;
    p.setup(fast);
    p.setup(plain);
    FastContactSearch fastSearch;
    PlainContactSearch plainSearch;
    if (indexEverySweep) fastSearch.setWalkOnlyLength(0);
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

    const std::string name = std::string(p.name) + (indexEverySweep ? "_indexed" : "_walked");
    ASSERT_TRUE(saveState(fast, outputPath(name + "_fast.dat").c_str()).ok);
    ASSERT_TRUE(saveState(plain, outputPath(name + "_plain.dat").c_str()).ok);
    const std::string fastState = readFile(outputPath(name + "_fast.dat"));
    EXPECT_FALSE(fastState.empty());
    EXPECT_EQ(fastState, readFile(outputPath(name + "_plain.dat")));
    ASSERT_TRUE(writeFrameLog(fast, outputPath(name + "_fast.log").c_str()).ok);
    ASSERT_TRUE(writeFrameLog(plain, outputPath(name + "_plain.log").c_str()).ok);
    EXPECT_EQ(readFile(outputPath(name + "_fast.log")), readFile(outputPath(name + "_plain.log")));

    // The comparison means little unless the paths it is about were taken.
    const ContactSearchCounts counts = fastSearch.counts();
    EXPECT_GT(counts.indexed + counts.shortChains, 0);
    if (!indexEverySweep) {
        EXPECT_GT(counts.shortChains, 0);
        return;
    }
    if (p.usesIndex) {
        EXPECT_GT(counts.indexed, 0);
        EXPECT_GT(counts.regathered, 0);
        EXPECT_GT(counts.listPauses, 0);
        if (p.meetsAway) {
            EXPECT_GT(counts.metAway, 0);
        }
    }
    if (p.walksShort) {
        EXPECT_GT(counts.shortChains, 0);
    }
    if (p.usesLists) {
        EXPECT_GT(counts.listed, 0);
        EXPECT_GT(counts.indexed, counts.listed);
    }
    if (p.fallsBack) {
        EXPECT_GT(counts.fallBack, 0);
    } else {
        EXPECT_EQ(counts.fallBack, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Populations, ContactSearch, ::testing::ValuesIn(searchCases()),
                         [](const ::testing::TestParamInfo<SearchCase>& info) {
                             return std::string(info.param.population.name) +
                                    (info.param.indexEverySweep ? "_Indexed" : "_Walked");
                         });

// The crowded room twice, its bins rebuilt, and a sweep of the fast search
// begun on the first with the index made.
struct CrowdedSweep {
    CrowdedSweep() {
        for (SimulationState* s : {&fast, &plain}) {
            crowded(*s);
            rebuildBins(*s);
        }
        search.setWalkOnlyLength(0);
        search.beginSweep(fast);
    }
    SimulationState fast;
    SimulationState plain;
    FastContactSearch search;
};

// Searches that do not follow the sweep (here: the list backwards, twice,
// with no motion in between) must still meet exactly what the chain walk
// meets, and the index must serve them.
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
    EXPECT_GT(search.counts().indexed, 0);
}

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
    EXPECT_GT(search.counts().indexed, 0);
}

// Balls moved across bins after the chains were built: the chains, not the
// places, decide who meets whom. Moving every ball changes the chains'
// heads; moving only the first ball of the list, the tail of its chain,
// changes no head at all.
TEST(ContactSearchOrder, ChainsThatNoLongerMatchThePositionsStillDecide) {
    for (const bool all : {true, false}) {
        SimulationState fast;
        SimulationState plain;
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
        EXPECT_GT(search.counts().fallBack, 0);
    }
}

// After the first steps have sized the index, a step allocates nothing.
TEST(ContactSearchMemory, StepsAllocateNothingOnceWarm) {
    for (void (*setup)(SimulationState&) : {mixedDefault, crowded, notANumberRadius}) {
        SimulationState state;
        setup(state);
        FastContactSearch search;
        QuietHost host;
        const long long before = allocationCount.load();
        runStep(state, host, search, false);
        // The counter sees allocations: the first step makes the index.
        EXPECT_GT(allocationCount.load(), before);
        runStep(state, host, search, false);
        const long long warm = allocationCount.load();
        for (int i = 0; i < 20; ++i) runStep(state, host, search, false);
        EXPECT_EQ(allocationCount.load(), warm);
        EXPECT_GT(search.counts().indexed, 0);
    }
}

TEST(ContactSearchMemory, ALaterSweepWithTheIndexAllocatesNothing) {
    // Warmed up with sweeps that only walk, then sweeps that make the index
    // and the lists for the first time.
    SimulationState state;
    randomDefault(state);
    FastContactSearch search;
    QuietHost host;
    runStep(state, host, search, false);
    runStep(state, host, search, false);
    ASSERT_EQ(search.counts().indexed, 0) << "the warm-up is meant to walk only";
    const long long warm = allocationCount.load();
    search.setWalkOnlyLength(0);
    for (int i = 0; i < 10; ++i) runStep(state, host, search, false);
    EXPECT_EQ(allocationCount.load(), warm);
    EXPECT_GT(search.counts().indexed, 0);
}

}  // namespace
}  // namespace caloria
