/*
 * Turns a chart or a colour map into a run of Painter calls, from the back of the picture to the
 * front. Both drawing functions first fix the plot's pixel edges, let axisTicks choose ends and
 * ticks, build a Scale from values to pixels, and then send canvas first and finish last. Pixel y
 * grows downward, so the vertical scales run from bottom to top. Values that are not finite count
 * as gaps: they leave ranges alone, break lines and bands, and turn map cells grey. decimated and
 * thinned shorten long series beforehand while keeping their peaks, and replay sends a recorded
 * drawing to a painter.
 */
#include "report/chart.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace caloria::plot {

namespace {

// Colours are 0x00BBGGRR, red in the lowest byte; the greys read the same either way round.
constexpr uint32_t white = 0x00FFFFFF;
constexpr uint32_t gridColour = 0x00E3E3E3;
constexpr uint32_t frameColour = 0x00555555;
constexpr uint32_t zeroColour = 0x009A9A9A;
constexpr uint32_t shadeColour = 0x00B06F2A;  // #2a6fb0
constexpr uint32_t emptyCell = 0x00CFCFCF;
constexpr uint32_t arrowEdge = 0x00111111;

bool finite(double v) { return std::isfinite(v); }

Paint filled(uint32_t colour, double opacity = 1.0) {
    Paint p;
    p.fill = true;
    p.fillColour = colour;
    p.fillOpacity = opacity;
    return p;
}

Paint outlined(uint32_t colour, double width = 1.0) {
    Paint p;
    p.stroke = true;
    p.strokeColour = colour;
    p.strokeWidth = width;
    return p;
}

void label(Painter& painter, double x, double y, std::string content, Anchor anchor, int size) {
    Text t;
    t.at = {x, y};
    t.text = std::move(content);
    t.anchor = anchor;
    t.size = size;
    painter.text(t);
}

void rule(Painter& painter, double x1, double y1, double x2, double y2, uint32_t colour, double width = 1.0) {
    painter.line(Line{{x1, y1}, {x2, y2}, colour, width, false});
}

void frame(Painter& painter, double left, double top, double right, double bottom) {
    painter.rect(Rect{left, top, right - left, bottom - top, outlined(frameColour)});
}

void title(Painter& painter, double left, const std::string& content) {
    Text t;
    t.at = {left, 20};
    t.text = content;
    t.size = 14;
    t.bold = true;
    painter.text(t);
}

// Maps a value range onto a pixel range.
struct Scale {
    // Linear and without clamping: with {0, 10, 72, 472} the value 5 gives 272 and 11 gives 512.
    // to0 may exceed to1, which flips the direction, but from0 and from1 must differ or the
    // division breaks down.
    double from0, from1, to0, to1;
    double operator()(double v) const { return to0 + (v - from0) / (from1 - from0) * (to1 - to0); }
};

struct Range {
    // The ends start crossed over, so empty() holds until the first finite value sets both.
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    void add(double v) {
        // An infinity let in here would stretch the axis without end.
        if (!finite(v)) return;
        low = std::min(low, v);
        high = std::max(high, v);
    }
    bool empty() const { return low > high; }
};

// The axis's ends and its ticks: fixed ends when given, else the data's
// range, widened to whole ticks when widen is set. Kept ends that hold
// fewer than two of the ticks (a range from 224 to 36337 in steps of 20000)
// get finer ones, so that every axis can be read.
Ticks axisTicksOnce(const Axis& axis, Range data, int target) {
    const bool widen = !axis.tight;
    // Zero joins the data's range, not the fixed ends: a given low of 5 still wins over it.
    if (axis.includeZero) data.add(0.0);
    if (data.empty()) data = Range{0.0, 1.0};
    const double low = axis.low.value_or(data.low);
    const double high = axis.high.value_or(data.high);
    Ticks ticks = niceTicks(low, high, target);
    // One given end is enough to stop the widening at both. With low fixed at 0, data up to 9.3
    // and a target of 5, the step is 2; the tick at 10 is dropped and the axis ends at 9.3.
    if (!widen || axis.low || axis.high) {
        // Keep the given (or data) ends; only ticks inside them remain.
        double lo = std::min(low, high), hi = std::max(low, high);
        // Equal ends would make Scale divide by zero. niceTicks has already widened such a range,
        // so its ends are taken: 5 to 5 with a target of 5 becomes 4.4 to 5.6.
        if (!(hi > lo)) {
            lo = ticks.low;
            hi = ticks.high;
        }
        // Ticks are products of the step and carry rounding errors: 3 * 0.1 comes out just above
        // 0.3 and would be lost at an end of 0.3 without this slack.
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

// Asks for more and more ticks until two fit. For 224 to 36337, a target of 2 gives steps of 20000
// and one tick inside; a target of 3 gives steps of 10000 and three. The search stops at four
// times the target, and the last attempt is then returned even if it holds fewer than two.
Ticks axisTicks(const Axis& axis, Range data, int target) {
    Ticks ticks = axisTicksOnce(axis, data, target);
    for (int finer = target + 1; ticks.values.size() < 2 && finer <= 4 * std::max(1, target); ++finer) {
        ticks = axisTicksOnce(axis, data, finer);
    }
    return ticks;
}

// One run per unbroken stretch of finite points; a run of a single point
// becomes a dot so that it stays visible.
void seriesLine(Painter& painter, const Series& s, const Scale& sx, const Scale& sy) {
    // Where x and y differ in length, the surplus of the longer one is ignored.
    const size_t n = std::min(s.x.size(), s.y.size());
    Path path;
    path.paint = outlined(s.colour, s.width);
    path.paint.round = true;
    path.paint.dashed = s.dashed;
    std::vector<Point> run;
    // Closes the current stretch; called at each gap and once more after the loop, or the last
    // stretch would be lost. Two gaps in a row are harmless, since an empty run adds nothing.
    auto endRun = [&] {
        if (run.size() == 1) {
            painter.circle(Circle{run[0], 1.8, filled(s.colour)});
        } else if (!run.empty()) {
            path.runs.push_back(std::move(run));
        }
        // Needed after the dot as well as after the move: the dot's point would otherwise join the
        // next stretch.
        run.clear();
    };
    for (size_t i = 0; i < n; ++i) {
        if (!finite(s.x[i]) || !finite(s.y[i])) {
            endRun();
            continue;
        }
        run.push_back({sx(s.x[i]), sy(s.y[i])});
    }
    endRun();
    if (!path.runs.empty()) painter.path(path);
}

// The band of a series: one closed run for each stretch of points where x,
// low and high are all finite, along high and back along low.
void seriesBand(Painter& painter, const Series& s, const Scale& sx, const Scale& sy) {
    const size_t n = std::min({s.x.size(), s.low.size(), s.high.size()});
    Path path;
    path.closed = true;
    path.paint = filled(s.colour, 0.22);
    size_t i = 0;
    while (i < n) {
        while (i < n && !(finite(s.x[i]) && finite(s.low[i]) && finite(s.high[i]))) ++i;
        const size_t begin = i;
        while (i < n && finite(s.x[i]) && finite(s.low[i]) && finite(s.high[i])) ++i;
        // A single point encloses no area and is dropped. With points 0 to 2 finite, 3 a gap and 4
        // finite, the result is one run of six corners and nothing for point 4. i already stands
        // past the stretch, so the loop still advances.
        if (i - begin < 2) continue;
        std::vector<Point> run;
        for (size_t k = begin; k < i; ++k) run.push_back({sx(s.x[k]), sy(s.high[k])});
        // Compares before it decrements, so the unsigned k visits i - 1 down to begin and stops
        // correctly even when begin is 0.
        for (size_t k = i; k-- > begin;) run.push_back({sx(s.x[k]), sy(s.low[k])});
        path.runs.push_back(std::move(run));
    }
    if (!path.runs.empty()) painter.path(path);
}

void seriesMarkers(Painter& painter, const Series& s, const Scale& sx, const Scale& sy) {
    const size_t n = std::min(s.x.size(), s.y.size());
    Paint paint = filled(s.colour, 0.75);
    // The white rim keeps overlapping markers apart.
    paint.stroke = true;
    paint.strokeColour = white;
    paint.strokeWidth = 0.6;
    for (size_t i = 0; i < n; ++i) {
        if (!finite(s.x[i]) || !finite(s.y[i])) continue;
        painter.circle(Circle{{sx(s.x[i]), sy(s.y[i])}, 3.0, paint});
    }
}

// Grid lines span the plot, while the short tick marks and the numbers lie below it. The caller
// draws this before frame and series, so that both cover the grid.
void xTicks(Painter& painter, const Ticks& ticks, const Scale& sx, double top, double bottom) {
    for (double v : ticks.values) {
        const double x = sx(v);
        rule(painter, x, top, x, bottom, gridColour);
        rule(painter, x, bottom, x, bottom + 5, frameColour);
        label(painter, x, bottom + 18, formatFixed(v, ticks.decimals), Anchor::Middle, 11);
    }
}

void yTicks(Painter& painter, const Ticks& ticks, const Scale& sy, double left, double right) {
    for (double v : ticks.values) {
        const double y = sy(v);
        rule(painter, left, y, right, y, gridColour);
        rule(painter, left - 5, y, left, y, frameColour);
        label(painter, left - 8, y + 4, formatFixed(v, ticks.decimals), Anchor::End, 11);
    }
}

void axisLabels(Painter& painter, const std::string& xLabel, const std::string& yLabel, double left, double right,
                double top, double bottom) {
    label(painter, (left + right) / 2, bottom + 38, xLabel, Anchor::Middle, 12);
    Text t;
    t.at = {16, (top + bottom) / 2};
    t.text = yLabel;
    t.anchor = Anchor::Middle;
    t.size = 12;
    t.vertical = true;
    painter.text(t);
}

// The colour map's frame: the grid's cells, and the margins around them.
struct MapLayout {
    double left = 72, top = 34;
    double barWidth = 16, barGap = 18, barLabels = 64;
    double cell = 0, right = 0, bottom = 0;
    int height = 0;
    // The width fixes the cell and the square cells then fix the height. A width of 640 leaves 470
    // for the grid; 47 columns make cells of 10, and 30 rows put bottom at 334 and the height at
    // 400.
    explicit MapLayout(const ColourMap& map) {
        const double areaWidth = map.width - left - barGap - barWidth - barLabels;
        // Without columns there is nothing to divide by; right then falls on left.
        cell = map.columns > 0 ? areaWidth / map.columns : areaWidth;
        right = left + cell * map.columns;
        // A map without rows still gets the height of one cell, so that its axis and colour bar
        // have some extent.
        bottom = top + cell * std::max(map.rows, 1);
        // The 66 pixels below the grid hold the tick numbers, the axis label and the line of
        // notes, whose swatch ends at bottom + 58.
        height = static_cast<int>(std::ceil(bottom + 66));
    }
};

}  // namespace

std::string formatFixed(double v, int decimals) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    // The largest double has 309 digits before the point; with sign and point that leaves 89
    // decimals. The result's error code is not looked at, so decimals has to stay within what
    // fits.
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string s(buffer, result.ptr);
    // Removes the sign of a value that rounds to zero: -0.001 with two decimals is "-0.00" and
    // becomes "0.00", while "-0.50" holds a 5 and keeps its sign.
    if (s[0] == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);
    return s;
}

// Rounds the raw step to 1, 2, 5 or 10 times a power of ten and moves both ends outward to whole
// steps. For 3 to 47 with a target of 5, the raw step 8.8 becomes 10 and the ticks run from 0 to
// 50. The target is a wish: here six ticks come back.
Ticks niceTicks(double low, double high, int target) {
    if (!finite(low) || !finite(high)) {
        low = 0.0;
        high = 1.0;
    }
    if (low > high) std::swap(low, high);
    // A range this narrow counts as a single value and is opened by a tenth of low on both sides,
    // or by 1 around zero. Without that the raw step could be 0, whose logarithm is not finite.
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
    // The 1e-9 forgives rounding when an end already lies on a tick: 0.7 / 0.1 comes out just
    // under 7, and a bare floor would start the axis one step early.
    const double first = std::floor(low / ticks.step + 1e-9);
    const double last = std::ceil(high / ticks.step - 1e-9);
    ticks.low = first * ticks.step;
    ticks.high = last * ticks.step;
    // Multiplying a whole count by the step keeps errors from adding up from tick to tick; the 0.5
    // makes sure that last itself is included.
    for (double i = first; i <= last + 0.5; i += 1.0) ticks.values.push_back(i * ticks.step);
    // As many decimals as the step needs: 0.05 gives 2, 20 gives 0. The 1e-9 covers a logarithm
    // that falls a hair below a whole number, which would add a needless digit.
    ticks.decimals = std::max(0, static_cast<int>(-std::floor(std::log10(ticks.step) + 1e-9)));
    return ticks;
}

// Keeps the lowest and highest finite point of each bucket, so spikes survive where picking points
// at a fixed interval would miss them. low and high are copied at full length and no longer match
// x afterwards: the result suits seriesLine, not seriesBand.
Series decimated(const Series& series, size_t buckets) {
    const size_t n = std::min(series.x.size(), series.y.size());
    if (buckets == 0 || n <= 2 * buckets) return series;
    Series out = series;
    out.x.clear();
    out.y.clear();
    for (size_t b = 0; b < buckets; ++b) {
        // Bounds computed this way cover the points without hole or overlap: 10 points in 4
        // buckets split at 0, 2, 5, 7 and 10. The early return above means no bucket is empty.
        const size_t begin = n * b / buckets, end = n * (b + 1) / buckets;
        // end stands for "none found yet", as no index in the bucket can equal it.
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
            // The two go out in their original order, so the line does not run back on itself.
            const size_t first = std::min(low, high), second = std::max(low, high);
            out.x.push_back(series.x[first]);
            out.y.push_back(series.y[first]);
            if (second != first) {
                out.x.push_back(series.x[second]);
                out.y.push_back(series.y[second]);
            }
        }
        // One gap marker follows the bucket's points, wherever in the bucket the gap was. It keeps
        // seriesLine from joining the line across the missing stretch.
        if (gap) {
            out.x.push_back(std::nan(""));
            out.y.push_back(std::nan(""));
        }
    }
    return out;
}

