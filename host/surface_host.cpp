#include "host/surface_host.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define CALORIA_STREAM_COMMANDS 1
#endif
// ThreadSanitizer does not see streaming stores; under it the queue is
// written plainly, so that it checks every hand-over.
#if defined(__SANITIZE_THREAD__)
#undef CALORIA_STREAM_COMMANDS
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#undef CALORIA_STREAM_COMMANDS
#endif
#endif

#include <cmath>

#include "io/disk_space.h"
#include "io/snapshot.h"
#include "io/text_format.h"
#include "sim/state.h"
#include "render/thread_wait.h"

namespace caloria {

namespace {
// Draws per batch at most, so that a reader that does not announce itself
// still gets the surfaces now and then.
constexpr int maxDrawsPerBatch = 512;
// Commands are handed over in groups: fewer shared writes, and the drawing
// thread still follows closely.
constexpr uint32_t publishEvery = 32;

// Sleeping and waking. Two threads sleep on the queue's counters, each woken
// by the other:
//
//   - the drawing thread, out of work, sleeps on published_ and raises
//     drawerSleeping_; the simulation, after publishing, wakes it when it sees
//     the flag (publish);
//   - the simulation, finding the queue full or waiting for the drawing to
//     finish, sleeps on done_ and raises producerWaiting_; the drawing thread,
//     after advancing done_, wakes it when it sees the flag.
//
// Both pairs have the same shape: the sleeper stores its flag and then loads
// the counter; the waker stores the counter and then loads the flag. Each
// side stores one variable and loads the other, so with acquire and release
// alone both loads may see the old values (each store can still sit in its
// core's store buffer): the sleeper would find no new work and sleep, and the
// waker would find no sleeper and skip the wake-up, and both would wait for
// ever. Sequentially consistent stores and loads put the four accesses in one
// order that both threads see, so at least one side sees the other's store:
// the sleeper finds the new count and does not sleep, or the waker sees the
// flag and wakes it. The wait itself returns at once when the counter has
// already moved on, which covers a store that lands between the load and the
// sleep. The flags spare the waker a system call when nobody sleeps, which is
// nearly always, since each side spins a while before sleeping.

// On a single hardware thread the two threads would only take turns, so
// automatic mode has no drawing thread there.
bool drawingThreadWanted(DrawMode mode) {
    switch (mode) {
        case DrawMode::Inline: return false;
        case DrawMode::Threaded: return true;
        case DrawMode::Automatic: break;
    }
    return std::thread::hardware_concurrency() > 1;
}

double secondsBetween(std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}
}  // namespace

SurfaceHost::SurfaceHost(const SimulationState& state, DrawMode mode, SurfaceDrawing drawing,
                         DrawModeTiming timing)
    : state_(state), surfaces_(state, drawing), batch_(surfaces_) {
    if (drawingThreadWanted(mode)) {
        queue_ = std::make_unique<Command[]>(queueSize);
        thread_ = std::thread([this] { drawingThread(); });
        useThread_ = true;
        if (mode == DrawMode::Automatic) {
            chooser_ = std::make_unique<DrawModeChooser>(timing);
            useThread_ = chooser_->threaded();
        }
    }
}

SurfaceHost::~SurfaceHost() {
    if (thread_.joinable()) {
        useDrawingThread(true);  // the stop goes through the queue
        flushErase();
        submit(Command{{}, {}, 0.0, 0, Kind::Stop});
        publish();
        thread_.join();
    }
    endBatch();
}

// ---- the simulation's side ----

void SurfaceHost::drawBall(const Ball& ball, uint32_t color) {
    drewThisStep_ = true;
    const PixelCentre centre = pixelCentre(surfaces_.mapping(), ball.x, ball.y);
    if (color == 0) {
        flushErase();
        erasedBall_ = &ball;
        erasedCentre_ = centre;
        erasedRadius_ = ball.radius;
        return;
    }
    // A move keeps the radius, so the erase and the draw share it.
    if (erasedBall_ == &ball && erasedRadius_ == ball.radius) {
        erasedBall_ = nullptr;
        submit(Command{erasedCentre_, centre, ball.radius, color, Kind::Move});
    } else {
        flushErase();
        submit(Command{{}, centre, ball.radius, color, Kind::Draw});
    }
}

void SurfaceHost::flushErase() {
    if (erasedBall_ == nullptr) return;
    erasedBall_ = nullptr;
    submit(Command{{}, erasedCentre_, erasedRadius_, 0, Kind::Draw});
}

void SurfaceHost::store(Command& slot, const Command& command) {
#ifdef CALORIA_STREAM_COMMANDS
    // Written past the caches: the simulation never reads a command again,
    // and the queue streaming through its own caches would push out the
    // balls it works on, and make the drawing thread take each line from it.
    // publish() fences these stores before handing them over.
    static_assert(sizeof(Command) == 32 && alignof(Command) == 32, "a command is two aligned 16-byte stores");
    __m128i* to = reinterpret_cast<__m128i*>(&slot);
    const __m128i* from = reinterpret_cast<const __m128i*>(&command);
    _mm_stream_si128(to, _mm_loadu_si128(from));
    _mm_stream_si128(to + 1, _mm_loadu_si128(from + 1));
#else
    slot = command;
#endif
}

void SurfaceHost::submit(const Command& command) {
    if (!useThread_) {
        execute(command);
        return;
    }
    if (written_ - doneSeen_ >= queueSize) {
        // Full as last seen: wait for the drawing thread to make room.
        publish();
        doneSeen_ = spinThenWait(done_, producerWaiting_, [&](uint32_t done) { return written_ - done < queueSize; });
    }
    store(queue_[written_ & (queueSize - 1)], command);
    ++written_;
    if (written_ - published_.load(std::memory_order_relaxed) >= publishEvery) publish();
}

void SurfaceHost::publish() {
    if (!queue_) return;
#ifdef CALORIA_STREAM_COMMANDS
    // Streaming stores are not ordered by the store that publishes them.
    _mm_sfence();
#endif
    published_.store(written_, std::memory_order_seq_cst);
    if (drawerSleeping_.load(std::memory_order_seq_cst)) wakeOne(published_);
}

void SurfaceHost::finishDrawing() {
    flushErase();
    if (!useThread_) {
        endBatch();
        return;
    }
    publish();
    doneSeen_ = spinThenWait(done_, producerWaiting_, [&](uint32_t done) { return done == written_; });
}

void SurfaceHost::sweepFinished() {
    flushErase();
    if (useThread_) {
        // The drawing thread lets the surfaces go when it runs out of work.
        publish();
    } else {
        endBatch();
    }
    if (drewThisStep_) (useThread_ ? threadedSteps_ : inlineSteps_) += 1;
    if (chooser_) chooseAtStepBoundary();
    drewThisStep_ = false;
}

void SurfaceHost::useDrawingThread(bool threaded) {
    if (!queue_) threaded = false;
    if (threaded == useThread_) return;
    if (threaded) {
        // The simulation's thread lets the surfaces go before the drawing
        // thread may take them; the first command published hands them over.
        endBatch();
        useThread_ = true;
    } else {
        // The drawing thread lets the surfaces go before it reports its
        // queue empty.
        finishDrawing();
        useThread_ = false;
    }
}

void SurfaceHost::chooseAtStepBoundary() {
    using Clock = std::chrono::steady_clock;
    // One clock read a step: the time since the last boundary, and the start
    // of the next step unless a wait or a switch follows.
    Clock::time_point now = Clock::now();
    // The first step is not timed (it began with the start-up), nor are
    // steps that drew nothing.
    if (stepTimed_ && drewThisStep_) {
        if (chooser_->stepDone(secondsBetween(stepBegan_, now)) == DrawModeChooser::Next::Drain) {
            finishDrawing();
            const Clock::time_point drained = Clock::now();
            chooser_->drained(secondsBetween(now, drained));
            now = drained;
        }
        if (chooser_->threaded() != useThread_) {
            useDrawingThread(chooser_->threaded());
            now = Clock::now();
        }
        if (chooser_->takeDecision() && reportModes_ && (!reportedMode_ || lastReported_ != useThread_)) {
            print(formatText("Drawing %s: %.2f ms a step on the drawing thread, %.2f ms inline\n",
                             useThread_ ? "on its own thread" : "inline", 1000.0 * chooser_->threadedStepSeconds(),
                             1000.0 * chooser_->inlineStepSeconds()));
            reportedMode_ = true;
            lastReported_ = useThread_;
            now = Clock::now();
        }
    }
    stepTimed_ = true;
    stepBegan_ = now;
}

std::string SurfaceHost::drawModeSummary() const {
    const int64_t steps = threadedSteps_ + inlineSteps_;
    if (steps == 0) return "none";
    const long share = std::lround(100.0 * static_cast<double>(threadedSteps_) / static_cast<double>(steps));
    if (chooser_) return "auto(thread " + std::to_string(share) + "%)";
    if (inlineSteps_ == 0) return "thread";
    if (threadedSteps_ == 0) return "inline";
    return "switched(thread " + std::to_string(share) + "%)";
}

void SurfaceHost::repaintAll() {
    finishDrawing();
    surfaces_.repaintAll(state_.balls);
}

void SurfaceHost::drawFrameCounter(int32_t number) {
    finishDrawing();
    surfaces_.drawFrameCounter(number);
}

IoResult SurfaceHost::writeSnapshot(const char* path) {
    finishDrawing();
    // One capture under the window's lock; the file is written without it.
    const Surface& window = surfaces_.window();
    snapshotPixels_.resize(static_cast<size_t>(window.width()) * static_cast<size_t>(window.height()));
    window.copyPixelsTo(snapshotPixels_.data());
    return writeSnapshotBitmap(
        PixelView{snapshotPixels_.data(), window.width(), window.height(),
                  window.width() * static_cast<int>(sizeof(uint32_t))},
        path);
}

uint64_t SurfaceHost::snapshotFileBytes() const {
    const Surface& window = surfaces_.window();
    return caloria::snapshotFileBytes(window.width(), window.height());
}

VolumeSpace SurfaceHost::outputVolumeSpace(const char* folder) {
    VolumeSpace space;
    space.known = queryVolumeSpace(folder, space.freeBytes, space.volumeBytes);
    return space;
}

void SurfaceHost::paintWindow() {
    surfaces_.paintWindow();
}

// ---- the drawing side ----

void SurfaceHost::drawingThread() {
    uint32_t read = 0;
    for (;;) {
        const uint32_t available = published_.load(std::memory_order_acquire);
        if (available == read) {
            // Out of work: let the surfaces go before saying so, so that a
            // finished picture can be read at once.
            endBatch();
            done_.store(read, std::memory_order_seq_cst);
            if (producerWaiting_.load(std::memory_order_seq_cst)) wakeOne(done_);
            spinThenWait(published_, drawerSleeping_, [&](uint32_t published) { return published != read; });
            continue;
        }
        while (read != available) {
            const Command& command = queue_[read & (queueSize - 1)];
            if (command.kind == Kind::Stop) {
                endBatch();
                done_.store(read + 1, std::memory_order_seq_cst);
                return;
            }
            execute(command);
            ++read;
            // Room for the simulation now and then; the last count is left to
            // the idle branch, after the surfaces are let go.
            if (read % publishEvery == 0 && read != available) {
                done_.store(read, std::memory_order_seq_cst);
                if (producerWaiting_.load(std::memory_order_seq_cst)) wakeOne(done_);
            }
        }
    }
}

void SurfaceHost::execute(const Command& c) {
    if (!batch_.holding()) {
        batch_.take();
        drawsInBatch_ = 0;
    }
    const DiscBounds b = discAround(c.to, c.radius);
    if (c.kind == Kind::Move) {
        batch_.moveDisc(discAround(c.from, c.radius), b, c.color);
    } else {
        batch_.drawDisc(b, c.color);
    }
    releaseSurfacesIfWanted();
}

void SurfaceHost::releaseSurfacesIfWanted() {
    if (++drawsInBatch_ >= maxDrawsPerBatch || batch_.wanted()) {
        endBatch();
        // Let the waiting thread in before taking the surfaces again.
        while (batch_.wanted()) std::this_thread::yield();
    }
}

void SurfaceHost::endBatch() {
    if (batch_.holding()) batch_.release();
}

}  // namespace caloria
