// The main window: its size and menu, the keys, menu items, accelerators and
// mouse buttons of the shell cases (tests/support/shell_cases.h) through the
// real window, what only this shell has (the menus' mnemonics, accelerators
// sent to the widget), the output-folder chooser, and how the window surface
// reaches the screen.
#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>
#include <atomic>
#include <memory>
#include <thread>

#include "loop/run_state.h"
#include "loop/loop.h"
#include "sim/state.h"
#include "shell_test_support.h"
#include "render/renderer.h"
#include "app/templates.h"
#include "ui/qt/desktop_host.h"
#include "ui/qt/main_window.h"
#include "ui/qt/statistics_window.h"
#include "ui/qt/surface_view.h"
#include "tests/support/shell_cases.h"

using namespace caloria;
using caloria::testing::ModalDriver;
using caloria::testing::RecordingConsole;
using namespace caloria::test;

namespace {

// Colours are packed with red in the lowest byte and green in the next: 0x000000FF is what the
// screen tests read back as QColor(255, 0, 0), and 0x0000FF00 as QColor(0, 255, 0).
constexpr uint32_t red = 0x000000FFu;
constexpr uint32_t green = 0x0000FF00u;

// Passed to the driver's expectWhere, so that the Save-As dialog is recognised by its class and
// not by its caption.
bool isFileDialog(QWidget& dialog) { return qobject_cast<QFileDialog*>(&dialog) != nullptr; }

// Types name into the Save-As dialog's file name field in folder and presses
// its Save button.
void typeAndSave(QFileDialog& dialog, const QString& folder, const QString& name) {
    // The folder is set first because the typed name carries no path and is taken relative to the
    // dialog's current directory.
    dialog.setDirectory(folder);
    // "fileNameEdit" is the object name inside Qt's own file dialog; a native platform dialog has
    // no such child. A failed QVERIFY here returns from this helper only, not from the test that
    // called it.
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QVERIFY(field != nullptr);
    // Without this the typed characters would join whatever name the dialog already proposes.
    field->clear();
    QTest::keyClicks(field, name);
    // The real accept, with its checks.
    static_cast<QDialog&>(dialog).accept();
}

// The names a file dialog's list shows, in order.
QStringList listedNames(QListView& list) {
    // The model is a tree, so rows are counted and read beneath the view's root index, which
    // stands for the folder on show.
    QStringList names;
    const QAbstractItemModel* model = list.model();
    for (int row = 0; row < model->rowCount(list.rootIndex()); ++row) {
        names << model->index(row, 0, list.rootIndex()).data().toString();
    }
    // Ignoring case puts "a.dat" before "B.DAT", whatever order the view uses; a case-sensitive
    // sort would put the capital first and upset the expected lists.
    names.sort(Qt::CaseInsensitive);
    return names;
}

}  // namespace

