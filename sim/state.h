#pragma once
// The model's record of a run: settings, coefficients, request flags,
// counters, the bin grid and the ball store.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/large_pages.h"
#include "sim/relaxed.h"

namespace caloria {

struct HeatBudget;

struct Ball {
    Ball* prev = nullptr;
    Ball* next = nullptr;
    Ball* binNext = nullptr;
    double mass = 0.0;
    double radius = 0.0;
    double x = 0.0;
    double y = 0.0;
    double vx = 0.0;
    double vy = 0.0;
    double temperature = 0.0;
    uint32_t color = 0;
};

struct BallList {
    Ball* first = nullptr;
    Ball* last = nullptr;
    int32_t count = 0;
};

void appendBall(BallList& list, Ball* ball);

enum class PopulationType { Fixed, Mixed, Random, Saved };

constexpr int binGridColumns = 120;
constexpr int binGridRows = 60;

struct BinGrid {
    Ball* heads[binGridColumns * binGridRows] = {};
    // Set by each rebuildBins to a number no other rebuild in the process
    // has had: a contact search that relies on chains made for the sweep it
    // begins can tell they are new, whichever state it is handed.
    uint64_t rebuildStamp = 0;
};

// Heads of one column lie together, with a stride of 60 whatever the rows in use.
constexpr int binIndex(int column, int row) { return column * binGridRows + row; }

// Balls live in blocks that are never moved or freed while the run lasts, so a
// walk in creation order runs through memory in order and pointers stay valid.
// A block fills one large page (sim/large_pages.h): a sweep meets the balls
// around each ball, which lie all over the arena.
class BallArena {
public:
    BallArena() = default;
    BallArena(const BallArena&) = delete;
    BallArena& operator=(const BallArena&) = delete;
    // A ball with every field zero.
    Ball* allocate();

    // How far the arena was used at one moment.
    struct Mark {
        size_t blocks = 0;
        size_t usedInLast = 0;
    };
    Mark mark() const { return {blocks_.size(), usedInLast_}; }
    // Takes back every ball allocated since mark, for later allocations to
    // use again. None of them may still be in a list.
    void releaseTo(const Mark& mark);

private:
    static constexpr size_t blockBytes = largePage;
    static constexpr size_t blockSize = blockBytes / sizeof(Ball);
    struct BlockRelease {
        void operator()(Ball* block) const;
    };
    std::vector<std::unique_ptr<Ball, BlockRelease>> blocks_;
    size_t usedInLast_ = blockSize;
};

// 15-bit linear congruential generator with the constants of the classic C
// runtime rand, so a given seed gives the sequence users know from it.
struct RandomSource {
    uint32_t state = 1;
};

// The most balls a run may hold. The room has space for about 917,000 discs of
// the smallest radius the dialogs offer (0.5), so a larger count is a mistake,
// and it would exhaust the memory before the first step. The state file's
// count and every count the population builder gets stay within it.
constexpr int32_t ballCountCeiling = 1'000'000;


// What the window thread sets while the worker runs: the coefficients the
// Parameters dialog and the U and D keys change, and the requests of the
// keys and the mouse. Each is a Relaxed atomic, read by the worker where it
// uses it.
struct SimulationControls {
    // Physical coefficients.
    Relaxed<double> conduction{0.99013};
    Relaxed<double> ambientExchange{0.99999};
    Relaxed<double> addedHeat{1.275};
    Relaxed<double> timeStep{0.16};
    Relaxed<double> buoyancyFactor{1.5};

    // Requests.
    Relaxed<uint8_t> repaintRequest{1};  // 0 while a full repaint is pending
    Relaxed<uint8_t> saveRequested{0};
    Relaxed<uint8_t> smallFlag{0};   // frame logs on (F)
    Relaxed<uint8_t> screenFlag{0};  // snapshots on (P)
};

// The model's record of a run: the room, its controls, the population's
// settings, the counters, the bin grid and the ball store. It knows no file:
// where outputs go is io's OutputState, and a run joins the two (RunState,
// loop/run_state.h). The worker owns everything here but the controls.
struct SimulationState : SimulationControls {
    // Room geometry.
    const double halfWidth = 600.0;
    const double halfHeight = 300.0;

    const double gravity = 9.80665;
    double ambientTemperature = 10.0;

    // Population settings.
    PopulationType populationType = PopulationType::Fixed;
    int32_t ballCount = 0;
    double ballRadius = 0.0;
    int32_t smallCount = 0;
    int32_t mediumCount = 0;
    int32_t largeCount = 0;
    double smallRadius = 0.0;
    double mediumRadius = 0.0;
    double largeRadius = 0.0;

    // Neighbourhood binning.
    int32_t binSize = 0;
    int32_t binRows = 0;
    BinGrid bins;

    // Counters. The file sequence numbers the periodic output files; it is
    // saved with the run, so a continued run goes on from its number.
    int32_t frameCounter = 0;
    int32_t fileSequence = 0;

    // While a sweep keeps statistics, the contact rule adds the temperature
    // changes of its exchanges here; null otherwise (sim/heat_budget.h).
    HeatBudget* heatBudget = nullptr;

    // Ball store.
    BallList balls;
    BallArena arena;
    RandomSource random;
};

// A new ball with every field zero, owned by the state's arena.
Ball* newBall(SimulationState& state);

// Where the ball list ended at one moment, so that the balls appended after
// it can be taken back (a loaded run given up for another choice).
struct BallStoreMark {
    Ball* last = nullptr;
    int32_t count = 0;
    BallArena::Mark arena;
};
BallStoreMark markBallStore(const SimulationState& state);
// Unlinks the balls appended since mark and gives their memory back. Only
// for balls in no bin, before the steps begin.
void releaseBallsSince(SimulationState& state, const BallStoreMark& mark);

}  // namespace caloria