// Works as decimated does, but carries the band along and also keeps the series' last point when
// it is finite. x, y and a complete band stay equal in length, so the result can go through
// seriesBand too.
Series thinned(const Series& series, size_t buckets) {
    const size_t n = std::min(series.x.size(), series.y.size());
    if (buckets == 0 || n <= 2 * buckets) return series;
    // A band shorter than the points is left out altogether, since its values could not be matched
    // to the kept ones.
    const bool band = series.low.size() >= n && series.high.size() >= n;
    Series out = series;
    out.x.clear();
    out.y.clear();
    out.low.clear();
    out.high.clear();
    auto keep = [&](size_t i, double low, double high) {
        out.x.push_back(series.x[i]);
        out.y.push_back(series.y[i]);
        if (band) {
            out.low.push_back(low);
            out.high.push_back(high);
        }
    };
    const double none = std::nan("");
    for (size_t b = 0; b < buckets; ++b) {
        const size_t begin = n * b / buckets, end = n * (b + 1) / buckets;
        size_t low = end, high = end;
        bool gap = false;
        double bandLow = std::numeric_limits<double>::infinity(), bandHigh = -bandLow;
        for (size_t i = begin; i < end; ++i) {
            // Checked apart from x and y, so a point with a missing y still counts towards the
            // band. Kept points of a bucket carry its widest limits, so no peak of the band is
            // lost.
            if (band && finite(series.low[i]) && finite(series.high[i])) {
                bandLow = std::min(bandLow, series.low[i]);
                bandHigh = std::max(bandHigh, series.high[i]);
            }
            if (!finite(series.x[i]) || !finite(series.y[i])) {
                gap = true;
                continue;
            }
            if (low == end || series.y[i] < series.y[low]) low = i;
            if (high == end || series.y[i] > series.y[high]) high = i;
        }
        // No finite band value leaves the limits crossed over; they become NaN, at which
        // seriesBand breaks off.
        if (!(bandLow <= bandHigh)) bandLow = bandHigh = none;
        size_t kept[3] = {std::min(low, high), std::max(low, high), end - 1};
        // The third candidate, the bucket's last point, counts in the final bucket alone, so that
        // the line reaches the true end of the data.
        const size_t count = b + 1 == buckets ? 3 : 2;
        size_t previous = end;
        for (size_t k = 0; k < count; ++k) {
            const size_t i = kept[k];
            // Skips end, which means no finite point was found, and repeats. If the final bucket
            // is 7 to 9 with its high at 7 and its low at 9, points 7 and 9 are kept and the
            // second 9 is dropped.
            if (i >= end || i == previous || (previous != end && i < previous)) continue;
            // The scan above chose low and high among finite points, but end - 1 was taken unseen.
            if (k == 2 && (!finite(series.x[i]) || !finite(series.y[i]))) continue;
            keep(i, bandLow, bandHigh);
            previous = i;
        }
        // No marker follows the final bucket, so a kept end point stays the last entry.
        if (gap && b + 1 < buckets) {
            out.x.push_back(none);
            out.y.push_back(none);
            if (band) {
                out.low.push_back(none);
                out.high.push_back(none);
            }
        }
    }
    return out;
}

