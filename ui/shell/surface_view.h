#pragma once
// The client area of the main window: shows the window surface as it is at
// each paint. The surface is the program's own pixel buffer, drawn by the
// worker; this widget only copies it to the screen.
#include <QImage>
#include <QWidget>

namespace caloria {

class Surface;

class SurfaceView final : public QWidget {
    Q_OBJECT

public:
    SurfaceView(const Surface& surface, QWidget* parent = nullptr);

    // The picture the last paint showed (tests look at it).
    const QImage& lastFrame() const { return frame_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const Surface& surface_;
    QImage frame_;
};

}  // namespace caloria
