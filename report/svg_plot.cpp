#include "report/svg_plot.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace caloria::plot {

namespace {

constexpr const char* fontFamily = "DejaVu Sans, Helvetica, Arial, sans-serif";
constexpr const char* gridColour = "#e3e3e3";
constexpr const char* frameColour = "#555555";
constexpr const char* textColour = "#222222";

// Each chart's clip path needs an id of its own within a page; one made from
// the chart's own drawing keeps pages the same from run to run.
std::string clipId(const std::string& drawing) {
    uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (const char c : drawing) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    static const char digits[] = "0123456789abcdef";
    std::string id = "clip-";
    for (int shift = 60; shift >= 0; shift -= 4) id += digits[(hash >> shift) & 15];
    return id;
}

bool finite(double v) { return std::isfinite(v); }

// Coordinates: two decimals are far below a pixel.
std::string num(double v) { return formatFixed(v, 2); }

void text(std::string& out, double x, double y, std::string_view content, const char* anchor, int size,
          const char* extra = "") {
    out += "<text x=\"" + num(x) + "\" y=\"" + num(y) + "\" text-anchor=\"" + anchor + "\" font-size=\"" +
           std::to_string(size) + "\"" + extra + ">" + escapeXml(content) + "</text>\n";
}

void line(std::string& out, double x1, double y1, double x2, double y2, const char* colour, double width = 1.0) {
    out += "<line x1=\"" + num(x1) + "\" y1=\"" + num(y1) + "\" x2=\"" + num(x2) + "\" y2=\"" + num(y2) +
           "\" stroke=\"" + colour + "\" stroke-width=\"" + num(width) + "\"/>\n";
}

void openSvg(std::string& out, int width, int height, std::string_view title) {
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\" viewBox=\"0 0 " + std::to_string(width) + " " + std::to_string(height) +
           "\" font-family=\"" + fontFamily + "\" fill=\"" + textColour + "\" role=\"img\">\n";
    out += "<title>" + escapeXml(title) + "</title>\n";
    out += "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
}

// Maps a value range onto a pixel range.
struct Scale {
    double from0, from1, to0, to1;
    double operator()(double v) const { return to0 + (v - from0) / (from1 - from0) * (to1 - to0); }
};

struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double v) {
        if (!finite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool empty() const { return low > high; }
};

// The axis's ends and its ticks: fixed ends when given, else the data's
// range, widened to whole ticks when widen is set.
Ticks axisTicks(const Axis& axis, Range data, int target) {
    const bool widen = !axis.tight;
    if (axis.includeZero) data.add(0.0);
    if (data.empty()) data = Range{0.0, 1.0};
    const double low = axis.low.value_or(data.low);
    const double high = axis.high.value_or(data.high);
    Ticks ticks = niceTicks(low, high, target);
    if (!widen || axis.low || axis.high) {
        // Keep the given (or data) ends; only ticks inside them remain.
        double lo = std::min(low, high), hi = std::max(low, high);
        if (!(hi > lo)) {
            lo = ticks.low;
            hi = ticks.high;
        }
        const double slack = ticks.step * 1e-6;
        std::vector<double> inside;
        for (double v : ticks.values) {
            if (v >= lo - slack && v <= hi + slack) inside.push_back(v);
        }
        ticks.values = inside;
        ticks.low = lo;
        ticks.high = hi;
    }
    return ticks;
}

// One path per unbroken run of finite points; a run of a single point
// becomes a dot so that it stays visible.
void seriesLine(std::string& out, const Series& s, const Scale& sx, const Scale& sy) {
    const std::string colour = colourText(s.colour);
    const size_t n = std::min(s.x.size(), s.y.size());
    std::string path;
    std::vector<std::pair<double, double>> run;
    auto endRun = [&] {
        if (run.size() == 1) {
            out += "<circle cx=\"" + num(run[0].first) + "\" cy=\"" + num(run[0].second) + "\" r=\"1.8\" fill=\"" +
                   colour + "\"/>\n";
        } else {
            for (size_t i = 0; i < run.size(); ++i) {
                path += i == 0 ? 'M' : 'L';
                path += num(run[i].first);
                path += ' ';
                path += num(run[i].second);
                path += ' ';
            }
        }
        run.clear();
    };
    for (size_t i = 0; i < n; ++i) {
        if (!finite(s.x[i]) || !finite(s.y[i])) {
            endRun();
            continue;
        }
        run.emplace_back(sx(s.x[i]), sy(s.y[i]));
    }
    endRun();
    if (path.empty()) return;
    path.pop_back();
    out += "<path d=\"" + path + "\" fill=\"none\" stroke=\"" + colour +
           "\" stroke-width=\"" + num(s.width) + "\" stroke-linejoin=\"round\" stroke-linecap=\"round\"";
    if (s.dashed) out += " stroke-dasharray=\"6 4\"";
    out += "/>\n";
}

// The band of a series: one closed path for each run of points where x, low
// and high are all finite, along high and back along low.
void seriesBand(std::string& out, const Series& s, const Scale& sx, const Scale& sy) {
    const size_t n = std::min({s.x.size(), s.low.size(), s.high.size()});
    std::string path;
    size_t i = 0;
    while (i < n) {
        while (i < n && !(finite(s.x[i]) && finite(s.low[i]) && finite(s.high[i]))) ++i;
        const size_t begin = i;
        while (i < n && finite(s.x[i]) && finite(s.low[i]) && finite(s.high[i])) ++i;
        if (i - begin < 2) continue;
        for (size_t k = begin; k < i; ++k) {
            path += k == begin ? 'M' : 'L';
            path += num(sx(s.x[k])) + ' ' + num(sy(s.high[k])) + ' ';
        }
        for (size_t k = i; k-- > begin;) path += 'L' + num(sx(s.x[k])) + ' ' + num(sy(s.low[k])) + ' ';
        path += "Z ";
    }
    if (path.empty()) return;
    path.pop_back();
    out += "<path d=\"" + path + "\" fill=\"" + colourText(s.colour) + "\" fill-opacity=\"0.22\" stroke=\"none\"/>\n";
}

void seriesMarkers(std::string& out, const Series& s, const Scale& sx, const Scale& sy) {
    const std::string colour = colourText(s.colour);
    const size_t n = std::min(s.x.size(), s.y.size());
    for (size_t i = 0; i < n; ++i) {
        if (!finite(s.x[i]) || !finite(s.y[i])) continue;
        out += "<circle cx=\"" + num(sx(s.x[i])) + "\" cy=\"" + num(sy(s.y[i])) + "\" r=\"3\" fill=\"" + colour +
               "\" fill-opacity=\"0.75\" stroke=\"#ffffff\" stroke-width=\"0.6\"/>\n";
    }
}

void xTicks(std::string& out, const Ticks& ticks, const Scale& sx, double top, double bottom) {
    for (double v : ticks.values) {
        const double x = sx(v);
        line(out, x, top, x, bottom, gridColour);
        line(out, x, bottom, x, bottom + 5, frameColour);
        text(out, x, bottom + 18, formatFixed(v, ticks.decimals), "middle", 11);
    }
}

void yTicks(std::string& out, const Ticks& ticks, const Scale& sy, double left, double right) {
    for (double v : ticks.values) {
        const double y = sy(v);
        line(out, left, y, right, y, gridColour);
        line(out, left - 5, y, left, y, frameColour);
        text(out, left - 8, y + 4, formatFixed(v, ticks.decimals), "end", 11);
    }
}

void axisLabels(std::string& out, const std::string& xLabel, const std::string& yLabel, double left, double right,
                double top, double bottom) {
    text(out, (left + right) / 2, bottom + 38, xLabel, "middle", 12);
    const double cy = (top + bottom) / 2;
    text(out, 16, cy, yLabel, "middle", 12,
         (" transform=\"rotate(-90 16 " + num(cy) + ")\"").c_str());
}

// A rough width of text in the charts' font, for the legend's box.
double textWidth(std::string_view s, double size) { return static_cast<double>(s.size()) * size * 0.58; }

}  // namespace

