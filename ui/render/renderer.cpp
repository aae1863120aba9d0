/*
 * Maps balls from room positions to pixel rectangles and draws them, with a frame counter, on a
 * window surface and a back buffer of equal size. Sizes and mapping are worked out once, at
 * construction, so a later change of the room's size is not followed. Discs go to both surfaces
 * but the black fill and the counter to the window alone, so paintWindow also wipes the counter
 * until it is drawn again.
 */
#include "ui/render/renderer.h"

#include <cstdio>

#include "sim/state.h"
#include "sim/trunc.h"

namespace caloria {

int32_t surfaceWidth(const SimulationState& state) {
    return truncToInt32(2.0 * state.halfWidth + 10.0);
}

int32_t surfaceHeight(const SimulationState& state) {
    return truncToInt32(2.0 * state.halfHeight + 100.0);
}

PixelMapping pixelMapping(const SimulationState& state) {
    PixelMapping m;
    m.halfWidth = state.halfWidth;
    m.halfHeight = state.halfHeight;
    // A half width of 600.25 gives 1200 / 1200.5, about 0.9996. Both half sizes are divisors and
    // must not be zero.
    m.scaleX = static_cast<double>(truncToInt32(2.0 * state.halfWidth)) / (2.0 * state.halfWidth);
    m.scaleY = static_cast<double>(truncToInt32(2.0 * state.halfHeight)) / (2.0 * state.halfHeight);
    return m;
}

DiscBounds ballBounds(const PixelMapping& m, const Ball& ball) {
    return discBounds(m, ball.x, ball.y, ball.radius);
}

DiscBounds discBounds(const PixelMapping& m, double x, double y, double r) {
    // Every step truncates toward zero, also below zero: -0.5 gives pixel 0.
    const double px = static_cast<double>(truncToInt32(m.scaleX * (m.halfWidth + x)));
    const double py = static_cast<double>(truncToInt32(m.scaleY * (m.halfHeight + y)));
    // The centre is a whole pixel by now. Centre 599 with radius 2.5 gives edges 596 and 601, five
    // pixels apart; centre 1 gives -1 and 3, only four.
    return {truncToInt32(px - r), truncToInt32(py - r), truncToInt32(px + r), truncToInt32(py + r)};
}

int formatFrameCounter(char* buffer, size_t capacity, int32_t number) {
    const int length = std::snprintf(buffer, capacity, " Current frame : %6d  ", static_cast<int>(number));
    if (length < 0) return 0;
    // A short buffer holds a cut text; report what it holds.
    return capacity == 0 ? 0 : (static_cast<size_t>(length) < capacity ? length : static_cast<int>(capacity - 1));
}

RenderSurfaces::RenderSurfaces(const SimulationState& state)
    : window(surfaceWidth(state), surfaceHeight(state)),
      backBuffer(surfaceWidth(state), surfaceHeight(state)),
      mapping_(pixelMapping(state)) {}

void RenderSurfaces::drawBall(const Ball& ball, uint32_t color) {
    const DiscBounds b = ballBounds(mapping_, ball);
    window.drawDisc(b.left, b.top, b.right, b.bottom, color);
    backBuffer.drawDisc(b.left, b.top, b.right, b.bottom, color);
}

// Each drawing call here takes the surface's lock itself, so the caller must hold neither lock.
void RenderSurfaces::repaintAll(const BallList& balls) {
    window.fillBlack(0, 0, window.width(), window.height());
    for (const Ball* ball = balls.first; ball != nullptr; ball = ball->next) {
        drawBall(*ball, ball->color);
    }
}

void RenderSurfaces::drawFrameCounter(int32_t number) {
    char text[32];
    // The longest int32_t has 11 characters, 30 with the fixed text: that fits the 32 bytes and,
    // at 6 pixels a cell, just fills the 180-pixel area.
    formatFrameCounter(text, sizeof text, number);
    const int x = window.width() - frameCounterWidth;
    const int y = window.height() - frameCounterHeight;
    // Area and text under one lock: a paint never shows the area without it.
    std::lock_guard<std::mutex> lock(window.mutex());
    window.fillBlackUnlocked(x, y, frameCounterWidth, frameCounterHeight);
    window.drawTextUnlocked(x, y, text, frameCounterTextColor);
}

void RenderSurfaces::paintWindow() {
    window.copyFrom(backBuffer);
}

}  // namespace caloria
