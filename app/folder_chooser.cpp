/*
 * Runs the Save-As flow and keeps its two results: the path as shown, under a mutex, and the
 * output folder, taken from the file name's encoding of the same path.
 */
#include "app/folder_chooser.h"

#include "app/main_window_logic.h"
#include "loop/run_state.h"

namespace caloria {

FolderChooserServices::FolderChooserServices(RunState& state) : state_(state) {}

void FolderChooserServices::chooseLogFolder() {
    state_.logFolder.set(std::string());
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        lastChosenPath_.clear();
    }
    // Not under the lock: the dialog is modal and may take minutes.
    const std::optional<ChosenPath> chosen = askForPath();
    // On a cancel both cleared values stand; the earlier folder does not come back.
    if (!chosen) return;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        lastChosenPath_ = chosen->shown;
    }
    state_.logFolder.set(folderOfChosenPath(chosen->fileName));
}

std::string FolderChooserServices::lastChosenPath() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return lastChosenPath_;
}

}  // namespace caloria
