#include "stats/sample_store.h"

#include <algorithm>
#include <cmath>

#include "stats/columns.h"

namespace caloria {

namespace {

// A value that is not a number loses to one that is: a speed missing from
// one sample does not hide the other's.
double lower(double a, double b) { return std::fmin(a, b); }
double higher(double a, double b) { return std::fmax(a, b); }

// Whether a merge leaves a spread between the two that bounds keep.
bool spreads(Merge merge) { return merge == Merge::Mean || merge == Merge::Lowest || merge == Merge::Highest; }

SampleBounds boundsOf(const Sample& s) { return {s, s}; }

SampleBounds mergeBounds(const SampleBounds& older, const SampleBounds& newer, const Sample& merged) {
    SampleBounds b{merged, merged};
    for (const SeriesColumn& column : seriesColumns) {
        if (!spreads(column.merge)) continue;
        *column.field.at(b.low) = lower(column.value(older.low), column.value(newer.low));
        *column.field.at(b.high) = higher(column.value(older.high), column.value(newer.high));
    }
    return b;
}

}  // namespace

SampleStore::SampleStore(size_t capacity, size_t reserve)
    : capacity_(capacity == 0 ? 0 : std::max(capacity, smallestCapacity)) {
    samples_.reserve(capacity_ != 0 ? capacity_ : reserve);
    bounds_.reserve(capacity_);
}

Sample SampleStore::merge(const Sample& older, const Sample& newer) {
    Sample m = newer;  // step, time and balls are the later one's
    m.merged = older.merged + newer.merged;
    const double a = static_cast<double>(older.merged), b = static_cast<double>(newer.merged);
    const double whole = a + b;
    for (const SeriesColumn& column : seriesColumns) {
        const double x = column.value(older), y = column.value(newer);
        double* to = column.field.at(m);
        switch (column.merge) {
            case Merge::Last: break;
            case Merge::Mean: *to = (x * a + y * b) / whole; break;
            case Merge::Lowest: *to = lower(x, y); break;
            case Merge::Highest: *to = higher(x, y); break;
            case Merge::Sum: *to = x + y; break;
        }
    }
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

// Frees about a quarter of the room by merging neighbouring samples that
// stand for as many samples each, in the older half, finest first: the pairs
// of the smallest count there are merged, left to right, then those of the
// next, until enough is free. So the older half's coarsest samples are
// merged last, the newer half keeps every sample, and no one sample
// swallows the start of a long run, as merging
// every equal pair at each pass would (the first counts would then double
// without end, like a binary counter's highest digits). Every sample stands
// for a power of two of samples, no fewer than a later one, and a compaction
// comes once every quarter of the store and costs a few passes over it. The
// first sample, the state before the first step, stays as it is.
void SampleStore::compact() {
    const size_t size = samples_.size();
    const size_t wanted = std::max<size_t>(1, capacity_ / 4);
    size_t older = size / 2;  // the older half's end, moved down by the merges
    // Merges the pairs of count level in [1, older), in place.
    auto mergeLevel = [&](int64_t level) {
        size_t to = 1, from = 1;
        while (from < older) {
            if (from + 1 < older && samples_[from].merged == level && samples_[from + 1].merged == level) {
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
        const size_t freed = from - to;
        for (; from < samples_.size(); ++from, ++to) {
            samples_[to] = samples_[from];
            bounds_[to] = bounds_[from];
        }
        samples_.resize(to);
        bounds_.resize(to);
        older -= freed;
        return freed;
    };
    // The smallest count of two equal neighbours in [1, older); 0 if none.
    auto finestPair = [&] {
        int64_t level = 0;
        for (size_t i = 1; i + 1 < older; ++i) {
            if (samples_[i].merged == samples_[i + 1].merged && (level == 0 || samples_[i].merged < level)) {
                level = samples_[i].merged;
            }
        }
        return level;
    };
    size_t freed = 0;
    while (freed < wanted) {
        const int64_t level = finestPair();
        if (level == 0) break;
        freed += mergeLevel(level);
    }
    // A small store may hold no two equal neighbours in its older half: then
    // in the whole store, and failing that the two oldest after the first.
    if (freed == 0) {
        older = samples_.size();
        if (const int64_t level = finestPair()) freed = mergeLevel(level);
    }
    if (freed == 0) {
        samples_[1] = merge(samples_[1], samples_[2]);
        bounds_[1] = mergeBounds(bounds_[1], bounds_[2], samples_[1]);
        samples_.erase(samples_.begin() + 2);
        bounds_.erase(bounds_.begin() + 2);
    }
}

}  // namespace caloria
