/*
 * Gathers the simulation's ball draws into batches under both surface locks and merges the erase
 * and redraw of a moving ball into one operation. drawBall opens a batch when none is open and,
 * after drawing, closes it if a reader waits or the batch is full. The other simulation calls
 * first carry out the held erase and close the batch, because what they call locks the surfaces
 * itself and std::mutex is not recursive.
 */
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

void SurfaceHost::takeSurfaces() {
    // The two locks are taken and dropped together, so the window's stands for both.
    if (!windowLock_.owns_lock()) {
        // std::lock cannot deadlock with a thread that takes the same two mutexes in the other
        // order.
        std::lock(windowLock_, backLock_);
        drawsInBatch_ = 0;
    }
}

void SurfaceHost::releaseSurfacesIfWanted() {
    if (++drawsInBatch_ >= maxDrawsPerBatch || surfaces_.window.hasWaiter() || surfaces_.backBuffer.hasWaiter()) {
        endBatch();
        // Let the waiting thread in before taking the surfaces again.
        while (surfaces_.window.hasWaiter() || surfaces_.backBuffer.hasWaiter()) std::this_thread::yield();
    }
}

void SurfaceHost::drawBall(const Ball& ball, uint32_t color) {
    const DiscBounds bounds = ballBounds(surfaces_.mapping(), ball);
    if (color == 0) {
        flushErase();
        erasedBall_ = &ball;
        // The bounds are kept because the ball may have moved by the next draw. The pointer is
        // only compared, never followed.
        erasedBounds_ = bounds;
        return;
    }
    takeSurfaces();
    if (erasedBall_ == &ball) {
        const DiscBounds& o = erasedBounds_;
        Surface::moveDiscPairUnlocked(surfaces_.window, surfaces_.backBuffer, o.left, o.top, o.right, o.bottom,
                                      bounds.left, bounds.top, bounds.right, bounds.bottom, color);
        // The merged erase and redraw count as one draw towards the batch limit.
        erasedBall_ = nullptr;
    } else {
        flushErase();
        surfaces_.window.drawDiscUnlocked(bounds.left, bounds.top, bounds.right, bounds.bottom, color);
        surfaces_.backBuffer.drawDiscUnlocked(bounds.left, bounds.top, bounds.right, bounds.bottom, color);
    }
    releaseSurfacesIfWanted();
}

void SurfaceHost::flushErase() {
    if (erasedBall_ == nullptr) return;
    takeSurfaces();
    const DiscBounds& o = erasedBounds_;
    surfaces_.window.drawDiscUnlocked(o.left, o.top, o.right, o.bottom, 0);
    surfaces_.backBuffer.drawDiscUnlocked(o.left, o.top, o.right, o.bottom, 0);
    erasedBall_ = nullptr;
    releaseSurfacesIfWanted();
}

// Does nothing when no batch is open, so callers need not check.
void SurfaceHost::endBatch() {
    if (windowLock_.owns_lock()) {
        backLock_.unlock();
        windowLock_.unlock();
    }
}

void SurfaceHost::sweepFinished() {
    // The flush comes first because it may take the locks again; in the other order they could
    // stay held after the sweep.
    flushErase();
    endBatch();
}

void SurfaceHost::repaintAll() {
    // The repaint does not blacken the back buffer, so the old disc has to be erased there now;
    // erased later, it would cut a hole in the new picture.
    flushErase();
    endBatch();
    surfaces_.repaintAll(state_.balls);
}

void SurfaceHost::drawFrameCounter(int32_t number) {
    flushErase();
    endBatch();
    surfaces_.drawFrameCounter(number);
}

bool SurfaceHost::writeSnapshot(const char* path) {
    flushErase();
    endBatch();
    return writeSnapshotBitmap(surfaces_.window, path);
}

// Leaves the batch and the held erase alone, so it must not be called by a thread whose own batch
// is open.
void SurfaceHost::paintWindow() {
    surfaces_.paintWindow();
}

}  // namespace caloria
