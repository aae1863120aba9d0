#pragma once
// The charts' primitives (report/chart.h) drawn with GDI, for the statistics
// window. GDI draws without smoothing and without transparency: a faint fill
// is its colour mixed with the white of the chart's ground.
#include <windows.h>

#include "report/chart.h"

namespace caloria::win32 {

class GdiChartPainter final : public plot::Painter {
public:
    // Draws on dc; setOrigin moves what follows. dc's settings are put back
    // when the painter goes.
    explicit GdiChartPainter(HDC dc);
    ~GdiChartPainter() override;
    GdiChartPainter(const GdiChartPainter&) = delete;
    GdiChartPainter& operator=(const GdiChartPainter&) = delete;

    void setOrigin(int x, int y);
    void canvas(const plot::Canvas& c) override;
    void line(const plot::Line& l) override;
    void rect(const plot::Rect& r) override;
    void circle(const plot::Circle& c) override;
    void path(const plot::Path& p) override;
    void text(const plot::Text& t) override;
    void clip(const plot::Clip& c) override;
    void unclip() override;
    void crisp() override {}
    void uncrisp() override {}

    // The colour that a fill of bgr at opacity gives over white.
    static COLORREF overWhite(uint32_t bgr, double opacity);

private:
    HDC dc_;
    int saved_;
    POINT origin_{0, 0};
};

}  // namespace caloria::win32
