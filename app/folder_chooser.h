#pragma once
// The output folder chooser's flow, the same in both shells: the folder is
// cleared, the platform's Save-As dialog asks for a file, and the folder of
// the path confirmed becomes the output folder. A shell supplies the dialog
// alone (askForPath) and the rest of what dialogs need from it.
#include <mutex>
#include <optional>
#include <string>

#include "app/dialog_view.h"

namespace caloria {

struct RunState;

class FolderChooserServices : public DialogServices {
public:
    struct ChosenPath {
        std::string shown;     // as the user reads it: the chooser's path
        std::string fileName;  // as files are opened by: the file system's encoding of it
    };

    explicit FolderChooserServices(RunState& state);

    // Files named while the chooser is open carry no folder, as after a
    // cancel; the output folder stays empty unless the user confirms a path.
    void chooseLogFolder() final;
    // Empty after a cancel.
    std::string lastChosenPath() const final;

protected:
    // Runs the platform's Save-As dialog on the calling thread, owned by the
    // window in use; nothing when the user cancelled.
    virtual std::optional<ChosenPath> askForPath() = 0;

private:
    RunState& state_;
    // The start-up dialogs of one shell use the chooser on the worker, the
    // menu on the window thread.
    mutable std::mutex mutex_;
    std::string lastChosenPath_;
};

}  // namespace caloria
