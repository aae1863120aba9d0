// What the statistics window costs the steps, side by side: one run on a
// worker thread, as the desktop runs it (its recorder, a sample every 10
// steps, at most 4000 kept), and the window thread alternating blocks with
// the statistics window closed and open (closed, open, open, closed, ...), so
// that a drift of the machine's speed falls on both. Prints first what one
// refresh costs the window thread, whole and in its parts (the copy, the
// layout, the painting by kind of primitive), then the steps per second of
// each block, of wall-clock time and of the worker's own processor time, and
// the ratios of the medians.
//
// Usage: caloria-live-window-cost [mixed|fixed16] [block seconds] [block pairs] [warm-up steps] [steps between samples]
// Needs a display (xvfb-run) or QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <ctime>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "loop/run_state.h"
#include "loop/loop.h"
#include "scenes/scenes.h"
#include "sim/contact_search.h"
#include "sim/state.h"
#include "stats/recorder.h"
#include "tests/support/quiet_host.h"
#include "ui/qt/qt_chart_painter.h"
#include "ui/qt/statistics_window.h"

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The calling thread's processor time.
double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    const std::string room = argc > 1 ? argv[1] : "mixed";
    const double blockSeconds = argc > 2 ? std::atof(argv[2]) : 5.0;
    const int pairs = argc > 3 ? std::atoi(argv[3]) : 6;
    const long warmUp = argc > 4 ? std::atol(argv[4]) : 2000;
    const int every = argc > 5 ? std::atoi(argv[5]) : static_cast<int>(caloria::StatisticsRecorder::defaultEvery);

    auto state = std::make_unique<caloria::RunState>();
    if (room == "fixed16") {
        caloria::test::fixedPreset(*state, 16, 1);
    } else {
        caloria::test::mixedDefault(*state, 1);
    }
    caloria::StatisticsRecorder recorder({every, -1, 0, caloria::StatisticsRecorder::desktopSamples});
    recorder.started(*state);

    std::atomic<long> steps{0};
    // The worker's processor time, as of its latest step: on a busy machine
    // the steps per second of processor time tell what the window costs the
    // steps themselves (the caches, the lock), apart from the share of the
    // processors the scheduler gives the worker.
    std::atomic<double> workerSeconds{0.0};
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        caloria::test::QuietHost host;
        caloria::FastContactSearch search;
        while (!stop.load(std::memory_order_relaxed)) {
            recorder.beforeStep(*state, 0);
            caloria::runStep(*state, host, search, false, recorder.stepBudget());
            recorder.afterStep(*state, caloria::StepResult{});
            workerSeconds.store(threadSeconds(), std::memory_order_relaxed);
            steps.fetch_add(1, std::memory_order_release);
        }
    });
    while (steps.load() < warmUp) waitMs(50);

    caloria::StatisticsWindow window([&] { return &recorder; }, [](int) {});
    QWidget main;  // stands where the main window would
    main.setGeometry(10, 30, 1210, 700);
    std::vector<double> closed, open, closedCpu, openCpu, busyOpen;
    {
        // What one refresh costs the window thread: the copy, the layout and
        // the paint.
        window.toggle(main);
        waitMs(300);
        // The window thread's own processor time: on a busy machine the
        // wall clock would count the other threads' turns too.
        timespec from{}, to{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &from);
        const int refreshes = 20;
        for (int i = 0; i < refreshes; ++i) {
            window.refresh();
            window.repaint();
        }
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &to);
        const double ms = (static_cast<double>(to.tv_sec - from.tv_sec) * 1e3 +
                           static_cast<double>(to.tv_nsec - from.tv_nsec) * 1e-6) / refreshes;
        std::printf("one refresh with its paint: %.2f ms of the window thread's processor time, %.1f %% of a core "
                    "at %d refreshes a second\n", ms, ms * 1e-1 * (1000.0 / caloria::LiveStatistics::refreshMs) / 1.0 / 1.0,
                    1000 / caloria::LiveStatistics::refreshMs);
        window.toggle(main);

        // The same refresh in its parts, each on its own, on this thread.
        const auto cpuMs = [&](auto&& part) {
            const double from = threadSeconds();
            for (int i = 0; i < refreshes; ++i) part();
            return (threadSeconds() - from) * 1e3 / refreshes;
        };
        caloria::RunStatistics copy;
        const double copyMs = cpuMs([&] { copy = recorder.snapshot(); });
        caloria::LiveStatistics live;
        const double layOutMs = cpuMs([&] { live.refresh(copy, 0.0, true); });
        QImage image(caloria::LiveStatistics::width, caloria::LiveStatistics::height, QImage::Format_RGB32);
        const double paintMs = cpuMs([&] {
            image.fill(Qt::white);
            QPainter painter(&image);
            caloria::QtChartPainter chartPainter(painter);
            live.draw(chartPainter);
        });
        {
            struct Timing final : caloria::plot::Painter {
                caloria::QtChartPainter& inner;
                double ms[7] = {};
                int n[7] = {};
                explicit Timing(caloria::QtChartPainter& p) : inner(p) {}
                void at(int k, const std::function<void()>& f) { const double t = threadSeconds(); f(); ms[k] += (threadSeconds() - t) * 1e3; ++n[k]; }
                void setOrigin(int x, int y) { inner.setOrigin(x, y); }
                void canvas(const caloria::plot::Canvas& c) override { at(0, [&] { inner.canvas(c); }); }
                void line(const caloria::plot::Line& c) override { at(1, [&] { inner.line(c); }); }
                void rect(const caloria::plot::Rect& c) override { at(2, [&] { inner.rect(c); }); }
                void circle(const caloria::plot::Circle& c) override { at(3, [&] { inner.circle(c); }); }
                void path(const caloria::plot::Path& c) override { at(4, [&] { inner.path(c); }); }
                void text(const caloria::plot::Text& c) override { at(5, [&] { inner.text(c); }); }
                void clip(const caloria::plot::Clip& c) override { at(6, [&] { inner.clip(c); }); }
                void unclip() override { inner.unclip(); }
                void crisp() override { inner.crisp(); }
                void uncrisp() override { inner.uncrisp(); }
            };
            QPainter painter(&image);
            caloria::QtChartPainter chartPainter(painter);
            Timing timing(chartPainter);
            for (int i = 0; i < refreshes; ++i) live.draw(timing);
            const char* names[] = {"canvas", "line", "rect", "circle", "path", "text", "clip"};
            for (int k = 0; k < 7; ++k) std::printf("  %s: %d, %.2f ms\n", names[k], timing.n[k] / refreshes, timing.ms[k] / refreshes);
        }
        std::printf("its parts: the copy %.2f ms, the figures and charts laid out %.2f ms, painted %.2f ms\n", copyMs,
                    layOutMs, paintMs);
    }
    std::printf("balls=%zu warm-up=%ld every=%d samples at start=%zu\n", static_cast<size_t>(state->balls.count), warmUp, every,
                recorder.snapshot().series.size());
    for (int block = 0; block < 4 * pairs; ++block) {
        // closed, open, open, closed: each pair of pairs balanced in time.
        const bool isOpen = (block % 4 == 1) || (block % 4 == 2);
        if (isOpen != window.isVisible()) window.toggle(main);
        waitMs(300);  // settle after the switch, uncounted
        const long before = steps.load(std::memory_order_acquire);
        const double workerBefore = workerSeconds.load(std::memory_order_relaxed);
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadSeconds();
        waitMs(static_cast<int>(blockSeconds * 1000));
        const double wall = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        const long after = steps.load(std::memory_order_acquire);
        const double rate = static_cast<double>(after - before) / wall;
        const double cpuRate = static_cast<double>(after - before) / (workerSeconds.load(std::memory_order_relaxed) - workerBefore);
        (isOpen ? open : closed).push_back(rate);
        (isOpen ? openCpu : closedCpu).push_back(cpuRate);
        const double busy = 100.0 * (threadSeconds() - cpuBefore) / wall;
        if (isOpen) busyOpen.push_back(busy);
        std::printf("block %2d %-6s %8.1f steps/s, %8.1f a second of the worker's processor time, the window thread busy "
                    "%.1f %% of the time\n", block, isOpen ? "open" : "closed", rate, cpuRate, busy);
        std::fflush(stdout);
    }
    stop = true;
    worker.join();
    const double c = median(closed), o = median(open);
    // Each run of four blocks (closed, open, open, closed) as one ratio: the
    // machine's drift over the four falls on both halves alike.
    std::vector<double> ratios;
    for (size_t q = 0; q + 1 < closed.size(); q += 2) ratios.push_back((open[q] + open[q + 1]) / (closed[q] + closed[q + 1]));
    std::printf("room=%s balls=%zu samples kept=%zu closed=%.1f open=%.1f steps/s (medians of %zu blocks) "
                "open/closed=%.4f; median of the %zu four-block ratios=%.4f\n",
                room.c_str(), static_cast<size_t>(state->balls.count), recorder.snapshot().series.size(), c, o,
                closed.size(), o / c, ratios.size(), median(ratios));
    std::printf("steps a second of the worker's processor time: closed=%.1f open=%.1f open/closed=%.4f; "
                "the window thread busy %.2f %% of the time while open (medians)\n",
                median(closedCpu), median(openCpu), median(openCpu) / median(closedCpu), median(busyOpen));
    return 0;
}
