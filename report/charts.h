#pragma once
// The statistics report's charts as descriptions (report/chart.h), so that
// the page draws them as SVG and the desktop's statistics window draws the
// same charts on screen.
#include "report/chart.h"
#include "stats/measures.h"

namespace caloria {

// Air, mean, min and max temperature over the run's time.
plot::Chart temperatureChart(const RunStatistics& data);
// RMS speed and circulation over time.
plot::Chart motionChart(const RunStatistics& data);
// Where the heat sits over time.
plot::Chart heatHeightChart(const RunStatistics& data);
// Each mechanism's heat per step over time, and their net.
plot::Chart budgetChart(const RunStatistics& data);
// The depth profile over the averaging window: temperature by height, or
// the upward speed when speed is set.
plot::Chart profileChart(const RunStatistics& data, bool speed);
// The field: mean temperature and velocity by cell.
plot::ColourMap fieldMap(const RunStatistics& data);

}  // namespace caloria
