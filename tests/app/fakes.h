#pragma once
// The dialog tests' fixture: a fresh state, a recording console, fake
// services and a view in memory.
#include <gtest/gtest.h>

#include <memory>

#include "loop/run_state.h"
#include "sim/state.h"
#include "app/memory_view.h"
#include "tests/support/fakes.h"

namespace caloria::testing {

using test::FakeServices;
using test::RecordingConsole;

class DialogTest : public ::testing::Test {
protected:
    std::unique_ptr<RunState> owned = std::make_unique<RunState>();
    RunState& state = *owned;
    RecordingConsole console;
    FakeServices services;
    MemoryDialogView view;
};

}  // namespace caloria::testing
