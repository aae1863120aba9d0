#pragma once
// What must hold for any bytes given to the state-file reader, whatever they
// are. The fuzz target and the regular tests (on the seed corpus and every
// input the fuzzer ever found) check the same things.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "io/state_file.h"
#include "sim/bins.h"
#include "sim/state.h"

namespace caloria {

// A state with settings of its own and two balls, as a run looks before a
// load appends to it.
inline std::unique_ptr<SimulationState> stateBeforeLoad() {
    auto state = std::make_unique<SimulationState>();
    state->ballCount = 2;
    state->ballRadius = 3.25;
    state->ambientTemperature = 17.5;
    state->conduction = 0.5;
    state->timeStep = 0.33;
    state->fileSequence = 77;
    state->binSize = 200;
    state->binRows = 3;
    for (int i = 0; i < 2; ++i) {
        Ball* ball = newBall(*state);
        ball->x = 10.0 * i;
        ball->radius = 3.25;
        appendBall(state->balls, ball);
    }
    return state;
}

inline bool printable(const std::string& text) {
    for (const char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F) return false;
    }
    return true;
}

// Empty when every property holds, else what failed.
inline std::string checkStateFileProperties(std::string_view bytes) {
    // Most inputs are refused; they are tried on one state kept from call to
    // call (it must not change), which saves the fuzzer making a room of
    // balls for each of them.
    static const std::unique_ptr<SimulationState> kept = stateBeforeLoad();
    static const std::string keptText = formatState(*kept);
    const bool parses = parseState(bytes).ok;
    const std::unique_ptr<SimulationState> fresh = parses ? stateBeforeLoad() : nullptr;
    SimulationState& state = parses ? *fresh : *kept;
    const IoResult result = loadStateFromBytes(state, bytes, "input");
    if (result.ok != parses) return "the reader on memory and the loader disagree";
    if (!result.ok) {
        // Refused: nothing of it is applied, and the message is one short
        // printable line.
        if (formatState(state) != keptText || state.ballRadius != 3.25) return "a refused input changed a setting";
        if (state.balls.count != 2) return "a refused input added balls";
        if (!printable(result.message) || result.message.size() > 200) {
            return "the message is not one short printable line: " + result.message;
        }
        return {};
    }
    if (!result.notice.empty() && !printable(result.notice)) return "the notice is not printable";

    // Accepted: its count of balls, appended, and bins that tile the room.
    const int32_t count = state.ballCount;
    if (count > ballCountCeiling) return "a count above the ceiling was accepted";
    if (state.balls.count != 2 + (count > 0 ? count : 0)) return "the balls appended differ from the count";
    if (!binGeometryUsable(state.binSize, state.binRows)) return "the bins do not tile the room";

    // Saved and loaded again, a run loaded into an empty room is unchanged.
    auto loaded = std::make_unique<SimulationState>();
    if (!loadStateFromBytes(*loaded, bytes, "input").ok) return "the input loads only onto balls";
    const std::string saved = formatState(*loaded);
    auto reloaded = std::make_unique<SimulationState>();
    const IoResult again = loadStateFromBytes(*reloaded, saved, "saved");
    if (!again.ok) return "the saved text does not load: " + again.message;
    if (!again.notice.empty()) return "the saved bins were replaced on loading";
    if (reloaded->balls.count != loaded->balls.count) return "save-then-load changed the number of balls";
    if (formatState(*reloaded) != saved) return "save-then-load changed the state";
    return {};
}

}  // namespace caloria
