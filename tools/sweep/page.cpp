// sweep.html: each measure of the collected runs against each parameter
// the sweep varied.
#include <algorithm>
#include <cmath>
#include <map>
#include <set>

#include "report/svg_plot.h"
#include "tools/sweep/sweep.h"

namespace caloria::sweep {

std::string summaryHtml(const Summary& summary) {
    // Each measure against each parameter that the sweep varied (the seed
    // alone when nothing else varied): every run a dot, the mean of the
    // runs at each value a line.
    std::vector<size_t> varied;
    for (size_t p = 0; p < summary.parameters.size(); ++p) {
        std::set<double> values;
        for (const auto& row : summary.rows) {
            if (!std::isnan(row.parameters[p])) values.insert(row.parameters[p]);
        }
        if (values.size() > 1 && summary.parameters[p] != "seed") varied.push_back(p);
    }
    if (varied.empty()) {
        for (size_t p = 0; p < summary.parameters.size(); ++p) {
            if (summary.parameters[p] == "seed") varied.push_back(p);
        }
    }
    std::string out =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>Caloria sweep</title>\n<style>\n"
        "body { font-family: \"DejaVu Sans\", Helvetica, Arial, sans-serif; color: #222; background: #f3f4f6; margin: 0; }\n"
        "main { max-width: 1180px; margin: 0 auto; padding: 18px 20px 40px; }\n"
        "h1 { font-size: 26px; margin: 6px 0 2px; } h2 { font-size: 18px; margin: 18px 0 8px; }\n"
        ".grid { display: flex; flex-wrap: wrap; gap: 12px; }\n"
        ".grid > div { background: #fff; border: 1px solid #dcdfe4; border-radius: 6px; padding: 6px; }\n"
        "svg { max-width: 100%; height: auto; display: block; }\n</style>\n</head>\n<body>\n<main>\n"
        "<h1>Caloria sweep</h1>\n<p>" +
        std::to_string(summary.rows.size()) +
        " runs; each dot is a run's mean of the measure over its averaging window, the line the mean of the "
        "runs at each value.</p>\n";
    for (const size_t p : varied) {
        ((out += "<h2>Against ") += plot::escapeXml(summary.parameters[p])) += "</h2>\n<div class=\"grid\">\n";
        // A little room either side, so the dots at the ends stay whole.
        double low = INFINITY, high = -INFINITY;
        for (const auto& row : summary.rows) {
            if (std::isnan(row.parameters[p])) continue;
            low = std::min(low, row.parameters[p]);
            high = std::max(high, row.parameters[p]);
        }
        const double pad = high > low ? (high - low) * 0.06 : 0.5;
        for (size_t m = 0; m < summary.measures.size(); ++m) {
            // The time is the same in every run; it says nothing here.
            if (summary.measures[m] == "time") continue;
            plot::Chart chart;
            chart.width = 350;
            chart.height = 250;
            chart.title = summary.measures[m];
            chart.x.label = summary.parameters[p];
            chart.y.label = summary.measures[m];
            if (std::isfinite(low)) {
                chart.x.low = low - pad;
                chart.x.high = high + pad;
            }
            plot::Series runs;
            runs.name = "run";
            runs.colour = 0x00A0522D;  // blue-grey dots
            runs.line = false;
            runs.markers = true;
            std::map<double, std::pair<double, int>> means;
            for (const auto& row : summary.rows) {
                const double x = row.parameters[p], y = row.means[m];
                runs.x.push_back(x);
                runs.y.push_back(y);
                if (std::isnan(x) || std::isnan(y)) continue;
                means[x].first += y;
                means[x].second += 1;
            }
            plot::Series mean;
            mean.name = "mean";
            mean.colour = 0x00222222;
            for (const auto& [x, sum] : means) {
                mean.x.push_back(x);
                mean.y.push_back(sum.first / sum.second);
            }
            chart.series = {mean, runs};
            ((out += "<div>\n") += plot::lineChart(chart)) += "</div>\n";
        }
        out += "</div>\n";
    }
    out += "</main>\n</body>\n</html>\n";
    return out;
}

}  // namespace caloria::sweep
