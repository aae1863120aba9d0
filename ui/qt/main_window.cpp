#include "ui/qt/main_window.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QWindow>

#include "loop/run_state.h"
#include "app/main_window_logic.h"
#include "ui/qt/qt_dialog_view.h"
#include "host/surface_host.h"
#include "app/templates.h"
#include "ui/qt/statistics_window.h"
#include "ui/qt/surface_view.h"
#include "ui/qt/virtual_keys.h"

namespace caloria {

namespace {

// The screen shows the window surface about 60 times a second; the worker
// draws at its own pace and never waits for it.
constexpr int displayIntervalMs = 16;

// The states a dialog is taken back from.
constexpr Qt::WindowStates unwanted = Qt::WindowMinimized | Qt::WindowMaximized;

}  // namespace

AcceleratorFilter::AcceleratorFilter(MainWindow& window) : window_(window) {}

bool AcceleratorFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const int command = MainWindow::acceleratorCommand(*key);
    if (command == 0 || !window_.takesAccelerator(watched)) return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed here, the key bypasses Qt's shortcuts (the menu mnemonics
        // among them) and comes back as the key press below.
        event->accept();
        return true;
    }
    window_.runCommand(command);
    return true;
}

bool DialogStateFilter::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::WindowStateChange) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isWindow() || (dialog->windowState() & unwanted) == 0) return false;
    // Put back once the window system has finished its own change.
    QPointer<QDialog> target(dialog);
    QTimer::singleShot(0, dialog, [target] {
        if (!target || !target->isVisible()) return;
        target->setWindowState(target->windowState() & ~unwanted);
        target->raise();
        target->activateWindow();
    });
    return false;
}

MainWindow::MainWindow(RunState& state, SurfaceHost& host, Console& console, std::function<void()> quit)
    : QMainWindow(nullptr),
      host_(host),
      quit_(std::move(quit)),
      services_(state, this),
      commands_(state, console, services_, shownSurface(host.window()),
                ShellActions{quit_, quit_,
                             [this](DialogLogic& logic) {
                                 QtDialogView view(logic, this, surfaceView_);
                                 return view.run();
                             },
                             [](const std::string& path) {
                                 return QDesktopServices::openUrl(QUrl::fromLocalFile(
                                     QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath()));
                             },
                             [this] { toggleStatistics(); }}),
      accelerators_(*this) {
    // Caption, system menu, minimize box and close box; no sizing border and
    // no maximize box, so the size never changes.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("Caloria"));

    surfaceView_ = new SurfaceView(host_.window(), this);
    surfaceView_->setFocusPolicy(Qt::StrongFocus);
    setCentralWidget(surfaceView_);
    buildMenu();

    // The client area is exactly the surface; the menu bar sits above it.
    adjustSize();
    setFixedSize(sizeHint());
    move(10, 0);

    services_.setRepaint([this] { surfaceView_->repaint(); });

    // The window handle exists from here on, so the window system's requests
    // to draw it afresh can be watched from the start.
    winId();
    windowHandle()->installEventFilter(this);
    qApp->installEventFilter(&accelerators_);
    qApp->installEventFilter(&dialogStates_);

    connect(&displayTimer_, &QTimer::timeout, surfaceView_, &SurfaceView::showChanges);
    displayTimer_.start(displayIntervalMs);
}

MainWindow::~MainWindow() {
    delete statisticsWindow_;
    qApp->removeEventFilter(&dialogStates_);
    qApp->removeEventFilter(&accelerators_);
}

void MainWindow::buildMenu() {
    for (const MenuTemplate& menuTemplate : mainMenuTemplate()) {
        QMenu* menu = menuBar()->addMenu(QString::fromLatin1(menuTemplate.title));
        for (const MenuItemTemplate& item : menuTemplate.items) {
            if (item.text == nullptr) {
                menu->addSeparator();
                continue;
            }
            QAction* action = menu->addAction(QString::fromUtf8(item.text));
            action->setEnabled(!item.grayed);
            if (item.checked) {
                // A check mark that stays: choosing the item does not clear it.
                action->setCheckable(true);
                action->setChecked(true);
            }
            const int command = item.command;
            connect(action, &QAction::triggered, this, [this, action, command] {
                if (action->isCheckable()) action->setChecked(true);
                runCommand(command);
            });
            actions_[command] = action;
        }
    }
}

QAction* MainWindow::commandAction(int command) const {
    const auto found = actions_.find(command);
    return found == actions_.end() ? nullptr : found->second;
}

int MainWindow::acceleratorCommand(const QKeyEvent& event) {
    // Alt and no other modifier, as the accelerator table asks.
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    if (modifiers != Qt::AltModifier) return 0;
    for (const AcceleratorTemplate& accelerator : acceleratorTemplate()) {
        if (event.key() == Qt::Key_A + (accelerator.key - 'A')) return accelerator.command;
    }
    return 0;
}

bool MainWindow::takesAccelerator(QObject* receiver) const {
    // A dialog or an open menu has the keys to itself.
    if (QApplication::activeModalWidget() != nullptr || QApplication::activePopupWidget() != nullptr) return false;
    if (auto* widget = qobject_cast<QWidget*>(receiver)) return widget->window() == this;
    if (auto* window = qobject_cast<QWindow*>(receiver)) return window == windowHandle();
    return false;
}

void MainWindow::runCommand(int command) { commands_.runCommand(command); }

void MainWindow::toggleStatistics() {
    if (statisticsWindow_ == nullptr) {
        statisticsWindow_ = new StatisticsWindow([this] { return commands_.statistics(); },
                                                 [this](int code) { commands_.pressKey(code); });
    }
    statisticsWindow_->toggle(*this);
}

int MainWindow::runDialog(int templateId) { return commands_.runDialog(templateId); }

void MainWindow::paintWindow() {
    host_.paintWindow();
    surfaceView_->update();
}

bool MainWindow::event(QEvent* event) {
    if (event->type() == QEvent::Show) paintWindow();
    if (event->type() == QEvent::WindowStateChange) {
        auto* change = static_cast<QWindowStateChangeEvent*>(event);
        if (change->oldState().testFlag(Qt::WindowMinimized) && !isMinimized()) paintWindow();
    }
    return QMainWindow::event(event);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    // Shown, restored or uncovered: the window system wants the picture
    // again.
    if (watched == windowHandle() && event->type() == QEvent::Expose && windowHandle()->isExposed()) {
        paintWindow();
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // With Alt held a key is a system key (menus, accelerators), never a
    // keyboard command.
    if (event->modifiers().testFlag(Qt::AltModifier)) {
        QMainWindow::keyPressEvent(event);
        return;
    }
    // Auto-repeats arrive here too and act again.
    if (const int code = virtualKeyCode(event->key(), event->modifiers())) commands_.pressKey(code);
    event->accept();
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) commands_.releaseLeftButton();
    event->accept();
}

void MainWindow::closeEvent(QCloseEvent* event) {
    quit_();
    // Reached only when quitting returns (a test's quit); the window stays.
    event->ignore();
}

}  // namespace caloria
