// One whole start-up clicked through the real dialogs: the worker asks for
// each dialog, the window thread runs it while the worker waits, and the
// simulation then runs and is shown.
#include <QTest>
#include <QWindow>
#include <atomic>
#include <memory>
#include <thread>

#include "loop/run_state.h"
#include "sim/contact_search.h"
#include "loop/loop.h"
#include "sim/state.h"
#include "shell_test_support.h"
#include "app/dialogs.h"
#include "ui/qt/qt_dialog_view.h"
#include "ui/qt/desktop_host.h"
#include "ui/qt/main_window.h"
#include "ui/qt/surface_view.h"

using namespace caloria;
using caloria::testing::ModalDriver;
using caloria::testing::RecordingConsole;

namespace {

// A failed QVERIFY here returns from this helper only: the failure is recorded, but the calling
// action carries on and the dialog stays open until the driver gives up and closes it.
void click(QWidget& dialog, int id) {
    auto* view = qobject_cast<QtDialogView*>(&dialog);
    QVERIFY(view != nullptr);
    QWidget* control = view->control(id);
    QVERIFY2(control != nullptr, qPrintable(QString::number(id)));
    QTest::mouseClick(control, Qt::LeftButton);
}

// Samples every fourth pixel both ways, 150 rows of 300, so at most 45000 can count. The image
// must be at least 1200 by 600. The mask drops alpha, otherwise opaque black would count as lit.
int litPixelsOfTheRoom(const QImage& image) {
    int lit = 0;
    for (int y = 0; y < 600; y += 4) {
        for (int x = 0; x < 1200; x += 4) {
            if ((image.pixel(x, y) & 0x00FFFFFFu) != 0) ++lit;
        }
    }
    return lit;
}

}  // namespace

class StartupTest : public QObject {
    Q_OBJECT

private slots:
    void mixedSizesClickedThrough() {
        auto state = std::make_unique<RunState>();
        // The worker's own lines (the start time) apart from the dialogs'.
        RecordingConsole workerConsole;
        DesktopHost host(*state, workerConsole);
        RecordingConsole console;
        int quits = 0;
        MainWindow window(*state, host, console, [&] { ++quits; });
        host.setMainWindow(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        // The program's worker does the same, without the end.
        std::atomic<bool> started{false};
        std::atomic<bool> stop{false};
        std::atomic<int> steps{0};
        // started is set only once runStartup has returned, and steps grows only after a whole
        // runStep, so the window thread can wait on either.
        std::thread worker([&] {
            runStartup(*state, host, 1u);
            FastContactSearch search;
            started = true;
            while (!stop) {
                runStep(*state, host, search);
                ++steps;
            }
        });

        // Starts true so that the final check also fails if the Logging action never runs.
        bool keysReachedTheWindow = true;
        // 12000 polls 5 ms apart give at least 60 seconds, in line with the timeouts below; the
        // default of 2000 would give up after about 10.
        ModalDriver driver(12000);
        driver.expect(QStringLiteral("Logging"), [&](QWidget& dialog) {
            // The window takes no input while a start-up dialog is open.
            QTest::keyClick(window.windowHandle(), Qt::Key_P);
            QTest::keyClick(window.windowHandle(), Qt::Key_S, Qt::AltModifier);
            QTest::mouseClick(window.windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(600, 300));
            // Read before OK is clicked, while the dialog is still open. Any one trace counts as
            // input having arrived: a set screenFlag, a repaintRequest of 0 or a console line.
            keysReachedTheWindow = state->screenFlag.get() != 0 || state->repaintRequest.get() == 0 ||
                                   !console.lines.empty();
            click(dialog, idOk);
        });
        driver.expect(QStringLiteral("Population choice"), [&](QWidget& dialog) {
            click(dialog, idMixedSizes);
            click(dialog, idOk);
        });
        driver.expect(QStringLiteral("Mixed size population"), [&](QWidget& dialog) { click(dialog, idOk); });
        driver.expect(QStringLiteral("Parameters"), [&](QWidget& dialog) { click(dialog, idOk); });

        // This wait runs the event loop that the dialogs and the driver's timer need; blocking
        // this thread instead would leave the worker waiting for its first dialog.
        QTRY_VERIFY_WITH_TIMEOUT(started.load(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(steps.load() >= 3, 60000);
        QVERIFY(driver.done());
        QCOMPARE(driver.seen(), (std::vector<QString>{QStringLiteral("Logging"), QStringLiteral("Population choice"),
                                                      QStringLiteral("Mixed size population"),
                                                      QStringLiteral("Parameters")}));
        QVERIFY(!keysReachedTheWindow);

        QCOMPARE(state->populationType, PopulationType::Mixed);
        // 6000 + 1000 + 9, the three counts in the first expected line.
        QCOMPARE(state->balls.count, 7009);
        const std::vector<std::string> expectedLines = {
            "Mixed population s:6000, 4.30 m:1000, 7.20 l:9, 15.10\n",
            "60 50.0   0.9901  0.99999 1.27 0.10 110.5\n",
        };
        QCOMPARE(console.lines, expectedLines);
        QCOMPARE(workerConsole.lines.size(), size_t{1});
        // rfind from position 0 tests for a prefix; the rest of the line changes with the clock.
        QVERIFY2(workerConsole.lines[0].rfind("\nCurrent local date and time: ", 0) == 0, workerConsole.lines[0].c_str());

        // The balls reach the screen, and keys reach the window again.
        QTRY_VERIFY_WITH_TIMEOUT(litPixelsOfTheRoom(window.surfaceView().grab().toImage()) > 1000, 30000);
        QTest::keyClick(window.windowHandle(), Qt::Key_F);
        QCOMPARE(state->smallFlag.get(), uint8_t{1});
        // Taken after the key press, so a later rise shows that the simulation still steps.
        const int before = steps.load();
        QTRY_VERIFY_WITH_TIMEOUT(steps.load() > before, 30000);
        QCOMPARE(quits, 0);

        // The worker finishes the step it is in, then leaves its loop. It must be joined before
        // the state and host it refers to are destroyed.
        stop = true;
        worker.join();
    }
};

QTEST_MAIN(StartupTest)
#include "startup_test.moc"