// Qt Test uses one object of this class for the whole run and calls init and cleanup around each
// test function and each data row. Every test therefore starts with a new state, console, host and
// window, while plain fields such as quits_ and opened_ keep their values unless they are reset.
// The tests act on the window, then read the outcome from the state, the recording console, the
// surfaces or the dialogs that the driver saw.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // Built from the bottom up: the host is given the state and the console, and the window is
    // given all three, so each object exists before something refers to it.
    void init() {
        state_ = std::make_unique<RunState>();
        console_ = std::make_unique<RecordingConsole>();
        host_ = std::make_unique<DesktopHost>(*state_, *console_);
        quits_ = 0;
        // The quit callback only counts, so a command that quits leaves the test program running
        // and shows up as quits_ == 1.
        window_ = std::make_unique<MainWindow>(*state_, *host_, *console_, [this] { ++quits_; });
        // No test starts a browser: a report is only noted as opened.
        opened_.clear();
        window_->setReportOpener([this](const std::string& path) {
            opened_.push_back(path);
            return true;
        });
        // The window needs the host in its constructor, so the host can be told of the window only
        // afterwards, and by a plain pointer: window_ keeps the ownership.
        host_->setMainWindow(window_.get());
        window_->show();
        window_->activateWindow();
        // Shortcuts and menu mnemonics act only in the active window, and activation arrives
        // through the event loop, so no key may be sent before this wait ends.
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    }

    // Taken down in the reverse order of init, so that nothing outlives an object it was built on.
    void cleanup() {
        window_.reset();
        host_.reset();
        console_.reset();
        state_.reset();
    }

    // Outputs switched off for want of disk space, told by the worker: the
    // console lines, and one message box however often it is told while the
    // box is open; the worker does not wait for it.
    void diskSpaceShowsOneMessageBox() {
        // Set only after both reports have returned, so it shows that the worker got past the
        // second one as well.
        std::atomic<bool> told{false};
        std::thread worker([&] {
            for (const char* kind : {"Snapshots", "Frame logs"}) {
                StepResult step;
                // The two texts go different ways: switchedOffLines, with its extra key line, is
                // what the console must show, while the reason is looked for in the message box.
                step.switchedOffReasons = std::string(kind) + " switched off: no room\n";
                step.switchedOffLines = "a key is FALSE\n" + step.switchedOffReasons;
                reportStep(*host_, step);
            }
            told = true;
        });
        // The main thread handles no events while it waits here. If reportStep waited for the box
        // to be answered, the worker would never finish and the test would hang at this line.
        worker.join();
        QVERIFY(told.load());
        // Both reports reach the console in order, although only the first of them is looked for
        // in a box.
        QCOMPARE(console_->lines, (std::vector<std::string>{"a key is FALSE\nSnapshots switched off: no room\n",
                                                            "a key is FALSE\nFrame logs switched off: no room\n"}));
        int boxes = 0;
        QString text;
        ModalDriver driver;
        // It is early enough to set this up after the join: widgets belong to the main thread,
        // which has not gone back to its event loop since the worker started.
        driver.expect(QStringLiteral("Caloria"), [&](QWidget& dialog) {
            QTest::qWait(300);  // time for a second box to show, were there one
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<QMessageBox*>(widget) != nullptr && widget->isVisible()) ++boxes;
            }
            text = static_cast<QMessageBox&>(dialog).text();
            static_cast<QMessageBox&>(dialog).accept();
        });
        // This runs the event loop, in which the box opens and the handler above counts the
        // visible boxes and accepts.
        QTRY_VERIFY_WITH_TIMEOUT(driver.done(), 10000);
        QCOMPARE(boxes, 1);
        QVERIFY2(text.contains(QStringLiteral("Snapshots switched off: no room")), qPrintable(text));
        // A second box might be queued behind the first and appear only once that one is closed,
        // so the check is made again after another pause.
        QTest::qWait(300);
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            QVERIFY(qobject_cast<QMessageBox*>(widget) == nullptr || !widget->isVisible());
        }
    }

    void windowIsTheSurfaceUnderTheMenu() {
        QCOMPARE(window_->windowTitle(), QStringLiteral("Caloria"));
        SurfaceView& view = window_->surfaceView();
        QCOMPARE(view.size(), QSize(1210, 700));
        // The literal size pins the layout of a new state; this line ties the view to the
        // functions that compute the surface from that state.
        QCOMPARE(view.size(), QSize(surfaceWidth(*state_), surfaceHeight(*state_)));
        // QRect::bottom() is the last row inside the rectangle, so the strict comparison also
        // holds when the two touch: a menu bar of 22 rows from 0 ends at 21 and the view may start
        // at 22.
        QVERIFY(window_->menuBar()->geometry().bottom() < view.geometry().top());
        // Not resizable, no maximize box.
        QCOMPARE(window_->minimumSize(), window_->maximumSize());
        QVERIFY(!window_->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(window_->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QVERIFY(window_->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    }

    void menuIsAsTheTable() {
        const std::vector<ExpectedMenu>& expectedMenus = expectedMenuBar();
        const QList<QAction*> tops = window_->menuBar()->actions();
        // The counts are compared before any indexing, here and for each menu below, since a
        // failed QCOMPARE leaves the test and so keeps tops[m] and items[i] in range. The cast
        // gives both sides the one type that QCOMPARE asks for.
        QCOMPARE(tops.size(), qsizetype(expectedMenus.size()));
        for (size_t m = 0; m < expectedMenus.size(); ++m) {
            QCOMPARE(tops[m]->text(), QString::fromLatin1(expectedMenus[m].title));
            const QList<QAction*> items = tops[m]->menu()->actions();
            QCOMPARE(items.size(), qsizetype(expectedMenus[m].items.size()));
            for (size_t i = 0; i < expectedMenus[m].items.size(); ++i) {
                const ExpectedMenuItem& expected = expectedMenus[m].items[i];
                QAction* item = items[i];
                // A null text in the table stands for a separator, which has no text, state or
                // shortcut to compare.
                if (expected.text == nullptr) {
                    QVERIFY(item->isSeparator());
                    continue;
                }
                QCOMPARE(item->text(), QString::fromUtf8(expected.text));
                QCOMPARE(item->isEnabled(), expected.enabled);
                QCOMPARE(item->isChecked(), expected.checked);
                // No shortcut shown beside an item: the accelerators are
                // translated apart from the menu.
                QVERIFY(item->shortcut().isEmpty());
            }
        }
    }

    // Every row of the shell cases, made in the real window: keys through
    // the window system, menu items triggered, the mouse on the room.
    void shellCases_data() {
        // A row carries only its index into the shared table, which spares registering ShellCase
        // as a Qt meta type. The case's name labels the row in the test's output.
        QTest::addColumn<int>("row");
        // The full qualification is needed because the test function shellCases hides the
        // namespace's function of that name inside this class.
        const std::vector<ShellCase>& cases = caloria::test::shellCases();
        for (size_t i = 0; i < cases.size(); ++i) QTest::newRow(cases[i].name.c_str()) << int(i);
    }
    void shellCases() {
        QFETCH(int, row);
        const ShellCase& shellCase = caloria::test::shellCases()[size_t(row)];
        const ShellObservation seen = drive(shellCase);
        // All differences are gathered before the verdict, so one failing row reports everything
        // that went wrong and not just the first mismatch.
        const std::vector<std::string> differences = shellCaseDifferences(shellCase, seen);
        QVERIFY2(differences.empty(), joinedLines(differences).c_str());
        // No menu was open when a dialog came, nor is one left open.
        QVERIFY(!popupWithDialog_);
        QVERIFY(QApplication::activePopupWidget() == nullptr);
        // A menu item keeps its check mark whatever is chosen.
        QVERIFY(window_->commandAction(commandSettings)->isChecked());
    }

    // Grayed, "Run" and "Pause" ignore a trigger; their commands do nothing.
    void runAndPauseCommandsDoNothing() {
        for (int command : {commandRun, commandPause}) {
            window_->commandAction(command)->trigger();
            // The trigger stops at the disabled item, so the command is also run directly to reach
            // what lies behind it.
            window_->runCommand(command);
        }
        QCOMPARE(quits_, 0);
        QCOMPARE(console_->output, std::string());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }

    // An accelerator sent to the main window's widget rather than through
    // the window system opens its dialog too.
    void acceleratorSentToTheWidget() {
        ModalDriver driver;
        // The answer is arranged before the key is sent because the dialog runs inside the
        // keyClick below; that call returns only when the dialog has closed.
        driver.expect(QStringLiteral("Settings help"), [](QWidget& open) { QTest::keyClick(&open, Qt::Key_Escape); });
        QTest::keyClick(window_.get(), Qt::Key_H, Qt::AltModifier);
        QVERIFY(driver.done());
        // The exact list of titles also rules out a second dialog from the same key.
        QCOMPARE(driver.seen(), std::vector<QString>{QStringLiteral("Settings help")});
        QVERIFY(QApplication::activePopupWidget() == nullptr);
    }

    void altPOpensTheParametersMenu() {
        // The menus' own mnemonics are live, so Alt+H in the shell cases
        // really had the "&Help" menu to get past.
        QTest::keyClick(window_->windowHandle(), Qt::Key_P, Qt::AltModifier);
        // Polled, since the menu may come up only after the key click has returned.
        QTRY_VERIFY(QApplication::activePopupWidget() != nullptr);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu != nullptr);
        QCOMPARE(menu->title(), QStringLiteral("&Parameters"));
        // Closed here so that the popup does not stay in front of the window and take later input.
        menu->close();
        // Not the keyboard command P either.
        QCOMPARE(state_->screenFlag.get(), uint8_t{0});
    }

    void noAcceleratorWhileADialogIsOpen() {
        ModalDriver driver;
        // The keys go to the dialog's own window while it is modal. An accelerator that got
        // through would show below as a counted quit or as a second title; Escape then ends the
        // dialog so that the outer keyClick can return.
        driver.expect(QStringLiteral("About"), [&](QWidget& open) {
            QTest::keyClick(open.windowHandle(), Qt::Key_X, Qt::AltModifier);
            QTest::keyClick(open.windowHandle(), Qt::Key_S, Qt::AltModifier);
            QTest::keyClick(&open, Qt::Key_Escape);
        });
        QTest::keyClick(window_->windowHandle(), Qt::Key_A, Qt::AltModifier);
        QVERIFY(driver.done());
        QCOMPARE(driver.seen(), std::vector<QString>{QStringLiteral("About")});
        QCOMPARE(quits_, 0);
    }

    void theScreenShowsTheWindowSurface() {
        host_->drawOnWindowAlone().drawDisc(100, 100, 140, 140, red);
        // grab() paints the widget into a pixmap, so this checks the view's paint code and not
        // just the surface. The size is in device pixels and matches 1210 by 700 at a display
        // scale of 1.
        const QImage shown = window_->surfaceView().grab().toImage();
        QCOMPARE(shown.size(), QSize(1210, 700));
        // The disc fills the box from 100 to 140, so (120, 120) is its centre, while (99, 120)
        // lies one pixel left of it and must still be black.
        QCOMPARE(shown.pixelColor(120, 120), QColor(255, 0, 0));
        QCOMPARE(shown.pixelColor(99, 120), QColor(0, 0, 0));
        // Drawn later, shown at the next paint.
        host_->drawOnWindowAlone().drawDisc(1000, 600, 1040, 640, green);
        // repaint() paints before it returns, unlike update(), so lastFrame can be read straight
        // away.
        window_->surfaceView().repaint();
        QCOMPARE(window_->surfaceView().lastFrame().pixelColor(1020, 620), QColor(0, 255, 0));
    }

    void showingTheWindowAgainPaintsItFromTheBackBuffer() {
        // Only the back buffer has the red disc, only the window surface the
        // green one (as after a repaint or a frame counter).
        host_->drawOnBackBufferAlone().drawDisc(100, 100, 140, 140, red);
        host_->drawOnWindowAlone().drawDisc(300, 100, 340, 140, green);
        // Paints for the display's sake leave the window surface alone.
        for (int i = 0; i < 3; ++i) window_->surfaceView().repaint();
        QCOMPARE(host_->window().pixel(320, 120), green);
        QCOMPARE(host_->window().pixel(120, 120), 0u);

        window_->hide();
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
        // Red has arrived and green is gone: the whole window surface was replaced by the back
        // buffer, not drawn over in part.
        QCOMPARE(host_->window().pixel(120, 120), red);
        QCOMPARE(host_->window().pixel(320, 120), 0u);
        // The surface is already right at this point, but the paint that puts it on the screen may
        // come later, so the frame is polled.
        QTRY_COMPARE(window_->surfaceView().lastFrame().pixelColor(120, 120), QColor(255, 0, 0));
    }

    void restoredFromMinimisedIsPaintedFromTheBackBuffer() {
        host_->drawOnBackBufferAlone().drawDisc(100, 100, 140, 140, red);
        window_->setWindowState(Qt::WindowMinimized);
        // Minimising alone copies nothing. This makes sure that the red found below comes from the
        // restoring.
        QCOMPARE(host_->window().pixel(120, 120), 0u);
        window_->setWindowState(Qt::WindowNoState);
        // A window system may report the new state late, so the copy is waited for.
        QTRY_COMPARE(host_->window().pixel(120, 120), red);
    }

    void folderChosenInTheSaveDialog_data() {
        QTest::addColumn<QString>("subfolder");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosenName");
        // A name without a suffix gets the dialog's default one, so "run" becomes "run.bmp";
        // "frames.dat" in the next row has its own and keeps it.
        QTest::newRow("plain, suffix added") << "out" << "run" << "run.bmp";
        QTest::newRow("suffix kept") << "out" << "frames.dat" << "frames.dat";
        // The subfolder alone has 66 characters, 59 before the slash and 7 from it on, so the
        // limit is passed however short the temporary path is.
        QTest::newRow("folder longer than 49 characters")
            << "a-folder-name-long-enough-to-pass-any-fifty-character-limit/deeper" << "run" << "run.bmp";
    }
    void folderChosenInTheSaveDialog() {
        QFETCH(QString, subfolder);
        QFETCH(QString, name);
        QFETCH(QString, chosenName);
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        const QString folder = temporary.path() + QLatin1Char('/') + subfolder;
        // The folder must exist before the dialog is pointed at it.
        QVERIFY(QDir().mkpath(folder));

        QStringList filters;
        QString suffix;
        bool confirmsOverwrite = false;
        // Starts as a value the state would not give, so that an empty string afterwards proves
        // the handler ran and read an empty folder.
        QString folderWhileOpen = QStringLiteral("unset");
        ModalDriver driver;
        driver.expectWhere(QStringLiteral("Save As"), isFileDialog, [&](QWidget& open) {
            auto& dialog = static_cast<QFileDialog&>(open);
            filters = dialog.nameFilters();
            suffix = dialog.defaultSuffix();
            confirmsOverwrite = !dialog.testOption(QFileDialog::DontConfirmOverwrite);
            folderWhileOpen = QString::fromStdString(state_->logFolder.get());
            typeAndSave(dialog, folder, name);
        });
        // The state starts with a folder that is not empty; without that, the check that opening
        // the chooser empties it would prove nothing.
        QCOMPARE(state_->logFolder.get(), std::string("garbage/"));
        // Returns only after the handler above has saved and the dialog has closed, so all the
        // captured values are set by the next line.
        findItem(QStringLiteral("Save"))->trigger();
        QVERIFY(driver.done());

        // The last pair of brackets holds the pattern that Qt applies; the pair before it belongs
        // to the name the user reads.
        QCOMPARE(filters, (QStringList{QStringLiteral("Data Files (*.DAT) (*.dat)"),
                                       QStringLiteral("All Files (*.*) (*)")}));
        QCOMPARE(suffix, QStringLiteral("bmp"));
        QVERIFY(confirmsOverwrite);
        // Emptied as the chooser opens.
        QCOMPARE(folderWhileOpen, QString());
        // The state keeps only the folder, with a slash at its end and in the file system's
        // encoding. The file's name survives only in lastChosenPath, checked next.
        QCOMPARE(QString::fromStdString(state_->logFolder.get()),
                 QString::fromLocal8Bit(QFile::encodeName(folder + QLatin1Char('/'))));
        QCOMPARE(QString::fromStdString(window_->services().lastChosenPath()),
                 folder + QLatin1Char('/') + chosenName);
    }

    void theSaveDialogNamesItsFiltersAndFiltersByTheirPatterns() {
        QTemporaryDir temporary;
        QVERIFY(temporary.isValid());
        // The two spellings of the suffix show that the pattern *.dat matches whatever the case:
        // the first filter must list 2 of these 4 files, the second all 4.
        for (const char* name : {"a.dat", "B.DAT", "c.bmp", "d.txt"}) {
            QFile file(temporary.filePath(QString::fromLatin1(name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        QStringList shownFilters;
        QStringList listedWithData;
        QStringList listedWithAll;
        ModalDriver driver;
        driver.expectWhere(QStringLiteral("Save As"), isFileDialog, [&](QWidget& open) {
            auto& dialog = static_cast<QFileDialog&>(open);
            dialog.setDirectory(temporary.path());
            auto* types = dialog.findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
            if (types != nullptr && list != nullptr) {
                for (int i = 0; i < types->count(); ++i) shownFilters << types->itemText(i);
                // Qt's file system model reads folders in the background, so the list is given
                // time to fill and, after the filter changes, to fill again.
                QTRY_COMPARE(listedNames(*list).size(), 2);
                listedWithData = listedNames(*list);
                // The user picks the second filter.
                types->setFocus();
                // A key press counts as the user's choice and makes the combo box emit activated,
                // which setCurrentIndex would not do.
                QTest::keyClick(types, Qt::Key_Down);
                QTRY_COMPARE(listedNames(*list).size(), 4);
                listedWithAll = listedNames(*list);
            }
            dialog.reject();
        });
        // Called directly, without the menu; it blocks until the handler rejects the dialog.
        window_->services().chooseLogFolder();
        QVERIFY(driver.done());
        // Each filter reads as its name; the pattern it applies is not added.
        QCOMPARE(shownFilters, (QStringList{QStringLiteral("Data Files (*.DAT)"), QStringLiteral("All Files (*.*)")}));
        QCOMPARE(listedWithData, (QStringList{QStringLiteral("a.dat"), QStringLiteral("B.DAT")}));
        QCOMPARE(listedWithAll, (QStringList{QStringLiteral("a.dat"), QStringLiteral("B.DAT"), QStringLiteral("c.bmp"),
                                             QStringLiteral("d.txt")}));
    }

    void dialogsOfferOnlyACloseBox_data() {
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<Qt::WindowState>("asked");
        // Three dialogs in two window states make six rows. "question" is the overwrite question
        // that the Save-As dialog raises, not a caption.
        for (const char* dialog : {"About", "Save As", "question"}) {
            QTest::addRow("%s minimized", dialog) << QString::fromLatin1(dialog) << Qt::WindowMinimized;
            QTest::addRow("%s maximized", dialog) << QString::fromLatin1(dialog) << Qt::WindowMaximized;
        }
    }
    void dialogsOfferOnlyACloseBox() {
        // A window manager that offers minimize and maximize buttons anyway
        // gets the dialog back as it was: a minimized modal dialog would
        // leave the main window blocked with nothing to answer.
        QFETCH(QString, dialog);
        QFETCH(Qt::WindowState, asked);
        QTemporaryDir temporary;
        const QString existing = temporary.filePath(QStringLiteral("old.bmp"));
        QFile file(existing);
        // The file has to exist for the "question" rows, since only a name already taken makes the
        // dialog ask.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();

        Qt::WindowFlags flags;
        bool restored = false;
        bool visible = false;
        // Shared by all three dialogs: it notes the flags, forces the unwanted state, and waits
        // until neither the minimized nor the maximized bit is set. Visibility is read last, so a
        // dialog that got its state back by being hidden does not pass.
        auto tryIt = [&](QWidget& open) {
            flags = open.windowFlags();
            open.setWindowState(asked);
            restored = QTest::qWaitFor([&] { return (open.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) == 0; });
            visible = open.isVisible();
        };
        auto isQuestion = [](QWidget& open) { return qobject_cast<QMessageBox*>(&open) != nullptr; };
        ModalDriver driver;
        if (dialog == QLatin1String("About")) {
            driver.expect(dialog, [&](QWidget& open) {
                tryIt(open);
                QTest::keyClick(&open, Qt::Key_Return);
            });
            findItem(QStringLiteral("&About"))->trigger();
        } else if (dialog == QLatin1String("Save As")) {
            driver.expectWhere(dialog, isFileDialog, [&](QWidget& open) {
                tryIt(open);
                static_cast<QFileDialog&>(open).reject();
            });
            window_->services().chooseLogFolder();
        } else {
            // Three answers are needed here. The name of the existing file raises the question
            // from within the Save-As dialog's accept, "No" returns to the dialog, which is still
            // open, and the third handler rejects it so that chooseLogFolder can return.
            driver.expectWhere(QStringLiteral("Save As"), isFileDialog, [&](QWidget& open) {
                typeAndSave(static_cast<QFileDialog&>(open), temporary.path(), QStringLiteral("old.bmp"));
            });
            driver.expectWhere(dialog, isQuestion, [&](QWidget& open) {
                tryIt(open);
                static_cast<QMessageBox&>(open).button(QMessageBox::No)->click();
            });
            driver.expectWhere(QStringLiteral("Save As"), isFileDialog,
                               [](QWidget& open) { static_cast<QFileDialog&>(open).reject(); });
            window_->services().chooseLogFolder();
        }
        QVERIFY(driver.done());
        QVERIFY2(restored, qPrintable(dialog));
        QVERIFY(visible);
        // The window system is asked for a caption, a system menu and a close
        // box, and no other button.
        for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::WindowSystemMenuHint, Qt::WindowCloseButtonHint}) {
            QVERIFY(flags.testFlag(hint));
        }
        for (Qt::WindowType hint : {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint,
                                    Qt::WindowContextHelpButtonHint}) {
            QVERIFY(!flags.testFlag(hint));
        }
    }

    void anExistingFileIsChosenOnlyAfterAQuestion() {
        QTemporaryDir temporary;
        const QString path = temporary.path() + QStringLiteral("/old.bmp");
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        // A single byte is enough to notice a later truncation: the size must still be 1 at the
        // end.
        existing.write("x");
        existing.close();

        bool asked = false;
        ModalDriver driver;
        driver.expectWhere(QStringLiteral("Save As"), isFileDialog, [&](QWidget& open) {
            auto& dialog = static_cast<QFileDialog&>(open);
            typeAndSave(dialog, temporary.path(), QStringLiteral("old.bmp"));
        });
        driver.expectWhere(
            QStringLiteral("question"), [](QWidget& open) { return qobject_cast<QMessageBox*>(&open) != nullptr; },
            [&](QWidget& open) {
                asked = true;
                static_cast<QMessageBox&>(open).button(QMessageBox::Yes)->click();
            });
        // The question comes up while the Save-As dialog is still accepting, so both handlers have
        // run when this returns.
        window_->services().chooseLogFolder();
        QVERIFY(driver.done());
        QVERIFY(asked);
        QCOMPARE(QString::fromStdString(state_->logFolder.get()), temporary.path() + QLatin1Char('/'));
        // Nothing is written to the chosen file.
        QCOMPARE(QFileInfo(path).size(), qint64(1));
    }

    void cancellingTheSaveDialogLeavesNoFolder() {
        QTemporaryDir temporary;
        ModalDriver driver;
        driver.expectWhere(QStringLiteral("Save As"), isFileDialog, [&](QWidget& open) {
            auto& dialog = static_cast<QFileDialog&>(open);
            // No file of this name exists, so the first choice goes through without a question and
            // leaves a path behind for the second call to clear.
            typeAndSave(dialog, temporary.path(), QStringLiteral("first"));
        });
        driver.expectWhere(QStringLiteral("Save As"), isFileDialog,
                           [](QWidget& open) { static_cast<QFileDialog&>(open).reject(); });
        window_->services().chooseLogFolder();
        QVERIFY(!window_->services().lastChosenPath().empty());
        window_->services().chooseLogFolder();
        QVERIFY(driver.done());
        // A cancelled chooser does not go back to the earlier choice: both the folder and the path
        // end up empty.
        QCOMPARE(state_->logFolder.get(), std::string());
        QCOMPARE(window_->services().lastChosenPath(), std::string());
    }

private:
    // Does what the row says in the real window, answering any dialog it
    // opens with Escape, and reads what happened.
    ShellObservation drive(const ShellCase& shellCase) {
        ShellObservation seen;
        QTemporaryDir temporary;
        // The folder is only named here, not created, so a report page found in it later means
        // that it was made while the case ran.
        seen.outputFolder = QFile::encodeName(temporary.path()).toStdString() + "/not made yet/";
        startShellCase(shellCase, seen.outputFolder, *state_);
        popupWithDialog_ = false;

        ModalDriver dialogs;
        // Room for up to three dialogs. Most input opens fewer, so the driver is not asked whether
        // it is done; the titles collected in seen are compared instead.
        for (int i = 0; i < 3; ++i) {
            dialogs.expectWhere(QStringLiteral("any dialog"), [](QWidget&) { return true; }, [&](QWidget& open) {
                seen.dialogs.push_back(open.windowTitle().toStdString());
                const QWidget* owner = open.parentWidget();
                // Accumulated with "and": one dialog that is not modal, or is not owned by the
                // main window, makes it false for the whole case. The popup flag below works the
                // other way, and one sighting sets it.
                seen.dialogsOverMainWindow = seen.dialogsOverMainWindow && open.isModal() && owner != nullptr &&
                                             owner->window() == window_.get();
                popupWithDialog_ = popupWithDialog_ || QApplication::activePopupWidget() != nullptr;
                QTest::keyClick(&open, Qt::Key_Escape);
            });
        }

        const ShellInput& input = shellCase.input;
        switch (input.kind) {
            // Turns a Windows virtual-key code into a Qt key. Letters and digits are offsets from
            // A and 0; 0x62 on the number pad becomes Key_2 with the keypad modifier, and 0x74
            // becomes F5, four past 0x70. The ranges do not overlap, so at most one of them
            // applies.
            case InputKind::Key: {
                Qt::KeyboardModifiers modifiers = Qt::NoModifier;
                if (input.modifier == Modifier::Shift) modifiers = Qt::ShiftModifier;
                if (input.modifier == Modifier::Alt) modifiers = Qt::AltModifier;
                int key = 0;
                if (input.key >= 'A' && input.key <= 'Z') key = Qt::Key_A + (input.key - 'A');
                if (input.key >= 0x30 && input.key <= 0x39) key = Qt::Key_0 + (input.key - 0x30);
                if (input.key >= 0x60 && input.key <= 0x69) {
                    key = Qt::Key_0 + (input.key - 0x60);
                    modifiers |= Qt::KeypadModifier;
                }
                if (input.key >= 0x70 && input.key <= 0x87) key = Qt::Key_F1 + (input.key - 0x70);
                // A code outside the ranges is recorded, not skipped in silence. The break leaves
                // the switch only, so the observation below is still filled in.
                if (key == 0) {
                    seen.undelivered = "no Qt key for virtual-key code " + std::to_string(input.key);
                    break;
                }
                QTest::keyPress(window_->windowHandle(), Qt::Key(key), modifiers);
                for (int i = 0; i < input.autoRepeats; ++i) {
                    // QTest's key functions cannot mark a press as a repeat, so the event is built
                    // by hand with its last argument true. The repeats fall between one press and
                    // one release, as with a key held down.
                    QKeyEvent repeat(QEvent::KeyPress, key, modifiers, QString(), true);
                    QApplication::sendEvent(window_->windowHandle(), &repeat);
                }
                QTest::keyRelease(window_->windowHandle(), Qt::Key(key), modifiers);
                break;
            }
            case InputKind::MenuItem:
                // The item is triggered without opening its menu, so no popup can be left behind
                // by this path.
                if (QAction* item = findItem(QString::fromUtf8(input.menu.c_str()), QString::fromUtf8(input.item.c_str()))) {
                    item->trigger();
                } else {
                    seen.undelivered = "no item " + input.item + " in the menu " + input.menu;
                }
                break;
            case InputKind::MouseClick: {
                const Qt::MouseButton button = input.button == MouseButton::Left    ? Qt::LeftButton
                                               : input.button == MouseButton::Right ? Qt::RightButton
                                                                                    : Qt::MiddleButton;
                SurfaceView& view = window_->surfaceView();
                QTest::mousePress(&view, button, Qt::NoModifier, QPoint(600, 300));
                // Read between press and release, so it records what the press alone did. The
                // point (600, 300) lies well inside the 1210 by 700 surface.
                seen.repaintAfterPress = state_->repaintRequest.get() == 0;
                QTest::mouseRelease(&view, button, Qt::NoModifier, QPoint(600, 300));
                break;
            }
            case InputKind::CloseBox:
                window_->close();
                break;
        }
        // A dialog runs inside the call that opened it: by now it has come
        // and gone.
        QCoreApplication::processEvents();

        // From here on everything is only read. The counts need no subtraction, because init gave
        // this row a new console and cleared quits_ and opened_.
        seen.console = console_->output;
        observeSettings(*state_, seen);
        seen.pagesOpened = opened_;
        // The folder was encoded for the file system above and is decoded again for QFile. If
        // there is no page, the field keeps its initial value.
        QFile page(QFile::decodeName(QByteArray::fromStdString(seen.outputFolder + "Report.html")));
        if (page.open(QIODevice::ReadOnly)) seen.reportPage = page.readAll().toStdString();
        // The pointer is tested first because there may be no statistics window at all.
        seen.statisticsOpen = window_->statisticsWindow() != nullptr && window_->statisticsWindow()->isVisible();
        seen.quits = quits_;
        return seen;
    }

    // Both texts must match in full, including the "&" of a mnemonic. Returns null when the menu
    // or the item is missing, which drive reports as undelivered.
    QAction* findItem(const QString& menu, const QString& text) const {
        for (QAction* top : window_->menuBar()->actions()) {
            if (top->text() != menu) continue;
            for (QAction* item : top->menu()->actions()) {
                if (item->text() == text) return item;
            }
        }
        return nullptr;
    }

    // Searches the menus from left to right and returns the first match, so a text used in two
    // menus finds the leftmost. The mnemonic counts here too: "&About" has its ampersand.
    QAction* findItem(const QString& text) const {
        for (QAction* top : window_->menuBar()->actions()) {
            for (QAction* item : top->menu()->actions()) {
                if (item->text() == text) return item;
            }
        }
        return nullptr;
    }

    std::unique_ptr<RunState> state_;
    std::unique_ptr<DesktopHost> host_;
    std::unique_ptr<RecordingConsole> console_;
    // The host also holds this window's address, given to it in init, but does not own it.
    std::unique_ptr<MainWindow> window_;
    // How often the window asked to quit since init.
    int quits_ = 0;
    // The paths handed to the report opener, in order; nothing is really opened.
    std::vector<std::string> opened_;
    // Set by drive when a menu was still open as a dialog appeared, and read by shellCases after
    // drive returns. It is kept here because ShellObservation is not used to carry it.
    bool popupWithDialog_ = false;
};

// Supplies main with a QApplication, which widgets need, and runs the private slots as tests. The
// moc output is included after it because a Q_OBJECT class defined in a .cpp file needs its
// generated code in the same translation unit.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
