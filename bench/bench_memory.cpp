// What a read at a random place costs on this machine, by how much memory the
// reads range over: the floor under the cost per ball of a large room. The
// sweep takes the balls in list order, which scatters them over the room, so
// each search reads a neighbourhood far from the last one; a room of 25,000
// balls keeps everything a sweep reads in about 5 MB, one of a million in
// about 300 MB. "independent" reads are all known in advance, as the search's
// reads asked for ahead are (the best case); "dependent" ones each need the
// one before (a walk from link to link, the worst). The memory lies in large
// pages where the system gives them, as the search's does.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <numeric>
#include <random>
#include <vector>

#include "sim/large_pages.h"

namespace caloria {
namespace {

constexpr size_t lineBytes = 64;
// Reads timed in one iteration.
constexpr size_t readsPerIteration = 1 << 16;

struct LargeBlock {
    explicit LargeBlock(size_t bytes) : bytes(bytes), data(static_cast<char*>(allocateLarge(bytes))) {}
    ~LargeBlock() { freeLarge(data, bytes); }
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;
    size_t bytes;
    char* data;
};

// One line in each of `lines`, linked into a single cycle in random order; each
// line's first word holds the offset of the next.
void linkAtRandom(LargeBlock& block, size_t lines) {
    std::vector<size_t> order(lines);
    std::iota(order.begin(), order.end(), size_t{0});
    std::shuffle(order.begin(), order.end(), std::mt19937_64(1));
    for (size_t i = 0; i < lines; ++i) {
        *reinterpret_cast<size_t*>(block.data + order[i] * lineBytes) = order[(i + 1) % lines] * lineBytes;
    }
}

void reportPerRead(benchmark::State& state) {
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * readsPerIteration));
    // Seconds per read, shown with its prefix (n for nanoseconds).
    state.counters["per_read"] = benchmark::Counter(static_cast<double>(state.iterations() * readsPerIteration),
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void independentReads(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    const size_t lines = bytes / lineBytes;
    LargeBlock block(bytes);
    linkAtRandom(block, lines);  // writes every line, so every page is there
    std::vector<size_t> offsets(readsPerIteration);
    std::mt19937_64 random(2);
    for (size_t& offset : offsets) offset = (random() % lines) * lineBytes;
    size_t sum = 0;
    for (auto _ : state) {
        for (size_t offset : offsets) sum += *reinterpret_cast<const size_t*>(block.data + offset);
        benchmark::DoNotOptimize(sum);
    }
    reportPerRead(state);
}

void dependentReads(benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(state.range(0)) << 20;
    LargeBlock block(bytes);
    linkAtRandom(block, bytes / lineBytes);
    size_t at = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < readsPerIteration; ++i) at = *reinterpret_cast<const size_t*>(block.data + at);
        benchmark::DoNotOptimize(at);
    }
    reportPerRead(state);
}

// Megabytes: about what a sweep of 25,000 balls reads, then up to what one of
// a million does.
void memorySizes(benchmark::internal::Benchmark* b) {
    for (int64_t mb : {4, 16, 64, 256}) b->Arg(mb);
    b->ArgName("MB")->Unit(benchmark::kMicrosecond);
}

BENCHMARK(independentReads)->Name("memory/independent")->Apply(memorySizes);
BENCHMARK(dependentReads)->Name("memory/dependent")->Apply(memorySizes);

}  // namespace
}  // namespace caloria
