#include "stats/sample_store.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace caloria {

namespace {

// The columns a merge averages, and those whose extremes it keeps.
constexpr std::array<double Sample::*, 7> averaged = {
    &Sample::airTemperature, &Sample::tMean,       &Sample::tStd,       &Sample::rmsSpeed,
    &Sample::kineticEnergy,  &Sample::circulation, &Sample::heatHeight,
};
constexpr std::array<double Sample::*, 1> lowest = {&Sample::tMin};
constexpr std::array<double Sample::*, 2> highest = {&Sample::tMax, &Sample::maxSpeed};
constexpr std::array<double HeatBudget::*, 7> budget = {
    &HeatBudget::heater,  &HeatBudget::upperLimit, &HeatBudget::ceiling,  &HeatBudget::walls,
    &HeatBudget::ambient, &HeatBudget::lowerLimit, &HeatBudget::contacts,
};

// A value that is not a number loses to one that is: a speed missing from
// one sample does not hide the other's.
double lower(double a, double b) { return std::fmin(a, b); }
double higher(double a, double b) { return std::fmax(a, b); }

SampleBounds boundsOf(const Sample& s) { return {s, s}; }

SampleBounds mergeBounds(const SampleBounds& older, const SampleBounds& newer, const Sample& merged) {
    SampleBounds b{merged, merged};
    auto spread = [&](auto fields) {
        for (auto field : fields) {
            b.low.*field = lower(older.low.*field, newer.low.*field);
            b.high.*field = higher(older.high.*field, newer.high.*field);
        }
    };
    spread(averaged);
    spread(lowest);
    spread(highest);
    return b;
}

}  // namespace

SampleStore::SampleStore(size_t capacity, size_t reserve)
    : capacity_(capacity == 0 ? 0 : std::max(capacity, smallestCapacity)) {
    samples_.reserve(capacity_ != 0 ? capacity_ : reserve);
    bounds_.reserve(capacity_);
}

Sample SampleStore::merge(const Sample& older, const Sample& newer) {
    Sample m = newer;
    m.merged = older.merged + newer.merged;
    const double a = static_cast<double>(older.merged), b = static_cast<double>(newer.merged);
    const double whole = a + b;
    for (auto field : averaged) m.*field = (older.*field * a + newer.*field * b) / whole;
    for (auto field : lowest) m.*field = lower(older.*field, newer.*field);
    for (auto field : highest) m.*field = higher(older.*field, newer.*field);
    for (auto field : budget) m.budget.*field = older.budget.*field + newer.budget.*field;
    return m;
}

void SampleStore::push(const Sample& sample) {
    if (capacity_ == 0) {
        samples_.push_back(sample);
        return;
    }
    if (samples_.size() == capacity_) compact();
    samples_.push_back(sample);
    bounds_.push_back(boundsOf(sample));
}

// Merges neighbouring samples that stand for as many samples each, in the
// older half, in place, and moves the rest down after them. Every sample
// then stands for a power of two of samples, fewer the later it is, and
// about a quarter of the room is freed, so a compaction comes once every
// few hundred samples and costs one pass over the store. The first sample,
// the state before the first step, stays as it is.
void SampleStore::compact() {
    const size_t size = samples_.size();
    auto mergeEqualPairs = [&](size_t end) {
        size_t to = 1, from = 1;
        while (from < end) {
            if (from + 1 < end && samples_[from].merged == samples_[from + 1].merged) {
                const Sample merged = merge(samples_[from], samples_[from + 1]);
                bounds_[to] = mergeBounds(bounds_[from], bounds_[from + 1], merged);
                samples_[to] = merged;
                from += 2;
            } else {
                samples_[to] = samples_[from];
                bounds_[to] = bounds_[from];
                ++from;
            }
            ++to;
        }
        for (; from < size; ++from, ++to) {
            samples_[to] = samples_[from];
            bounds_[to] = bounds_[from];
        }
        samples_.resize(to);
        bounds_.resize(to);
    };
    mergeEqualPairs(size / 2);
    // A small store can hold no two equal neighbours in its older half.
    if (samples_.size() == size) mergeEqualPairs(size);
    if (samples_.size() == size) {
        samples_[1] = merge(samples_[1], samples_[2]);
        bounds_[1] = mergeBounds(bounds_[1], bounds_[2], samples_[1]);
        samples_.erase(samples_.begin() + 2);
        bounds_.erase(bounds_.begin() + 2);
    }
}

}  // namespace caloria
