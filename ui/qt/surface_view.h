#pragma once
// The client area of the main window: shows the window surface as it is at
// each paint. The surface is the program's own pixel buffer, drawn by the
// worker; this widget only copies what changed of it to the screen.
#include <QImage>
#include <QRect>
#include <QWidget>

#include "render/screen_copy.h"

namespace caloria {

class SurfaceView final : public QWidget {
    Q_OBJECT

public:
    SurfaceView(const Surface& surface, QWidget* parent = nullptr);

    // The picture the last paint showed (tests look at it).
    const QImage& lastFrame() const { return frame_; }

public slots:
    // At the display's pace: takes what changed of the surface and asks for
    // that part of the widget to be painted.
    void showChanges();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What changed since the last time, copied into the screen copy under
    // the surface's lock; the painting then reads the copy alone.
    QRect takeChanges();

    ScreenCopy screen_;
    QImage frame_;  // the screen copy's pixels, seen as an image
    // Taken into frame_ by a paint but outside the part that paint covered:
    // still to be put on screen.
    QRect unshown_;
};

}  // namespace caloria
