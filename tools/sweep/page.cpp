// sweep.html: a study of the collected runs. At the top the settings every
// run shared, the seeds and what varied, then the runs that are not a
// success; each measure that changes from run to run against each varied
// parameter, the dots coloured by the other varied parameters; the mean and
// spread over the seeds as a table; with two varied parameters, a map of
// each measure over both. Measures that do not change, or only in their
// last digits, are named once with their value instead of charted.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>

#include "report/svg_plot.h"
#include "stats/columns.h"
#include "tools/sweep/sweep.h"

namespace caloria::sweep {

namespace {

// A value as the page shows it: four significant digits.
std::string shortNumber(double v) {
    // NaN and both infinities come out as a dash, so a measure without one usable value and an
    // empty map cell can go through here like any other number.
    if (!std::isfinite(v)) return "–";
    char buffer[40];
    // Trailing zeros are dropped and large or tiny values switch to an exponent: 1234.5678 gives
    // 1235, 123456 gives 1.235e+05, 2.5 stays 2.5. to_chars ignores the locale, so the decimal
    // sign is a point everywhere. It writes no terminating zero, which is why the string is built
    // from the end pointer.
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::general, 4).ptr;
    return std::string(buffer, end);
}

// The unit of a column of stats.csv, from the statistics' own table, or of a
// varied coefficient; empty when it has none or is not known here.
std::string unitOf(const std::string& column) {
    // The table is asked first; time_step is a parameter of the sweep and gets its unit from the
    // line after.
    if (const SeriesColumn* c = findSeriesColumn(column)) return c->unit;
    if (column == "time_step") return "s";
    return "";
}

// Gives time_step (s) for time_step, and the bare name for a column without a unit. The result is
// not escaped yet, so callers that put it into HTML wrap it in esc.
std::string withUnit(const std::string& column) {
    const std::string unit = unitOf(column);
    return unit.empty() ? column : column + " (" + unit + ")";
}

std::string esc(const std::string& text) { return plot::escapeXml(text); }

// Well apart from each other, as 0x00BBGGRR.
constexpr uint32_t palette[] = {0x00B47700, 0x000E7FFF, 0x002CA02C, 0x002827D6, 0x00BD6794,
                                0x004B568C, 0x00C277E3, 0x007F7F7F, 0x0022BDBC, 0x00CFBE17};

// How the measures' values spread over the successful runs.
enum class Spread { varies, constant, noise, zero };
// Sorts measure m into one of the four kinds by its lowest and highest run mean, and hands back
// the lowest in value for the table of unchanging measures. The order of the tests matters: exact
// equality comes first, so a measure that is exactly 0 in every run counts as constant, not as
// zero.
Spread spreadOf(const Summary& summary, size_t m, double& value) {
    double low = INFINITY, high = -INFINITY;
    for (const auto& row : summary.rows) {
        // Failed runs and NaN means take no part, so a measure missing from some runs is judged by
        // the others.
        if (row.state != RunState::ok || std::isnan(row.means[m])) continue;
        low = std::min(low, row.means[m]);
        high = std::max(high, row.means[m]);
    }
    value = low;
    // With no usable value low is still infinite; the measure is then filed as constant and its
    // value is shown as a dash. Leaving here also keeps infinities out of the arithmetic below.
    if (!std::isfinite(low)) return Spread::constant;
    if (high == low) return Spread::constant;
    // Differences in the last few digits of a double are the rounding of
    // sums, not something the parameters did.
    const double size = std::max(std::fabs(low), std::fabs(high));
    // The limit is relative to the larger magnitude: 1000 and 1000.0000005 differ by 5e-7, under
    // the limit of 1e-6, and count as noise. Values of -3e-12 and 2e-12 differ by more than their
    // own limit, so they get past this test and are caught as zero by the next one.
    if (high - low <= 1e-9 * size) return Spread::noise;
    // A sum that is zero but for rounding (a conserved quantity's change)
    // stays within a millionth of zero in every unit used here.
    return size < 1e-6 ? Spread::zero : Spread::varies;
}

// The mean and standard deviation over the seeds of one combination of the
// other parameters.
struct OverSeeds {
    // Counts the values that were not NaN, so it can be smaller than the number of runs in the
    // combination.
    int runs = 0;
    double mean = 0.0, deviation = 0.0;
};
// Works in two passes, the mean first and then the squares around it, both skipping NaN. For 2, 4
// and NaN it gives runs 2, mean 3 and deviation sqrt(2 / 1), about 1.41.
OverSeeds overSeeds(const std::vector<double>& values) {
    OverSeeds o;
    for (double v : values) {
        if (std::isnan(v)) continue;
        ++o.runs;
        o.mean += v;
    }
    // Without a usable value both numbers are NaN, which shortNumber turns into a dash and
    // mapColour into grey. It also avoids the division by zero below.
    if (o.runs == 0) return OverSeeds{0, std::nan(""), std::nan("")};
    o.mean /= o.runs;
    // One value leaves the deviation at 0; dividing by runs - 1 would be 0 / 0. Callers look at
    // runs to tell this 0 from a measured one.
    if (o.runs > 1) {
        double squares = 0.0;
        for (double v : values) {
            if (!std::isnan(v)) squares += (v - o.mean) * (v - o.mean);
        }
        // Divides by one less than the count, the sample deviation, because the seeds are a sample
        // and their mean was taken from the same values.
        o.deviation = std::sqrt(squares / (o.runs - 1));
    }
    return o;
}

// A colour from blue through white to red for where v lies from low to high.
std::string mapColour(double v, double low, double high) {
    // Grey lies outside the scale, so a cell without a value cannot be taken for a low or a middle
    // one.
    if (!std::isfinite(v)) return "#dddddd";
    // When all values are equal there is no range to divide by, and 0.5 gives the white middle.
    // The clamp keeps each channel within two hex digits for a v outside the range.
    const double t = high > low ? std::clamp((v - low) / (high - low), 0.0, 1.0) : 0.5;
    const double blue[3] = {59, 76, 192}, white[3] = {242, 242, 242}, red[3] = {180, 4, 38};
    const double* a = t < 0.5 ? blue : white;
    const double* b = t < 0.5 ? white : red;
    const double u = t < 0.5 ? t * 2.0 : (t - 0.5) * 2.0;
    // Room for the hash, six hex digits and the terminating zero, and no more.
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", static_cast<int>(a[0] + (b[0] - a[0]) * u),
                  static_cast<int>(a[1] + (b[1] - a[1]) * u), static_cast<int>(a[2] + (b[2] - a[2]) * u));
    return text;
}

}  // namespace

