#include "sim/coefficients.h"

#include <cstring>
#include <limits>

#include "sim/state.h"

namespace caloria {

// The help text names 0.9999 for ambient and 0.1 for time; the buttons allow
// 1.0 and 0.001. Buoyancy changes by 0.5 with U and D, and stays above 0.
const std::array<Coefficient, coefficientCount> coefficients = {{
    {"Conduction", "Conduction", "--conduction", "conduction", "", "conduction factor",
     &SimulationControls::conduction, 0.0001, 0.92, 0.9999, "%8.4f", false},
    {"Ambient", "Ambient exchange", "--ambient-exchange", "ambient_exchange", "", "ambient factor",
     &SimulationControls::ambientExchange, 0.000001, 0.93, 1.0, "%9.6f", false},
    {"Added Heat", "Added heat", "--added-heat", "added_heat", "", "heat factor of the heater",
     &SimulationControls::addedHeat, 0.001, 0.5, 2.5, "%5.3f", false},
    {"Time", "Time step", "--time-step", "time_step", "s", "time step in seconds", &SimulationControls::timeStep,
     0.001, 0.001, 0.5, "%5.3f", false},
    {"Buoyancy", "Buoyancy", "--buoyancy", "buoyancy", "", "buoyancy factor", &SimulationControls::buoyancyFactor,
     0.5, 0.0, std::numeric_limits<double>::max(), nullptr, true},
}};

const Coefficient* coefficientForOption(const char* option) {
    for (const Coefficient& c : coefficients) {
        if (std::strcmp(c.option, option) == 0) return &c;
    }
    return nullptr;
}

}  // namespace caloria
