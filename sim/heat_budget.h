#pragma once
// What each mechanism that changes the balls' temperatures changed, in
// degrees summed over balls. The thermal update and the contact rule add to
// it as they work when a run keeps statistics (stats/), so the budget is
// measured where the heat moves, not worked out afterwards.

namespace caloria {

struct HeatBudget {
    double heater = 0.0;
    double upperLimit = 0.0;  // the clamp at the hottest air
    double ceiling = 0.0;
    double walls = 0.0;
    double ambient = 0.0;
    double lowerLimit = 0.0;  // the clamp at the coolest air
    double contacts = 0.0;
};

// The sum of the mechanisms, in the order of the statistics file's columns.
inline double budgetTotal(const HeatBudget& b) {
    return b.heater + b.upperLimit + b.ceiling + b.walls + b.ambient + b.lowerLimit + b.contacts;
}

}  // namespace caloria
