#include "ui/qt/surface_view.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <cstring>

#include "render/surface.h"

namespace caloria {

SurfaceView::SurfaceView(const Surface& surface, QWidget* parent)
    : QWidget(parent),
      surface_(surface),
      // The surface's bytes lie R, G, B, 0xFF in memory, which is this format.
      frame_(surface.width(), surface.height(), QImage::Format_RGBX8888) {
    setFixedSize(surface.width(), surface.height());
    // Every pixel is ours: nothing to erase before a paint, nothing to blend.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    frame_.fill(Qt::black);
}

QRect SurfaceView::takeChanges() {
    QRect taken;
    // Only the changed rows and columns are copied under the surface's lock:
    // the worker never waits for the screen longer than that, and the
    // picture never holds half a disc.
    surface_.present([&](const PixelView& view, const PixelRect& changed) {
        if (changed.empty() || view.width != frame_.width() || view.height != frame_.height()) return;
        const size_t bytes = static_cast<size_t>(changed.right - changed.left) * sizeof(uint32_t);
        const auto* source = reinterpret_cast<const unsigned char*>(view.pixels);
        for (int y = changed.top; y < changed.bottom; ++y) {
            std::memcpy(frame_.scanLine(y) + static_cast<size_t>(changed.left) * sizeof(uint32_t),
                        source + static_cast<size_t>(y) * static_cast<size_t>(view.stride) +
                            static_cast<size_t>(changed.left) * sizeof(uint32_t),
                        bytes);
        }
        taken = QRect(changed.left, changed.top, changed.right - changed.left, changed.bottom - changed.top);
    });
    return taken;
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
