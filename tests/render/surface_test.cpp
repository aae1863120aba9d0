/*
 * Draws on small in-memory surfaces and compares the result pixel by pixel. Surfaces are usually
 * painted green first, so an untouched pixel differs from the black outline and from the fill.
 * Expected discs come from literal pictures for a few sizes and from an exact integer rule for
 * many more; clipped discs are held against whole ones on a larger surface. Drawing goes through a
 * Surface::Lock, and pixels are read back once that lock has ended. The last case checks which
 * pixels a ScreenCopy picks up from one take to the next.
 */
#include "render/surface.h"

#include "render/font.h"
#include "render/screen_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace caloria {
namespace {

constexpr uint32_t background = 0x0000FF00u;  // green: tells black outline from untouched
constexpr uint32_t fillColor = 0x00123456u;

void paintBackground(Surface& s, uint32_t color = background) {
    Surface::Lock batch(s);
    // Fills the buffer as width times height words without gaps. They are stored through opaque(),
    // while pixel() is later compared with the plain colour, whose top byte is zero.
    std::fill(batch.pixels(), batch.pixels() + static_cast<size_t>(s.width()) * s.height(), opaque(color));
}

// '.' untouched, '#' black, 'o' fill colour, '?' anything else.
std::vector<std::string> picture(const Surface& s) {
    std::vector<std::string> rows;
    for (int y = 0; y < s.height(); ++y) {
        std::string row;
        for (int x = 0; x < s.width(); ++x) {
            const uint32_t p = s.pixel(x, y);
            row += p == background ? '.' : p == 0 ? '#' : p == fillColor ? 'o' : '?';
        }
        rows.push_back(row);
    }
    return rows;
}

// The pixel rule written out independently: the centre of (i, j) in the
// ellipse inscribed in the w x h rectangle, in exact integers.
bool inDisc(int64_t w, int64_t h, int64_t i, int64_t j) {
    if (i < 0 || j < 0 || i >= w || j >= h) return false;
    // Doubling the coordinates keeps pixel centres whole: i + 1/2 less w/2 becomes 2i + 1 - w. In
    // a 4 x 4 box, (0, 0) gives dx = dy = -3 and 144 + 144 = 288 > 256, outside; (1, 0) gives 16 +
    // 144 = 160, inside. At 257 x 300 the right side is about 5.9e9, which is why the arguments
    // are 64-bit.
    const int64_t dx = 2 * i + 1 - w;
    const int64_t dy = 2 * j + 1 - h;
    return dx * dx * h * h + dy * dy * w * w <= w * w * h * h;
}

uint32_t expectedPixel(int64_t w, int64_t h, int64_t i, int64_t j) {
    if (!inDisc(w, h, i, j)) return background;
    // A disc pixel is outline when at least one of its four side neighbours lies outside.
    // Diagonals do not count: in the 4 x 4 disc (1, 1) is fill although (0, 0) is outside.
    const bool inner = inDisc(w, h, i - 1, j) && inDisc(w, h, i + 1, j) && inDisc(w, h, i, j - 1) &&
                       inDisc(w, h, i, j + 1);
    return inner ? fillColor : 0;
}

struct PictureCase {
    int w, h;
    std::vector<std::string> rows;
};

// Literal pictures, so a mistake shared by drawDisc and the integer rule would still show. The 3 x
// 3 disc keeps its corners, since 36 + 36 = 72 does not exceed 81; 1 x 1 and 2 x 2 have no pixel
// with four inside neighbours, hence no fill.
TEST(Surface, SmallDiscsHaveTheirExactShape) {
    const std::vector<PictureCase> cases = {
        {1, 1, {"#"}},
        {2, 2, {"##", "##"}},
        {3, 3, {"###", "#o#", "###"}},
        {4, 4, {".##.", "#oo#", "#oo#", ".##."}},
        {5, 5, {".###.", "#ooo#", "#ooo#", "#ooo#", ".###."}},
        {7, 3, {".#####.", "#ooooo#", ".#####."}},
    };
    for (const PictureCase& c : cases) {
        Surface s(c.w, c.h);
        paintBackground(s);
        Surface::Lock(s).drawDisc(0, 0, c.w, c.h, fillColor);
        EXPECT_EQ(picture(s), c.rows) << c.w << " x " << c.h;
    }
}

TEST(Surface, EveryDiscFollowsThePixelRuleAndLeavesTheRightAndBottomEdges) {
    // All sizes up to 40, and sizes past the shape cache (more than 256).
    std::vector<std::pair<int, int>> sizes;
    for (int w = 1; w <= 40; ++w)
        for (int h = 1; h <= 40; ++h) sizes.emplace_back(w, h);
    sizes.insert(sizes.end(), {{100, 101}, {257, 300}, {300, 257}, {256, 256}, {1, 290}, {290, 2}});
    // The border catches a pixel written up to three places outside the box, as expectedPixel
    // gives background for negative coordinates and for those from w or h on. The box is
    // half-open, so column margin + w must still be green.
    const int margin = 3;
    for (const auto& [w, h] : sizes) {
        Surface s(w + 2 * margin, h + 2 * margin);
        paintBackground(s);
        Surface::Lock(s).drawDisc(margin, margin, margin + w, margin + h, fillColor);
        for (int y = 0; y < s.height(); ++y) {
            for (int x = 0; x < s.width(); ++x) {
                const uint32_t want = expectedPixel(w, h, x - margin, y - margin);
                if (s.pixel(x, y) != want) {
                    FAIL() << w << " x " << h << " at (" << x - margin << ", " << y - margin << "): " << std::hex
                           << s.pixel(x, y) << " want " << want;
                }
            }
        }
    }
}

TEST(Surface, DiscsAreSymmetric) {
    // Even and odd sides both occur, as the centre falls between two pixels for one and on a pixel
    // for the other; 400 lies past the shape cache.
    for (int w : {6, 9, 17, 31, 101, 400}) {
        for (int h : {6, 9, 17, 31, 101, 400}) {
            Surface s(w, h);
            paintBackground(s);
            Surface::Lock(s).drawDisc(0, 0, w, h, fillColor);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    ASSERT_EQ(s.pixel(x, y), s.pixel(w - 1 - x, y)) << w << "x" << h << " " << x << "," << y;
                    ASSERT_EQ(s.pixel(x, y), s.pixel(x, h - 1 - y)) << w << "x" << h << " " << x << "," << y;
                }
        }
    }
}

