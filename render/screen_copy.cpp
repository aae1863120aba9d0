/*
 * Mirrors a surface's pixels in a vector of its own. Each take runs a callback inside
 * Surface::present, so the rows are copied while the surface's lock is held and the caller can use
 * the result after it is released.
 */
#include "render/screen_copy.h"

#include <cstring>

namespace caloria {

ScreenCopy::ScreenCopy(const Surface& surface)
    : surface_(surface),
      width_(surface.width()),
      height_(surface.height()),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_), 0u) {}

PixelRect ScreenCopy::take(bool whole) {
    PixelRect taken;
    // Only the changed rows and columns are copied under the lock: the
    // drawing side never waits longer than that.
    surface_.present([&](const PixelView& view, const PixelRect& changed) {
        // The offsets below assume the size read at construction, so a view of another size copies
        // nothing and take returns an empty rectangle.
        if (view.width != width_ || view.height != height_) return;
        const PixelRect area = whole ? PixelRect{0, 0, width_, height_} : changed;
        if (area.empty()) return;
        const size_t bytes = static_cast<size_t>(area.right - area.left) * sizeof(uint32_t);
        const auto* source = reinterpret_cast<const unsigned char*>(view.pixels);
        for (int y = area.top; y < area.bottom; ++y) {
            // Rows of the copy lie width_ pixels apart, those of the view view.stride bytes apart.
            std::memcpy(&pixels_[static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(area.left)],
                        source + static_cast<size_t>(y) * static_cast<size_t>(view.stride) +
                            static_cast<size_t>(area.left) * sizeof(uint32_t),
                        bytes);
        }
        taken = area;
    });
    return taken;
}

}  // namespace caloria