// An estimate from the number of bytes, not a measurement: ten letters at size 11 give 63.8.
// Characters of several bytes in UTF-8 count several times.
double textWidth(const std::string& s, double size) { return static_cast<double>(s.size()) * size * 0.58; }

void replay(const Drawing& drawing, Painter& painter) {
    for (const Primitive& primitive : drawing) {
        std::visit(
            [&painter](const auto& p) {
                using T = std::decay_t<decltype(p)>;
                // The last branch takes whatever type is left over, so a new kind of primitive
                // needs its own branch or it would be replayed as uncrisp.
                if constexpr (std::is_same_v<T, Canvas>) painter.canvas(p);
                else if constexpr (std::is_same_v<T, Line>) painter.line(p);
                else if constexpr (std::is_same_v<T, Rect>) painter.rect(p);
                else if constexpr (std::is_same_v<T, Circle>) painter.circle(p);
                else if constexpr (std::is_same_v<T, Path>) painter.path(p);
                else if constexpr (std::is_same_v<T, Text>) painter.text(p);
                else if constexpr (std::is_same_v<T, Clip>) painter.clip(p);
                else if constexpr (std::is_same_v<T, Unclip>) painter.unclip();
                else if constexpr (std::is_same_v<T, Crisp>) painter.crisp();
                else painter.uncrisp();
            },
            primitive);
    }
    // No branch above stands for finish, so it is added here, once per replay.
    painter.finish();
}