TEST(Surface, EmptyRectangleDrawsNothing) {
    // In turn: no width, no height, left and right swapped, top and bottom swapped.
    for (const auto& [l, t, r, b] : std::vector<std::array<int, 4>>{{5, 5, 5, 9}, {5, 5, 9, 5}, {9, 5, 5, 9}, {5, 9, 9, 5}}) {
        Surface s(12, 12);
        paintBackground(s);
        Surface::Lock(s).drawDisc(l, t, r, b, fillColor);
        for (const std::string& row : picture(s)) EXPECT_EQ(row, std::string(12, '.'));
    }
}

TEST(Surface, ClippedDiscMatchesTheVisiblePartOfAWholeOne) {
    // With a margin of 40 each shifted disc fits whole: the largest spans 20 to 90 across and 20
    // to 80 down on a 110 x 100 surface. The comparison also shows that clipping adds no outline
    // along the cut.
    const int W = 30, H = 20, margin = 40;
    struct Rect { int l, t, r, b; };
    const std::vector<Rect> rects = {
        {-5, 5, 5, 15},     // left edge, a ball 0.7 pixels from the wall with radius 5
        {10, -4, 20, 6},    // top
        {25, 5, 36, 16},    // right
        {10, 14, 21, 27},   // bottom
        {-7, -7, 8, 8},     // corner
        {-20, -20, 50, 40}, // larger than the surface on every side
        {-12, 2, -1, 9},    // wholly outside
    };
    for (const Rect& c : rects) {
        Surface clipped(W, H);
        paintBackground(clipped);
        Surface::Lock(clipped).drawDisc(c.l, c.t, c.r, c.b, fillColor);
        Surface whole(W + 2 * margin, H + 2 * margin);
        paintBackground(whole);
        Surface::Lock(whole).drawDisc(c.l + margin, c.t + margin, c.r + margin, c.b + margin, fillColor);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                ASSERT_EQ(clipped.pixel(x, y), whole.pixel(x + margin, y + margin))
                    << "rect " << c.l << "," << c.t << "," << c.r << "," << c.b << " at " << x << "," << y;
    }
}

