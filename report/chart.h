#pragma once
// The charts as drawing: a chart's description (report/svg_plot.h: axes,
// ticks, labels, series) is laid out once, here, into a short list of
// primitives (lines, rectangles, circles, paths, texts, clipping) handed to a
// Painter. The report's SVG, the Qt window's QPainter and the Win32 window's
// GDI are painters; none of them knows what a chart is. Coordinates are in
// the chart's units, x to the right and y down from its top-left corner,
// colours 0x00BBGGRR.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace caloria::plot {

// What a chart is: its description.

// v with the given digits after the point, '.' as the decimal point; a
// negative zero is written "0". Not-a-number and infinities give "nan",
// "inf" and "-inf".
std::string formatFixed(double v, int decimals);

// Round tick values (1, 2 or 5 times a power of ten) for a range. low and
// high are the range widened to whole steps; values run from low to high.
struct Ticks {
    double low = 0.0;
    double high = 1.0;
    double step = 0.2;
    int decimals = 1;  // enough to tell neighbouring ticks apart
    std::vector<double> values;
};
// About target ticks over [low, high]; the bounds may come in either order.
// A range of one value is widened around it, and a range with a bound that
// is not finite becomes [0, 1].
Ticks niceTicks(double low, double high, int target = 6);

struct Series {
    std::string name;     // shown in the legend; empty keeps it out
    uint32_t colour = 0;  // 0x00BBGGRR
    std::vector<double> x, y;
    bool line = true;      // points joined; a point that is not finite breaks the line
    bool markers = false;  // a dot at every point
    bool dashed = false;
    double width = 1.6;    // of the line
    // A band from low to high at each x, drawn faint under the line (where
    // a point stands for several samples, their lowest and highest values);
    // empty for none, otherwise as long as x.
    std::vector<double> low, high;
};

// A stretch of the x axis shaded behind the series, with a word over it.
struct Shade {
    double from = 0.0, to = 0.0;
    std::string label;
};

struct Axis {
    std::string label;  // with its unit, e.g. "time (s)"
    std::optional<double> low, high;  // fixed ends; otherwise from the data
    bool includeZero = false;
    bool tight = false;  // ends at the data rather than at whole ticks
};

struct Chart {
    std::string title;
    Axis x, y;
    std::vector<Series> series;
    int width = 560;
    int height = 320;
    bool zeroLine = false;  // a darker grid line at y = 0 when it is in range
    std::optional<Shade> shade;
};

// The series with its points in buckets of consecutive points, each bucket
// kept as its lowest and highest point in their order (so spikes stay), and
// a point that is not a number kept where a bucket has one (so gaps stay).
// Unchanged when it has at most 2 * buckets points.
Series decimated(const Series& series, size_t buckets);
// The same for a picture that is redrawn as the series grows: the last
// point is always kept, and where the series has a band, each kept point
// carries the lowest low and highest high of its bucket, so the band keeps
// its extent too.
Series thinned(const Series& series, size_t buckets);

// A grid of cells coloured by value, with an optional arrow per cell, over
// an area with axes. Row 0 is drawn at the top.
struct ColourMap {
    std::string title;
    int columns = 0;
    int rows = 0;
    std::vector<double> values;  // columns * rows, row-major; not finite = no data
    // Per cell, in screen directions (x right, y down); empty for no arrows.
    // The longest arrow spans arrowCells cells.
    std::vector<double> arrowX, arrowY;
    double arrowCells = 1.4;
    std::string arrowLabel;  // names the arrows' scale, e.g. "px/s"
    Axis x, y;               // x: left to right edge; y: bottom to top edge
    double xLow = 0.0, xHigh = 1.0, yLow = 0.0, yHigh = 1.0;
    std::function<uint32_t(double)> colour;  // value to 0x00BBGGRR
    double scaleLow = 0.0, scaleHigh = 1.0;  // the colour bar's range
    std::string scaleLabel;
    int width = 820;  // the plot area keeps the grid's aspect
};

// What a chart is drawn with.

struct Point {
    double x = 0.0, y = 0.0;
    bool operator==(const Point&) const = default;
};

