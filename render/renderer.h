#pragma once
// The two drawing surfaces of the program and the drawing the simulation asks
// for: a ball on both surfaces, a full repaint of the window surface, and the
// frame counter overlay. No Qt here: the desktop program shows the window
// surface, the batch runner keeps it in memory.
#include <cstddef>
#include <cstdint>

#include "sim/trunc.h"
#include "render/surface.h"

namespace caloria {

struct Ball;
struct BallList;
struct SimulationState;

// The surfaces are the main window's outer size: the room plus room for the
// frame and the counter band below it (1210 x 700 for the usual room).
int32_t surfaceWidth(const SimulationState& state);
int32_t surfaceHeight(const SimulationState& state);

// The rectangle a ball's disc is drawn in, right and bottom edges excluded.
struct DiscBounds {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

// Room position to pixels, with the room's width and height in whole pixels
// set against their exact values (a factor of 1 for a room of whole pixels).
struct PixelMapping {
    double halfWidth = 0.0;
    double halfHeight = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;
};
PixelMapping pixelMapping(const SimulationState& state);
DiscBounds ballBounds(const PixelMapping& mapping, const Ball& ball);
// The same for a disc of the given radius centred at room position (x, y).
DiscBounds discBounds(const PixelMapping& mapping, double x, double y, double radius);

// discBounds in its two halves, for a caller that hands the centre on: the
// room position to the pixel of the centre, then the rectangle around it.
// Every step truncates toward zero, also below zero: -0.5 gives pixel 0.
struct PixelCentre {
    int32_t x = 0;
    int32_t y = 0;
};
inline PixelCentre pixelCentre(const PixelMapping& m, double x, double y) {
    return {truncToInt32(m.scaleX * (m.halfWidth + x)), truncToInt32(m.scaleY * (m.halfHeight + y))};
}
inline DiscBounds discAround(PixelCentre centre, double r) {
    const double px = static_cast<double>(centre.x);
    const double py = static_cast<double>(centre.y);
    return {truncToInt32(px - r), truncToInt32(py - r), truncToInt32(px + r), truncToInt32(py + r)};
}

// " Current frame : %6d  " into buffer; returns the length of the text.
int formatFrameCounter(char* buffer, size_t capacity, int32_t number);

constexpr int frameCounterWidth = 180;
constexpr int frameCounterHeight = 40;
constexpr uint32_t frameCounterTextColor = 0x00FFFFFFu;

// How the back buffer receives the balls.
enum class SurfaceDrawing {
    // Each disc drawn once while the back buffer is known to equal the window
    // surface outside the counter's corner (see RenderSurfaces).
    Once,
    // Every disc drawn on both surfaces, as plainly as it reads: the
    // reference the tests hold the other way against.
    Twice,
};

// The window surface and the back buffer.
//
// The back buffer receives every ball draw and nothing else; the window
// surface receives the same draws, a full repaint's black fill and the frame
// counter, and a paint replaces it by the back buffer. So the two hold the
// same picture almost all the time, and drawing each disc twice would be
// wasted. While they are known to be equal outside the counter's corner, the
// back buffer's own pixels there are out of date and stand for the window
// surface's; only its corner is kept up to date (the few discs that reach it
// are drawn on both). This holds:
//
//   Equal: back buffer = window surface outside the corner, back buffer's own
//          pixels inside it. A disc is drawn on the window surface, and also
//          on the back buffer when it reaches the corner. The counter writes
//          the window's corner alone. A paint copies the corner back.
//   Apart: the back buffer's own pixels are its picture. A disc is drawn on
//          both. A paint copies the whole back buffer and makes them Equal.
//
// Going from Equal to Apart (a repaint's black fill, or a caller drawing on
// one surface alone) first copies the window surface into the back buffer
// outside the corner, once. Every operation writes its pixels whatever they
// held before (a fill, a disc, a text, a copy never read what they cover), so
// drawing a disc on the window surface alone gives the pixels that drawing it
// on both would, and pixels of the back buffer that stand for the window's
// may be overwritten freely.
//
// The state changes only with both surfaces' locks held, so holding either
// lock keeps it still.
class RenderSurfaces {
public:
    // Both surfaces black, of surfaceWidth x surfaceHeight.
    explicit RenderSurfaces(const SimulationState& state, SurfaceDrawing drawing = SurfaceDrawing::Once);
    RenderSurfaces(const RenderSurfaces&) = delete;
    RenderSurfaces& operator=(const RenderSurfaces&) = delete;

    // Each of these takes the surfaces' locks as a counted waiter for its
    // whole operation.
    //
    // The disc of the ball in color with a black outline, on the window
    // surface and the back buffer. Colour 0 erases the ball.
    void drawBall(const Ball& ball, uint32_t color);
    // Black window surface (the back buffer keeps its picture), then every
    // ball in list order in its own colour on both surfaces.
    void repaintAll(const BallList& balls);
    // The counter in the window surface's bottom-right corner: a black area of
    // 180 x 40 and the text in white on it. The back buffer does not get it.
    void drawFrameCounter(int32_t number);
    // The window surface replaced by the back buffer.
    void paintWindow();

    // The window surface as it is shown and snapshotted.
    const Surface& window() const { return window_; }
    // The back buffer's picture, copied out under both locks: while the two
    // surfaces are Equal, the window's pixels stand for it outside the
    // corner.
    SurfacePicture backBuffer();
    // A batch on one surface alone, for drawing that the other must not get;
    // the surfaces are Apart from here until the next paint.
    Surface::Lock drawOnWindowAlone();
    Surface::Lock drawOnBackBufferAlone();

    const PixelMapping& mapping() const { return mapping_; }
    // Where the frame counter goes: the corner the back buffer keeps apart.
    const PixelRect& counterCorner() const { return corner_; }
    // True while the back buffer is known to equal the window surface outside
    // the corner (always false when drawing Twice).
    bool equal();

    // Both surfaces' locks over several discs, for the drawing side.
    class Lock {
    public:
        explicit Lock(RenderSurfaces& surfaces);
        void take();
        void takeAsWaiter();
        void release();
        bool holding() const { return window_.holding(); }
        // True when another thread waits for either surface.
        bool wanted() const;

        void drawDisc(const DiscBounds& at, uint32_t color);
        // Erase the disc at from, then draw the disc at to (see
        // Surface::Lock::moveDisc).
        void moveDisc(const DiscBounds& from, const DiscBounds& to, uint32_t color);

    private:
        friend class RenderSurfaces;
        // Both surfaces get a disc in these rectangles.
        bool onBoth(const DiscBounds& at) const;
        // Equal to Apart: the back buffer takes over the window's pixels.
        void separate();

        RenderSurfaces& surfaces_;
        Surface::Lock window_;
        Surface::Lock back_;
    };

private:
    Surface window_;
    Surface backBuffer_;
    PixelMapping mapping_;
    PixelRect corner_;
    SurfaceDrawing drawing_;
    bool equal_;  // under either lock to read, both to write
};

}  // namespace caloria