void drawLineChart(const Chart& chart, Painter& painter) {
    Range xData, yData;
    double legendWidth = 0.0;
    int legendEntries = 0;
    for (const Series& s : chart.series) {
        for (double v : s.x) xData.add(v);
        for (double v : s.y) yData.add(v);
        // The band's limits count towards the y range, so that a band wider than its line still
        // fits.
        for (double v : s.low) yData.add(v);
        for (double v : s.high) yData.add(v);
        if (!s.name.empty()) {
            // The widest name starts 42 pixels right of the plot and, going by the estimate, ends
            // 14 before the canvas edge.
            legendWidth = std::max(legendWidth, textWidth(s.name, 11) + 40);
            ++legendEntries;
        }
    }
    const double left = 72, top = 34;
    const double right = chart.width - 16 - legendWidth;
    const double bottom = chart.height - 48;
    // Aims at a tick every 90 pixels across and every 45 down, so that the numbers do not collide;
    // a plot 552 wide asks for 6.
    const Ticks xt = axisTicks(chart.x, xData, std::max(2, static_cast<int>((right - left) / 90)));
    const Ticks yt = axisTicks(chart.y, yData, std::max(2, static_cast<int>((bottom - top) / 45)));
    const Scale sx{xt.low, xt.high, left, right};
    const Scale sy{yt.low, yt.high, bottom, top};

    painter.canvas(Canvas{chart.width, chart.height, chart.title});
    title(painter, left, chart.title);
    xTicks(painter, xt, sx, top, bottom);
    yTicks(painter, yt, sy, left, right);
    // Zero on the edge of the plot is left to the frame.
    if (chart.zeroLine && yt.low < 0.0 && yt.high > 0.0) rule(painter, left, sy(0.0), right, sy(0.0), zeroColour);
    frame(painter, left, top, right, bottom);
    axisLabels(painter, chart.x.label, chart.y.label, left, right, top, bottom);

    if (chart.shade && finite(chart.shade->from) && finite(chart.shade->to)) {
        // The shade is drawn before the clip is set, so it is cut to the plot here. Its ends may
        // come in either order.
        const double x0 = std::clamp(sx(std::min(chart.shade->from, chart.shade->to)), left, right);
        const double x1 = std::clamp(sx(std::max(chart.shade->from, chart.shade->to)), left, right);
        painter.rect(Rect{x0, top, x1 - x0, bottom - top, filled(shadeColour, 0.08)});
        if (!chart.shade->label.empty()) {
            Text t;
            t.at = {(x0 + x1) / 2, top + 13};
            t.text = chart.shade->label;
            t.anchor = Anchor::Middle;
            t.size = 10;
            t.colour = shadeColour;
            painter.text(t);
        }
    }
    // Four pixels wider than the plot, so that markers of radius 3 on the edge stay whole while
    // points beyond fixed axis ends are hidden. The clip has to be lifted before the legend, which
    // lies outside it.
    painter.clip(Clip{left - 4, top - 4, right - left + 8, bottom - top + 8});
    // A loop of its own, before the lines, so that no band covers another series' line.
    for (const Series& s : chart.series) {
        if (!s.low.empty()) seriesBand(painter, s, sx, sy);
    }
    for (const Series& s : chart.series) {
        // Beyond 4000 points, 1000 buckets leave at most 2000 points plus gap markers. Bands and
        // markers still use the full series.
        if (s.line) seriesLine(painter, s.x.size() > 4000 ? decimated(s, 1000) : s, sx, sy);
        if (s.markers) seriesMarkers(painter, s, sx, sy);
    }
    painter.unclip();

    if (legendEntries > 0) {
        const double lx = right + 14;
        double ly = top + 6;
        for (const Series& s : chart.series) {
            if (s.name.empty()) continue;
            if (s.line) painter.line(Line{{lx, ly + 6}, {lx + 22, ly + 6}, s.colour, 2.2, s.dashed});
            // A series with neither line nor markers, such as a bare band, still gets a dot to
            // show its colour.
            if (s.markers || !s.line) painter.circle(Circle{{lx + 11, ly + 6}, 3.0, filled(s.colour)});
            label(painter, lx + 28, ly + 10, s.name, Anchor::Start, 11);
            ly += 18;
        }
    }
    painter.finish();
}

