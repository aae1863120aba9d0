#include "stats/sampler.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "sim/state.h"

namespace caloria {

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

// The index of the slot of width size that holds offset (from the room's
// edge): the whole part of offset / size, exactly. A ball an edited state put
// outside the room, or at a place that is not a number, is in no slot (-1).
// A product with the inverse, set right by exact comparisons, costs a
// fraction of a division.
inline int slotOf(double offset, int size, int count) {
    if (!(offset >= 0.0 && offset < static_cast<double>(size * count))) return -1;
    int slot = static_cast<int>(offset * (1.0 / size));
    if (static_cast<double>(slot * size) > offset) {
        --slot;
    } else if (static_cast<double>((slot + 1) * size) <= offset) {
        ++slot;
    }
    return slot;
}

void addBall(CellSums& sums, double area, double temperature, bool moving, double vx, double vy) {
    ++sums.balls;
    sums.area += area;
    sums.temperature += temperature;
    if (moving) {
        ++sums.moving;
        sums.vx += vx;
        sums.vy += vy;
    }
}

void addSums(CellSums& to, const CellSums& from) {
    to.balls += from.balls;
    to.area += from.area;
    to.temperature += from.temperature;
    to.moving += from.moving;
    to.vx += from.vx;
    to.vy += from.vy;
}

BandMeans meansOf(const CellSums& sums, int64_t samples, double slotArea) {
    BandMeans m;
    const double n = static_cast<double>(sums.balls);
    m.balls = samples > 0 ? n / static_cast<double>(samples) : notANumber;
    m.areaFraction = samples > 0 ? sums.area / (slotArea * static_cast<double>(samples)) : notANumber;
    m.tMean = sums.balls > 0 ? sums.temperature / n : notANumber;
    const double moving = static_cast<double>(sums.moving);
    m.vxMean = sums.moving > 0 ? sums.vx / moving : notANumber;
    m.vyMean = sums.moving > 0 ? sums.vy / moving : notANumber;
    return m;
}

}  // namespace

void WindowSums::clear(int64_t from) {
    fromStep = from;
    toStep = from;
    samples = 0;
    bands.fill(CellSums{});
    cells.fill(CellSums{});
}

void WindowSums::append(const WindowSums& other) {
    if (other.samples == 0) return;
    toStep = other.toStep;
    samples += other.samples;
    for (size_t i = 0; i < bands.size(); ++i) addSums(bands[i], other.bands[i]);
    for (size_t i = 0; i < cells.size(); ++i) addSums(cells[i], other.cells[i]);
}

Averages WindowSums::averages() const {
    Averages a;
    a.fromStep = fromStep;
    a.toStep = toStep;
    a.samples = samples;
    // The room's width: the bands span it whole.
    constexpr double roomWidth = fieldColumns * fieldCellSize;
    a.profile.reserve(bands.size());
    for (const CellSums& band : bands) a.profile.push_back(meansOf(band, samples, roomWidth * profileBandHeight));
    a.field.reserve(cells.size());
    for (const CellSums& cell : cells) {
        BandMeans m = meansOf(cell, samples, double{fieldCellSize} * fieldCellSize);
        a.field.push_back(m);
    }
    return a;
}

size_t keepPlaces(const SimulationState& state, double* places, size_t room) {
    size_t kept = 0;
    for (const Ball* b = state.balls.first; b != nullptr && kept < room; b = b->next, ++kept) {
        *places++ = b->x;
        *places++ = b->y;
    }
    return kept;
}

