/*
 * Ties each time-series column to its text, the field it reads and the rule for merging two
 * neighbouring samples. The CSV writer and the sample store walk this table in order, so moving a
 * row moves its column in header and rows alike. Whether a column is written as an integer is not
 * stated here: it follows from the field's type, so the int64_t fields step and balls are whole.
 * Those two need Merge::Last, because SampleField::at gives null for a count and the other merges
 * write through that pointer.
 */
#include "stats/columns.h"

namespace caloria {

// In the order of the CSV's columns.
const std::array<SeriesColumn, 20> seriesColumns = {{
    {"step", "", "steps run (0: before the first step)", &Sample::step, Merge::Last},
    {"time", "s", "the sum of the time step over the steps run", &Sample::time, Merge::Last},
    {"air_temperature", "°C", "the room's air, as the step used it", &Sample::airTemperature, Merge::Mean},
    {"balls", "", "balls in the room", &Sample::balls, Merge::Last},
    {"t_mean", "°C", "mean temperature of the balls", &Sample::tMean, Merge::Mean},
    {"t_min", "°C", "lowest temperature", &Sample::tMin, Merge::Lowest},
    {"t_max", "°C", "highest temperature", &Sample::tMax, Merge::Highest},
    {"t_std", "°C", "population standard deviation of the temperatures", &Sample::tStd, Merge::Mean},
    {"rms_speed", "px/s", "root mean square speed of the balls' displacement", &Sample::rmsSpeed, Merge::Mean},
    {"max_speed", "px/s", "the fastest ball's speed", &Sample::maxSpeed, Merge::Highest},
    {"kinetic_energy", "", "half m v squared summed over the balls", &Sample::kineticEnergy, Merge::Mean},
    {"circulation", "px/s", "mean upward speed in the middle half minus that in the outer half", &Sample::circulation, Merge::Mean},
    {"heat_height", "px above the floor", "sum of T (H - y) over sum of T: where the heat sits above the floor", &Sample::heatHeight, Merge::Mean},
    {"heater", "°C over balls", "warmth the floor's heater gave since the previous sample, summed over balls", &HeatBudget::heater, Merge::Sum},
    {"upper_limit", "°C over balls", "taken by the clamp at the hottest air", &HeatBudget::upperLimit, Merge::Sum},
    {"ceiling", "°C over balls", "taken by the ceiling", &HeatBudget::ceiling, Merge::Sum},
    {"walls", "°C over balls", "taken by the walls", &HeatBudget::walls, Merge::Sum},
    {"ambient", "°C over balls", "exchanged with the room's air", &HeatBudget::ambient, Merge::Sum},
    {"lower_limit", "°C over balls", "given by the clamp at the coolest air", &HeatBudget::lowerLimit, Merge::Sum},
    {"contacts", "°C over balls", "exchanged in contacts (rounding alone)", &HeatBudget::contacts, Merge::Sum},
}};

// A linear search by exact, case-sensitive name: "t_mean" finds its row, "T_mean" gives null. The
// pointer leads into the constant table, so the caller never frees it.
const SeriesColumn* findSeriesColumn(const std::string& name) {
    for (const SeriesColumn& column : seriesColumns) {
        if (name == column.name) return &column;
    }
    return nullptr;
}

}  // namespace caloria