// How a shape is filled and outlined.
struct Paint {
    bool fill = false;
    uint32_t fillColour = 0;
    double fillOpacity = 1.0;  // 0 to 1
    bool stroke = false;
    uint32_t strokeColour = 0;
    double strokeWidth = 1.0;
    bool dashed = false;  // dashes of 6, gaps of 4
    bool round = false;   // round joins and caps
    bool operator==(const Paint&) const = default;
};

// The start of a picture of width x height, cleared to white.
struct Canvas {
    int width = 0, height = 0;
    std::string title;
    bool operator==(const Canvas&) const = default;
};
struct Line {
    Point from, to;
    uint32_t colour = 0;
    double width = 1.0;
    bool dashed = false;
    bool operator==(const Line&) const = default;
};
struct Rect {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    Paint paint;
    bool operator==(const Rect&) const = default;
};
struct Circle {
    Point centre;
    double radius = 0.0;
    Paint paint;
    bool operator==(const Circle&) const = default;
};
// One or more runs of points, each a polyline, or a polygon when closed.
struct Path {
    std::vector<std::vector<Point>> runs;
    bool closed = false;
    Paint paint;
    bool operator==(const Path&) const = default;
};
enum class Anchor { Start, Middle, End };
// A line of text whose baseline passes through at; anchor says which part
// of it stands there. Vertical text reads upwards, turned about at.
struct Text {
    Point at;
    std::string text;  // UTF-8
    Anchor anchor = Anchor::Start;
    int size = 11;  // font size in the chart's units
    bool bold = false;
    uint32_t colour = 0x00222222;
    bool vertical = false;
    bool operator==(const Text&) const = default;
};
// Until the matching Unclip, nothing is drawn outside the box.
struct Clip {
    double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
    bool operator==(const Clip&) const = default;
};
struct Unclip {
    bool operator==(const Unclip&) const = default;
};
// Until the matching Uncrisp, shapes are drawn on whole pixels without
// smoothing, so that neighbouring cells show no seam.
struct Crisp {
    bool operator==(const Crisp&) const = default;
};
struct Uncrisp {
    bool operator==(const Uncrisp&) const = default;
};

using Primitive = std::variant<Canvas, Line, Rect, Circle, Path, Text, Clip, Unclip, Crisp, Uncrisp>;
using Drawing = std::vector<Primitive>;

class Painter {
public:
    virtual ~Painter() = default;
    virtual void canvas(const Canvas& c) = 0;
    virtual void line(const Line& l) = 0;
    virtual void rect(const Rect& r) = 0;
    virtual void circle(const Circle& c) = 0;
    virtual void path(const Path& p) = 0;
    virtual void text(const Text& t) = 0;
    virtual void clip(const Clip& c) = 0;
    virtual void unclip() = 0;
    virtual void crisp() = 0;
    virtual void uncrisp() = 0;
    // The end of the picture begun by canvas.
    virtual void finish() {}
};

// Keeps what it is given, in order.
class RecordingPainter final : public Painter {
public:
    void canvas(const Canvas& c) override { drawing.push_back(c); }
    void line(const Line& l) override { drawing.push_back(l); }
    void rect(const Rect& r) override { drawing.push_back(r); }
    void circle(const Circle& c) override { drawing.push_back(c); }
    void path(const Path& p) override { drawing.push_back(p); }
    void text(const Text& t) override { drawing.push_back(t); }
    void clip(const Clip& c) override { drawing.push_back(c); }
    void unclip() override { drawing.push_back(Unclip{}); }
    void crisp() override { drawing.push_back(Crisp{}); }
    void uncrisp() override { drawing.push_back(Uncrisp{}); }

    Drawing drawing;
};

// Hands each primitive of drawing to painter, in order, then finishes.
void replay(const Drawing& drawing, Painter& painter);

// A chart's picture of chart.width x chart.height: frame, grid, ticks and
// their values, axis labels, the shaded stretch, the series (a line of more
// than 4000 points from its decimation to 1000 buckets), the legend.
void drawLineChart(const Chart& chart, Painter& painter);

// A colour map's picture, map.width wide and as high as its grid needs
// (colourMapHeight).
void drawColourMap(const ColourMap& map, Painter& painter);
int colourMapHeight(const ColourMap& map);

// The pixels a text of size takes across in the charts' font, roughly: what
// the legend's box is made for.
double textWidth(const std::string& text, double size);

}  // namespace caloria::plot
