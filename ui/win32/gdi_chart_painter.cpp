/*
 * Draws chart primitives on a GDI device context, rounding their coordinates from doubles to whole
 * pixels on the way. Each drawing call makes the pens, brushes or font it needs, selects them,
 * draws, puts the former objects back and deletes its own. What lasts between calls is the
 * context's state: the origin, the clip region and the text settings, saved by the constructor and
 * restored by the destructor. A new origin is only stored until the next canvas call applies it,
 * so setOrigin goes before canvas, and canvas before the shapes.
 */
#include "ui/win32/gdi_chart_painter.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "io/system_path.h"

namespace caloria::win32 {

namespace {

int pixel(double v) { return static_cast<int>(std::lround(v)); }

// A pen of the given width (at least one pixel), solid or dashed 6 on 4.
HPEN makePen(uint32_t colour, double width, bool dashed, bool round) {
    // The colour already has red in its low byte, as COLORREF does; the top byte is cleared
    // because GDI reads it as a kind of colour, not as a channel.
    LOGBRUSH brush{BS_SOLID, static_cast<COLORREF>(colour & 0x00FFFFFFu), 0};
    // A width of 0.3 rounds to 0 and is raised to 1.
    const DWORD pixels = static_cast<DWORD>(std::max(1, pixel(width)));
    const DWORD ends = round ? (PS_ENDCAP_ROUND | PS_JOIN_ROUND) : (PS_ENDCAP_FLAT | PS_JOIN_MITER);
    if (dashed) {
        // A geometric pen measures its pattern in logical units, so the dashes keep their length
        // when the pen is wider.
        const DWORD pattern[2] = {6, 4};
        return ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE | ends, pixels, &brush, 2, pattern);
    }
    return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | ends, pixels, &brush, 0, nullptr);
}

// Selects a pen and a brush for a shape's paint, and lets them go after.
class ShapePaint {
public:
    ShapePaint(HDC dc, const plot::Paint& paint) : dc_(dc) {
        pen_ = paint.stroke ? makePen(paint.strokeColour, paint.strokeWidth, paint.dashed, paint.round) : nullptr;
        brush_ = paint.fill ? CreateSolidBrush(GdiChartPainter::overWhite(paint.fillColour, paint.fillOpacity)) : nullptr;
        // The stock null objects stand in for a missing stroke or fill; without them the shape
        // would be drawn with whatever pen or brush the context held before.
        oldPen_ = SelectObject(dc_, pen_ != nullptr ? static_cast<HGDIOBJ>(pen_) : GetStockObject(NULL_PEN));
        oldBrush_ = SelectObject(dc_, brush_ != nullptr ? static_cast<HGDIOBJ>(brush_) : GetStockObject(NULL_BRUSH));
    }
    ~ShapePaint() {
        // The old objects go back first, since a pen or brush must not be deleted while a context
        // has it selected.
        SelectObject(dc_, oldPen_);
        SelectObject(dc_, oldBrush_);
        if (pen_ != nullptr) DeleteObject(pen_);
        if (brush_ != nullptr) DeleteObject(brush_);
    }
    ShapePaint(const ShapePaint&) = delete;
    ShapePaint& operator=(const ShapePaint&) = delete;
    // Without a pen GDI leaves the shape's right and bottom edges out.
    int extra() const { return pen_ == nullptr ? 1 : 0; }

private:
    HDC dc_;
    HPEN pen_;
    HBRUSH brush_;
    HGDIOBJ oldPen_;
    HGDIOBJ oldBrush_;
};

}  // namespace

// The state is saved in the initialiser list, before the body changes the modes, so that the
// destructor restores the caller's own settings.
GdiChartPainter::GdiChartPainter(HDC dc) : dc_(dc), saved_(SaveDC(dc)) {
    SetBkMode(dc_, TRANSPARENT);
    SetGraphicsMode(dc_, GM_ADVANCED);
}

GdiChartPainter::~GdiChartPainter() { RestoreDC(dc_, saved_); }

COLORREF GdiChartPainter::overWhite(uint32_t bgr, double opacity) {
    const double o = std::clamp(opacity, 0.0, 1.0);
    // Black at opacity 0.25 gives 0 * 0.25 + 255 * 0.75 = 191.25, so 191 in each channel; a
    // channel of 255 stays 255 at any opacity.
    auto mix = [o](uint32_t channel) { return static_cast<uint32_t>(std::lround(channel * o + 255.0 * (1.0 - o))); };
    return RGB(mix(bgr & 0xFF), mix((bgr >> 8) & 0xFF), mix((bgr >> 16) & 0xFF));
}

