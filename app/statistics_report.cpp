#include "app/statistics_report.h"

#include "app/console.h"
#include "loop/run_state.h"
#include "stats/recorder.h"
#include "stats/settings.h"

namespace caloria {

// The folder the frame logs and snapshots go to: after a cancelled choice,
// or with a relative folder, that is below the start folder, whatever folder
// the chooser left current.
std::string statisticsReportPath(const RunState& state) {
    return state.logFolder.resolved() + reportFileName;
}

IoResult writeStatisticsReport(const RunState& state, const ReportSources& sources, Console& console) {
    RunStatistics run;
    if (sources.statistics != nullptr) run = sources.statistics->snapshot();
    const int64_t everySteps = run.settings.statsEvery;
    run.settings = describeRun(state);
    run.settings.seed = "from the clock";
    run.settings.statsEvery = everySteps;
    if (!run.series.empty()) run.settings.steps = run.series.back().step;

    std::optional<RoomPicture> picture;
    if (sources.picture) picture = sources.picture();
    const std::string path = statisticsReportPath(state);
    const IoResult written = writeReport(run, picture ? &*picture : nullptr, path.c_str());
    if (!written.ok) {
        console.print(written.message + "\n");
        return written;
    }
    console.print("Statistics report written to " + path + "\n");
    if (sources.open && !sources.open(path)) console.print("cannot open " + path + " in a browser\n");
    return written;
}

}  // namespace caloria
