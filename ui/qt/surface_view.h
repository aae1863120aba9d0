#pragma once
// The client area of the main window: shows the window surface as it is at
// each paint. The surface is the program's own pixel buffer, drawn by the
// worker; this widget only copies what changed of it to the screen.
#include <QImage>
#include <QRect>
#include <QWidget>

namespace caloria {

class Surface;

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
    // What changed since the last time, copied into frame_ under the
    // surface's lock.
    QRect takeChanges();

    const Surface& surface_;
    QImage frame_;
    // Taken into frame_ by a paint but outside the part that paint covered:
    // still to be put on screen.
    QRect unshown_;
};

}  // namespace caloria
