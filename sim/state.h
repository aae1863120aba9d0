#pragma once
// The one record of the run: settings, coefficients, request flags, counters,
// the bin grid and the ball store.
#include <cstdint>
#include <memory>
#include <mutex>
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

// The output folder is the one shared text; a name is always composed from one
// whole folder under its lock. There is no length limit short of a path.
//
// A relative folder (the default "garbage/", or none at all after a cancelled
// choice) lies below the base folder, the folder the program was started in,
// and not below whatever folder is current when a file is written: the
// Windows file chooser makes the folder the user browsed to the current one.
// Without a base, names stay relative.
class LogFolder {
public:
    explicit LogFolder(std::string initial) : text_(std::move(initial)), resolved_(text_) {}
    void set(const std::string& text);
    // The folder as it was set.
    std::string get() const;
    // The folder files go to: the base folder joined with a relative one.
    std::string resolved() const;
    // The base folder, with its trailing separator; set once at start-up.
    void setBase(const std::string& folder);
    // Composes "<folder><prefix><number><extension>" into buffer without
    // allocating, with the resolved folder; returns false when it would not
    // fit.
    bool compose(char* buffer, size_t capacity, const char* prefix, int number,
                 const char* extension) const;

private:
    mutable std::mutex mutex_;
    std::string text_;
    std::string base_;
    std::string resolved_;
};

// True for a path that names its place without the current folder: one that
// begins with a separator, or on Windows with a drive ("C:").
bool isAnchoredPath(const std::string& path);
// path itself when it is anchored or folder is empty, else folder + path.
std::string resolveAgainst(const std::string& folder, const std::string& path);

// The most balls a run may hold. The room has space for about 917,000 discs of
// the smallest radius the dialogs offer (0.5), so a larger count is a mistake,
// and it would exhaust the memory before the first step. The state file's
// count and every count the population builder gets stay within it.
constexpr int32_t ballCountCeiling = 1'000'000;

constexpr size_t outputFileNameCapacity = 4096 + 32;
constexpr const char* outputNamePrefix = "Screen#";
constexpr const char* frameLogExtension = ".dat";
constexpr const char* snapshotExtension = ".dat";
constexpr const char* defaultStateFileName = "State.dat";

struct SimulationState {
    // Room geometry.
    const double halfWidth = 600.0;
    const double halfHeight = 300.0;

    // Physical coefficients. The window thread changes the shared ones at any time.
    Relaxed<double> conduction{0.99013};
    Relaxed<double> ambientExchange{0.99999};
    Relaxed<double> addedHeat{1.275};
    Relaxed<double> timeStep{0.16};
    const double gravity = 9.80665;
    Relaxed<double> buoyancyFactor{1.5};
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

    // Requests, output and counters.
    Relaxed<uint8_t> repaintRequest{1};  // 0 while a full repaint is pending
    Relaxed<uint8_t> saveRequested{0};
    Relaxed<uint8_t> smallFlag{0};
    Relaxed<uint8_t> screenFlag{0};
    LogFolder logFolder{"garbage/"};
    char outputFileName[outputFileNameCapacity] = {};
    int32_t frameCounter = 0;
    int32_t fileSequence = 0;

    // Where the state is saved and restored; the program's default is State.dat
    // in the folder it was started in (see anchorToFolder).
    std::string stateFileName = defaultStateFileName;

    // The worker holds this while it writes a file, so that ending the program
    // can wait for the file to be whole.
    std::mutex fileWriteLock;
    // An output kind that failed is reported once until it succeeds again.
    bool frameLogFailing = false;
    bool snapshotFailing = false;

    // While a sweep keeps statistics, the contact rule adds the temperature
    // changes of its exchanges here; null otherwise (sim/heat_budget.h).
    HeatBudget* heatBudget = nullptr;

    // Ball store.
    BallList balls;
    BallArena arena;
    RandomSource random;
};

// Anchors the state file and a relative output folder to folder (with its
// trailing separator), the folder the program was started in.
void anchorToFolder(SimulationState& state, const std::string& folder);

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
