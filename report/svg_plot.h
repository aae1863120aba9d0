#pragma once
// Small SVG charts for pages that must stand alone: line and scatter charts
// with round tick values and a legend, and a colour map of a grid with
// arrows. Everything is drawn with plain shapes and text (no script, no
// fonts or styles fetched from elsewhere), so a browser, a vector editor and
// rsvg-convert all show the same picture. Numbers are written without the
// C locale's help, so a desktop program running under a locale with a
// decimal comma still writes valid SVG.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace caloria::plot {

// Text made safe for XML content and attribute values.
std::string escapeXml(std::string_view text);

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

// "#rrggbb" of a colour kept as 0x00BBGGRR, the program's own layout.
std::string colourText(uint32_t bgr);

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

// An <svg> element of width x height user units. A line of more than
// 4000 points is drawn from its decimation to 1000 buckets.
std::string lineChart(const Chart& chart);

// The series with its points in buckets of consecutive points, each bucket
// kept as its lowest and highest point in their order (so spikes stay), and
// a point that is not a number kept where a bucket has one (so gaps stay).
// Unchanged when it has at most 2 * buckets points.
Series decimated(const Series& series, size_t buckets);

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
std::string colourMap(const ColourMap& map);

}  // namespace caloria::plot