// Builds the whole page in one string. The first loops sort the parameters into varied and fixed
// and the measures into charted and unchanging; all sections below work from those lists. The
// parameters of a row line up by index with summary.parameters and its means with
// summary.measures, so the lists hold indices rather than names.
std::string summaryHtml(const Summary& summary) {
    const size_t P = summary.parameters.size();
    // P stands for no seed column; it can never equal a parameter's index, so the comparisons
    // below need no extra flag.
    size_t seedColumn = P;
    std::vector<size_t> varied;                // the parameters with more than one value, the seed aside
    std::vector<std::vector<double>> values(P);  // each parameter's values, in order
    for (size_t p = 0; p < P; ++p) {
        // The set drops duplicates and sorts, so values[p] runs upwards. Rows of failed runs count
        // as well: a parameter is still varied when all runs at one of its values failed.
        std::set<double> distinct;
        for (const auto& row : summary.rows) {
            // NaN must stay out: it compares false with everything and would break the ordering
            // the set relies on.
            if (!std::isnan(row.parameters[p])) distinct.insert(row.parameters[p]);
        }
        values[p].assign(distinct.begin(), distinct.end());
        // The seed never enters varied, however many values it has, because runs that differ only
        // in the seed are repeats to be averaged.
        if (summary.parameters[p] == "seed") {
            seedColumn = p;
        } else if (distinct.size() > 1) {
            varied.push_back(p);
        }
    }
    std::vector<size_t> kept;
    // Pairs of the measure's index and the lowest value found, for the table of measures that are
    // the same in every run.
    std::vector<std::pair<size_t, double>> constant, noise, zero;
    for (size_t m = 0; m < summary.measures.size(); ++m) {
        double value = 0.0;
        switch (spreadOf(summary, m, value)) {
            case Spread::varies: kept.push_back(m); break;
            case Spread::constant: constant.emplace_back(m, value); break;
            case Spread::noise: noise.emplace_back(m, value); break;
            case Spread::zero: zero.emplace_back(m, value); break;
        }
    }
    size_t failures = 0;
    for (const auto& row : summary.rows) failures += row.state == RunState::ok ? 0 : 1;

    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Caloria sweep</title>\n<style>\n"
        "body { font-family: \"DejaVu Sans\", Helvetica, Arial, sans-serif; color: #222; background: #f3f4f6; margin: 0; }\n"
        "main { max-width: 1180px; margin: 0 auto; padding: 18px 20px 40px; }\n"
        "h1 { font-size: 26px; margin: 6px 0 2px; } h2 { font-size: 18px; margin: 22px 0 8px; }\n"
        "p { margin: 6px 0; } .note { color: #555; font-size: 13px; }\n"
        ".grid { display: flex; flex-wrap: wrap; gap: 12px; }\n"
        ".grid > div { background: #fff; border: 1px solid #dcdfe4; border-radius: 6px; padding: 6px; }\n"
        "table { border-collapse: collapse; background: #fff; font-size: 13px; margin: 4px 0; }\n"
        "th, td { border: 1px solid #dcdfe4; padding: 3px 8px; text-align: left; }\n"
        "td.n { text-align: right; font-variant-numeric: tabular-nums; }\n"
        ".failed { background: #fdecea; border-color: #e0a8a0; }\n"
        ".wide { overflow-x: auto; } td.n, th.n { white-space: nowrap; }\n"
        ".maps { display: flex; flex-wrap: wrap; gap: 14px; } .maps td { text-align: center; min-width: 52px; }\n"
        "svg { max-width: 100%; height: auto; display: block; }\n</style>\n</head>\n<body>\n<main>\n"
        "<h1>Caloria sweep</h1>\n";
    out += "<p>" + std::to_string(summary.rows.size()) + " runs: " + std::to_string(summary.rows.size() - failures) +
           " succeeded" + (failures > 0 ? ", <strong>" + std::to_string(failures) + " did not</strong> (listed below)" : "") +
           ". Each value is a run's mean of the measure over its averaging window.</p>\n";

    // What every run shared, and what varied.
    out += "<h2>Settings</h2>\n<table>\n";
    for (const auto& [name, value] : summary.settings) {
        out += "<tr><th>" + esc(name) + "</th><td>" + esc(value) + "</td></tr>\n";
    }
    // Without a list of settings the step count and the averaging window come from the summary's
    // own fields instead.
    if (summary.settings.empty()) {
        out += "<tr><th>steps</th><td>" + std::to_string(summary.steps) + "</td></tr>\n";
        out += "<tr><th>averaging window</th><td>steps " + std::to_string(summary.averageFrom) + " to " +
               std::to_string(summary.steps) + "</td></tr>\n";
    }
    for (size_t p = 0; p < P; ++p) {
        // The seeds get a row from this loop only when there is no list of settings.
        if (p == seedColumn && !summary.settings.empty()) continue;
        std::string list;
        for (double v : values[p]) list += (list.empty() ? "" : ", ") + shortNumber(v);
        // A parameter with a single value is listed too, but without the word varied in front.
        const bool isVaried = std::find(varied.begin(), varied.end(), p) != varied.end();
        out += "<tr><th>" + esc(withUnit(summary.parameters[p])) + "</th><td>" + (isVaried ? "varied: " : "") +
               esc(list) + "</td></tr>\n";
    }
    out += "</table>\n<p class=\"note\">Units: temperatures in °C, speeds and the circulation in px/s, heights in "
           "px above the floor, time in s; the heat terms (heater, ceiling, walls, ambient, the limits) are the "
           "change of temperature summed over the balls in each sample's interval (°C over balls). The coefficients "
           "are factors as the Parameters dialog takes them.</p>\n";

    if (failures > 0) {
        out += "<h2>Runs that are not a success</h2>\n<p class=\"note\">Their numbers are left out of every chart and "
               "table below; their batch.log tells why.</p>\n<table class=\"failed\">\n<tr><th>run</th>";
        for (const std::string& p : summary.parameters) out += "<th>" + esc(p) + "</th>";
        out += "<th>status</th><th>exit status</th></tr>\n";
        for (const auto& row : summary.rows) {
            if (row.state == RunState::ok) continue;
            out += "<tr><td>" + esc(row.run) + "</td>";
            for (double v : row.parameters) out += "<td class=\"n\">" + shortNumber(v) + "</td>";
            // The exit status is optional, and the cell stays empty for a run that has none.
            out += std::string("<td>") + stateName(row.state) + "</td><td class=\"n\">" +
                   (row.exitCode ? std::to_string(*row.exitCode) : "") + "</td></tr>\n";
        }
        out += "</table>\n";
    }

    if (!constant.empty() || !noise.empty() || !zero.empty()) {
        out += "<h2>The same in every run</h2>\n<p class=\"note\">Left out of the charts.</p>\n<table>\n";
        for (const auto& [m, value] : constant) {
            out += "<tr><th>" + esc(withUnit(summary.measures[m])) + "</th><td class=\"n\">" + shortNumber(value) +
                   "</td><td></td></tr>\n";
        }
        for (const auto& [m, value] : noise) {
            out += "<tr><th>" + esc(withUnit(summary.measures[m])) + "</th><td class=\"n\">" + shortNumber(value) +
                   "</td><td>differs only in the last digits (rounding)</td></tr>\n";
        }
        // The value is not printed here: what is left is rounding, and a plain 0 says more than
        // something like 3e-12.
        for (const auto& [m, value] : zero) {
            out += "<tr><th>" + esc(withUnit(summary.measures[m])) +
                   "</th><td class=\"n\">0</td><td>zero but for rounding (within 1e-6)</td></tr>\n";
        }
        out += "</table>\n";
    }

    // The x parameters of the charts: each varied one, or the seed alone.
    std::vector<size_t> axes = varied;
    // The seed serves as the x axis only when nothing else varies. With neither a varied parameter
    // nor a seed column the list stays empty and no chart section is written.
    if (axes.empty() && seedColumn < P) axes.push_back(seedColumn);
    for (const size_t p : axes) {
        // The dots' colour: the values of the other varied parameters.
        std::vector<size_t> others;
        for (size_t q : varied) {
            if (q != p) others.push_back(q);
        }
        // The text made here is both the key that decides which runs belong together and the name
        // of their series, for example "a 1, b 0.5". With no other varied parameter it is empty
        // for every row, so all runs fall into one group.
        auto groupOf = [&](const Summary::Row& row) {
            std::string name;
            for (size_t q : others) name += (name.empty() ? "" : ", ") + summary.parameters[q] + " " + shortNumber(row.parameters[q]);
            return name;
        };
        // The groups stand in the order in which successful runs first show them. They are found
        // once per section, so a combination keeps its colour in all charts of that section.
        std::vector<std::string> groups;
        for (const auto& row : summary.rows) {
            if (row.state != RunState::ok) continue;
            const std::string g = groupOf(row);
            if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
        }
        out += "<h2>Against " + esc(summary.parameters[p]) + "</h2>\n";
        out += std::string("<p class=\"note\">A dot per run") + (others.empty() ? "" : ", coloured by the other parameters") +
               "; the line joins the means over the seeds" +
               (p == seedColumn ? "" : ", the dashed lines one standard deviation either side") + ".</p>\n";
        out += "<div class=\"grid\">\n";
        // The values are sorted, so the first and last are the ends of the axis. The margin keeps
        // dots off the frame: values from 10 to 60 give a pad of 3 and an axis from 7 to 63. A
        // single value gets 0.5 on each side, since an axis needs some width.
        double low = values[p].front(), high = values[p].back();
        const double pad = high > low ? (high - low) * 0.06 : 0.5;
        for (const size_t m : kept) {
            plot::Chart chart;
            chart.width = 360;
            chart.height = 260;
            chart.title = summary.measures[m];
            chart.x.label = withUnit(summary.parameters[p]);
            chart.y.label = withUnit(summary.measures[m]);
            chart.x.low = low - pad;
            chart.x.high = high + pad;
            std::vector<plot::Series> lines, dots;
            for (size_t g = 0; g < groups.size(); ++g) {
                // The ten colours repeat from the eleventh group on.
                const uint32_t colour = palette[g % std::size(palette)];
                plot::Series runs;
                // The series carry names only when there are other varied parameters and no more
                // than eight groups.
                runs.name = others.empty() || groups.size() > 8 ? "" : groups[g];
                runs.colour = colour;
                runs.line = false;
                runs.markers = true;
                // Gathers the seeds at each x. The map is ordered, so the mean and dashed lines
                // run from left to right whatever the order of the rows.
                std::map<double, std::vector<double>> atX;
                for (const auto& row : summary.rows) {
                    if (row.state != RunState::ok || groupOf(row) != groups[g]) continue;
                    runs.x.push_back(row.parameters[p]);
                    runs.y.push_back(row.means[m]);
                    atX[row.parameters[p]].push_back(row.means[m]);
                }
                plot::Series mean, above, below;
                mean.colour = above.colour = below.colour = colour;
                above.dashed = below.dashed = true;
                // Becomes true once some x has two or more usable values. If none has, the dashed
                // lines would lie on the mean line, and they are left out.
                bool spread = false;
                for (const auto& [x, ys] : atX) {
                    const OverSeeds o = overSeeds(ys);
                    mean.x.push_back(x);
                    mean.y.push_back(o.mean);
                    above.x.push_back(x);
                    above.y.push_back(o.mean + o.deviation);
                    below.x.push_back(x);
                    below.y.push_back(o.mean - o.deviation);
                    spread = spread || o.runs > 1;
                }
                // Each seed is its own x here, so there is nothing to average; the runs go in by
                // themselves and the rest of the body is skipped.
                if (p == seedColumn) {
                    lines.push_back(runs);
                    continue;
                }
                lines.push_back(mean);
                if (spread) {
                    lines.push_back(above);
                    lines.push_back(below);
                }
                // The dots are held back in their own list, so that in the chart's series the
                // lines of every group come before the first dots.
                dots.push_back(runs);
            }
            chart.series = lines;
            chart.series.insert(chart.series.end(), dots.begin(), dots.end());
            ((out += "<div>\n") += plot::lineChart(chart)) += "</div>\n";
        }
        out += "</div>\n";
    }

    // The mean ± the standard deviation over the seeds of each combination:
    // a column per combination, a row per measure.
    if (!kept.empty() && !varied.empty()) {
        // The key holds one value per varied parameter, in the order of varied. The map's order
        // fixes the order of the columns, and each table row below walks the same map, which keeps
        // the cells under their headings. A combination without a successful run gets no column.
        std::map<std::vector<double>, std::vector<const Summary::Row*>> combinations;
        for (const auto& row : summary.rows) {
            if (row.state != RunState::ok) continue;
            std::vector<double> key;
            for (size_t p : varied) key.push_back(row.parameters[p]);
            // Points into summary.rows, which is const here and outlives the map, so nothing is
            // copied.
            combinations[key].push_back(&row);
        }
        out += "<h2>Mean ± standard deviation over the seeds</h2>\n<div class=\"wide\"><table>\n";
        // One heading row per varied parameter: two parameters with 2 and 3 values make two
        // heading rows over up to six columns.
        for (size_t k = 0; k < varied.size(); ++k) {
            out += "<tr><th>" + esc(summary.parameters[varied[k]]) + "</th>";
            for (const auto& [key, rows] : combinations) out += "<th class=\"n\">" + shortNumber(key[k]) + "</th>";
            out += "</tr>\n";
        }
        out += "<tr><th>runs</th>";
        // Counts the successful runs of the combination, including those whose mean is NaN for
        // some measure.
        for (const auto& [key, rows] : combinations) out += "<td class=\"n\">" + std::to_string(rows.size()) + "</td>";
        out += "</tr>\n";
        for (size_t m : kept) {
            out += "<tr><th>" + esc(withUnit(summary.measures[m])) + "</th>";
            for (const auto& [key, rows] : combinations) {
                std::vector<double> ys;
                for (const auto* row : rows) ys.push_back(row->means[m]);
                const OverSeeds o = overSeeds(ys);
                // The deviation is shown only from two usable values on; a 0 after a single run
                // would look like perfect agreement.
                out += "<td class=\"n\">" + shortNumber(o.mean) + (o.runs > 1 ? " ± " + shortNumber(o.deviation) : "") + "</td>";
            }
            out += "</tr>\n";
        }
        out += "</table></div>\n";
    }

    // With two varied parameters: each measure's mean over the seeds on a
    // map of both, blue for its lowest, red for its highest.
    if (varied.size() == 2 && !kept.empty()) {
        // The first varied parameter runs across the columns, the second down the rows; the keys
        // of cells and means keep that order.
        const size_t a = varied[0], b = varied[1];
        out += "<h2>Maps over " + esc(summary.parameters[a]) + " and " + esc(summary.parameters[b]) + "</h2>\n";
        out += "<p class=\"note\">The mean over the seeds in each cell; blue for the measure's lowest, red for its "
               "highest.</p>\n<div class=\"maps\">\n";
        for (size_t m : kept) {
            std::map<std::pair<double, double>, std::vector<double>> cells;
            for (const auto& row : summary.rows) {
                if (row.state == RunState::ok) cells[{row.parameters[a], row.parameters[b]}].push_back(row.means[m]);
            }
            // The scale spans the cell means of this one measure, not its single runs, so colours
            // cannot be compared between two maps.
            double low = INFINITY, high = -INFINITY;
            std::map<std::pair<double, double>, double> means;
            for (const auto& [key, ys] : cells) {
                means[key] = overSeeds(ys).mean;
                // A cell whose mean is not finite must not stretch the scale; it is still drawn,
                // in grey.
                if (std::isfinite(means[key])) {
                    low = std::min(low, means[key]);
                    high = std::max(high, means[key]);
                }
            }
            out += "<table>\n<caption>" + esc(withUnit(summary.measures[m])) + "</caption>\n<tr><th>" +
                   esc(summary.parameters[b]) + " \\ " + esc(summary.parameters[a]) + "</th>";
            // The headings come from all values in the sweep, not just those of successful runs,
            // so the map stays a full rectangle even where runs failed.
            for (double x : values[a]) out += "<th>" + shortNumber(x) + "</th>";
            out += "</tr>\n";
            // Walks the rows from the highest value to the lowest, so that the second parameter
            // grows upwards as on a chart.
            for (auto y = values[b].rbegin(); y != values[b].rend(); ++y) {
                out += "<tr><th>" + shortNumber(*y) + "</th>";
                for (double x : values[a]) {
                    const auto cell = means.find({x, *y});
                    // A combination without a successful run becomes NaN, and so a dash on grey.
                    // The lookup by find adds nothing to the map, and its key matches exactly
                    // because both sides take the same stored doubles.
                    const double v = cell == means.end() ? std::nan("") : cell->second;
                    // Light text on the dark ends of the scale.
                    const bool dark = std::isfinite(v) && high > low && std::fabs((v - low) / (high - low) - 0.5) > 0.3;
                    out += "<td style=\"background: " + mapColour(v, low, high) + (dark ? "; color: #fff" : "") + "\">" +
                           shortNumber(v) + "</td>";
                }
                out += "</tr>\n";
            }
            out += "</table>\n";
        }
        out += "</div>\n";
    }
    out += "</main>\n</body>\n</html>\n";
    return out;
}

}  // namespace caloria::sweep