// Uses the same layout as drawColourMap, so the height told beforehand is the height drawn.
int colourMapHeight(const ColourMap& map) { return MapLayout(map).height; }

void drawColourMap(const ColourMap& map, Painter& painter) {
    const MapLayout layout(map);
    const double left = layout.left, top = layout.top, right = layout.right, bottom = layout.bottom;
    const double cell = layout.cell, barWidth = layout.barWidth;

    painter.canvas(Canvas{map.width, layout.height, map.title});
    title(painter, left, map.title);

    // Cells. Empty cells keep a neutral grey, apart from every colour of the
    // scale.
    painter.crisp();
    for (int row = 0; row < map.rows; ++row) {
        for (int column = 0; column < map.columns; ++column) {
            const size_t i = static_cast<size_t>(row) * static_cast<size_t>(map.columns) + static_cast<size_t>(column);
            // Values run row by row from the top. A list that is too short leaves the remaining
            // cells empty instead of being read past its end.
            const double v = i < map.values.size() ? map.values[i] : std::nan("");
            const uint32_t fill = finite(v) && map.colour ? map.colour(v) : emptyCell;
            // A hair wider than the cell, so no seam shows between cells.
            painter.rect(Rect{left + column * cell, top + row * cell, cell + 0.5, cell + 0.5, filled(fill)});
        }
    }
    painter.uncrisp();

    // Arrows: white over a dark edge, readable on blue and on red alike.
    double longest = 0.0;
    const size_t cells = static_cast<size_t>(map.columns) * static_cast<size_t>(std::max(map.rows, 0));
    // Both lists must cover the whole grid, or no arrow is drawn; the loops below index them
    // without further checks.
    const bool arrows = map.arrowX.size() >= cells && map.arrowY.size() >= cells && cells > 0;
    if (arrows) {
        for (size_t i = 0; i < cells; ++i) {
            if (finite(map.arrowX[i]) && finite(map.arrowY[i])) {
                longest = std::max(longest, std::hypot(map.arrowX[i], map.arrowY[i]));
            }
        }
    }
    if (arrows && longest > 0.0) {
        // The longest arrow spans arrowCells cells and the others keep their proportion. With
        // arrowCells 0.9, cells of 10 and a longest of 3, the scale is 3 and a vector of length 1
        // is drawn 3 pixels long.
        const double scale = map.arrowCells * cell / longest;
        // Collected in two lists so that the dark edge of one arrow cannot cut across the white of
        // its neighbour.
        std::vector<Path> under, over;
        for (int row = 0; row < map.rows; ++row) {
            for (int column = 0; column < map.columns; ++column) {
                const size_t i = static_cast<size_t>(row) * static_cast<size_t>(map.columns) + static_cast<size_t>(column);
                const double ax = map.arrowX[i], ay = map.arrowY[i];
                if (!finite(ax) || !finite(ay)) continue;
                const double length = std::hypot(ax, ay) * scale;
                // Too short to show a direction; this also keeps a zero length out of the division
                // below.
                if (length < 1.5) continue;
                // The unit direction on screen. A positive arrowY points down the picture, as the
                // rows run.
                const double ux = ax * scale / length, uy = ay * scale / length;
                const double cx = left + (column + 0.5) * cell, cy = top + (row + 0.5) * cell;
                // The arrow is centred on its cell: tail and tip lie half its length either side
                // of the middle.
                const double x0 = cx - ux * length / 2, y0 = cy - uy * length / 2;
                const double x1 = cx + ux * length / 2, y1 = cy + uy * length / 2;
                // The head is 45% of a short arrow but at most 32% of a cell: in cells of 10, a
                // length of 6 gets 2.7 and a length of 9 gets 3.2.
                const double head = std::min(length * 0.45, cell * 0.32);
                const double bx = x1 - ux * head, by = y1 - uy * head;
                // At right angles to the arrow, half the head's length to either side. The shaft
                // ends at the head's base, so it does not blunt the tip.
                const double px = -uy * head * 0.5, py = ux * head * 0.5;
                Path shaft;
                shaft.runs = {{{x0, y0}, {bx, by}}};
                Path tip;
                tip.closed = true;
                tip.runs = {{{x1, y1}, {bx + px, by + py}, {bx - px, by - py}}};
                // Against the white shaft of 1.1 this leaves 0.75 of dark edge on either side.
                shaft.paint = outlined(arrowEdge, 2.6);
                shaft.paint.round = true;
                tip.paint = filled(arrowEdge);
                tip.paint.stroke = true;
                tip.paint.strokeColour = arrowEdge;
                tip.paint.strokeWidth = 1.2;
                // Copied here, because both are repainted white below and then moved into over.
                under.push_back(shaft);
                under.push_back(tip);
                shaft.paint = outlined(white, 1.1);
                shaft.paint.round = true;
                tip.paint = filled(white);
                over.push_back(std::move(shaft));
                over.push_back(std::move(tip));
            }
        }
        for (const Path& p : under) painter.path(p);
        for (const Path& p : over) painter.path(p);
    }
    frame(painter, left, top, right, bottom);

    // Axes: ticks on the edges only, the cells carry the picture.
    Range xr{map.xLow, map.xHigh}, yr{map.yLow, map.yHigh};
    Axis fixedX = map.x, fixedY = map.y;
    // The map's own range replaces the axis's ends, which also stops the widening: the cells fill
    // the plot exactly, and a wider axis would put the ticks beside the wrong cells.
    fixedX.low = map.xLow;
    fixedX.high = map.xHigh;
    fixedY.low = map.yLow;
    fixedY.high = map.yHigh;
    const Ticks xt = axisTicks(fixedX, xr, std::max(2, static_cast<int>((right - left) / 80)));
    const Ticks yt = axisTicks(fixedY, yr, std::max(2, static_cast<int>((bottom - top) / 45)));
    const Scale sx{map.xLow, map.xHigh, left, right};
    const Scale sy{map.yLow, map.yHigh, bottom, top};
    for (double v : xt.values) {
        rule(painter, sx(v), bottom, sx(v), bottom + 5, frameColour);
        label(painter, sx(v), bottom + 18, formatFixed(v, xt.decimals), Anchor::Middle, 11);
    }
    for (double v : yt.values) {
        rule(painter, left - 5, sy(v), left, sy(v), frameColour);
        label(painter, left - 8, sy(v) + 4, formatFixed(v, yt.decimals), Anchor::End, 11);
    }
    axisLabels(painter, map.x.label, map.y.label, left, right, top, bottom);

    // The colour bar, low at the bottom.
    const double barLeft = right + layout.barGap;
    const int slices = 96;
    const double sliceHeight = (bottom - top) / slices;
    painter.crisp();
    for (int i = 0; i < slices; ++i) {
        // The colour at the slice's middle: on a scale from 0 to 96 the lowest slice shows 0.5 and
        // the highest 95.5.
        const double v = map.scaleLow + (map.scaleHigh - map.scaleLow) * (i + 0.5) / slices;
        const uint32_t fill = map.colour ? map.colour(v) : emptyCell;
        // Slices are laid from the bottom up; the extra half pixel reaches down over the slice
        // before it and closes the seam.
        painter.rect(Rect{barLeft, bottom - (i + 1) * sliceHeight, barWidth, sliceHeight + 0.5, filled(fill)});
    }
    painter.uncrisp();
    frame(painter, barLeft, top, barLeft + barWidth, bottom);
    Axis scaleAxis;
    scaleAxis.low = map.scaleLow;
    scaleAxis.high = map.scaleHigh;
    const Ticks st = axisTicks(scaleAxis, Range{map.scaleLow, map.scaleHigh}, 6);
    const Scale ss{map.scaleLow, map.scaleHigh, bottom, top};
    for (double v : st.values) {
        rule(painter, barLeft + barWidth, ss(v), barLeft + barWidth + 4, ss(v), frameColour);
        label(painter, barLeft + barWidth + 7, ss(v) + 4, formatFixed(v, st.decimals), Anchor::Start, 11);
    }
    Text scaleLabel;
    scaleLabel.at = {barLeft + barWidth + 50, (top + bottom) / 2};
    scaleLabel.text = map.scaleLabel;
    scaleLabel.anchor = Anchor::Middle;
    scaleLabel.size = 12;
    scaleLabel.vertical = true;
    painter.text(scaleLabel);

    // What an arrow's length means, and the grey of empty cells.
    double noteX = left;
    if (arrows && longest > 0.0) {
        // Exactly as long as the longest arrow on the map, so the number beside it is that arrow's
        // value.
        const double length = map.arrowCells * cell;
        const double ay = bottom + 56;
        rule(painter, noteX, ay - 4, noteX + length, ay - 4, arrowEdge, 1.6);
        Path head;
        head.closed = true;
        head.runs = {{{noteX + length, ay - 4}, {noteX + length - 6, ay - 7}, {noteX + length - 6, ay - 1}}};
        head.paint = filled(arrowEdge);
        painter.path(head);
        // About three digits in the usual range: 123.4 is written 123, 12.34 as 12.3 and 1.234 as
        // 1.23.
        const std::string text =
            formatFixed(longest, longest >= 100 ? 0 : longest >= 10 ? 1 : 2) + " " + map.arrowLabel;
        label(painter, noteX + length + 8, ay, text, Anchor::Start, 11);
        // Moves the swatch past the arrow's note by the estimated text width; without arrows it
        // stays at the left edge.
        noteX += length + 8 + textWidth(text, 11) + 28;
    }
    Paint swatch = filled(emptyCell);
    swatch.stroke = true;
    swatch.strokeColour = frameColour;
    swatch.strokeWidth = 0.5;
    painter.rect(Rect{noteX, bottom + 46, 12, 12, swatch});
    label(painter, noteX + 18, bottom + 56, "no ball in the cell", Anchor::Start, 11);
    painter.finish();
}

}  // namespace caloria::plot