void GdiChartPainter::setOrigin(int x, int y) { origin_ = {x, y}; }

void GdiChartPainter::canvas(const plot::Canvas& c) {
    // A clip left from an earlier chart would confine the white fill, so it is dropped first.
    SelectClipRgn(dc_, nullptr);
    SetViewportOrgEx(dc_, origin_.x, origin_.y, nullptr);
    const RECT area{0, 0, c.width, c.height};
    FillRect(dc_, &area, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

void GdiChartPainter::line(const plot::Line& l) {
    const HPEN pen = makePen(l.colour, l.width, l.dashed, false);
    const HGDIOBJ old = SelectObject(dc_, pen);
    MoveToEx(dc_, pixel(l.from.x), pixel(l.from.y), nullptr);
    LineTo(dc_, pixel(l.to.x), pixel(l.to.y));
    SelectObject(dc_, old);
    DeleteObject(pen);
}

void GdiChartPainter::rect(const plot::Rect& r) {
    const ShapePaint paint(dc_, r.paint);
    // The far edges are rounded from the sums, not from a rounded width, so neighbours that share
    // an edge meet on the same pixel: x 0.4 and width 10.2 end at 10.6, which is 11, where
    // rounding each alone would give 10.
    Rectangle(dc_, pixel(r.x), pixel(r.y), pixel(r.x + r.width) + paint.extra(),
              pixel(r.y + r.height) + paint.extra());
}

void GdiChartPainter::circle(const plot::Circle& c) {
    const ShapePaint paint(dc_, c.paint);
    Ellipse(dc_, pixel(c.centre.x - c.radius), pixel(c.centre.y - c.radius),
            pixel(c.centre.x + c.radius) + paint.extra(), pixel(c.centre.y + c.radius) + paint.extra());
}

void GdiChartPainter::path(const plot::Path& p) {
    const ShapePaint paint(dc_, p.paint);
    std::vector<POINT> points;
    for (const std::vector<plot::Point>& run : p.runs) {
        points.clear();
        for (const plot::Point& point : run) points.push_back({pixel(point.x), pixel(point.y)});
        if (points.empty()) continue;
        if (p.closed) {
            // Each run is closed and filled by itself, so a run inside another does not cut a hole
            // in it.
            Polygon(dc_, points.data(), static_cast<int>(points.size()));
        } else {
            // An open run is only stroked: Polyline does not use the brush, even when the paint
            // has a fill.
            Polyline(dc_, points.data(), static_cast<int>(points.size()));
        }
    }
}

void GdiChartPainter::text(const plot::Text& t) {
    // Pixel height of the characters (a negative height asks for the
    // character height, not the cell's); vertical text turns a quarter left.
    const HFONT font = CreateFontW(-t.size, 0, t.vertical ? 900 : 0, t.vertical ? 900 : 0, t.bold ? FW_BOLD : FW_NORMAL,
                                   FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                                   ANTIALIASED_QUALITY, DEFAULT_PITCH | FF_SWISS, L"Arial");
    const HGDIOBJ old = SelectObject(dc_, font);
    SetTextColor(dc_, static_cast<COLORREF>(t.colour & 0x00FFFFFFu));
    const UINT anchor = t.anchor == plot::Anchor::Start ? TA_LEFT : t.anchor == plot::Anchor::Middle ? TA_CENTER : TA_RIGHT;
    // The point given is on the text's baseline, at its start, middle or end. For vertical text
    // the alignment turns with the baseline.
    SetTextAlign(dc_, anchor | TA_BASELINE | TA_NOUPDATECP);
    const std::wstring text = wideText(t.text);
    // The length counts wide characters after the conversion, not the bytes of the original text.
    TextOutW(dc_, pixel(t.at.x), pixel(t.at.y), text.c_str(), static_cast<int>(text.size()));
    SelectObject(dc_, old);
    DeleteObject(font);
}

void GdiChartPainter::clip(const plot::Clip& c) {
    // This can only narrow the region: a second clip without an unclip between leaves the overlap
    // of the two.
    IntersectClipRect(dc_, pixel(c.x), pixel(c.y), pixel(c.x + c.width), pixel(c.y + c.height));
}

// Removes the whole clip, not just the latest one.
void GdiChartPainter::unclip() { SelectClipRgn(dc_, nullptr); }

}  // namespace caloria::win32
