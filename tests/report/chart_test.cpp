// One chart code: a chart is laid out once into primitives, and the SVG
// writer shows exactly those primitives, in their order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "report/chart.h"
#include "report/svg_plot.h"

namespace caloria::plot {
namespace {

// Coordinates are compared as text, so expected values must be rounded as the SVG writer rounds
// them, to two decimals.
std::string num(double v) { return formatFixed(v, 2); }

// One element of the SVG as the kind and the attributes that place it.
struct Element {
    std::string kind;
    std::string where;  // its coordinates as written
    std::string colour;
    bool operator==(const Element&) const = default;
};

// Gives the value of the first match, or an empty string when the attribute is absent. The white
// space demanded before the name stops width from matching inside stroke-width, and x inside cx.
std::string attribute(const std::string& element, const std::string& name) {
    std::smatch m;
    if (std::regex_search(element, m, std::regex("\\s" + name + "=\"([^\"]*)\""))) return m[1];
    return "";
}

// The elements of an <svg> in order: the ground (the first rect, of 100 %)
// belongs to the canvas, and a clip path's rect to the clip.
std::vector<Element> parsed(const std::string& svg) {
    std::vector<Element> out;
    // The clipPath branch swallows the rect inside it, which would otherwise count as a drawn one.
    // Group 1 holds that rect's attributes; groups 2 to 4 hold the kind, the attributes and the
    // text up to the next tag. The word boundary keeps line from matching linearGradient.
    const std::regex element("<clipPath[^>]*><rect([^>]*)/>|<(line|rect|circle|path|text)\\b([^>]*)>([^<]*)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), element); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        if (m[1].matched) {
            const std::string a = m[1];
            out.push_back({"clip", attribute(a, "x") + " " + attribute(a, "y") + " " + attribute(a, "width") + " " +
                                       attribute(a, "height"), ""});
            continue;
        }
        const std::string kind = m[2], a = m[3];
        if (kind == "rect" && attribute(a, "width") == "100%") continue;
        if (kind == "line") {
            out.push_back({kind, attribute(a, "x1") + " " + attribute(a, "y1") + " " + attribute(a, "x2") + " " +
                                     attribute(a, "y2"), attribute(a, "stroke")});
        } else if (kind == "rect") {
            out.push_back({kind, attribute(a, "x") + " " + attribute(a, "y") + " " + attribute(a, "width") + " " +
                                     attribute(a, "height"), attribute(a, "fill")});
        } else if (kind == "circle") {
            out.push_back({kind, attribute(a, "cx") + " " + attribute(a, "cy") + " " + attribute(a, "r"),
                           attribute(a, "fill")});
        } else if (kind == "path") {
            const std::string stroke = attribute(a, "stroke");
            out.push_back({kind, attribute(a, "d"), stroke.empty() || stroke == "none" ? attribute(a, "fill") : stroke});
        } else {
            // A text with no fill of its own counts as #222222, so that it can still match a
            // recorded text whose colour is written that way.
            out.push_back({kind, attribute(a, "x") + " " + attribute(a, "y") + " " + m[4].str(),
                           attribute(a, "fill").empty() ? "#222222" : attribute(a, "fill")});
        }
    }
    return out;
}

std::string colourOf(const Paint& p) {
    if (p.stroke) return colourText(p.strokeColour);
    return p.fill ? colourText(p.fillColour) : "none";
}

// What the SVG should show of each recorded primitive.
std::vector<Element> expected(const Drawing& drawing) {
    // Keeps the order of the drawing. Canvas and Unclip match no branch and add nothing, just as
    // parsed() skips the ground and reports a clip only once, so the two lists can be compared
    // index by index.
    std::vector<Element> out;
    for (const Primitive& primitive : drawing) {
        if (const auto* l = std::get_if<Line>(&primitive)) {
            out.push_back({"line", num(l->from.x) + " " + num(l->from.y) + " " + num(l->to.x) + " " + num(l->to.y),
                           colourText(l->colour)});
        } else if (const auto* r = std::get_if<Rect>(&primitive)) {
            out.push_back({"rect", num(r->x) + " " + num(r->y) + " " + num(r->width) + " " + num(r->height),
                           r->paint.fill ? colourText(r->paint.fillColour) : "none"});
        } else if (const auto* c = std::get_if<Circle>(&primitive)) {
            out.push_back({"circle", num(c->centre.x) + " " + num(c->centre.y) + " " + num(c->radius),
                           colourText(c->paint.fillColour)});
        } else if (const auto* p = std::get_if<Path>(&primitive)) {
            // Rebuilds the d attribute: each run starts with M, its later points follow with L,
            // and in a closed path each run ends with Z. A closed run of (0, 0) and (1, 0) gives
            // "M0.00 0.00 L1.00 0.00 Z".
            std::string d;
            for (const auto& run : p->runs) {
                for (size_t i = 0; i < run.size(); ++i) {
                    d += i == 0 ? 'M' : 'L';
                    d += num(run[i].x);
                    d += ' ';
                    d += num(run[i].y);
                    d += ' ';
                }
                if (p->closed) d += "Z ";
            }
            // Drops the trailing space. pop_back needs a non-empty string, so a recorded path must
            // hold at least one point.
            d.pop_back();
            out.push_back({"path", d, colourOf(p->paint)});
        } else if (const auto* t = std::get_if<Text>(&primitive)) {
            // parsed() leaves entities as they stand in the page, so the text is escaped here; the
            // & and < of the title would not match otherwise.
            out.push_back({"text", num(t->at.x) + " " + num(t->at.y) + " " + escapeXml(t->text), colourText(t->colour)});
        } else if (const auto* k = std::get_if<Clip>(&primitive)) {
            out.push_back({"clip", num(k->x) + " " + num(k->y) + " " + num(k->width) + " " + num(k->height), ""});
        }
    }
    return out;
}

// Brings together a title that needs escaping, a shaded span, a series with a band and a gap, a
// dashed one and one of markers only, so that a single chart exercises them all.
Chart everyKindOfLine() {
    Chart chart;
    chart.title = "Temperatures & <more>";
    chart.x.label = "time (s)";
    chart.y.label = "temperature (°C)";
    chart.zeroLine = true;
    chart.shade = Shade{2.0, 4.0, "averaging window"};
    Series band;
    band.name = "mean";
    band.colour = 0x000000FF;
    band.x = {0, 1, 2, 3, 4, 5};
    // The NaN at x = 2 cuts the mean line into points 0 to 1 and 3 to 5. low and high go on
    // through the gap, and the band is expected as a single closed path.
    band.y = {-1, 2, std::nan(""), 3, 4, 2};
    band.low = {-2, 1, 1, 2, 3, 1};
    band.high = {0, 3, 3, 4, 5, 3};
    Series dashed;
    dashed.name = "air";
    dashed.colour = 0x00222222;
    dashed.dashed = true;
    dashed.x = {0, 5};
    dashed.y = {1, 1};
    Series dots;
    dots.colour = 0x00FF0000;
    dots.markers = true;
    dots.line = false;
    dots.x = {1, 2, 3};
    dots.y = {0, 1, 2};
    chart.series = {band, dashed, dots};
    return chart;
}

ColourMap smallMap() {
    ColourMap map;
    map.title = "Cells";
    map.columns = 4;
    map.rows = 2;
    // Four columns by two rows give eight entries, and the arrow lists run parallel to the values.
    // Index 2 has no value, and only indices 0, 1, 5 and 7 have an arrow of non-zero length.
    map.values = {1, 2, std::nan(""), 4, 5, 6, 7, 8};
    map.arrowX = {1, 0, 0, 0, 0, -2, 0, 0};
    map.arrowY = {0, 1, 0, 0, 0, 0, 0, 3};
    map.arrowLabel = "px/s";
    // Gives each value its own colour, 1 becoming 20 and 8 becoming 160, so cells drawn in the
    // wrong order would show.
    map.colour = [](double v) { return static_cast<uint32_t>(v * 20) & 0xFF; };
    map.scaleLow = 0;
    map.scaleHigh = 10;
    map.xHigh = 120;
    map.yHigh = 60;
    map.width = 400;
    return map;
}

TEST(OneChartCode, TheSvgShowsEveryPrimitiveOfTheLayoutInItsOrder) {
    struct Case {
        const char* name;
        std::function<void(Painter&)> draw;
        std::function<std::string()> svg;
    };
    const Chart chart = everyKindOfLine();
    const ColourMap map = smallMap();
    const Case cases[] = {
        {"line chart", [&](Painter& p) { drawLineChart(chart, p); }, [&] { return lineChart(chart); }},
        {"colour map", [&](Painter& p) { drawColourMap(map, p); }, [&] { return colourMap(map); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPainter recorded;
        c.draw(recorded);
        ASSERT_FALSE(recorded.drawing.empty());
        ASSERT_TRUE(std::holds_alternative<Canvas>(recorded.drawing.front()));
        const std::vector<Element> want = expected(recorded.drawing);
        const std::vector<Element> got = parsed(c.svg());
        // Must hold before the loop, which indexes both lists by the size of want.
        ASSERT_EQ(got.size(), want.size());
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_EQ(got[i].kind, want[i].kind) << i;
            EXPECT_EQ(got[i].where, want[i].where) << i;
            EXPECT_EQ(got[i].colour, want[i].colour) << i;
        }
        // A replayed drawing writes the same page as the layout itself.
        SvgPainter replayed;
        replay(recorded.drawing, replayed);
        EXPECT_EQ(replayed.svg(), c.svg());
    }
}

TEST(OneChartCode, TheLayoutHoldsWhatTheChartDescribes) {
    RecordingPainter recorded;
    drawLineChart(everyKindOfLine(), recorded);
    int bands = 0, dashedLines = 0, markers = 0, clips = 0, unclips = 0;
    std::vector<std::string> texts;
    for (const Primitive& primitive : recorded.drawing) {
        if (const auto* p = std::get_if<Path>(&primitive)) {
            // The band is recognised as a closed, filled and partly transparent path; the mean
            // line and the dashed one are open.
            if (p->closed && p->paint.fill && p->paint.fillOpacity < 1.0) ++bands;
            // The gap in the mean line splits it into two runs.
            if (!p->closed && p->paint.strokeColour == 0x000000FF) {
                EXPECT_EQ(p->runs.size(), 2u);
            }
            if (!p->closed && p->paint.dashed) ++dashedLines;
        }
        if (const auto* c = std::get_if<Circle>(&primitive)) markers += c->paint.fillColour == 0x00FF0000 ? 1 : 0;
        if (const auto* t = std::get_if<Text>(&primitive)) texts.push_back(t->text);
        clips += std::holds_alternative<Clip>(primitive) ? 1 : 0;
        unclips += std::holds_alternative<Unclip>(primitive) ? 1 : 0;
    }
    EXPECT_EQ(bands, 1);
    EXPECT_EQ(dashedLines, 1);
    EXPECT_EQ(markers, 3);  // one per point (the series has no name, so no legend dot)
    EXPECT_EQ(clips, 1);
    EXPECT_EQ(unclips, 1);
    for (const char* wanted : {"Temperatures & <more>", "time (s)", "temperature (°C)", "mean", "air", "averaging window"}) {
        EXPECT_NE(std::find(texts.begin(), texts.end(), wanted), texts.end()) << wanted;
    }
}

// The time axis of a narrow chart whose data starts after 0: its coarse
// ticks (0, 20000, 40000) leave one inside the ends, so finer ones are
// taken and the axis can be read.
TEST(OneChartCode, AnAxisWithKeptEndsShowsAtLeastTwoTicks) {
    struct Case {
        double low, high;
        int width;
    };
    for (const Case& c : {Case{224.0, 36337.0, 300}, Case{0.3, 1.2, 200}, Case{-7.0, 6.0, 190}}) {
        Chart chart;
        chart.width = c.width;
        chart.height = 200;
        // A tight axis is expected to keep its ends at the data, so a tick label below low or
        // above high is an error.
        chart.x.tight = true;
        Series s;
        s.x = {c.low, c.high};
        s.y = {0.0, 1.0};
        chart.series.push_back(s);
        RecordingPainter recorded;
        drawLineChart(chart, recorded);
        int xLabels = 0;
        for (const Primitive& primitive : recorded.drawing) {
            const auto* t = std::get_if<Text>(&primitive);
            // Texts centred on their point and readable as a number count as x tick labels. Empty
            // ones must go first: strtod would stop at once on the terminating zero, and they
            // would pass as the number 0.
            if (t == nullptr || t->anchor != Anchor::Middle || t->text.empty()) continue;
            char* end = nullptr;
            const double v = std::strtod(t->text.c_str(), &end);
            if (*end != '\0') continue;
            EXPECT_GE(v, c.low) << t->text;
            EXPECT_LE(v, c.high) << t->text;
            ++xLabels;
        }
        EXPECT_GE(xLabels, 2) << c.low << " to " << c.high;
    }
}

TEST(Thinned, KeepsTheLastPointTheSpikesAndTheBandsExtent) {
    Series s;
    for (int i = 0; i < 1001; ++i) {
        s.x.push_back(i);
        // A spike up at 500 and one down at 700 stand far outside the sine; the dip of the band at
        // 123 is in low alone.
        s.y.push_back(i == 500 ? 90.0 : i == 700 ? -90.0 : std::sin(i * 0.01));
        s.low.push_back(s.y.back() - (i == 123 ? 50.0 : 1.0));
        s.high.push_back(s.y.back() + 1.0);
    }
    // Set after the loop, so the band keeps its numbers at 300 and only the line has a gap.
    s.y[300] = std::nan("");
    const Series t = thinned(s, 100);
    ASSERT_EQ(t.x.size(), t.y.size());
    ASSERT_EQ(t.low.size(), t.x.size());
    EXPECT_LE(t.x.size(), 2u * 100 + 100);
    EXPECT_EQ(t.x.back(), 1000.0);  // the newest point, whatever its value
    EXPECT_EQ(t.y.back(), s.y.back());
    auto has = [&](double y) { return std::find(t.y.begin(), t.y.end(), y) != t.y.end(); };
    EXPECT_TRUE(has(90.0));
    EXPECT_TRUE(has(-90.0));
    EXPECT_TRUE(std::any_of(t.y.begin(), t.y.end(), [](double v) { return std::isnan(v); }));  // the gap stays
    // Ranks NaN above any number, so a gap in low cannot hide the minimum. That minimum is -91,
    // the -90 spike less the band's 1.
    EXPECT_EQ(*std::min_element(t.low.begin(), t.low.end(), [](double a, double b) {
        return std::isnan(b) || (!std::isnan(a) && a < b);
    }), -91.0);
    // At 123 low is about 0.94 - 50 = -49.06, which the minimum above does not reveal. y is
    // unremarkable there, so thinning by y alone could lose the dip.
    EXPECT_TRUE(std::find(t.low.begin(), t.low.end(), s.y[123] - 50.0) != t.low.end());
    for (size_t i = 1; i < t.x.size(); ++i) {
        // Pairs with a NaN in x are passed over, since an ordering comparison with NaN is false.
        if (!std::isnan(t.x[i]) && !std::isnan(t.x[i - 1])) {
            EXPECT_LT(t.x[i - 1], t.x[i]) << i;
        }
    }
    // Short series stay as they are.
    Series shortOne;
    shortOne.x = {0, 1, 2};
    shortOne.y = {3, 4, 5};
    EXPECT_EQ(thinned(shortOne, 100).y, shortOne.y);
}

}  // namespace
}  // namespace caloria::plot
