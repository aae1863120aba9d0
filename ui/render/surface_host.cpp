#include "ui/render/surface_host.h"

#include <thread>

#include "io/snapshot.h"
#include "sim/state.h"

namespace caloria {

namespace {
// Draws per batch at most, so that a reader that does not announce itself
// still gets the surfaces now and then.
constexpr int maxDrawsPerBatch = 512;
}  // namespace

SurfaceHost::SurfaceHost(const SimulationState& state)
    : state_(state),
      surfaces_(state),
      windowLock_(surfaces_.window.mutex(), std::defer_lock),
      backLock_(surfaces_.backBuffer.mutex(), std::defer_lock) {}

void SurfaceHost::drawBall(const Ball& ball, uint32_t color) {
    if (!windowLock_.owns_lock()) {
        std::lock(windowLock_, backLock_);
        drawsInBatch_ = 0;
    }
    surfaces_.drawBallUnlocked(ball, color);
    if (++drawsInBatch_ >= maxDrawsPerBatch || surfaces_.window.hasWaiter() || surfaces_.backBuffer.hasWaiter()) {
        endBatch();
        // Let the waiting thread in before taking the surfaces again.
        while (surfaces_.window.hasWaiter() || surfaces_.backBuffer.hasWaiter()) std::this_thread::yield();
    }
}

void SurfaceHost::endBatch() {
    if (windowLock_.owns_lock()) {
        backLock_.unlock();
        windowLock_.unlock();
    }
}

void SurfaceHost::sweepFinished() { endBatch(); }

void SurfaceHost::repaintAll() {
    endBatch();
    surfaces_.repaintAll(state_.balls);
}

void SurfaceHost::drawFrameCounter(int32_t number) {
    endBatch();
    surfaces_.drawFrameCounter(number);
}

bool SurfaceHost::writeSnapshot(const char* path) {
    endBatch();
    return writeSnapshotBitmap(surfaces_.window, path);
}

void SurfaceHost::paintWindow() {
    surfaces_.paintWindow();
}

}  // namespace caloria
