#pragma once
// The drawing half of a simulation host on in-memory surfaces. The desktop
// program shows window() on screen and the batch runner keeps it in memory;
// each adds the start-up dialogs its own way.
#include <cstdint>
#include <mutex>

#include "sim/host.h"
#include "ui/render/renderer.h"

namespace caloria {

struct SimulationState;

class SurfaceHost : public SimulationHost {
public:
    // The state gives the surfaces' size and the balls that repaintAll draws;
    // it must outlive the host.
    explicit SurfaceHost(const SimulationState& state);

    // Balls are drawn in batches under both surfaces' locks, taken once for
    // many discs instead of four times per ball. A batch lets go after the
    // current disc as soon as another thread waits for a surface, so a paint
    // waits at most one disc and never sees half of one.
    void drawBall(const Ball& ball, uint32_t color) override;
    // The sweep is over: the surfaces are let go.
    void sweepFinished() override;
    void repaintAll() override;
    void drawFrameCounter(int32_t number) override;
    // A bitmap of the window surface.
    bool writeSnapshot(const char* path) override;

    // The window surface replaced by the back buffer (a paint of the window).
    void paintWindow();

    RenderSurfaces& surfaces() { return surfaces_; }
    Surface& window() { return surfaces_.window; }
    Surface& backBuffer() { return surfaces_.backBuffer; }

private:
    void endBatch();

    const SimulationState& state_;
    RenderSurfaces surfaces_;
    std::unique_lock<std::mutex> windowLock_;
    std::unique_lock<std::mutex> backLock_;
    int drawsInBatch_ = 0;
};

}  // namespace caloria
