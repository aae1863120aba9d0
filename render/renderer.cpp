#include "render/renderer.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include <cstdio>

#include "sim/state.h"
#include "sim/trunc.h"

namespace caloria {

namespace {

// The surfaces are larger than the room by these many pixels: a margin at the
// right, and a strip below the floor where the frame counter sits.
constexpr double extraWidth = 10.0;
constexpr double extraHeight = 100.0;
// The counter's text, " Current frame : " and a number of up to eleven
// characters, fits with room to spare.
constexpr size_t frameCounterTextCapacity = 32;

}  // namespace

int32_t surfaceWidth(const SimulationState& state) {
    return truncToInt32(2.0 * state.halfWidth + extraWidth);
}

int32_t surfaceHeight(const SimulationState& state) {
    return truncToInt32(2.0 * state.halfHeight + extraHeight);
}

PixelMapping pixelMapping(const SimulationState& state) {
    PixelMapping m;
    m.halfWidth = state.halfWidth;
    m.halfHeight = state.halfHeight;
    m.scaleX = static_cast<double>(truncToInt32(2.0 * state.halfWidth)) / (2.0 * state.halfWidth);
    m.scaleY = static_cast<double>(truncToInt32(2.0 * state.halfHeight)) / (2.0 * state.halfHeight);
    return m;
}

DiscBounds ballBounds(const PixelMapping& m, const Ball& ball) {
    return discBounds(m, ball.x, ball.y, ball.radius);
}

DiscBounds discBounds(const PixelMapping& m, double x, double y, double r) {
    return discAround(pixelCentre(m, x, y), r);
}

int formatFrameCounter(char* buffer, size_t capacity, int32_t number) {
    const int length = std::snprintf(buffer, capacity, " Current frame : %6d  ", static_cast<int>(number));
    if (length < 0) return 0;
    // A short buffer holds a cut text; report what it holds.
    return capacity == 0 ? 0 : (static_cast<size_t>(length) < capacity ? length : static_cast<int>(capacity - 1));
}

RenderSurfaces::RenderSurfaces(const SimulationState& state, SurfaceDrawing drawing)
    : window_(surfaceWidth(state), surfaceHeight(state)),
      backBuffer_(surfaceWidth(state), surfaceHeight(state)),
      mapping_(pixelMapping(state)),
      corner_(PixelRect{window_.width() - frameCounterWidth, window_.height() - frameCounterHeight, window_.width(),
                        window_.height()}
                  .clippedTo(window_.bounds())),
      drawing_(drawing),
      // Both black.
      equal_(drawing == SurfaceDrawing::Once) {}

void RenderSurfaces::drawBall(const Ball& ball, uint32_t color) {
    Lock batch(*this);
    batch.takeAsWaiter();
    batch.drawDisc(ballBounds(mapping_, ball), color);
}

void RenderSurfaces::repaintAll(const BallList& balls) {
    Lock batch(*this);
    batch.takeAsWaiter();
    if (equal_) batch.separate();
    batch.window_.fillBlack(0, 0, window_.width(), window_.height());
    for (const Ball* ball = balls.first; ball != nullptr; ball = ball->next) {
        // A paint may come between two discs, as between any two draws.
        if (batch.wanted()) {
            batch.release();
            batch.takeAsWaiter();
        }
        batch.drawDisc(ballBounds(mapping_, *ball), ball->color);
    }
}

void RenderSurfaces::drawFrameCounter(int32_t number) {
    char text[frameCounterTextCapacity];
    formatFrameCounter(text, sizeof text, number);
    // Area and text under one lock: a paint never shows the area without it.
    // The back buffer keeps its own corner whether Equal or Apart, so the
    // window's corner is drawn alone.
    // Everything lands inside the corner: the text of the widest number is
    // 30 cells of 6 pixels, 180 in all, and 8 high.
    const int x = window_.width() - frameCounterWidth;
    const int y = window_.height() - frameCounterHeight;
    Surface::Lock batch(window_);
    batch.fillBlack(x, y, frameCounterWidth, frameCounterHeight);
    batch.drawText(x, y, text, frameCounterTextColor);
}

void RenderSurfaces::paintWindow() {
    Lock batch(*this);
    batch.takeAsWaiter();
    if (equal_) {
        // Only the corner can differ.
        batch.window_.copyRect(batch.back_, corner_);
    } else {
        batch.window_.copyRect(batch.back_, backBuffer_.bounds());
        equal_ = drawing_ == SurfaceDrawing::Once;
    }
}

SurfacePicture RenderSurfaces::backBuffer() {
    SurfacePicture picture;
    picture.width_ = backBuffer_.width();
    picture.height_ = backBuffer_.height();
    Lock batch(*this);
    batch.takeAsWaiter();
    const uint32_t* back = std::as_const(batch.back_).pixels();
    picture.pixels_.assign(back, back + static_cast<size_t>(picture.width_) * static_cast<size_t>(picture.height_));
    if (equal_) {
        // Outside the corner the window's pixels are the back buffer's.
        const uint32_t* shown = std::as_const(batch.window_).pixels();
        const size_t width = static_cast<size_t>(picture.width_);
        for (int y = 0; y < picture.height_; ++y) {
            const size_t row = static_cast<size_t>(y) * width;
            const size_t end = y < corner_.top ? width : static_cast<size_t>(corner_.left);
            std::copy(shown + row, shown + row + end, picture.pixels_.begin() + static_cast<std::ptrdiff_t>(row));
        }
    }
    return picture;
}

Surface::Lock RenderSurfaces::drawOnWindowAlone() {
    Lock batch(*this);
    batch.takeAsWaiter();
    if (equal_) batch.separate();
    batch.back_.release();
    return std::move(batch.window_);
}

Surface::Lock RenderSurfaces::drawOnBackBufferAlone() {
    Lock batch(*this);
    batch.takeAsWaiter();
    if (equal_) batch.separate();
    batch.window_.release();
    return std::move(batch.back_);
}

bool RenderSurfaces::equal() {
    Surface::Lock batch(window_);
    return equal_;
}

// ---- both surfaces in one batch ----

RenderSurfaces::Lock::Lock(RenderSurfaces& surfaces)
    : surfaces_(surfaces),
      window_(surfaces.window_, std::defer_lock),
      back_(surfaces.backBuffer_, std::defer_lock) {}

// Always the window surface first, so that no two batches wait on each other.
void RenderSurfaces::Lock::take() {
    window_.take();
    back_.take();
}

void RenderSurfaces::Lock::takeAsWaiter() {
    window_.takeAsWaiter();
    back_.takeAsWaiter();
}

void RenderSurfaces::Lock::release() {
    back_.release();
    window_.release();
}

bool RenderSurfaces::Lock::wanted() const {
    return surfaces_.window_.hasWaiter() || surfaces_.backBuffer_.hasWaiter();
}

bool RenderSurfaces::Lock::onBoth(const DiscBounds& at) const {
    return !surfaces_.equal_ || PixelRect{at.left, at.top, at.right, at.bottom}.intersects(surfaces_.corner_);
}

void RenderSurfaces::Lock::drawDisc(const DiscBounds& b, uint32_t color) {
    window_.drawDisc(b.left, b.top, b.right, b.bottom, color);
    if (onBoth(b)) back_.drawDisc(b.left, b.top, b.right, b.bottom, color);
}

void RenderSurfaces::Lock::moveDisc(const DiscBounds& o, const DiscBounds& b, uint32_t color) {
    if (onBoth(o) || onBoth(b)) {
        Surface::Lock::moveDiscPair(window_, back_, o.left, o.top, o.right, o.bottom, b.left, b.top, b.right, b.bottom,
                                     color);
    } else {
        window_.moveDisc(o.left, o.top, o.right, o.bottom, b.left, b.top, b.right, b.bottom, color);
    }
}

void RenderSurfaces::Lock::separate() {
    const int width = surfaces_.window_.width();
    const int height = surfaces_.window_.height();
    const PixelRect& corner = surfaces_.corner_;
    back_.copyRect(window_, PixelRect{0, 0, width, corner.top});
    back_.copyRect(window_, PixelRect{0, corner.top, corner.left, height});
    surfaces_.equal_ = false;
}

}  // namespace caloria