TEST(Surface, HugeDiscFillsASurfaceNearItsCentre) {
    Surface s(8, 8);
    paintBackground(s);
    // The width here is 2^32 - 1, more than an int holds, and its square passes the signed 64-bit
    // range. The second box, 2e9 wide, fits an int, but its w * w * h * h does not fit 64 bits.
    // Both centres lie so near the surface that every pixel must be fill.
    Surface::Lock(s).drawDisc(INT_MIN, INT_MIN, INT_MAX, INT_MAX, fillColor);
    for (const std::string& row : picture(s)) EXPECT_EQ(row, std::string(8, 'o'));
    Surface t(8, 8);
    paintBackground(t);
    Surface::Lock(t).drawDisc(-1000000000, -1000000000, 1000000000, 1000000000, fillColor);
    for (const std::string& row : picture(t)) EXPECT_EQ(row, std::string(8, 'o'));
}

TEST(Surface, FillBlackIsClipped) {
    Surface s(6, 4);
    paintBackground(s);
    // fillBlack takes a corner, a width and a height, unlike drawDisc with its two corners. Here
    // columns -2 to 2 leave 0 to 2, and rows 2 to 10 leave 2 and 3; the next call leaves the
    // single pixel (5, 0).
    Surface::Lock(s).fillBlack(-2, 2, 5, 9);
    Surface::Lock(s).fillBlack(5, -3, 4, 4);
    EXPECT_EQ(picture(s), (std::vector<std::string>{".....#", "......", "###...", "###..."}));
}

TEST(Surface, CopyTakesTheWholeSourceClippedToTheTarget) {
    Surface source(4, 3);
    {
        // The block ends this lock before the copies below lock the source again.
        Surface::Lock batch(source);
        for (int i = 0; i < 12; ++i) batch.pixels()[i] = opaque(static_cast<uint32_t>(0x10101 * (i + 1)));
    }
    Surface small(3, 2);
    Surface::Lock(small).copyRect(Surface::Lock(source), source.bounds());
    Surface large(5, 4);
    paintBackground(large);
    Surface::Lock(large).copyRect(Surface::Lock(source), source.bounds());
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t want = x < 4 && y < 3 ? source.pixel(x, y) : background;
            EXPECT_EQ(large.pixel(x, y), want) << x << "," << y;
            if (x < 3 && y < 2) {
                EXPECT_EQ(small.pixel(x, y), source.pixel(x, y)) << x << "," << y;
            }
        }
}