Sample measureBalls(const SimulationState& state, WindowSums* window, int64_t step, const StepStart* start) {
    const double H = state.halfHeight;
    const double W = state.halfWidth;
    // The two groups of the circulation cover the room: the middle half of
    // its width and the outer half.
    const double middle = W / 2.0;
    const bool moving = start != nullptr && start->places != nullptr && start->balls == state.balls.count &&
                        start->timeStep != 0.0;
    const double* before = moving ? start->places : nullptr;
    int64_t placesLeft = moving ? start->balls : 0;
    const double dt = moving ? start->timeStep : 1.0;
    Sample s;
    if (window != nullptr) {
        window->toStep = step;
        ++window->samples;
    }
    // One walk over the balls, as they lie in the caches after the sweep. The
    // spread is summed about the first ball's temperature rather than the
    // mean, which is not known until the end; temperatures lie within tens
    // of degrees of each other, so nothing is lost that matters.
    const double shift = state.balls.first != nullptr ? state.balls.first->temperature : 0.0;
    double sumShifted = 0.0, sumSquares = 0.0;
    double sumT = 0.0, sumV2 = 0.0, maxV2 = 0.0, energy = 0.0, sumTHeight = 0.0;
    double tMin = std::numeric_limits<double>::infinity(), tMax = -std::numeric_limits<double>::infinity();
    double upMiddle = 0.0, upSides = 0.0;
    int64_t n = 0, nMiddle = 0, nSides = 0;
    for (const Ball* b = state.balls.first; b != nullptr; b = b->next) {
        const double t = b->temperature;
        ++n;
        sumT += t;
        const double d = t - shift;
        sumShifted += d;
        sumSquares += d * d;
        tMin = std::min(tMin, t);
        tMax = std::max(tMax, t);
        sumTHeight += t * (H - b->y);
        double vx = 0.0, vy = 0.0;
        if (moving && placesLeft-- > 0) {
            vx = (b->x - before[0]) / dt;
            vy = (b->y - before[1]) / dt;
            before += 2;
            const double v2 = vx * vx + vy * vy;
            sumV2 += v2;
            maxV2 = std::max(maxV2, v2);
            energy += 0.5 * b->mass * v2;
            // The groups without branches: a ball's place says little about
            // the next one's. A place that is not a number is in neither.
            const double ax = std::fabs(b->x);
            const bool inMiddle = ax < middle, atSides = ax >= middle;
            upMiddle += inMiddle ? -vy : 0.0;
            nMiddle += inMiddle;
            upSides += atSides ? -vy : 0.0;
            nSides += atSides;
        }
        if (window != nullptr) {
            const double area = std::numbers::pi * b->radius * b->radius;
            const double top = b->y + H;
            const int band = slotOf(top, profileBandHeight, profileBands);
            if (band >= 0) addBall(window->bands[static_cast<size_t>(band)], area, t, moving, vx, vy);
            const int column = slotOf(b->x + W, fieldCellSize, fieldColumns);
            const int row = slotOf(top, fieldCellSize, fieldRows);
            if (column >= 0 && row >= 0) {
                addBall(window->cells[static_cast<size_t>(row * fieldColumns + column)], area, t, moving, vx, vy);
            }
        }
    }
    s.balls = n;
    if (moving) {
        s.kineticEnergy = energy;
        s.circulation = nMiddle > 0 && nSides > 0
                            ? upMiddle / static_cast<double>(nMiddle) - upSides / static_cast<double>(nSides)
                            : 0.0;
    } else {
        s.kineticEnergy = s.circulation = s.rmsSpeed = s.maxSpeed = notANumber;
    }
    if (n == 0) {
        // No ball: the means and extremes of nothing are not numbers.
        s.tMean = s.tMin = s.tMax = s.tStd = s.rmsSpeed = s.maxSpeed = s.heatHeight = notANumber;
        return s;
    }
    const double count = static_cast<double>(n);
    s.tMean = sumT / count;
    s.tMin = tMin;
    s.tMax = tMax;
    const double meanShifted = sumShifted / count;
    s.tStd = std::sqrt(std::max(0.0, sumSquares / count - meanShifted * meanShifted));
    if (moving) {
        s.rmsSpeed = std::sqrt(sumV2 / count);
        s.maxSpeed = std::sqrt(maxV2);
    }
    s.heatHeight = sumTHeight / sumT;
    return s;
}

}  // namespace caloria
