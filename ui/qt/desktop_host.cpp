#include "ui/qt/desktop_host.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QThread>

#include "app/console.h"
#include "app/dialogs.h"
#include "app/main_window_logic.h"
#include "ui/qt/main_window.h"

namespace caloria {

DesktopHost::DesktopHost(const SimulationState& state, Console& console) : ConsoleHost(state, console) {}

void DesktopHost::runStartupDialog(StartupDialog dialog) {
    MainWindow* window = window_;
    if (window == nullptr) return;
    const int templateId = startupDialogTemplateId(dialog);
    if (QThread::currentThread() == window->thread()) {
        // Already on the window thread: a queued call to itself would never
        // be served.
        window->runDialog(templateId);
        return;
    }
    QMetaObject::invokeMethod(
        window, [window, templateId] { window->runDialog(templateId); }, Qt::BlockingQueuedConnection);
}

void DesktopHost::outputsSwitchedOff(const std::string& reasons) {
    MainWindow* window = window_;
    if (window == nullptr) return;
    // Queued: the worker goes on with its steps while the box is open.
    const QString text = QString::fromStdString(diskSpaceMessage(reasons));
    QMetaObject::invokeMethod(
        window,
        [this, window, text] {
            if (diskMessageOpen_) return;
            diskMessageOpen_ = true;
            QMessageBox::warning(window, QString::fromUtf8(diskSpaceMessageTitle), text);
            diskMessageOpen_ = false;
        },
        Qt::QueuedConnection);
}



}  // namespace caloria
