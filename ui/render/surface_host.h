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
    //
    // An erase (colour 0) is held back until the next draw: when that draws
    // the same ball again, as every move does, the two become one operation
    // with the same resulting pixels (see Surface::moveDiscUnlocked). Any
    // other drawing first carries out the held erase.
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
    void takeSurfaces();
    void releaseSurfacesIfWanted();
    void flushErase();

    const SimulationState& state_;
    RenderSurfaces surfaces_;
    std::unique_lock<std::mutex> windowLock_;
    std::unique_lock<std::mutex> backLock_;
    int drawsInBatch_ = 0;
    const Ball* erasedBall_ = nullptr;  // the held erase, if any
    DiscBounds erasedBounds_;
};

}  // namespace caloria
