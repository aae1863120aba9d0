// The statistics window: opened from the menu and from its keys, its charts
// drawn from the recorder's series up to its last sample, closed by its close
// box and its key, and opened again; and the QPainter painter putting the
// charts' primitives where they say.
#include <QAction>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTest>
#include <memory>

#include "loop/run_state.h"
#include "loop/loop.h"
#include "report/chart.h"
#include "scenes/scenes.h"
#include "shell_test_support.h"
#include "sim/contact_search.h"
#include "sim/state.h"
#include "stats/recorder.h"
#include "tests/support/quiet_host.h"
#include "ui/qt/desktop_host.h"
#include "ui/qt/main_window.h"
#include "ui/qt/qt_chart_painter.h"
#include "ui/qt/statistics_window.h"

using namespace caloria;
using caloria::testing::RecordingConsole;

namespace {

// Whether the rectangle of img holds a pixel of colour (0x00BBGGRR), give or
// take a little for smoothing.
bool holdsColour(const QImage& img, const QRect& area, uint32_t colour) {
    const QColor want = QtChartPainter::colour(colour);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 24) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

class StatisticsWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        state_ = std::make_unique<RunState>();
        test::mixedDefault(*state_, 3);
        console_ = std::make_unique<RecordingConsole>();
        host_ = std::make_unique<DesktopHost>(*state_, *console_);
        recorder_ = std::make_unique<StatisticsRecorder>(StatisticsRecorder::Settings{5, -1, 0, 64});
        window_ = std::make_unique<MainWindow>(*state_, *host_, *console_, [] {});
        host_->setMainWindow(window_.get());
        window_->setStatistics(recorder_.get());
        window_->show();
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }
    void cleanup() { window_.reset(); }

    void opensFromTheMenuAndTheKeysAndClosesByItsBoxAndItsKey() {
        runSteps(40);
        QVERIFY(window_->statisticsWindow() == nullptr);  // nothing made until asked for
        QAction* item = window_->commandAction(commandStatistics);
        QVERIFY(item != nullptr);
        QCOMPARE(item->text(), QStringLiteral("&Statistics"));
        item->trigger();
        StatisticsWindow* statistics = window_->statisticsWindow();
        QVERIFY(statistics != nullptr);
        QVERIFY(QTest::qWaitForWindowExposed(statistics));
        QCOMPARE(statistics->windowTitle(), QStringLiteral("Caloria statistics"));
        // Beside the main window where the screen has room, else as near as
        // it lets, inside it.
        const QRect screen = window_->screen()->availableGeometry();
        if (screen.right() - window_->frameGeometry().right() >= statistics->frameGeometry().width() + 8) {
            QVERIFY(statistics->frameGeometry().left() > window_->frameGeometry().right());
        } else {
            // A screen narrower than the window shows it from its left edge.
            const QRect placed = statistics->frameGeometry();
            QVERIFY(placed.right() <= screen.right() || placed.left() == screen.left());
            QVERIFY(placed.left() < window_->frameGeometry().right());
        }
        checkDrawnUpToTheLastSample(*statistics);

        // Its own key closes it from its own window, the main window's opens
        // it again; the close box closes it; F7 opens it again.
        QTest::keyClick(statistics->windowHandle(), Qt::Key_V);
        QVERIFY(!statistics->isVisible());
        QTest::keyClick(window_->windowHandle(), Qt::Key_V);
        QVERIFY(statistics->isVisible());
        statistics->close();
        QVERIFY(!statistics->isVisible());
        QVERIFY(window_->isVisible());
        runSteps(20);  // the run goes on while it is closed
        QTest::keyClick(window_->windowHandle(), Qt::Key_F7);
        QVERIFY(statistics->isVisible());
        QCOMPARE(window_->statisticsWindow(), statistics);
        checkDrawnUpToTheLastSample(*statistics);
        QTest::keyClick(window_->windowHandle(), Qt::Key_F7);
        QVERIFY(!statistics->isVisible());
        // No key of the window reached the simulation's settings.
        QCOMPARE(int(state_->screenFlag.get()), 0);
        QCOMPARE(console_->output, std::string());
    }

    void refreshesWhileOpenAndNotWhileClosed() {
        runSteps(10);
        window_->toggleStatistics();
        StatisticsWindow* statistics = window_->statisticsWindow();
        QVERIFY(QTest::qWaitForWindowExposed(statistics));
        runSteps(15);
        // The timer takes the new samples on its own.
        QTRY_COMPARE(statistics->shown().run().series.back().step, int64_t(25));
        window_->toggleStatistics();
        runSteps(15);
        QTest::qWait(3 * LiveStatistics::refreshMs);
        QCOMPARE(statistics->shown().run().series.back().step, int64_t(25));
    }

    void qtPainterPutsEachPrimitiveWhereItSays() {
        plot::Drawing drawing = {
            plot::Canvas{200, 100, "t"},
            plot::Rect{10, 10, 30, 20, {true, 0x000000FF, 1.0, false, 0, 1.0, false, false}},
            plot::Line{{60, 50}, {150, 50}, 0x0000AA00, 4.0, false},
            plot::Circle{{170, 20}, 8, {true, 0x00FF0000, 1.0, false, 0, 1.0, false, false}},
            plot::Path{{{{20, 90}, {50, 60}, {80, 90}}}, true, {true, 0x0000CCCC, 1.0, false, 0, 1.0, false, false}},
            plot::Clip{100, 0, 100, 100},
            plot::Rect{0, 70, 200, 10, {true, 0x00CC00CC, 1.0, false, 0, 1.0, false, false}},
            plot::Unclip{},
        };
        QImage image(220, 120, QImage::Format_RGB32);
        image.fill(Qt::black);
        {
            QPainter painter(&image);
            QtChartPainter charts(painter);
            charts.setOrigin(10, 10);
            plot::replay(drawing, charts);
        }
        const struct {
            int x, y;
            uint32_t colour;
        } places[] = {
            {5, 5, 0x00000000},      // outside the canvas: untouched
            {15, 15, 0x00FFFFFF},    // the canvas is white
            {35, 30, 0x000000FF},    // inside the rectangle
            {115, 60, 0x0000AA00},   // on the thick line
            {180, 30, 0x00FF0000},   // the circle's centre
            {60, 95, 0x0000CCCC},    // inside the triangle
            {160, 85, 0x00CC00CC},   // the clipped band, inside the clip
            {30, 85, 0x00FFFFFF},    // the same band, outside it
        };
        for (const auto& p : places) {
            QVERIFY2(holdsColour(image, QRect(p.x, p.y, 1, 1), p.colour), qPrintable(QString("%1,%2").arg(p.x).arg(p.y)));
        }
    }

