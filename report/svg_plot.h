#pragma once
// Small SVG charts for pages that must stand alone: the charts of
// report/chart.h drawn as plain shapes and text (no script, no fonts or
// styles fetched from elsewhere), so a browser, a vector editor and
// rsvg-convert all show the same picture. Numbers are written without the
// C locale's help, so a desktop program running under a locale with a
// decimal comma still writes valid SVG.
#include <cstdint>
#include <string>
#include <string_view>

#include "report/chart.h"

namespace caloria::plot {

// Text made safe for XML content and attribute values.
std::string escapeXml(std::string_view text);

// "#rrggbb" of a colour kept as 0x00BBGGRR, the program's own layout.
std::string colourText(uint32_t bgr);

// Writes what it is given as one <svg> element.
class SvgPainter final : public Painter {
public:
    void canvas(const Canvas& c) override;
    void line(const Line& l) override;
    void rect(const Rect& r) override;
    void circle(const Circle& c) override;
    void path(const Path& p) override;
    void text(const Text& t) override;
    void clip(const Clip& c) override;
    void unclip() override;
    void crisp() override;
    void uncrisp() override;
    void finish() override;

    const std::string& svg() const { return out_; }

private:
    std::string out_;
};

// An <svg> element of width x height user units (drawLineChart).
std::string lineChart(const Chart& chart);
// An <svg> element of the colour map (drawColourMap).
std::string colourMap(const ColourMap& map);

}  // namespace caloria::plot
