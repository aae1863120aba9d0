#include "ui/render/surface_host.h"

#include "io/snapshot.h"
#include "sim/state.h"

namespace caloria {

SurfaceHost::SurfaceHost(const SimulationState& state) : state_(state), surfaces_(state) {}

void SurfaceHost::drawBall(const Ball& ball, uint32_t color) {
    surfaces_.drawBall(ball, color);
}

void SurfaceHost::repaintAll() {
    surfaces_.repaintAll(state_.balls);
}

void SurfaceHost::drawFrameCounter(int32_t number) {
    surfaces_.drawFrameCounter(number);
}

bool SurfaceHost::writeSnapshot(const char* path) {
    return writeSnapshotBitmap(surfaces_.window, path);
}

void SurfaceHost::paintWindow() {
    surfaces_.paintWindow();
}

}  // namespace caloria
