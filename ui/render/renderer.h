#pragma once
// The two drawing surfaces of the program and the drawing the simulation asks
// for: a ball on both surfaces, a full repaint of the window surface, and the
// frame counter overlay. No Qt here: the desktop program shows the window
// surface, the batch runner keeps it in memory.
#include <cstddef>
#include <cstdint>

#include "ui/render/surface.h"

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

// " Current frame : %6d  " into buffer; returns the length of the text.
int formatFrameCounter(char* buffer, size_t capacity, int32_t number);

constexpr int frameCounterWidth = 180;
constexpr int frameCounterHeight = 40;
constexpr uint32_t frameCounterTextColor = 0x00FFFFFFu;

class RenderSurfaces {
public:
    // Both surfaces black, of surfaceWidth x surfaceHeight.
    explicit RenderSurfaces(const SimulationState& state);
    RenderSurfaces(const RenderSurfaces&) = delete;
    RenderSurfaces& operator=(const RenderSurfaces&) = delete;

    // The disc of the ball in color with a black outline, first on the window
    // surface, then on the back buffer. Colour 0 erases the ball.
    void drawBall(const Ball& ball, uint32_t color);
    // Black window surface (the back buffer keeps its picture), then every
    // ball in list order in its own colour on both surfaces.
    void repaintAll(const BallList& balls);
    // The counter in the window surface's bottom-right corner: a black area of
    // 180 x 40 and the text in white on it. The back buffer does not get it.
    void drawFrameCounter(int32_t number);
    // The window surface replaced by the back buffer.
    void paintWindow();

    const PixelMapping& mapping() const { return mapping_; }

    Surface window;
    Surface backBuffer;

private:
    PixelMapping mapping_;
};

}  // namespace caloria
