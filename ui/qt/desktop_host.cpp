#include "ui/qt/desktop_host.h"

#include <QMetaObject>
#include <QThread>

#include "app/dialogs.h"
#include "ui/qt/main_window.h"

namespace caloria {

DesktopHost::DesktopHost(const SimulationState& state) : SurfaceHost(state) {}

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

}  // namespace caloria
