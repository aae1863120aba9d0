#pragma once
// The dialog tests' fixture: a fresh state, a recording console, fake
// services and a view in memory.
#include <gtest/gtest.h>

#include <memory>

#include "sim/state.h"
#include "app/memory_view.h"
#include "tests/support/fakes.h"

namespace caloria::testing {

using test::FakeServices;
using test::RecordingConsole;

class DialogTest : public ::testing::Test {
protected:
    std::unique_ptr<SimulationState> owned = std::make_unique<SimulationState>();
    SimulationState& state = *owned;
    RecordingConsole console;
    FakeServices services;
    MemoryDialogView view;
};

}  // namespace caloria::testing
