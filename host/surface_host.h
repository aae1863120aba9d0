#pragma once
// The drawing half of a loop host on in-memory surfaces. The desktop
// program shows window() on screen and the batch runner keeps it in memory;
// each adds the start-up dialogs and the messages its own way.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/io_result.h"
#include "loop/loop_host.h"
#include "render/draw_mode_chooser.h"
#include "render/renderer.h"

namespace caloria {

struct SimulationState;

// How the balls' discs reach the surfaces.
enum class DrawMode {
    // Drawn on the simulation's own thread, as it asks.
    Inline,
    // Handed in order to a drawing thread of the host's own, so the next
    // balls' physics runs while the discs are written. The pixels are the
    // same: the drawing thread does the same operations in the same order.
    Threaded,
    // With more than one hardware thread, whichever of the two is faster,
    // timed in turn at step boundaries and timed again now and then (see
    // DrawModeChooser); inline otherwise.
    Automatic,
};

class SurfaceHost : public LoopHost {
public:
    // The state gives the surfaces' size and the balls that repaintAll draws;
    // it must outlive the host.
    explicit SurfaceHost(const SimulationState& state, DrawMode mode = DrawMode::Automatic,
                         SurfaceDrawing drawing = SurfaceDrawing::Once,
                         DrawModeTiming timing = DrawModeTiming{});
    ~SurfaceHost() override;
    SurfaceHost(const SurfaceHost&) = delete;
    SurfaceHost& operator=(const SurfaceHost&) = delete;

    // Balls are drawn in batches under both surfaces' locks, taken once for
    // many discs instead of four times per ball. A batch lets go after the
    // current disc as soon as another thread waits for a surface, so a paint
    // waits at most one disc and never sees half of one.
    //
    // An erase (colour 0) is held back until the next draw: when that draws
    // the same ball again, as every move does, the two become one operation
    // with the same resulting pixels (see Surface::moveDiscUnlocked). Any
    // other drawing first carries out the held erase.
    //
    // The ball's place is read here; with a drawing thread the disc reaches
    // the surfaces a little later.
    void drawBall(const Ball& ball, uint32_t color) override;
    // The sweep is over: what is held back goes out, and the surfaces are let
    // go once it is drawn. In automatic mode a step boundary is where the way
    // of drawing may change.
    void sweepFinished() override;
    // These three wait until every disc asked for so far is on the surfaces.
    void repaintAll() override;
    void drawFrameCounter(int32_t number) override;
    // A bitmap of the window surface.
    IoResult writeSnapshot(const char* path) override;
    uint64_t snapshotFileBytes() const override;
    // What the system says of the volume (queryVolumeSpace).
    VolumeSpace outputVolumeSpace(const char* folder) override;

    // Returns when every disc asked for so far is on the surfaces and the
    // drawing thread has let them go. Call it from the simulation's thread
    // before reading the surfaces as a finished picture.
    void finishDrawing();
    // Whether the next step's discs go to the drawing thread.
    bool threaded() const { return useThread_; }
    // Draws the next steps on the drawing thread or inline; called between
    // steps, on the simulation's thread. Without a drawing thread (inline
    // mode, or automatic on one hardware thread) it draws inline whatever is
    // asked.
    void useDrawingThread(bool threaded);

    // Which way the steps that drew were drawn: "thread", "inline",
    // "auto(thread 73%)" (the share of those steps drawn on the thread), or
    // "none" when no step drew.
    std::string drawModeSummary() const;
    // Each change of the way of drawing that automatic mode chooses is told
    // from here on, with the times that chose it, through print: the
    // program's console says it, and a quiet one drops it. Off by default.
    void reportDrawModeChanges() { reportModes_ = true; }

    // The window surface replaced by the back buffer (a paint of the window).
    // Safe from any thread: it takes the surfaces' locks.
    void paintWindow();

    // The window surface, to show (Surface::present) and to read.
    const Surface& window() const { return surfaces_.window(); }
    // The back buffer's picture, copied out under the surfaces' locks; call
    // finishDrawing first for every disc asked for so far.
    SurfacePicture backBuffer() { return surfaces_.backBuffer(); }
    // Drawing on one surface alone, outside the simulation's drawing.
    Surface::Lock drawOnWindowAlone() { return surfaces_.drawOnWindowAlone(); }
    Surface::Lock drawOnBackBufferAlone() { return surfaces_.drawOnBackBufferAlone(); }
    // True while each disc is drawn once (see RenderSurfaces).
    bool surfacesEqual() { return surfaces_.equal(); }

private:
    // One drawing operation on both surfaces, with the pixel of the ball's
    // centre when it was asked for; the rest of the disc's rectangle is
    // worked out where it is carried out. Half a cache line.
    enum class Kind : uint32_t {
        Draw,  // the disc around to in color (0 erases)
        Move,  // erase the disc around from, then draw around to, merged
        Stop,  // the drawing thread ends
    };
    struct alignas(32) Command {
        PixelCentre from;
        PixelCentre to;
        double radius;
        uint32_t color;
        Kind kind;
    };

    void submit(const Command& command);
    // The command into its slot of the queue.
    static void store(Command& slot, const Command& command);
    void flushErase();
    void publish();
    void drawingThread();

    // Carries out a command on the surfaces, in batches under their locks.
    void execute(const Command& command);
    void releaseSurfacesIfWanted();
    void endBatch();
    // Times the step just ended and lets the chooser switch the way of
    // drawing.
    void chooseAtStepBoundary();

    const SimulationState& state_;
    RenderSurfaces surfaces_;
    // The window's pixels as a snapshot captured them, kept between snapshots
    // so that one every tenth frame does not allocate megabytes each time.
    std::vector<uint32_t> snapshotPixels_;
    std::unique_ptr<Command[]> queue_;  // the drawing thread's queue, if there is one
    static constexpr uint32_t queueSize = 8192;  // commands; a power of two

    // The two threads' own fields are kept on separate cache lines, so that
    // neither slows the other down by writing next to what it reads.
    //
    // The simulation's side: the held erase and the commands written, some
    // not yet published.
    alignas(64) const Ball* erasedBall_ = nullptr;
    PixelCentre erasedCentre_;
    double erasedRadius_ = 0.0;
    uint32_t written_ = 0;
    uint32_t doneSeen_ = 0;  // done_ as last read: room is looked for again only when this says full
    // Whether commands go to the queue now; only the simulation's thread
    // reads or writes it, and it changes only with the queue empty and the
    // surfaces let go by whichever side drew.
    bool useThread_ = false;
    // Automatic mode: the chooser, when the step now running began, and
    // whether it drew.
    std::unique_ptr<DrawModeChooser> chooser_;
    std::chrono::steady_clock::time_point stepBegan_;
    bool stepTimed_ = false;
    bool drewThisStep_ = false;
    int64_t threadedSteps_ = 0;
    int64_t inlineSteps_ = 0;
    bool reportModes_ = false;
    bool reportedMode_ = false;
    bool lastReported_ = false;

    // The drawing side (the simulation's own thread when drawing inline):
    // the surfaces' locks during a batch.
    alignas(64) RenderSurfaces::Lock batch_;
    int drawsInBatch_ = 0;

    // The queue's counters run freely and wrap. Only the simulation's thread
    // writes published_; only the drawing thread writes done_.
    alignas(64) std::atomic<uint32_t> published_{0};
    std::atomic<bool> drawerSleeping_{false};
    alignas(64) std::atomic<uint32_t> done_{0};
    std::atomic<bool> producerWaiting_{false};
    std::thread thread_;
};

}  // namespace caloria
