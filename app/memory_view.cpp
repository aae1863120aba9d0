/*
 * Keeps the state of a dialog's controls in maps keyed by control id and plays the user's part
 * against a DialogLogic. click and choose first update the maps, then pass the command on with
 * this object as the view, so the logic reads the new state and may write back during the call.
 */
#include "app/memory_view.h"

namespace caloria {

void MemoryDialogView::setItemText(int id, const std::string& text) { texts_[id] = text; }

// Looks up without inserting; an id never set reads as empty text.
std::string MemoryDialogView::itemText(int id) const {
    const auto it = texts_.find(id);
    return it == texts_.end() ? std::string() : it->second;
}

void MemoryDialogView::setChecked(int id, bool checked) { checks_[id] = checked; }

bool MemoryDialogView::isChecked(int id) const {
    const auto it = checks_.find(id);
    return it != checks_.end() && it->second;
}

void MemoryDialogView::addListEntry(int id, const std::string& text) { lists_[id].push_back(text); }

void MemoryDialogView::setListSelection(int id, int index) {
    const std::vector<std::string>& entries = lists_[id];
    // As a combo box does: an index outside the list clears the selection.
    const bool inList = index >= 0 && static_cast<size_t>(index) < entries.size();
    // With three entries, index 3 stores -1 and blanks the text; index 2 makes itemText return the
    // third entry.
    selections_[id] = inList ? index : -1;
    texts_[id] = inList ? entries[static_cast<size_t>(index)] : std::string();
}

int MemoryDialogView::listSelection(int id) const {
    const auto it = selections_.find(id);
    return it == selections_.end() ? -1 : it->second;
}

// Only records the end: later clicks still reach the logic, and a second call replaces the result.
void MemoryDialogView::endDialog(int result) {
    ended_ = true;
    result_ = result;
}

std::vector<std::string> MemoryDialogView::listEntries(int id) const {
    const auto it = lists_.find(id);
    return it == lists_.end() ? std::vector<std::string>() : it->second;
}

// An id missing from the template changes no mark, yet its command is still sent.
bool MemoryDialogView::click(DialogLogic& logic, int id) {
    const DialogTemplate& dialog = logic.dialogTemplate();
    if (const ControlTemplate* control = findControl(dialog, id)) {
        if (control->style & StyleAutoCheckBox) {
            checks_[id] = !isChecked(id);
        } else if (control->style & StyleAutoRadioButton) {
            // Each dialog of the program has at most one group of radio buttons.
            for (const ControlTemplate& other : dialog.controls) {
                // Assigns every radio button, so clicking the one already chosen leaves it marked.
                if (other.style & StyleAutoRadioButton) checks_[other.id] = other.id == id;
            }
        }
    }
    return logic.command(*this, id, notifyClicked);
}

bool MemoryDialogView::choose(DialogLogic& logic, int id, int index) {
    // Must precede the command: FixedSizeDialog, for one, reads listSelection while handling it,
    // and skips a selection of -1.
    setListSelection(id, index);
    return logic.command(*this, id, notifySelectionChanged);
}

}  // namespace caloria
