#pragma once
// A console that keeps what is printed, and program services that record
// what the dialogs ask of them.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/console.h"
#include "sim/state.h"
#include "app/dialog_view.h"
#include "app/memory_view.h"

namespace caloria::testing {

class CapturingConsole : public Console {
public:
    void print(const std::string& text) override { output += text; }
    std::string output;
};

class FakeServices : public DialogServices {
public:
    void chooseLogFolder() override {
        ++chooserRuns;
        chosenPath = nextChoice;
    }
    std::string lastChosenPath() const override { return chosenPath; }
    void showMessage(const std::string& title, const std::string& text) override {
        messages.emplace_back(title, text);
    }
    void repaintOwner() override { ++repaints; }

    std::string nextChoice;  // what the user picks in the chooser
    std::string chosenPath;
    int chooserRuns = 0;
    int repaints = 0;
    std::vector<std::pair<std::string, std::string>> messages;
};

// A fresh state with a capturing console, fake services and a view in memory.
class DialogTest : public ::testing::Test {
protected:
    std::unique_ptr<SimulationState> owned = std::make_unique<SimulationState>();
    SimulationState& state = *owned;
    CapturingConsole console;
    FakeServices services;
    MemoryDialogView view;
};

}  // namespace caloria::testing
