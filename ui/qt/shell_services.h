#pragma once
// What the dialogs need from the desktop program: the Save-As chooser of the
// output folder, the last path it returned, a message box, and a repaint of
// the main window.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>

#include "app/folder_chooser.h"

class QFileDialog;

namespace caloria {

struct RunState;

// The Save-As dialog as the output folder chooser sets it up: the two
// filters, "bmp" appended to a name without suffix, and a question before an
// existing file is chosen (nothing is ever written to it; only its folder is
// used).
void setUpFolderDialog(QFileDialog& dialog);

class ShellServices final : public FolderChooserServices {
public:
    ShellServices(RunState& state, QWidget* owner);

    void showMessage(const std::string& title, const std::string& text) override;
    void repaintOwner() override;

    // What repaintOwner does; the main window sets it.
    void setRepaint(std::function<void()> repaint) { repaint_ = std::move(repaint); }

private:
    std::optional<ChosenPath> askForPath() override;

    QPointer<QWidget> owner_;
    std::function<void()> repaint_;
};

}  // namespace caloria
