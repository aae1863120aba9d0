/*
 * Checks the SVG plotting code from its number helpers up to whole charts. Ticks, number text,
 * escaping, colour text and decimation are tested by calling them directly. The line chart and
 * colour map are tested by building a small input and searching the returned SVG text for what
 * must or must not appear. The tests share no state, so their order does not matter.
 */
#include "report/svg_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "tests/support/files.h"

namespace caloria::plot {
namespace {

using caloria::test::occurrences;

// The range may be given in either order; first and last are the expected outer ticks, which may
// lie beyond it.
struct TickCase {
    double low, high;
    int target;
    double step, first, last;
};

TEST(NiceTicks, RoundStepsCoverTheRange) {
    // The target is only approximate: -3 to 7 with target 5 gives step 10 / 5 = 2, and rounding
    // the ends outward to multiples of 2 gives -4 to 8, seven ticks.
    const TickCase cases[] = {
        {0.0, 1.0, 6, 0.2, 0.0, 1.0},       {0.0, 97.0, 5, 20.0, 0.0, 100.0}, {-3.0, 7.0, 5, 2.0, -4.0, 8.0},
        {7.0, -3.0, 5, 2.0, -4.0, 8.0},     {1e-4, 9e-4, 4, 2e-4, 0.0, 1e-3}, {10.2, 39.7, 6, 5.0, 10.0, 40.0},
        {-812.0, 3120.0, 6, 500.0, -1000.0, 3500.0},
    };
    for (const TickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.low << ".." << c.high);
        const Ticks t = niceTicks(c.low, c.high, c.target);
        EXPECT_DOUBLE_EQ(t.step, c.step);
        // The tolerance is absolute because some expected ends are 0, where a relative comparison
        // would allow almost no rounding error.
        EXPECT_NEAR(t.low, c.first, 1e-12);
        EXPECT_NEAR(t.high, c.last, 1e-12);
        // Fatal, since front and back of an empty vector are undefined.
        ASSERT_FALSE(t.values.empty());
        EXPECT_NEAR(t.values.front(), t.low, 1e-12);
        EXPECT_NEAR(t.values.back(), t.high, 1e-12);
        // Every label is different and reads as its tick.
        std::set<std::string> labels;
        for (double v : t.values) {
            const std::string label = formatFixed(v, t.decimals);
            // Fails if decimals is too small for the step: 0.2 printed with none would read back
            // as 0.
            EXPECT_NEAR(std::stod(label), v, t.step * 1e-6) << label;
            labels.insert(label);
        }
        EXPECT_EQ(labels.size(), t.values.size());
    }
}

TEST(NiceTicks, DegenerateRangesStillGiveAnAxis) {
    const Ticks single = niceTicks(12.3, 12.3, 5);
    EXPECT_LT(single.low, 12.3);
    EXPECT_GT(single.high, 12.3);
    EXPECT_GE(single.values.size(), 2u);
    const Ticks zero = niceTicks(0.0, 0.0, 5);
    EXPECT_LT(zero.low, 0.0);
    EXPECT_GT(zero.high, 0.0);
    // Ends that are not finite fall back to the axis 0 to 1.
    const Ticks broken = niceTicks(std::nan(""), INFINITY, 5);
    EXPECT_DOUBLE_EQ(broken.low, 0.0);
    EXPECT_DOUBLE_EQ(broken.high, 1.0);
}

TEST(FormatFixed, NoNegativeZeroAndAPointWhateverTheLocale) {
    // The sign must go after rounding: -0.0001 at two decimals is zero, while -2.5 keeps its
    // minus.
    EXPECT_EQ(formatFixed(-0.0001, 2), "0.00");
    EXPECT_EQ(formatFixed(-0.0, 0), "0");
    EXPECT_EQ(formatFixed(-2.5, 1), "-2.5");
    EXPECT_EQ(formatFixed(1234.5678, 2), "1234.57");
    EXPECT_EQ(formatFixed(std::nan(""), 2), "nan");
}

TEST(EscapeXml, MarkupInTextStaysText) {
    EXPECT_EQ(escapeXml("a<b & \"c\" 'd'>"), "a&lt;b &amp; &quot;c&quot; &#39;d&#39;&gt;");
    // XML 1.0 forbids this control character even when escaped, so a space takes its place.
    EXPECT_EQ(escapeXml(std::string("x\x01y", 3)), "x y");
    Chart chart;
    chart.title = "</svg><script>";
    chart.x.label = "a & b";
    Series s;
    s.name = "<i>mean</i>";
    s.x = {0, 1};
    s.y = {0, 1};
    chart.series = {s};
    const std::string svg = lineChart(chart);
    EXPECT_EQ(svg.find("<script"), std::string::npos);
    EXPECT_EQ(svg.find("<i>"), std::string::npos);
    EXPECT_NE(svg.find("&lt;i&gt;mean&lt;/i&gt;"), std::string::npos);
    EXPECT_NE(svg.find("a &amp; b"), std::string::npos);
    // An unescaped title would add a second closing tag.
    EXPECT_EQ(occurrences(svg, "</svg>"), 1u);
}

TEST(ColourText, ProgramColoursKeepRedInTheLowByte) {
    EXPECT_EQ(colourText(0x000000FF), "#ff0000");
    EXPECT_EQ(colourText(0x00FF0000), "#0000ff");
    EXPECT_EQ(colourText(0x0080007F), "#7f0080");
}

TEST(LineChart, PointsThatAreNotNumbersBreakTheLine) {
    Chart chart;
    Series s;
    s.colour = 0x000000FF;
    s.x = {0, 1, 2, 3, 4, 5, 6, 7};
    s.y = {1, 2, NAN, 3, 4, INFINITY, 5, NAN};
    chart.series = {s};
    const std::string svg = lineChart(chart);
    const size_t at = svg.find("<path d=\"");
    ASSERT_NE(at, std::string::npos);
    // Skips the nine characters of the search text and takes the path data up to its closing
    // quote.
    const std::string d = svg.substr(at + 9, svg.find('"', at + 9) - at - 9);
    // Two runs of two points; the lone point at x = 6 is a dot.
    EXPECT_EQ(occurrences(d, "M"), 2u);
    EXPECT_EQ(occurrences(d, "L"), 2u);
    EXPECT_EQ(occurrences(svg, "<circle"), 1u);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_EQ(svg.find("inf"), std::string::npos);
}

TEST(Decimation, LongSeriesKeepTheirSpikesAndGaps) {
    Series s;
    for (int i = 0; i < 100000; ++i) {
        s.x.push_back(i);
        s.y.push_back(i % 2 ? 1.0 : 0.0);
    }
    s.y[54321] = 50.0;   // a spike
    s.y[70000] = NAN;    // a gap
    const Series d = decimated(s, 500);
    ASSERT_LE(d.x.size(), 1500u);
    ASSERT_EQ(d.x.size(), d.y.size());
    EXPECT_EQ(std::count(d.y.begin(), d.y.end(), 50.0), 1);
    // NaN never equals itself, so the gap needs a predicate where the spike could be counted by
    // value.
    EXPECT_EQ(std::count_if(d.y.begin(), d.y.end(), [](double v) { return std::isnan(v); }), 1);
    EXPECT_EQ(d.y.front(), 0.0);
    // Strict less-than lets neighbouring points share an x, but never step back.
    EXPECT_TRUE(std::is_sorted(d.x.begin(), d.x.end(), [](double a, double b) { return a < b; }));
    // Short series are left as they are.
    Series few;
    few.x = {0, 1, 2};
    few.y = {1, NAN, 3};
    EXPECT_EQ(decimated(few, 2).x.size(), 3u);
    // A chart of a long series stays light.
    Chart chart;
    chart.series = {s};
    // Less than one byte per input point, so the chart has to thin the series itself.
    EXPECT_LT(lineChart(chart).size(), 60000u);
}

TEST(LineChart, FixedEndsKeepTheirTicksInside) {
    Chart chart;
    chart.y.low = 0.0;
    chart.y.high = 600.0;
    Series s;
    s.x = {20, 30};
    // An axis fitted to this data in steps of 100 would run from -100 to 700, the labels searched
    // for below.
    s.y = {-50, 650};  // beyond the ends: clipped, not widening the axis
    chart.series = {s};
    const std::string svg = lineChart(chart);
    EXPECT_NE(svg.find(">600</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">700</text>"), std::string::npos);
    EXPECT_EQ(svg.find(">-100</text>"), std::string::npos);
    EXPECT_NE(svg.find("clip-path="), std::string::npos);
}

TEST(ColourMap, EmptyCellsAreGreyAndArrowsScaleToTheLongest) {
    ColourMap map;
    map.columns = 2;
    map.rows = 1;
    // The first cell is empty in value and arrow; its NaN must not reach the longest arrow, which
    // is the 3-4-5 one of length 5.
    map.values = {NAN, 5.0};
    map.arrowX = {NAN, 3.0};
    map.arrowY = {NAN, -4.0};
    map.arrowLabel = "px/s";
    map.colour = [](double) { return 0x000000FFu; };
    const std::string svg = colourMap(map);
    EXPECT_NE(svg.find("fill=\"#cfcfcf\""), std::string::npos);
    EXPECT_NE(svg.find("fill=\"#ff0000\""), std::string::npos);
    EXPECT_NE(svg.find("5.00 px/s"), std::string::npos);  // the longest arrow's speed
    EXPECT_EQ(svg.find("nan"), std::string::npos);
}

}  // namespace
}  // namespace caloria::plot
