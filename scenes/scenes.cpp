#include "scenes/scenes.h"

#include <limits>

#include "sim/bins.h"
#include "sim/population.h"
#include "sim/random.h"
#include "sim/thermal.h"

namespace caloria::test {

namespace {
constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinity = std::numeric_limits<double>::infinity();
}  // namespace

Ball* addBall(SimulationState& s, double x, double y, double radius, double vx, double vy) {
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

void addCrowd(SimulationState& s, int count, double left, double top, double width, double height, double lo,
              double hi) {
    for (int i = 0; i < count; ++i) {
        const double x = left + unitRandom(s) * width;
        const double y = top + unitRandom(s) * height;
        const double r = lo + unitRandom(s) * (hi - lo);
        addBall(s, x, y, r, unitRandom(s) * 4.0 - 2.0, unitRandom(s) * 4.0 - 2.0);
    }
}

void fixedPreset(SimulationState& s, int row, uint32_t seed) {
    applyPopulationDefaults(s, PopulationType::Fixed);
    applyFixedPreset(s, row);
    s.binSize = 200;
    s.binRows = 3;
    seedRandom(s, seed);
    buildPopulation(s);
}

void mixedDefault(SimulationState& s, uint32_t seed) {
    applyPopulationDefaults(s, PopulationType::Mixed);
    binSizeForRadius(s, 15.1);
    seedRandom(s, seed);
    buildPopulation(s);
}

void randomDefault(SimulationState& s, uint32_t seed) {
    applyPopulationDefaults(s, PopulationType::Random);
    binSizeForRadius(s, 8.1);
    seedRandom(s, seed);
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
namespace {
void hostileStart(SimulationState& s, uint32_t seed) {
    applyPopulationDefaults(s, PopulationType::Random);
    s.binSize = 200;
    s.binRows = 3;
    seedRandom(s, seed);
    addCrowd(s, 1200, -600.0, -300.0, 1200.0, 600.0, 3.0, 7.0);
}
}  // namespace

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

// A patch as crowded as a room of a million such balls, around a corner of
// four bins, so that every search faces long chains.
void smallFastBalls(SimulationState& s) {
    applyPopulationDefaults(s, PopulationType::Fixed);
    s.binSize = 200;
    s.binRows = 3;
    seedRandom(s, 4715);
    for (int k = 0; k < 1500; ++k) {
        const double x = 40.0 * unitRandom(s) - 20.0;
        const double y = 40.0 * unitRandom(s) - 120.0;
        const double vx = static_cast<double>(randomInt(s) % 5 - 2);
        const double vy = static_cast<double>(randomInt(s) % 5 - 2);
        addBall(s, x, y, 0.3, vx, vy);
    }
}

std::unique_ptr<SimulationState> spreadRun(int n, int seed) {
    auto state = std::make_unique<SimulationState>();
    state->ballCount = n;
    state->fileSequence = seed;
    state->binSize = 200;
    state->binRows = 3;
    for (int i = 0; i < n; ++i) {
        Ball* b = newBall(*state);
        b->x = -599.0 + ((i * 7 + seed) % 1198);
        b->y = -299.0 + ((i * 3 + seed) % 598);
        b->vx = 0.0625 * ((i + seed) % 9);
        b->temperature = 10.0 + (i + seed) % 30;
        b->color = static_cast<uint32_t>(i * 31 + seed) & 0xFFFFFFu;
        b->mass = 0.5 + seed;
        b->radius = 2.5;
        appendBall(state->balls, b);
    }
    return state;
}

}  // namespace caloria::test
