// The drawing kernels of the step: every ball is erased and drawn once per
// step, on both surfaces.
#include <benchmark/benchmark.h>

#include <memory>

#include "sim/state.h"
#include "sim/trunc.h"
#include "ui/render/renderer.h"
#include "ui/render/surface.h"

namespace caloria {
namespace {

// The radius is the argument in tenths: 20, 43, 151, 500.
double radiusOf(const benchmark::State& run) { return static_cast<double>(run.range(0)) / 10.0; }

// One disc in the ball's colour at a place that walks over the room, as
// drawBall gives it, on one surface.
void BM_DrawDisc(benchmark::State& run) {
    const double r = radiusOf(run);
    Surface surface(1210, 700);
    int px = 100;
    for (auto _ : run) {
        surface.drawDisc(truncToInt32(px - r), truncToInt32(300 - r), truncToInt32(px + r), truncToInt32(300 + r),
                         0x00336699u);
        px = px < 1100 ? px + 1 : 100;
    }
    benchmark::DoNotOptimize(surface.pixel(0, 0));
    const double side = 2.0 * r;
    run.counters["pixels/s"] = benchmark::Counter(side * side * 0.785398 * static_cast<double>(run.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DrawDisc)->Arg(20)->Arg(43)->Arg(151)->Arg(500);

// The erase in black, which writes each row as one span.
void BM_EraseDisc(benchmark::State& run) {
    const double r = radiusOf(run);
    Surface surface(1210, 700);
    for (auto _ : run) {
        surface.drawDisc(truncToInt32(600 - r), truncToInt32(300 - r), truncToInt32(600 + r), truncToInt32(300 + r), 0);
    }
    benchmark::DoNotOptimize(surface.pixel(0, 0));
}
BENCHMARK(BM_EraseDisc)->Arg(20)->Arg(43)->Arg(151)->Arg(500);

// What moveBall does per ball: erase at the old place, draw at the new one,
// on the window surface alone while the back buffer equals it (second
// argument 0), or on both surfaces (1).
void BM_DrawBall(benchmark::State& run) {
    auto state = std::make_unique<SimulationState>();
    RenderSurfaces surfaces(*state, run.range(1) == 0 ? SurfaceDrawing::Once : SurfaceDrawing::Twice);
    Ball ball;
    ball.radius = radiusOf(run);
    ball.color = 0x00336699u;
    ball.x = -500.0;
    for (auto _ : run) {
        surfaces.drawBall(ball, 0);
        ball.x = ball.x < 500.0 ? ball.x + 0.73 : -500.0;
        surfaces.drawBall(ball, ball.color);
    }
    benchmark::DoNotOptimize(surfaces.window().pixel(0, 0));
}
BENCHMARK(BM_DrawBall)->ArgsProduct({{20, 43, 151, 500}, {0, 1}});

}  // namespace
}  // namespace caloria
