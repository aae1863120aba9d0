// The drawing kernels of the step: every ball is erased and drawn once per
// step, on both surfaces; and the whole drawing side of real steps.
#include <benchmark/benchmark.h>

#include <memory>
#include <unordered_map>
#include <vector>

#include "loop/run_state.h"
#include "sim/contact_search.h"
#include "loop/loop.h"
#include "sim/state.h"
#include "sim/trunc.h"
#include "tests/support/quiet_host.h"
#include "scenes/scenes.h"
#include "render/renderer.h"
#include "render/surface.h"
#include "host/surface_host.h"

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
        Surface::Lock(surface).drawDisc(truncToInt32(px - r), truncToInt32(300 - r), truncToInt32(px + r), truncToInt32(300 + r),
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
        Surface::Lock(surface).drawDisc(truncToInt32(600 - r), truncToInt32(300 - r), truncToInt32(600 + r), truncToInt32(300 + r), 0);
    }
    benchmark::DoNotOptimize(surface.pixel(0, 0));
}
BENCHMARK(BM_EraseDisc)->Arg(20)->Arg(43)->Arg(151)->Arg(500);

// What moveBall does per ball: erase at the old place, draw at the new one,
// on the window surface alone while the back buffer equals it (second
// argument 0), or on both surfaces (1).
void BM_DrawBall(benchmark::State& run) {
    auto state = std::make_unique<RunState>();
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

// The draws of real steps, recorded once and replayed: the whole drawing side
// of a step (erase and draw merged, places to pixels, the discs) without the
// physics around it. Set against the step without drawing (bench_contact's
// stepWithoutDrawing), it says what drawing adds when nothing else competes
// for the caches.
class RecordingHost : public test::QuietHost {
public:
    struct Draw {
        size_t ball;  // index in list order
        double x;
        double y;
        double radius;
        uint32_t color;
    };
    explicit RecordingHost(const SimulationState& state) {
        for (const Ball* b = state.balls.first; b != nullptr; b = b->next) index.emplace(b, index.size());
    }
    void drawBall(const Ball& ball, uint32_t color) override {
        draws.push_back({index.at(&ball), ball.x, ball.y, ball.radius, color});
    }
    void sweepFinished() override { draws.push_back({index.size(), 0.0, 0.0, 0.0, 0}); }

    std::unordered_map<const Ball*, size_t> index;
    std::vector<Draw> draws;
};

struct RecordedSteps {
    explicit RecordedSteps(void (*setup)(SimulationState&)) {
        setup(state);
        auto search = makeContactSearch(false);
        test::QuietHost quiet;
        for (int i = 0; i < 50; ++i) runStep(state, quiet, *search, false);
        RecordingHost recorder(state);
        for (int i = 0; i < steps; ++i) runStep(state, recorder, *search, true);
        draws = std::move(recorder.draws);
        balls.resize(recorder.index.size());
    }
    static constexpr int steps = 10;
    RunState state;
    std::vector<RecordingHost::Draw> draws;
    std::vector<Ball> balls;
};

void fixedPreset16(SimulationState& s) { test::fixedPreset(s, 16, 1); }
void mixedDefault(SimulationState& s) { test::mixedDefault(s, 1); }
void randomDefault(SimulationState& s) { test::randomDefault(s, 1); }

// Argument: 0 draws inline, 1 on the drawing thread.
void replaySteps(benchmark::State& run, void (*setup)(SimulationState&)) {
    static std::unordered_map<void (*)(SimulationState&), std::unique_ptr<RecordedSteps>> recorded;
    auto& steps = recorded[setup];
    if (!steps) steps = std::make_unique<RecordedSteps>(setup);
    test::QuietSurfaceHost host(steps->state, run.range(0) == 0 ? DrawMode::Inline : DrawMode::Threaded);
    for (auto _ : run) {
        for (const RecordingHost::Draw& d : steps->draws) {
            if (d.ball == steps->balls.size()) {
                host.sweepFinished();
                continue;
            }
            Ball& ball = steps->balls[d.ball];
            ball.x = d.x;
            ball.y = d.y;
            ball.radius = d.radius;
            host.drawBall(ball, d.color);
        }
        host.finishDrawing();
    }
    run.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(RecordedSteps::steps * run.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(replaySteps, random, randomDefault)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replaySteps, mixed, mixedDefault)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(replaySteps, fixed16, fixedPreset16)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace caloria
