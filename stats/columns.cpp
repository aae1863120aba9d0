#include "stats/columns.h"

namespace caloria {

// In the order of the CSV's columns.
const std::array<SeriesColumn, 20> seriesColumns = {{
    {"step", "", "steps run (0: before the first step)", [](const Sample& s) { return double(s.step); }, true},
    {"time", "s", "the sum of the time step over the steps run", [](const Sample& s) { return s.time; }, false},
    {"air_temperature", "°C", "the room's air, as the step used it",
     [](const Sample& s) { return s.airTemperature; }, false},
    {"balls", "", "balls in the room", [](const Sample& s) { return double(s.balls); }, true},
    {"t_mean", "°C", "mean temperature of the balls", [](const Sample& s) { return s.tMean; }, false},
    {"t_min", "°C", "lowest temperature", [](const Sample& s) { return s.tMin; }, false},
    {"t_max", "°C", "highest temperature", [](const Sample& s) { return s.tMax; }, false},
    {"t_std", "°C", "population standard deviation of the temperatures", [](const Sample& s) { return s.tStd; },
     false},
    {"rms_speed", "px/s", "root mean square speed of the balls' displacement",
     [](const Sample& s) { return s.rmsSpeed; }, false},
    {"max_speed", "px/s", "the fastest ball's speed", [](const Sample& s) { return s.maxSpeed; }, false},
    {"kinetic_energy", "", "half m v squared summed over the balls", [](const Sample& s) { return s.kineticEnergy; },
     false},
    {"circulation", "px/s", "mean upward speed in the middle half minus that in the outer half",
     [](const Sample& s) { return s.circulation; }, false},
    {"heat_height", "px above the floor", "sum of T (H - y) over sum of T: where the heat sits above the floor",
     [](const Sample& s) { return s.heatHeight; }, false},
    {"heater", "°C over balls", "warmth the floor's heater gave since the previous sample, summed over balls",
     [](const Sample& s) { return s.budget.heater; }, false},
    {"upper_limit", "°C over balls", "taken by the clamp at the hottest air", [](const Sample& s) { return s.budget.upperLimit; },
     false},
    {"ceiling", "°C over balls", "taken by the ceiling", [](const Sample& s) { return s.budget.ceiling; }, false},
    {"walls", "°C over balls", "taken by the walls", [](const Sample& s) { return s.budget.walls; }, false},
    {"ambient", "°C over balls", "exchanged with the room's air", [](const Sample& s) { return s.budget.ambient; }, false},
    {"lower_limit", "°C over balls", "given by the clamp at the coolest air", [](const Sample& s) { return s.budget.lowerLimit; },
     false},
    {"contacts", "°C over balls", "exchanged in contacts (rounding alone)", [](const Sample& s) { return s.budget.contacts; },
     false},
}};

const SeriesColumn* findSeriesColumn(const std::string& name) {
    for (const SeriesColumn& column : seriesColumns) {
        if (name == column.name) return &column;
    }
    return nullptr;
}

}  // namespace caloria