private:
    void runSteps(int steps) {
        test::QuietHost quiet;
        FastContactSearch search;
        if (!started_) {
            recorder_->started(*state_);
            started_ = true;
        }
        for (int i = 0; i < steps; ++i) {
            recorder_->beforeStep(*state_, 0);
            runStep(*state_, quiet, search, false, recorder_->stepBudget());
            recorder_->afterStep(*state_, caloria::StepResult{});
        }
    }

    // The figures and each chart's last point are the recorder's last
    // sample, and every chart is drawn in its series' colours.
    void checkDrawnUpToTheLastSample(StatisticsWindow& statistics) {
        statistics.refresh();
        const RunStatistics run = recorder_->snapshot();
        QVERIFY(run.series.size() >= 2);
        const Sample& last = run.series.back();
        const LiveStatistics& shown = statistics.shown();
        QCOMPARE(shown.run().series.back().step, last.step);
        QCOMPARE(shown.figures()[0].value, std::to_string(last.step));
        QCOMPARE(shown.charts().size(), size_t(4));
        // Temperatures, then circulation and speed: each series ends at the
        // last sample's time and value.
        const std::pair<size_t, double> ends[] = {
            {0, last.tMax}, {0, last.tMean}, {0, last.tMin}, {0, last.airTemperature}, {1, last.rmsSpeed}, {1, last.circulation}};
        size_t index[2] = {0, 0};
        for (const auto& [chart, value] : ends) {
            const plot::Series& s = shown.charts()[chart].series[index[chart]++];
            QCOMPARE(s.x.back(), last.time);
            QCOMPARE(s.y.back(), value);
        }
        // The heat budget's net line ends at the last interval's net per step.
        const plot::Series& net = shown.charts()[2].series.back();
        QCOMPARE(net.x.back(), last.time);
        QVERIFY(std::isfinite(net.y.back()));

        const QImage picture = statistics.grab().toImage();
        QCOMPARE(picture.size(), QSize(LiveStatistics::width, LiveStatistics::height));
        for (size_t i = 1; i < shown.panels().size(); ++i) {
            const LiveStatistics::Panel& panel = shown.panels()[i];
            const plot::Chart& chart = shown.charts()[i - 1];
            const QRect area(panel.x, panel.y, chart.width, chart.height);
            // The series drawn last lies on top of any it meets.
            const plot::Series& top = chart.series.back();
            QVERIFY2(holdsColour(picture, area, top.colour), chart.title.c_str());
            QVERIFY2(holdsColour(picture, area, 0x00555555), chart.title.c_str());  // its frame
        }
    }

    std::unique_ptr<RunState> state_;
    std::unique_ptr<RecordingConsole> console_;
    std::unique_ptr<DesktopHost> host_;
    std::unique_ptr<StatisticsRecorder> recorder_;
    std::unique_ptr<MainWindow> window_;
    bool started_ = false;
};

QTEST_MAIN(StatisticsWindowTest)
#include "statistics_window_test.moc"
