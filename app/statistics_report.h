#pragma once
// File > "Statistics report..." (and the keys R and F3) on the desktop: the
// report of the run so far, written into the output folder, named on the
// console and shown in the default browser.
#include <functional>
#include <optional>
#include <string>

#include "io/io_result.h"
#include "report/report.h"
#include "stats/measures.h"

namespace caloria {

struct RunState;
class StatisticsRecorder;
class Console;

// What the shell hands the report: the statistics the worker keeps, the
// room as the window shows it, and how a page is opened. The opener is a
// parameter so that tests need no browser.
struct ReportSources {
    const StatisticsRecorder* statistics = nullptr;           // null when the run keeps none
    std::function<std::optional<RoomPicture>()> picture;      // empty: no picture
    std::function<bool(const std::string& path)> open;        // false when it could not
};

// The report's file name in the output folder, and its whole path: in the
// folder the periodic outputs go to (LogFolder::resolved).
constexpr const char* reportFileName = "Report.html";
std::string statisticsReportPath(const RunState& state);

// Writes the report of the run so far to statisticsReportPath, prints
// "Statistics report written to PATH" (or why it could not be written), and
// opens it. The result of the write.
IoResult writeStatisticsReport(const RunState& state, const ReportSources& sources, Console& console);

}  // namespace caloria
