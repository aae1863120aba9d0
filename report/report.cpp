/*
 * Builds the statistics report as a single HTML page held in a string. RunStatistics is read by
 * chart builders, which give descriptions that plot::lineChart and plot::colourMap turn into page
 * markup, and by helpers that write the settings table, the settled verdict and the budget table.
 * reportHtml joins these parts in page order and, when it is given a room picture, shrinks it,
 * encodes it as PNG and then as base64, and places it in the page itself. copyRoomPicture makes
 * such a picture beforehand by cutting the room out of a larger pixel surface. writeReport hands
 * the finished text to writeTextFile. The parts share no changing state, so the chart builders can
 * also be called on their own and in any order.
 */
#include "report/report.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <cmath>
#include <functional>
#include <optional>

#include "io/output_file.h"
#include "report/charts.h"
#include "report/svg_plot.h"
#include "sim/thermal.h"
#include "stats/columns.h"
#include "stats/csv.h"

namespace caloria {

using plot::escapeXml;
using plot::formatFixed;

namespace {

// The room's extent follows from the statistics grids, so the axes of the field map and the
// profiles end exactly at the last cell and band. The parameters of copyRoomPicture with the same
// names hide these two constants there.
constexpr double roomWidth = fieldColumns * fieldCellSize;           // pixels
constexpr double roomHeight = profileBands * profileBandHeight;      // pixels
// Stands for "no value" in this code: a gap in a line, a cell without data, a trend that could not
// be fitted. It compares unequal to everything, itself included, so test for it with std::isfinite
// and not with ==.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Series colours: temperatures take the program's own scale, so the coolest
// line is the blue of a cool ball and the warmest the red of a hot one.
uint32_t scale(double degrees) { return temperatureColor(degrees); }
// A dark grey, the same value as the default colour of plot::Text.
constexpr uint32_t black = 0x00222222;

// Mechanisms of the heat budget: warming ones in warm colours, cooling ones
// in cool colours.
struct Mechanism {
    // Written into the budget table's HTML without escaping, so a name must hold no markup
    // characters.
    const char* name;
    // A pointer to member lets the same table drive both the chart's lines and the table's sums.
    double HeatBudget::*field;
    uint32_t colour;  // 0x00BBGGRR
};
// The order is that of the budget table's rows and of the chart's lines, and budgetChart takes the
// heater's colour from entry 0, so the heater must stay first. The table's net change adds up
// these entries alone, while the chart's net line comes from budgetTotal; a mechanism added to
// HeatBudget therefore needs an entry here for the two to agree. Blue is the high byte of a
// colour: 0x000000DD is a pure red.
const std::array<Mechanism, 7> mechanisms = {{
    {"heater", &HeatBudget::heater, 0x000000DD},
    {"upper limit", &HeatBudget::upperLimit, 0x000088EE},
    {"ceiling", &HeatBudget::ceiling, 0x00CC3311},
    {"walls", &HeatBudget::walls, 0x00EEAA33},
    {"ambient", &HeatBudget::ambient, 0x00449922},
    {"lower limit", &HeatBudget::lowerLimit, 0x00AA3399},
    {"contacts", &HeatBudget::contacts, 0x00777777},
}};

// Tries 0 to 9 decimals and takes the first text that reads back as the value. For 1.275 the texts
// with 0, 1 and 2 decimals read back as something else, and "1.275" is accepted.
std::string shortest(double v) {
    if (!std::isfinite(v)) return "–";
    // The fewest digits that show the value as set (0.99013, 1.275).
    for (int decimals = 0; decimals <= 9; ++decimals) {
        const std::string s = formatFixed(v, decimals);
        double back = 0.0;
        // from_chars expects '.' whatever the locale, which matches what formatFixed writes.
        std::from_chars(s.data(), s.data() + s.size(), back);
        // The tolerance is relative above 1 and absolute below it, so a value smaller than 1e-12
        // is shown as "0".
        if (std::fabs(back - v) <= 1e-12 * std::max(1.0, std::fabs(v))) return s;
    }
    // Reached when nine decimals are still not enough: a third is given as 0.333333333.
    return formatFixed(v, 9);
}

// Escapes both texts, so callers pass plain text; text that is already escaped would be escaped
// twice.
std::string row(const std::string& name, const std::string& value) {
    return "<tr><th>" + escapeXml(name) + "</th><td>" + escapeXml(value) + "</td></tr>\n";
}

// A text setting that is empty, or a speed that is not positive, keeps its row with a dash. The
// sampling interval and the rows about the samples are left out altogether when there is nothing
// to tell.
std::string settingsTable(const RunStatistics& data) {
    const RunSettings& s = data.settings;
    std::string out = "<table class=\"settings\">\n";
    out += row("Population", s.population.empty() ? "–" : s.population);
    out += row("Balls", s.counts.empty() ? "–" : s.counts);
    for (size_t i = 0; i < coefficientCount; ++i) {
        // The table of coefficients and the run's values are matched by index alone, so both must
        // keep the same order.
        const Coefficient& c = coefficients[i];
        // A coefficient without a unit has an empty string for it, not a null pointer, since the
        // first character is read here.
        out += row(c.title, shortest(s.coefficients[i]) + (*c.unit != '\0' ? std::string(" ") + c.unit : ""));
    }
    out += row("Seed", s.seed.empty() ? "–" : s.seed);
    out += row("Steps", std::to_string(s.steps));
    if (s.statsEvery > 0) out += row("Sampled", "every " + std::to_string(s.statsEvery) + " steps");
    out += row("Speed", s.stepsPerSecond > 0.0 ? formatFixed(s.stepsPerSecond, 1) + " steps/s" : "–");
    if (!data.series.empty()) {
        const Sample& last = data.series.back();
        out += row("Simulated time", formatFixed(last.time, 1) + " s");
        out += row("Samples", std::to_string(data.series.size()) + ", the last at step " + std::to_string(last.step));
    }
    out += row("Averaging window", data.averages.samples > 0 ? "from step " + std::to_string(data.averages.fromStep) +
                                                                   ", " + std::to_string(data.averages.samples) +
                                                                   " samples"
                                                             : "no sample yet");
    out += "</table>\n";
    return out;
}

std::vector<double> times(const std::vector<Sample>& samples) {
    std::vector<double> t;
    t.reserve(samples.size());
    for (const Sample& s : samples) t.push_back(s.time);
    return t;
}

// A column over the run's time; where samples were merged, with the band of
// their lowest and highest values.
plot::Series timeSeries(const RunStatistics& data, const std::string& name, uint32_t colour, const char* column) {
    // The column is found by name at run time, so a misspelled name is not caught by the compiler:
    // the chart then gets a series with a name and a colour but no points.
    const SeriesColumn* c = findSeriesColumn(column);
    plot::Series series;
    series.name = name;
    series.colour = colour;
    if (c == nullptr) return series;
    series.x = times(data.series);
    for (const Sample& s : data.series) series.y.push_back(c->value(s));
    // The bounds belong to the samples by index. Unless there is one for each sample the band is
    // left empty, because plot::Series wants low and high either empty or as long as x.
    if (data.bounds.size() == data.series.size()) {
        for (const SampleBounds& b : data.bounds) {
            series.low.push_back(c->value(b.low));
            series.high.push_back(c->value(b.high));
        }
    }
    return series;
}

// The times of the averaging window's first and last samples.
std::optional<plot::Shade> windowShade(const RunStatistics& data) {
    if (data.averages.samples <= 0) return std::nullopt;
    // Takes the first sample at or after the window's start, which relies on samples being in step
    // order. With samples at steps 0, 100 and 200 and a window from step 150, the shade starts at
    // the time of step 200.
    const auto first = std::find_if(data.series.begin(), data.series.end(),
                                    [&](const Sample& s) { return s.step >= data.averages.fromStep; });
    // The window may start after the last sample; there is then nothing to shade.
    if (first == data.series.end()) return std::nullopt;
    return plot::Shade{first->time, data.series.back().time, "averaging window"};
}

// A chart over the run's time, as wide as half the page unless told, with
// the averaging window shaded.
plot::Chart timeChart(const RunStatistics& data, const char* title, const char* yLabel, int width = 540) {
    plot::Chart chart;
    chart.width = width;
    chart.title = title;
    chart.x.label = "time (s)";
    // The x axis ends at the first and last sample instead of being widened to whole ticks, so the
    // lines fill the frame from side to side.
    chart.x.tight = true;
    chart.y.label = yLabel;
    chart.shade = windowShade(data);
    return chart;
}

}  // namespace

// Both ends of the y axis are fixed, so the charts of different runs have the same scale and can
// be compared by eye.
plot::Chart temperatureChart(const RunStatistics& data) {
    plot::Chart chart = timeChart(data, "Temperatures", "temperature (°C)");
    // Room above and below the limits, so the max and min lines, which sit
    // on them for most of a run, stay off the frame.
    chart.y.low = coolestAir - 5.0;
    chart.y.high = hottestAir + 5.0;
    chart.series.push_back(timeSeries(data, "max", scale(hottestAir), "t_max"));
    chart.series.push_back(timeSeries(data, "mean", scale(25.0), "t_mean"));
    chart.series.push_back(timeSeries(data, "min", scale(coolestAir), "t_min"));
    // The air starts at the lower limit, on the min line: drawn last, wider
    // and dark, so it shows over it.
    plot::Series air = timeSeries(data, "air", black, "air_temperature");
    // Dashes let the min line show through where the two coincide.
    air.dashed = true;
    air.width = 2.2;
    chart.series.push_back(air);
    return chart;
}

// Both columns are in px/s and share one axis. Circulation is a difference and can be negative,
// hence the line at zero and the axis that includes it.
plot::Chart motionChart(const RunStatistics& data) {
    plot::Chart chart = timeChart(data, "Motion", "speed (px/s)");
    chart.zeroLine = true;
    chart.y.includeZero = true;
    chart.series.push_back(timeSeries(data, "RMS speed", black, "rms_speed"));
    chart.series.push_back(timeSeries(data, "circulation", scale(25.0), "circulation"));
    return chart;
}

// The only series has an empty name, which keeps it out of the legend; the title already says what
// it is. The y axis has no fixed ends and follows the data.
plot::Chart heatHeightChart(const RunStatistics& data) {
    plot::Chart chart = timeChart(data, "Height of the heat", "height above the floor (px)");
    chart.series.push_back(timeSeries(data, "", scale(30.0), "heat_height"));
    return chart;
}

namespace {

// Per step rather than per sample, so that the scale does not depend on how
// often the run samples. The first sample has no interval before it. The
// heater and the upper limit are charted as their net: nearly all the
// heater's warmth is taken again by the limit at once, and their two large
// flows would flatten every other onto the zero line.
}  // namespace

plot::Chart budgetChart(const RunStatistics& data) {
    plot::Chart chart = timeChart(data, "Heat budget", "heat per step (°C summed over balls)", 1140);
    chart.height = 360;
    chart.zeroLine = true;
    const auto& samples = data.series;
    // Divides a sample's heat by the steps since the sample before it: 20 °C gathered between
    // steps 100 and 150 is charted as 0.4 per step.
    auto perStep = [&](size_t i, double value) {
        if (i == 0) return nan;
        const double steps = static_cast<double>(samples[i].step - samples[i - 1].step);
        // Two samples at the same step, or steps that go backwards, give a gap instead of a
        // division by zero or a flipped sign.
        return steps > 0.0 ? value / steps : nan;
    };
    // Makes one line of the chart: get picks or combines fields of each sample's budget, and
    // perStep scales the result. There is one y for each x, with a gap where the rate is
    // undefined.
    auto flow = [&](const std::string& name, uint32_t colour, const std::function<double(const HeatBudget&)>& get) {
        plot::Series series;
        series.name = name;
        series.colour = colour;
        series.x = times(samples);
        for (size_t i = 0; i < samples.size(); ++i) series.y.push_back(perStep(i, get(samples[i].budget)));
        return series;
    };
    chart.series.push_back(flow("heater − upper limit", mechanisms[0].colour,
                                [](const HeatBudget& b) { return b.heater + b.upperLimit; }));
    for (const Mechanism& m : mechanisms) {
        // The two fields already charted as their net are recognised by member pointer, so
        // renaming an entry in the table does not bring them back as lines of their own.
        if (m.field == &HeatBudget::heater || m.field == &HeatBudget::upperLimit) continue;
        const auto field = m.field;
        chart.series.push_back(flow(m.name, m.colour, [field](const HeatBudget& b) { return b.*field; }));
    }
    // Drawn last, over the single mechanisms, and dashed so that a line beneath it can still be
    // seen.
    plot::Series net = flow("net change", black, budgetTotal);
    net.dashed = true;
    chart.series.push_back(net);
    return chart;
}

namespace {

// Whether the run has settled: over the averaging window, the change that a
// straight-line fit of a column gives (its slope times the window's length),
// against the scatter of the samples about that line. Settled when the
// change is within twice the scatter for the mean temperature and for the
// height of the heat.
struct Trend {
    // Both stay not-a-number when no line could be fitted, which settledText uses to tell "too few
    // samples" from "not settled".
    double change = nan;   // over the window
    double scatter = nan;  // standard deviation about the fitted line
    // A trend that was not fitted is never settled. No change with no scatter is settled, as 0 <=
    // 0, while a steady drift without scatter is not.
    bool settled() const { return std::isfinite(change) && std::fabs(change) <= 2.0 * scatter; }
};

// Fits a least-squares line to one field of the window's samples. For times 0, 1, 2 and values 20,
// 21, 23 the means are 1 and 21.33, stt is 2 and stv is 3, so the slope is 1.5 and the change 3.
// The squared residuals add up to 0.167 and the scatter is 0.41; 3 is more than twice that, so
// this is not settled.
Trend trendOver(const RunStatistics& data, double Sample::*field) {
    double n = 0, st = 0, sv = 0;
    std::vector<std::pair<double, double>> points;
    for (const Sample& s : data.series) {
        // Samples whose value is not finite are dropped one by one, since a single one would turn
        // every sum into not-a-number. The fit may thus rest on fewer points than the window has
        // samples.
        if (s.step < data.averages.fromStep || !std::isfinite(s.*field)) continue;
        points.emplace_back(s.time, s.*field);
        st += s.time;
        sv += s.*field;
        n += 1;
    }
    Trend trend;
    // Two points always lie exactly on their line and say nothing about scatter; with three or
    // more, the divisor n - 2 below is at least 1.
    if (points.size() < 3) return trend;
    const double tMean = st / n, vMean = sv / n;
    double stt = 0, stv = 0;
    for (const auto& [t, v] : points) {
        stt += (t - tMean) * (t - tMean);
        stv += (t - tMean) * (v - vMean);
    }
    // stt is zero when all points have the same time, and the slope would be a division by zero.
    // Written as a negation, the test also catches not-a-number.
    if (!(stt > 0)) return trend;
    const double slope = stv / stt;
    double residual = 0;
    for (const auto& [t, v] : points) {
        // The fitted line passes through the point of the two means, so no separate intercept is
        // needed.
        const double r = v - (vMean + slope * (t - tMean));
        residual += r * r;
    }
    // The length is that between the first and last points kept, which relies on the samples being
    // in time order.
    trend.change = slope * (points.back().first - points.front().first);
    // Divided by n - 2 and not n, because the slope and the mean were both estimated from the same
    // points.
    trend.scatter = std::sqrt(residual / (n - 2));
    return trend;
}

std::string settledText(const RunStatistics& data) {
    const Trend temperature = trendOver(data, &Sample::tMean);
    const Trend height = trendOver(data, &Sample::heatHeight);
    // Also taken when the points share one time, as trendOver then returns without a fit.
    if (!std::isfinite(temperature.change) || !std::isfinite(height.change)) {
        return "<p class=\"verdict\">Too few samples in the averaging window to tell whether the run has settled.</p>\n";
    }
    // Both trends have to pass; a steady mean temperature with heat still moving up or down counts
    // as not settled.
    const bool settled = temperature.settled() && height.settled();
    std::string out = std::string("<p class=\"verdict ") + (settled ? "yes" : "no") + "\">" +
                      (settled ? "Settled over the averaging window." : "Not settled over the averaging window.") +
                      "</p>\n<p class=\"note\">Over the window, a straight line fitted to the mean temperature changes by " +
                      formatFixed(temperature.change, 3) + " °C against a scatter of " +
                      formatFixed(temperature.scatter, 3) + " °C about it, and one fitted to the height of the heat by " +
                      formatFixed(height.change, 1) + " px against " + formatFixed(height.scatter, 1) +
                      " px. The run counts as settled when each change is within twice its scatter; "
                      "otherwise the averages still drift, and a longer run, or a later window, is needed.</p>\n";
    return out;
}

// The budget's totals over the whole run, with the share of each.
std::string budgetTable(const RunStatistics& data) {
    std::string out = "<table class=\"numbers\">\n<tr><th>mechanism</th><th>total (°C summed over balls)</th></tr>\n";
    double net = 0.0;
    for (const Mechanism& m : mechanisms) {
        double total = 0.0;
        // Adds the budgets of all samples, including the first, which the chart leaves out for
        // want of an interval before it.
        for (const Sample& s : data.series) total += s.budget.*(m.field);
        // The net is summed from the unrounded totals, so its last digit can differ from the sum
        // of the printed rows.
        net += total;
        out += "<tr><td><span class=\"swatch\" style=\"background:" + plot::colourText(m.colour) + "\"></span>" +
               m.name + "</td><td>" + formatFixed(total, 1) + "</td></tr>\n";
    }
    out += "<tr class=\"sum\"><td>net change</td><td>" + formatFixed(net, 1) + "</td></tr>\n</table>\n";
    return out;
}

}  // namespace

// Height runs up the y axis and the measured value along x, so the curve reads like the room
// itself. Each band gives one point at bandHeight(band); an empty profile gives a series without
// points.
plot::Chart profileChart(const RunStatistics& data, bool speed) {
    plot::Chart chart;
    chart.width = 540;
    chart.height = 380;
    chart.title = speed ? "Upward speed by height" : "Temperature by height";
    chart.x.label = speed ? "upward speed −vy (px/s)" : "temperature (°C)";
    chart.y.label = "height above the floor (px)";
    chart.y.low = 0.0;
    chart.y.high = roomHeight;
    // Only the speed needs zero in range, for the dashed line added below; for temperatures it
    // could squeeze the curve to one side.
    chart.x.includeZero = speed;
    plot::Series series;
    series.colour = speed ? black : scale(25.0);
    series.markers = true;
    for (int band = 0; band < static_cast<int>(data.averages.profile.size()); ++band) {
        const BandMeans& b = data.averages.profile[static_cast<size_t>(band)];
        // Screen y grows downwards, so a mean vy of -12 is air rising at 12 px/s; the sign is
        // turned to make upward positive.
        series.x.push_back(speed ? -b.vyMean : b.tMean);
        series.y.push_back(bandHeight(band));
    }
    chart.series.push_back(series);
    if (speed) {
        // The line of no vertical motion.
        plot::Series zero;
        zero.colour = 0x00AAAAAA;
        zero.dashed = true;
        zero.x = {0.0, 0.0};
        zero.y = {0.0, roomHeight};
        // Put in front so that it is drawn first and the profile lies over it.
        chart.series.insert(chart.series.begin(), zero);
    }
    return chart;
}

// The field's row 0 is the top row, as plot::ColourMap draws it, while the y axis is labelled from
// the floor up.
plot::ColourMap fieldMap(const RunStatistics& data) {
    plot::ColourMap map;
    map.title = "Mean temperature and velocity by cell";
    map.columns = fieldColumns;
    map.rows = fieldRows;
    const auto& field = data.averages.field;
    const size_t cells = static_cast<size_t>(fieldColumns) * fieldRows;
    // Runs over the whole grid, not over the field's own length, because the map needs columns *
    // rows values. Cells beyond the field's end, all of them when it is empty, are marked as
    // having no data.
    for (size_t i = 0; i < cells; ++i) {
        const bool present = i < field.size();
        map.values.push_back(present ? field[i].tMean : nan);
        map.arrowX.push_back(present ? field[i].vxMean : nan);
        // Not negated, unlike in profileChart: the map's arrows are in screen directions, with y
        // down.
        map.arrowY.push_back(present ? field[i].vyMean : nan);
    }
    map.arrowLabel = "px/s, the fastest mean";
    map.x.label = "distance from the left wall (px)";
    map.y.label = "height above the floor (px)";
    map.xLow = 0.0;
    map.xHigh = roomWidth;
    map.yLow = 0.0;
    map.yHigh = roomHeight;
    map.colour = temperatureColor;
    map.scaleLow = coolestAir;
    map.scaleHigh = hottestAir;
    map.scaleLabel = "temperature (°C)";
    map.width = 1140;
    return map;
}

namespace {

// Copied as it stands into the page's style element; its class names must match those in the
// markup written by the functions here. The widths fit the charts: a section loses 36 px to
// padding and 2 to borders, so the 1180 px of main leave 1142 for a chart of 1140. Two sections
// side by side, 16 px apart, have 544 each for charts of 540.
const char* style = R"(
body { font-family: "DejaVu Sans", Helvetica, Arial, sans-serif; color: #222; background: #f3f4f6; margin: 0; }
main { max-width: 1180px; margin: 0 auto; padding: 18px 20px 40px; }
h1 { font-size: 26px; margin: 6px 0 2px; }
h2 { font-size: 18px; margin: 0 0 10px; }
p.lead { color: #555; margin: 0 0 18px; }
section { background: #fff; border: 1px solid #dcdfe4; border-radius: 6px; padding: 14px 18px; margin: 0 0 16px; }
.pair { display: flex; flex-wrap: wrap; gap: 16px; }
.pair > section { flex: 1 1 460px; margin: 0 0 16px; }
svg { max-width: 100%; height: auto; display: block; }
table { border-collapse: collapse; font-size: 14px; }
table.settings th { text-align: left; font-weight: normal; color: #555; padding: 3px 24px 3px 0; }
table.settings td { padding: 3px 0; }
table.numbers th, table.numbers td { padding: 3px 14px 3px 0; text-align: right; }
table.numbers th:first-child, table.numbers td:first-child { text-align: left; }
table.numbers tr.sum td { border-top: 1px solid #999; font-weight: bold; }
.swatch { display: inline-block; width: 10px; height: 10px; margin-right: 6px; border-radius: 2px; }
.columns { display: flex; flex-wrap: wrap; gap: 28px; align-items: flex-start; }
.columns figure { flex: 1 1 420px; margin: 0; }
.columns img { width: 100%; }
.note { color: #555; font-size: 13px; margin: 8px 0 0; }
p.verdict { font-weight: bold; margin: 0 0 6px; }
p.verdict.yes { color: #1d7a32; }
p.verdict.no { color: #a83a1a; }
img.room { image-rendering: auto; border: 1px solid #444; max-width: 100%; height: auto; }
)";

}  // namespace

// Has copyAll fill a buffer for the whole surface, then keeps the room's part from the top-left
// corner. copyAll must write surfaceWidth * surfaceHeight pixels, row after row without padding.
RoomPicture copyRoomPicture(int surfaceWidth, int surfaceHeight, int roomWidth, int roomHeight,
                            const std::function<void(uint32_t*)>& copyAll) {
    std::vector<uint32_t> whole(static_cast<size_t>(std::max(0, surfaceWidth)) *
                                static_cast<size_t>(std::max(0, surfaceHeight)));
    // A surface with a side of zero or less gives an empty picture, and copyAll is not called. It
    // also ensures that the upper limits passed to std::clamp below are not under 0.
    if (whole.empty()) return {};
    copyAll(whole.data());
    RoomPicture picture;
    // A room larger than the surface is cut to it: a room of 1000 x 500 on a surface of 800 x 600
    // gives 800 x 500.
    picture.width = std::clamp(roomWidth, 0, surfaceWidth);
    picture.height = std::clamp(roomHeight, 0, surfaceHeight);
    picture.pixels.reserve(static_cast<size_t>(picture.width) * static_cast<size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        // The row's offset is computed in ptrdiff_t, so the product cannot overflow an int. The
        // step is the surface's width, not the picture's.
        const auto row = whole.begin() + static_cast<ptrdiff_t>(y) * surfaceWidth;
        picture.pixels.insert(picture.pixels.end(), row, row + picture.width);
    }
    return picture;
}

// Appends the page from top to bottom, so the order of the statements is the order on the page.
// picture may be null, or empty, and the figure is then left out. Texts from the settings are
// escaped before they go in; chart markup goes in as it is returned.
std::string reportHtml(const RunStatistics& data, const RoomPicture* picture) {
    std::string out;
    // Reserves a megabyte at once, to save copying the growing page again and again.
    out.reserve(1 << 20);
    out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
           "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
           "<title>Caloria statistics report</title>\n<style>";
    out += style;
    out += "</style>\n</head>\n<body>\n<main>\n<h1>Caloria statistics report</h1>\n";
    const std::string population = data.settings.population.empty() ? "" : data.settings.population + " population, ";
    out += "<p class=\"lead\">" + escapeXml(population) + std::to_string(data.settings.steps) + " steps";
    if (!data.series.empty()) out += ", " + formatFixed(data.series.back().time, 1) + " s of simulated time";
    out += ".</p>\n";

    out += "<section>\n<h2>Run</h2>\n<div class=\"columns\">\n" + settingsTable(data);
    if (picture != nullptr && picture->width > 0 && picture->height > 0) {
        // Half size: the balls still read as discs, and the page stays light.
        const int factor = 2;
        // The size is divided in the same way as in pngOfPicture, so the browser shows the image
        // pixel for pixel. The image travels inside the page as a data URI, and the page needs no
        // file beside it.
        out += "<figure><img class=\"room\" alt=\"The room at the end of the run\" width=\"" +
               std::to_string(picture->width / factor) + "\" height=\"" +
               std::to_string(picture->height / factor) + "\" src=\"data:image/png;base64," +
               base64(pngOfPicture(*picture, factor)) +
               "\"><figcaption class=\"note\">The room at the last step, at half size.</figcaption></figure>\n";
    }
    out += "</div>\n</section>\n";

    out += "<div class=\"pair\">\n<section>\n" + plot::lineChart(temperatureChart(data)) +
           "<p class=\"note\">Over all balls at each sample; the air is the room's ambient temperature.</p>\n"
           "</section>\n<section>\n" +
           plot::lineChart(motionChart(data)) +
           "<p class=\"note\">Speeds are of the balls' displacement over a step, pushes included. Circulation: the "
           "mean upward speed of the balls in the middle half of the room's width minus that of the balls in the outer "
           "half; positive when the air rises in the middle and sinks at the walls.</p>\n</section>\n</div>\n";
    out += "<div class=\"pair\">\n<section>\n" + plot::lineChart(heatHeightChart(data)) +
           "<p class=\"note\">Σ T (H − y) / Σ T: where the heat sits, in pixels above the floor.</p>\n</section>\n"
           "<section>\n<h2>Has it settled?</h2>\n" +
           settledText(data) + "</section>\n</div>\n";

    out += "<section>\n" + plot::lineChart(budgetChart(data)) +
           "<p class=\"note\">Temperature changes made by each mechanism of the thermal update and of the contacts, "
           "summed over balls, per step between samples. Their sum is the change of the summed temperature. The "
           "heater and the upper limit are drawn as their net, the warmth the floor leaves in the room: the limit "
           "takes back most of what the heater gives at once (see the table).</p>\n" +
           budgetTable(data) + "</section>\n";

    const std::string window = data.averages.samples > 0
                                   ? "Averaged over " + std::to_string(data.averages.samples) +
                                         " samples from step " + std::to_string(data.averages.fromStep) + "."
                                   : "No sample in the averaging window yet.";
    out += "<div class=\"pair\">\n<section>\n" + plot::lineChart(profileChart(data, false)) + "</section>\n<section>\n" +
           plot::lineChart(profileChart(data, true)) + "</section>\n</div>\n";
    out += "<section>\n" + plot::colourMap(fieldMap(data)) + "<p class=\"note\">Cells of " + std::to_string(fieldCellSize) + " × " +
           std::to_string(fieldCellSize) + " pixels, each ball counted in the cell of its centre. " +
           escapeXml(window) + " The depth profile above uses bands of " + std::to_string(profileBandHeight) +
           " pixels over the same window.</p>\n</section>\n";
    out += "</main>\n</body>\n</html>\n";
    return out;
}

// The whole page is built in memory before writeTextFile is called, and its result is returned
// unchanged.
IoResult writeReport(const RunStatistics& data, const RoomPicture* picture, const char* path) {
    return writeTextFile("report", path, reportHtml(data, picture));
}

namespace {

// The CRC-32 that PNG requires, a byte at a time through a table made on the first call. Because
// the value is complemented on entry and on return, the result for one piece can be passed as crc
// for the next. The bytes "123456789" give 0xCBF43926, a handy check after a change.
uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc = 0) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            // Works one bit per turn, lowest bit first, so the polynomial is written in its
            // bit-reversed form.
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// Highest byte first, as PNG wants its numbers: 0x01020304 becomes the bytes 1, 2, 3, 4.
void bigEndian(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((v >> shift) & 0xFF);
}

// Writes one PNG chunk: length, type, body, checksum. The length counts the body alone, while the
// checksum covers type and body. type must have four characters, since exactly four are read.
void chunk(std::string& out, const char* type, const std::string& body) {
    bigEndian(out, static_cast<uint32_t>(body.size()));
    const std::string typed = std::string(type, 4) + body;
    out += typed;
    bigEndian(out, crc32(reinterpret_cast<const unsigned char*>(typed.data()), typed.size()));
}

}  // namespace

// Shrinks by averaging squares of factor x factor pixels and writes the result as an RGB PNG. A
// factor below 1 is taken as 1.
std::string pngOfPicture(const RoomPicture& picture, int factor) {
    factor = std::max(1, factor);
    // Rounded down, so pixels left over at the right and bottom are dropped: 5 columns at factor 2
    // give 2. At least 1, because PNG does not allow a side of zero.
    const int width = std::max(1, picture.width / factor);
    const int height = std::max(1, picture.height / factor);
    // Filter byte 0, then RGB triples, for each row.
    std::string raw;
    raw.reserve(static_cast<size_t>(height) * (1 + 3 * static_cast<size_t>(width)));
    for (int y = 0; y < height; ++y) {
        raw += '\0';
        for (int x = 0; x < width; ++x) {
            unsigned sum[3] = {0, 0, 0};
            unsigned count = 0;
            for (int dy = 0; dy < factor; ++dy) {
                for (int dx = 0; dx < factor; ++dx) {
                    const int px = x * factor + dx, py = y * factor + dy;
                    // Matters only for a picture smaller than factor along a side, whose one
                    // square reaches past the edge; the average is then over the pixels that
                    // exist.
                    if (px >= picture.width || py >= picture.height) continue;
                    const uint32_t p = picture.pixels[static_cast<size_t>(py) * picture.width + px];
                    sum[0] += p & 0xFF;          // red
                    sum[1] += (p >> 8) & 0xFF;   // green
                    sum[2] += (p >> 16) & 0xFF;  // blue
                    ++count;
                }
            }
            // Adding half the count rounds to nearest: a sum of 10 over 4 pixels gives 3, not 2. A
            // square without any pixel, as in an empty picture, turns black.
            for (unsigned s : sum) raw += static_cast<char>(count ? (s + count / 2) / count : 0);
        }
    }

    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    bigEndian(header, static_cast<uint32_t>(width));
    bigEndian(header, static_cast<uint32_t>(height));
    // The length is given because the text holds zero bytes, at the first of which a plain
    // conversion would stop.
    header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter set, no interlace
    chunk(png, "IHDR", header);

    // A zlib stream of stored blocks: no compression, nothing to get wrong.
    std::string zlib = "\x78\x01";
    // The most a stored block can hold, as its length field has 16 bits. Raw data of 70000 bytes
    // goes into blocks of 65535 and 4465.
    const size_t blockSize = 65535;
    for (size_t at = 0; at < raw.size() || at == 0; at += blockSize) {
        const size_t length = std::min(blockSize, raw.size() - at);
        const bool last = at + length >= raw.size();
        // The lowest bit marks the last block and the next two, both zero, say "stored"; the rest
        // pads to a whole byte. A decoder reads on past the data if no block is marked last.
        zlib += static_cast<char>(last ? 1 : 0);
        // The length goes low byte first, followed by its complement as a check: 4465 is 0x1171
        // and is written 71 11 8E EE.
        zlib += static_cast<char>(length & 0xFF);
        zlib += static_cast<char>(length >> 8);
        zlib += static_cast<char>(~length & 0xFF);
        zlib += static_cast<char>((~length >> 8) & 0xFF);
        zlib.append(raw, at, length);
        if (raw.empty()) break;
    }
    // Adler-32 over the raw bytes, not over the blocks around them. Taking the remainder at every
    // byte keeps both sums within 16 bits; a single zero byte gives 0x00010001. It is stored high
    // byte first, unlike the block lengths.
    uint32_t a = 1, b = 0;
    for (const char c : raw) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    bigEndian(zlib, (b << 16) | a);
    chunk(png, "IDAT", zlib);
    chunk(png, "IEND", "");
    return png;
}

// Turns each three bytes into four characters of 6 bits and pads the end with '='. "Man" becomes
// "TWFu".
std::string base64(const std::string& bytes) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact length of the result, padding included: 5 bytes give 7 / 3 = 2 groups, 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    // Written as i + 2 < size because size - 2 would wrap round to a huge number for an input of
    // fewer than two bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // Each byte goes through unsigned char first; where char is signed, a byte above 127 would
        // otherwise set all the bits above it.
        const uint32_t v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8) |
                           static_cast<unsigned char>(bytes[i + 2]);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    const size_t rest = bytes.size() - i;
    // One byte left gives two characters and "==", two give three and "=": "M" becomes "TQ==" and
    // "Ma" becomes "TWE=". The missing bytes count as zero bits.
    if (rest > 0) {
        uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += rest == 2 ? alphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

}  // namespace caloria
