#pragma once
// The run's coefficients, declared once: what each is called in the
// "Parameters" dialog, in the report and in the sweep's table, its option in
// caloria-batch and caloria-sweep, its limits, the step of its buttons (or
// keys), how it is shown, and where the model keeps it. The dialogs, the
// programs' options and help, and the report all read this table.
#include <array>
#include <cstddef>

#include "sim/relaxed.h"

namespace caloria {

struct SimulationControls;

struct Coefficient {
    const char* label;   // in "Parameters" ("Added Heat")
    const char* title;   // in the report's settings ("Added heat")
    const char* option;  // of caloria-batch and caloria-sweep ("--added-heat")
    const char* column;  // in the sweep's tables ("added_heat")
    const char* unit;    // "s" or "" for a factor
    const char* help;    // for --help ("heat factor of the heater")
    Relaxed<double> SimulationControls::*field;
    double step;          // of its buttons (the U and D keys for buoyancy)
    double lowerLimit;    // the limits the buttons keep it in, both included;
    double upperLimit;    // buoyancy: above 0 (lowerLimit 0 not included)
    const char* format;   // shown in "Parameters"; null for none there
    bool aboveLowerOnly;  // the lower limit itself is refused (buoyancy)

    // Whether the dialog's buttons (or the keys) could reach value.
    bool allows(double value) const {
        return (aboveLowerOnly ? value > lowerLimit : value >= lowerLimit) && value <= upperLimit;
    }
};

constexpr size_t coefficientCount = 5;
// In the dialog's order, then buoyancy, which the dialog does not show.
extern const std::array<Coefficient, coefficientCount> coefficients;
// The entry for option ("--conduction"), or null.
const Coefficient* coefficientForOption(const char* option);

}  // namespace caloria
