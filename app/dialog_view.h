#pragma once
// The logic of every dialog talks to its dialog only through this view, so it
// can be driven by a fake in tests and shown by Qt in the program.
#include <string>

#include "app/templates.h"

namespace caloria {

constexpr int notifyClicked = 0;
constexpr int notifySelectionChanged = 1;  // a combo box entry was chosen

class DialogView {
public:
    virtual ~DialogView() = default;
    virtual void setItemText(int id, const std::string& text) = 0;
    virtual std::string itemText(int id) const = 0;
    virtual void setChecked(int id, bool checked) = 0;
    virtual bool isChecked(int id) const = 0;
    virtual void addListEntry(int id, const std::string& text) = 0;
    virtual void setListSelection(int id, int index) = 0;
    // -1 when nothing is selected.
    virtual int listSelection(int id) const = 0;
    // Ends the dialog with result; the view closes after the current command.
    virtual void endDialog(int result) = 0;
};

// The declarations of DialogView's operations in a view that implements
// them: the view in memory and the one of each shell list them through this,
// so a change to the interface is made here once.
#define CALORIA_DIALOG_VIEW_OPERATIONS                                   \
    void setItemText(int id, const std::string& text) override;         \
    std::string itemText(int id) const override;                        \
    void setChecked(int id, bool checked) override;                     \
    bool isChecked(int id) const override;                              \
    void addListEntry(int id, const std::string& text) override;        \
    void setListSelection(int id, int index) override;                  \
    int listSelection(int id) const override;                           \
    void endDialog(int result) override

// What a dialog may need from the program beyond its own controls.
class DialogServices {
public:
    virtual ~DialogServices() = default;
    // Runs the Save-As chooser; its folder becomes the output folder.
    virtual void chooseLogFolder() = 0;
    // The last path the chooser returned, empty after a cancel.
    virtual std::string lastChosenPath() const = 0;
    // A message the user must see (a state file that could not be loaded).
    virtual void showMessage(const std::string& title, const std::string& text) = 0;
    // "Parameters" asks its owner window to repaint at once as it closes with
    // OK; a view that repaints on its own anyway may leave this empty.
    virtual void repaintOwner() {}
};

class DialogLogic {
public:
    virtual ~DialogLogic() = default;
    virtual const DialogTemplate& dialogTemplate() const = 0;
    // The initialisation message; true lets the system set the focus.
    virtual bool initialise(DialogView& view) = 0;
    // A command: control id and notification code (Cancel is id 2).
    virtual bool command(DialogView& view, int id, int notification) = 0;
};

}  // namespace caloria
