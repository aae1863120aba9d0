/*
 * Words a run's population for its report by its type, then copies each coefficient's value
 * through the coefficient table, so both follow the state at the moment of the call.
 */
#include "stats/settings.h"

#include <cstdio>

#include "sim/state.h"

namespace caloria {

namespace {

template <typename... Values>
std::string text(const char* format, Values... values) {
    // snprintf never writes past the buffer: a longer text is cut to 159 characters and its
    // terminator.
    char buffer[160];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

}  // namespace

RunSettings describeRun(const SimulationState& state) {
    RunSettings r;
    switch (state.populationType) {
        case PopulationType::Fixed:
            r.population = "fixed";
            r.counts = text("%d balls of radius %g", state.ballCount, state.ballRadius);
            break;
        case PopulationType::Random:
            // The builder draws radii from 1 to 1 + the dialog's radius.
            r.population = "random";
            r.counts = text("%d balls of radius 1 to %g", state.ballCount, state.ballRadius + 1.0);
            break;
        case PopulationType::Mixed:
            r.population = "mixed";
            r.counts = text("%d of radius %g, %d of radius %g, %d of radius %g", state.smallCount, state.smallRadius,
                            state.mediumCount, state.mediumRadius, state.largeCount, state.largeRadius);
            break;
        case PopulationType::Saved:
            r.population = "saved";
            // A saved population is counted from the balls the state holds, not from the dialog's
            // count.
            r.counts = text("%d balls", state.balls.count);
            break;
    }
    // Entry i is read through the table's member pointer i, so the result keeps the table's order.
    for (size_t i = 0; i < coefficientCount; ++i) r.coefficients[i] = (state.*coefficients[i].field).get();
    return r;
}

}  // namespace caloria
