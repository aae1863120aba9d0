#pragma once
// The series of a run's samples. A batch run keeps every sample it was asked
// for; a run with no end (the desktop's) keeps a fixed number, so that hours
// of it cost no more memory, and no longer copy, than minutes: when the store
// is full, neighbouring samples of its older half are merged in pairs, and
// the run stays visible whole at a resolution that falls with age.
#include <cstddef>
#include <vector>

#include "stats/measures.h"

namespace caloria {

class SampleStore {
public:
    // Stores smaller than this would merge the recent samples too.
    static constexpr size_t smallestCapacity = 16;

    // capacity 0 keeps every sample, with room made for reserve of them;
    // otherwise at most capacity (at least smallestCapacity) are kept, and
    // room for all of them is made now, so adding one never allocates.
    explicit SampleStore(size_t capacity = 0, size_t reserve = 0);

    void push(const Sample& sample);

    const std::vector<Sample>& samples() const { return samples_; }
    // Beside samples(), entry for entry, in a bounded store; empty otherwise.
    const std::vector<SampleBounds>& bounds() const { return bounds_; }
    bool empty() const { return samples_.empty(); }
    const Sample& back() const { return samples_.back(); }
    size_t capacity() const { return capacity_; }

    // Two neighbouring samples as one: step, time and balls of the later,
    // the budget added up, the minimum temperature the lower and the maximum
    // temperature and speed the higher, every other column the mean weighted
    // by how many samples each stands for.
    static Sample merge(const Sample& older, const Sample& newer);

private:
    void compact();

    size_t capacity_;
    std::vector<Sample> samples_;
    std::vector<SampleBounds> bounds_;
};

}  // namespace caloria