TEST(Surface, EveryGlyphIsDistinctAndOnlyItsPixelsAreWritten) {
    std::vector<std::vector<std::string>> seen;
    for (int code = 32; code <= 126; ++code) {
        const char text[2] = {static_cast<char>(code), '\0'};
        Surface s(fontCellWidth + 2, fontCellHeight + 2);
        paintBackground(s);
        Surface::Lock(s).drawText(1, 1, text, 0x00FFFFFFu);
        const std::vector<std::string> p = picture(s);
        int written = 0;
        for (int y = 0; y < s.height(); ++y)
            for (int x = 0; x < s.width(); ++x) {
                const uint32_t v = s.pixel(x, y);
                ASSERT_TRUE(v == background || v == 0x00FFFFFFu) << "glyph " << code;
                if (v != background) {
                    ++written;
                    // Inside the glyph's 5 x 7 box of the cell.
                    EXPECT_TRUE(x >= 1 && x < 1 + fontGlyphWidth && y >= 1 && y < 1 + fontGlyphHeight)
                        << "glyph " << code << " at " << x << "," << y;
                }
            }
        EXPECT_EQ(written == 0, code == ' ') << "glyph " << code;
        EXPECT_EQ(std::count(seen.begin(), seen.end(), p), 0) << "glyph " << code << " repeats another";
        seen.push_back(p);
    }
}

TEST(Surface, TextAdvancesByCellsAndIsClipped) {
    Surface s(20, 10);
    paintBackground(s);
    Surface::Lock(s).drawText(0, 0, "II", 0x00FFFFFFu);
    Surface one(20, 10);
    paintBackground(one);
    Surface::Lock(one).drawText(fontCellWidth, 0, "I", 0x00FFFFFFu);
    // The second I of the pair lies where a lone I one cell on does.
    for (int y = 0; y < 10; ++y)
        for (int x = fontCellWidth; x < 20; ++x) EXPECT_EQ(s.pixel(x, y), one.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(textWidth("II"), 2 * fontCellWidth);

    Surface edge(4, 4);
    paintBackground(edge);
    Surface::Lock(edge).drawText(-3, -3, "WWW", 0x00FFFFFFu);  // partly off every side
    // Codes 0x7f and 0x01 lie outside the 32 to 126 range tested above; the case asks only that
    // the calls return and that some white reaches the surface.
    Surface::Lock(edge).drawText(2, 2, "M\x7f\x01", 0x00FFFFFFu);
    int white = 0;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) white += edge.pixel(x, y) == 0x00FFFFFFu;
    EXPECT_GT(white, 0);
}

// The screen's copy takes what changed, and only that, each time; a paint's
// whole take brings every pixel.
TEST(ScreenCopy, TakesOnlyTheChangesSinceTheLastTake) {
    Surface surface(16, 8);
    ScreenCopy copy(surface);
    Surface::Lock(surface).drawDisc(0, 0, 8, 8, 0x000000FFu);
    const PixelRect first = copy.take();
    EXPECT_FALSE(first.empty());
    // The copy holds the surface's own words; the top byte is not colour.
    auto at = [&](int x, int y) { return copy.pixels()[y * 16 + x] & 0x00FFFFFFu; };
    EXPECT_EQ(at(4, 4), surface.pixel(4, 4));

    // Nothing new: nothing taken, and a pixel scribbled into the copy stays.
    copy.pixels()[1 * 16 + 12] = 0x123456u;
    EXPECT_TRUE(copy.take().empty());
    Surface::Lock(surface).drawDisc(10, 3, 14, 7, 0x0000FF00u);
    // The box covers columns 10 to 13 and rows 3 to 6, so the scribble at (12, 1) lies outside it,
    // while (12, 5) is fill, being (2, 2) of a 4 x 4 disc.
    const PixelRect second = copy.take();
    EXPECT_EQ(second.left, 10);
    EXPECT_EQ(second.top, 3);
    EXPECT_EQ(at(12, 5), 0x0000FF00u);
    EXPECT_EQ(copy.pixels()[1 * 16 + 12], 0x123456u) << "a pixel outside the change was copied";

    // A whole take does not depend on what has changed, so the comparison below covers the
    // scribbled pixel too.
    const PixelRect whole = copy.take(true);
    EXPECT_EQ(whole.right - whole.left, 16);
    EXPECT_EQ(whole.bottom - whole.top, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(at(x, y), surface.pixel(x, y)) << x << "," << y;
}

}  // namespace
}  // namespace caloria
