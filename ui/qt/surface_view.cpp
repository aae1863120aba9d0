#include "ui/qt/surface_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>

#include "render/surface.h"

namespace caloria {

SurfaceView::SurfaceView(const Surface& surface, QWidget* parent)
    : QWidget(parent),
      screen_(surface),
      // The copy's bytes lie R, G, B and an unused fourth in memory, which is this format; the
      // image shows the copy's own pixels, nothing is converted.
      frame_(reinterpret_cast<uchar*>(screen_.pixels()), screen_.width(), screen_.height(), screen_.stride(),
             QImage::Format_RGBX8888) {
    setFixedSize(surface.width(), surface.height());
    // Every pixel is ours: nothing to erase before a paint, nothing to blend.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

QRect SurfaceView::takeChanges() {
    const PixelRect changed = screen_.take();
    if (changed.empty()) return {};
    return QRect(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top);
}

void SurfaceView::showChanges() {
    const QRect changed = takeChanges().united(unshown_);
    unshown_ = QRect();
    if (!changed.isEmpty()) update(changed);
}

void SurfaceView::paintEvent(QPaintEvent* event) {
    // A paint asked for by the window system or a test shows the surface as
    // it is now; what changed outside the painted part goes out at the next
    // showChanges.
    const QRect taken = takeChanges();
    const QRegion& painted = event->region();
    unshown_ = QRegion(unshown_).united(taken).subtracted(painted).boundingRect();
    QPainter painter(this);
    painter.drawImage(event->rect(), frame_, event->rect());
}

}  // namespace caloria
