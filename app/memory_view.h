#pragma once
// A dialog view held in memory: texts, check marks, list entries and the end
// result. The batch runner answers the start-up dialogs through it, and tests
// drive the dialog logic with it.
#include <map>
#include <string>
#include <vector>

#include "app/dialog_view.h"

namespace caloria {

class MemoryDialogView : public DialogView {
public:
    CALORIA_DIALOG_VIEW_OPERATIONS;

    // A list's entries in the order they were added.
    std::vector<std::string> listEntries(int id) const;
    bool ended() const { return ended_; }
    int result() const { return result_; }

    // Clicks control id of logic's dialog as a user would: an automatic check
    // box toggles and an automatic radio button takes the mark from the other
    // radio buttons before the command arrives. Returns what the logic returns.
    bool click(DialogLogic& logic, int id);
    // Chooses entry index of list id and tells the logic the selection changed.
    bool choose(DialogLogic& logic, int id, int index);

private:
    std::map<int, std::string> texts_;
    std::map<int, bool> checks_;
    std::map<int, std::vector<std::string>> lists_;
    std::map<int, int> selections_;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace caloria
