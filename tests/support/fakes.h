#pragma once
// A console that keeps what is printed, and desktop services that record
// what the dialogs and the menu ask of them.
#include <string>
#include <utility>
#include <vector>

#include "app/console.h"
#include "app/dialog_view.h"

namespace caloria::test {

class RecordingConsole final : public Console {
public:
    void print(const std::string& text) override {
        lines.push_back(text);
        output += text;
    }
    // Problems are kept too, not printed, so a test sees what was reported.
    void reportProblem(const std::string& message) override { problems.push_back(message); }
    std::vector<std::string> lines;  // each print apart
    std::string output;              // all of it, as a reader sees it
    std::vector<std::string> problems;
};

class FakeServices final : public DialogServices {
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

}  // namespace caloria::test
