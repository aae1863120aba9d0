#include "ui/shell/surface_view.h"

#include <QPainter>

#include "ui/render/surface.h"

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

void SurfaceView::paintEvent(QPaintEvent*) {
    // One copy under the surface's lock: the worker never waits for the
    // screen longer than that, and the picture never holds half a disc.
    static_assert(sizeof(uint32_t) == 4);
    surface_.copyPixelsTo(reinterpret_cast<uint32_t*>(frame_.bits()));
    QPainter painter(this);
    painter.drawImage(0, 0, frame_);
}

}  // namespace caloria
