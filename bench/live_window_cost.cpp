// What the statistics window costs the steps, side by side: one run on a
// worker thread, as the desktop runs it (its recorder, a sample every 10
// steps, at most 4000 kept), and the window thread alternating blocks with
// the statistics window closed and open (closed, open, open, closed, ...), so
// that a drift of the machine's speed falls on both. Prints the steps per
// second of each block and the ratio of the medians.
//
// Usage: caloria-live-window-cost [mixed|fixed16] [block seconds] [block pairs] [warm-up steps] [steps between samples]
// Needs a display (xvfb-run) or QT_QPA_PLATFORM=offscreen.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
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
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        caloria::test::QuietHost host;
        caloria::FastContactSearch search;
        while (!stop.load(std::memory_order_relaxed)) {
            recorder.beforeStep(*state, 0);
            caloria::runStep(*state, host, search, false, recorder.stepBudget());
            recorder.afterStep(*state, caloria::StepResult{});
            steps.fetch_add(1, std::memory_order_relaxed);
        }
    });
    while (steps.load() < warmUp) waitMs(50);

    caloria::StatisticsWindow window([&] { return &recorder; }, [](int) {});
    QWidget main;  // stands where the main window would
    main.setGeometry(10, 30, 1210, 700);
    std::vector<double> closed, open;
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
    }
    std::printf("balls=%zu warm-up=%ld every=%d samples at start=%zu\n", static_cast<size_t>(state->balls.count), warmUp, every,
                recorder.snapshot().series.size());
    for (int block = 0; block < 4 * pairs; ++block) {
        // closed, open, open, closed: each pair of pairs balanced in time.
        const bool isOpen = (block % 4 == 1) || (block % 4 == 2);
        if (isOpen != window.isVisible()) window.toggle(main);
        waitMs(300);  // settle after the switch, uncounted
        const long before = steps.load();
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadSeconds();
        waitMs(static_cast<int>(blockSeconds * 1000));
        const double wall = static_cast<double>(clock.nsecsElapsed()) * 1e-9;
        const double rate = static_cast<double>(steps.load() - before) / wall;
        (isOpen ? open : closed).push_back(rate);
        std::printf("block %2d %-6s %8.1f steps/s, the window thread busy %.1f %% of the time\n", block,
                    isOpen ? "open" : "closed", rate, 100.0 * (threadSeconds() - cpuBefore) / wall);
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
    return 0;
}