std::string escapeXml(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    for (const char c : in) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default:
                // Control characters are not allowed in XML 1.0 at all.
                if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') {
                    out += ' ';
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string formatFixed(double v, int decimals) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string s(buffer, result.ptr);
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

Ticks niceTicks(double low, double high, int target) {
    if (!finite(low) || !finite(high)) {
        low = 0.0;
        high = 1.0;
    }
    if (low > high) std::swap(low, high);
    if (high - low <= 1e-12 * std::max(1.0, std::fabs(high))) {
        const double widen = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
        low -= widen;
        high += widen;
    }
    const double raw = (high - low) / std::max(1, target);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double normal = raw / magnitude;
    const double factor = normal < 1.5 ? 1.0 : normal < 3.0 ? 2.0 : normal < 7.0 ? 5.0 : 10.0;
    Ticks ticks;
    ticks.step = factor * magnitude;
    const double first = std::floor(low / ticks.step + 1e-9);
    const double last = std::ceil(high / ticks.step - 1e-9);
    ticks.low = first * ticks.step;
    ticks.high = last * ticks.step;
    for (double i = first; i <= last + 0.5; i += 1.0) ticks.values.push_back(i * ticks.step);
    ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(ticks.step) + 1e-9)));
    return ticks;
}

std::string colourText(uint32_t bgr) {
    static const char digits[] = "0123456789abcdef";
    const unsigned bytes[3] = {bgr & 0xFFu, (bgr >> 8) & 0xFFu, (bgr >> 16) & 0xFFu};
    std::string out = "#";
    for (unsigned b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

Series decimated(const Series& series, size_t buckets) {
    const size_t n = std::min(series.x.size(), series.y.size());
    if (buckets == 0 || n <= 2 * buckets) return series;
    Series out = series;
    out.x.clear();
    out.y.clear();
    for (size_t b = 0; b < buckets; ++b) {
        const size_t begin = n * b / buckets, end = n * (b + 1) / buckets;
        size_t low = end, high = end;
        bool gap = false;
        for (size_t i = begin; i < end; ++i) {
            if (!finite(series.x[i]) || !finite(series.y[i])) {
                gap = true;
                continue;
            }
            if (low == end || series.y[i] < series.y[low]) low = i;
            if (high == end || series.y[i] > series.y[high]) high = i;
        }
        if (low != end) {
            const size_t first = std::min(low, high), second = std::max(low, high);
            out.x.push_back(series.x[first]);
            out.y.push_back(series.y[first]);
            if (second != first) {
                out.x.push_back(series.x[second]);
                out.y.push_back(series.y[second]);
            }
        }
        if (gap) {
            out.x.push_back(std::nan(""));
            out.y.push_back(std::nan(""));
        }
    }
    return out;
}

std::string lineChart(const Chart& chart) {
    Range xData, yData;
    double legendWidth = 0.0;
    int legendEntries = 0;
    for (const Series& s : chart.series) {
        for (double v : s.x) xData.add(v);
        for (double v : s.y) yData.add(v);
        for (double v : s.low) yData.add(v);
        for (double v : s.high) yData.add(v);
        if (!s.name.empty()) {
            legendWidth = std::max(legendWidth, textWidth(s.name, 11) + 40);
            ++legendEntries;
        }
    }
    const double left = 72, top = 34;
    const double right = chart.width - 16 - legendWidth;
    const double bottom = chart.height - 48;
    const Ticks xt = axisTicks(chart.x, xData, std::max(2, static_cast<int>((right - left) / 90)));
    const Ticks yt = axisTicks(chart.y, yData, std::max(2, static_cast<int>((bottom - top) / 45)));
    const Scale sx{xt.low, xt.high, left, right};
    const Scale sy{yt.low, yt.high, bottom, top};

    std::string out;
    openSvg(out, chart.width, chart.height, chart.title);
    text(out, left, 20, chart.title, "start", 14, " font-weight=\"bold\"");
    xTicks(out, xt, sx, top, bottom);
    yTicks(out, yt, sy, left, right);
    if (chart.zeroLine && yt.low < 0.0 && yt.high > 0.0) line(out, left, sy(0.0), right, sy(0.0), "#9a9a9a");
    out += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(right - left) + "\" height=\"" +
           num(bottom - top) + "\" fill=\"none\" stroke=\"" + frameColour + "\"/>\n";
    axisLabels(out, chart.x.label, chart.y.label, left, right, top, bottom);

    if (chart.shade && finite(chart.shade->from) && finite(chart.shade->to)) {
        const double x0 = std::clamp(sx(std::min(chart.shade->from, chart.shade->to)), left, right);
        const double x1 = std::clamp(sx(std::max(chart.shade->from, chart.shade->to)), left, right);
        out += "<rect x=\"" + num(x0) + "\" y=\"" + num(top) + "\" width=\"" + num(x1 - x0) + "\" height=\"" +
               num(bottom - top) + "\" fill=\"#2a6fb0\" fill-opacity=\"0.08\"/>\n";
        if (!chart.shade->label.empty()) text(out, (x0 + x1) / 2, top + 13, chart.shade->label, "middle", 10, " fill=\"#2a6fb0\"");
    }
    const std::string clip = clipId(out);
    out += "<clipPath id=\"" + clip + "\"><rect x=\"" + num(left - 4) + "\" y=\"" + num(top - 4) + "\" width=\"" +
           num(right - left + 8) + "\" height=\"" + num(bottom - top + 8) + "\"/></clipPath>\n";
    out += "<g clip-path=\"url(#" + clip + ")\">\n";
    for (const Series& s : chart.series) {
        if (!s.low.empty()) seriesBand(out, s, sx, sy);
    }
    for (const Series& s : chart.series) {
        if (s.line) seriesLine(out, s.x.size() > 4000 ? decimated(s, 1000) : s, sx, sy);
        if (s.markers) seriesMarkers(out, s, sx, sy);
    }
    out += "</g>\n";

    if (legendEntries > 0) {
        const double lx = right + 14;
        double ly = top + 6;
        for (const Series& s : chart.series) {
            if (s.name.empty()) continue;
            const std::string colour = colourText(s.colour);
            if (s.line) {
                out += "<line x1=\"" + num(lx) + "\" y1=\"" + num(ly + 6) + "\" x2=\"" + num(lx + 22) + "\" y2=\"" +
                       num(ly + 6) + "\" stroke=\"" + colour + "\" stroke-width=\"2.2\"" +
                       (s.dashed ? " stroke-dasharray=\"6 4\"" : "") + "/>\n";
            }
            if (s.markers || !s.line) {
                out += "<circle cx=\"" + num(lx + 11) + "\" cy=\"" + num(ly + 6) + "\" r=\"3\" fill=\"" + colour +
                       "\"/>\n";
            }
            text(out, lx + 28, ly + 10, s.name, "start", 11);
            ly += 18;
        }
    }
    out += "</svg>\n";
    return out;
}

std::string colourMap(const ColourMap& map) {
    const double left = 72, top = 34;
    const double barWidth = 16, barGap = 18, barLabels = 64;
    const double areaWidth = map.width - left - barGap - barWidth - barLabels;
    const double cell = map.columns > 0 ? areaWidth / map.columns : areaWidth;
    const double right = left + cell * map.columns;
    const double bottom = top + cell * std::max(map.rows, 1);
    const int height = static_cast<int>(std::ceil(bottom + 66));

    std::string out;
    openSvg(out, map.width, height, map.title);
    text(out, left, 20, map.title, "start", 14, " font-weight=\"bold\"");

    // Cells. Empty cells keep a neutral grey, apart from every colour of the
    // scale.
    out += "<g shape-rendering=\"crispEdges\">\n";
    for (int row = 0; row < map.rows; ++row) {
        for (int column = 0; column < map.columns; ++column) {
            const size_t i = static_cast<size_t>(row) * static_cast<size_t>(map.columns) + static_cast<size_t>(column);
            const double v = i < map.values.size() ? map.values[i] : std::nan("");
            const std::string fill = finite(v) && map.colour ? colourText(map.colour(v)) : std::string("#cfcfcf");
            // A hair wider than the cell, so no seam shows between cells.
            out += "<rect x=\"" + num(left + column * cell) + "\" y=\"" + num(top + row * cell) + "\" width=\"" +
                   num(cell + 0.5) + "\" height=\"" + num(cell + 0.5) + "\" fill=\"" + fill + "\"/>\n";
        }
    }
    out += "</g>\n";

    // Arrows: white over a dark edge, readable on blue and on red alike.
    double longest = 0.0;
    const size_t cells = static_cast<size_t>(map.columns) * static_cast<size_t>(std::max(map.rows, 0));
    const bool arrows = map.arrowX.size() >= cells && map.arrowY.size() >= cells && cells > 0;
    if (arrows) {
        for (size_t i = 0; i < cells; ++i) {
            if (finite(map.arrowX[i]) && finite(map.arrowY[i])) longest = std::max(longest, std::hypot(map.arrowX[i], map.arrowY[i]));
        }
    }
    if (arrows && longest > 0.0) {
        const double scale = map.arrowCells * cell / longest;
        std::string under, over;
        for (int row = 0; row < map.rows; ++row) {
            for (int column = 0; column < map.columns; ++column) {
                const size_t i = static_cast<size_t>(row) * static_cast<size_t>(map.columns) + static_cast<size_t>(column);
                const double ax = map.arrowX[i], ay = map.arrowY[i];
                if (!finite(ax) || !finite(ay)) continue;
                const double length = std::hypot(ax, ay) * scale;
                if (length < 1.5) continue;
                const double ux = ax * scale / length, uy = ay * scale / length;
                const double cx = left + (column + 0.5) * cell, cy = top + (row + 0.5) * cell;
                const double x0 = cx - ux * length / 2, y0 = cy - uy * length / 2;
                const double x1 = cx + ux * length / 2, y1 = cy + uy * length / 2;
                const double head = std::min(length * 0.45, cell * 0.32);
                const double bx = x1 - ux * head, by = y1 - uy * head;
                const double px = -uy * head * 0.5, py = ux * head * 0.5;
                const std::string shaft =
                    "M" + num(x0) + " " + num(y0) + "L" + num(bx) + " " + num(by);
                const std::string tip = "M" + num(x1) + " " + num(y1) + "L" + num(bx + px) + " " + num(by + py) + "L" +
                                        num(bx - px) + " " + num(by - py) + "Z";
                under += "<path d=\"" + shaft + "\" stroke=\"#111111\" stroke-width=\"2.6\"/>\n";
                under += "<path d=\"" + tip + "\" fill=\"#111111\" stroke=\"#111111\" stroke-width=\"1.2\"/>\n";
                over += "<path d=\"" + shaft + "\" stroke=\"#ffffff\" stroke-width=\"1.1\"/>\n";
                over += "<path d=\"" + tip + "\" fill=\"#ffffff\"/>\n";
            }
        }
        out += "<g stroke-linecap=\"round\" fill=\"none\">\n" + under + over + "</g>\n";
    }
    out += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(right - left) + "\" height=\"" +
           num(bottom - top) + "\" fill=\"none\" stroke=\"" + frameColour + "\"/>\n";

    // Axes: ticks on the edges only, the cells carry the picture.
    Range xr{map.xLow, map.xHigh}, yr{map.yLow, map.yHigh};
    Axis fixedX = map.x, fixedY = map.y;
    fixedX.low = map.xLow;
    fixedX.high = map.xHigh;
    fixedY.low = map.yLow;
    fixedY.high = map.yHigh;
    const Ticks xt = axisTicks(fixedX, xr, std::max(2, static_cast<int>((right - left) / 80)));
    const Ticks yt = axisTicks(fixedY, yr, std::max(2, static_cast<int>((bottom - top) / 45)));
    const Scale sx{map.xLow, map.xHigh, left, right};
    const Scale sy{map.yLow, map.yHigh, bottom, top};
    for (double v : xt.values) {
        line(out, sx(v), bottom, sx(v), bottom + 5, frameColour);
        text(out, sx(v), bottom + 18, formatFixed(v, xt.decimals), "middle", 11);
    }
    for (double v : yt.values) {
        line(out, left - 5, sy(v), left, sy(v), frameColour);
        text(out, left - 8, sy(v) + 4, formatFixed(v, yt.decimals), "end", 11);
    }
    axisLabels(out, map.x.label, map.y.label, left, right, top, bottom);

    // The colour bar, low at the bottom.
    const double barLeft = right + barGap;
    const int slices = 96;
    const double sliceHeight = (bottom - top) / slices;
    out += "<g shape-rendering=\"crispEdges\">\n";
    for (int i = 0; i < slices; ++i) {
        const double v = map.scaleLow + (map.scaleHigh - map.scaleLow) * (i + 0.5) / slices;
        const std::string fill = map.colour ? colourText(map.colour(v)) : std::string("#cfcfcf");
        out += "<rect x=\"" + num(barLeft) + "\" y=\"" + num(bottom - (i + 1) * sliceHeight) + "\" width=\"" +
               num(barWidth) + "\" height=\"" + num(sliceHeight + 0.5) + "\" fill=\"" + fill + "\"/>\n";
    }
    out += "</g>\n";
    out += "<rect x=\"" + num(barLeft) + "\" y=\"" + num(top) + "\" width=\"" + num(barWidth) + "\" height=\"" +
           num(bottom - top) + "\" fill=\"none\" stroke=\"" + frameColour + "\"/>\n";
    Axis scaleAxis;
    scaleAxis.low = map.scaleLow;
    scaleAxis.high = map.scaleHigh;
    const Ticks st = axisTicks(scaleAxis, Range{map.scaleLow, map.scaleHigh}, 6);
    const Scale ss{map.scaleLow, map.scaleHigh, bottom, top};
    for (double v : st.values) {
        line(out, barLeft + barWidth, ss(v), barLeft + barWidth + 4, ss(v), frameColour);
        text(out, barLeft + barWidth + 7, ss(v) + 4, formatFixed(v, st.decimals), "start", 11);
    }
    const double labelX = barLeft + barWidth + 50;
    const double cy = (top + bottom) / 2;
    text(out, labelX, cy, map.scaleLabel, "middle", 12, (" transform=\"rotate(-90 " + num(labelX) + " " + num(cy) + ")\"").c_str());

    // What an arrow's length means, and the grey of empty cells.
    double noteX = left;
    if (arrows && longest > 0.0) {
        const double length = map.arrowCells * cell;
        const double ay = bottom + 56;
        line(out, noteX, ay - 4, noteX + length, ay - 4, "#111111", 1.6);
        out += "<path d=\"M" + num(noteX + length) + " " + num(ay - 4) + "L" + num(noteX + length - 6) + " " +
               num(ay - 7) + "L" + num(noteX + length - 6) + " " + num(ay - 1) + "Z\" fill=\"#111111\"/>\n";
        const std::string label =
            formatFixed(longest, longest >= 100 ? 0 : longest >= 10 ? 1 : 2) + " " + map.arrowLabel;
        text(out, noteX + length + 8, ay, label, "start", 11);
        noteX += length + 8 + textWidth(label, 11) + 28;
    }
    out += "<rect x=\"" + num(noteX) + "\" y=\"" + num(bottom + 46) + "\" width=\"12\" height=\"12\" fill=\"#cfcfcf\" "
           "stroke=\"" + frameColour + "\" stroke-width=\"0.5\"/>\n";
    text(out, noteX + 18, bottom + 56, "no ball in the cell", "start", 11);
    out += "</svg>\n";
    return out;
}

}  // namespace caloria::plot
