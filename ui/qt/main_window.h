#pragma once
// The main window: the room on screen, the menu, the accelerators, the
// keyboard commands and the mouse release that asks for a full repaint.
#include <QMainWindow>
#include <QTimer>
#include <functional>
#include <map>
#include <string>

#include "app/desktop_commands.h"
#include "ui/qt/shell_services.h"

class QAction;
class QMenu;

namespace caloria {

struct RunState;
class StatisticsRecorder;
class Console;
class SurfaceHost;
class SurfaceView;
class StatisticsWindow;

// Translates the accelerator keys (Alt+A, Alt+H, Alt+S, Alt+X) into their
// commands for the whole application, before Qt's own shortcut handling sees
// them: otherwise Alt+H would meet the "&Help" menu's mnemonic and neither
// would fire.
class AcceleratorFilter final : public QObject {
    Q_OBJECT

public:
    explicit AcceleratorFilter(class MainWindow& window);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    MainWindow& window_;
};

// Keeps every dialog of the application as it was shown: never minimized,
// never maximized. The dialogs ask the window system for a close box alone,
// but some window managers offer the other buttons all the same, and a
// minimized modal dialog leaves its owner blocked with nothing to answer.
class DialogStateFilter final : public QObject {
    Q_OBJECT

public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class MainWindow final : public QMainWindow {
    Q_OBJECT

public:
    // quit ends the program (the close box, "E&xit", Alt+X, and the keys Q and
    // F2); the program's own never returns. host supplies the surfaces shown
    // and painted from; console receives the key and dialog lines.
    MainWindow(RunState& state, SurfaceHost& host, Console& console, std::function<void()> quit);
    ~MainWindow() override;

    // Runs the dialog of templateId modally, owned by this window, and
    // returns the value it ended with. Called on the window thread, by the
    // menu and for the worker's start-up dialogs.
    int runDialog(int templateId);
    // A menu or accelerator command.
    void runCommand(int command);

    // The menu action of command (tests look at it); null for an unknown id.
    QAction* commandAction(int command) const;
    SurfaceView& surfaceView() { return *surfaceView_; }
    ShellServices& services() { return services_; }
    // View > "Statistics", V and F7: the statistics window opens beside this
    // one, or closes. Made when first opened; null until then.
    void toggleStatistics();
    StatisticsWindow* statisticsWindow() const { return statisticsWindow_; }

    // The statistics the worker keeps of the run (null until given).
    void setStatistics(const StatisticsRecorder* statistics) { commands_.setStatistics(statistics); }
    const StatisticsRecorder* statistics() const { return commands_.statistics(); }
    // How a written statistics report is shown: the default browser, unless
    // replaced (tests open no browser). True when it was shown.
    void setReportOpener(std::function<bool(const std::string& path)> open) {
        commands_.setPageOpener(std::move(open));
    }

    // The accelerator command of a key event, 0 when it is none.
    static int acceleratorCommand(const QKeyEvent& event);
    // Whether an accelerator aimed at receiver is to be translated now: the
    // window is the one in use, and no dialog or menu is open over it.
    bool takesAccelerator(QObject* receiver) const;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildMenu();
    // The window system asks for the window afresh: the back buffer
    // replaces the window surface, as a paint of the window does.
    void paintWindow();

    SurfaceHost& host_;
    std::function<void()> quit_;
    SurfaceView* surfaceView_ = nullptr;
    ShellServices services_;
    DesktopCommands commands_;
    AcceleratorFilter accelerators_;
    DialogStateFilter dialogStates_;
    QTimer displayTimer_;
    std::map<int, QAction*> actions_;
    StatisticsWindow* statisticsWindow_ = nullptr;
};

}  // namespace caloria
