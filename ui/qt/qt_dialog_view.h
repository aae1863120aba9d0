#pragma once
// The Qt face of a dialog: widgets built from the dialog's template, placed in
// dialog units converted through the dialog font, clicks and list choices
// forwarded to the dialog's logic as commands. The logic decides everything
// else, including when the dialog ends.
#include <QDialog>
#include <QFont>
#include <QRect>
#include <map>

#include "app/dialog_view.h"

class QButtonGroup;
class QLabel;
class QWidget;

namespace caloria {

// Pixels per dialog unit come from the dialog font: horizontally a quarter
// of its average character width, vertically an eighth of its height.
struct DialogBaseUnits {
    int x = 0;
    int y = 0;
};

// The template's font, or the nearest this platform has: the template asks
// for a heavy 10-point "MS Sans Serif", which is rarely installed outside
// Windows.
QFont dialogFont(const DialogTemplate& dialog);
DialogBaseUnits dialogBaseUnits(const QFont& font);
// A rectangle in dialog units to pixels, each edge rounded as the Windows
// dialog manager rounds it.
QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int width, int height);

// After a modal dialog has closed: the keys go back to the dialog still open
// below it, or else to owner's window.
void activateAfterModal(QWidget* owner);

class QtDialogView final : public QDialog, public DialogView {
    Q_OBJECT

public:
    // owner is the window the dialog belongs to; the dialog's position is
    // taken from the top-left corner of ownerClient (the owner's client area)
    // when given, else from owner.
    QtDialogView(DialogLogic& logic, QWidget* owner, QWidget* ownerClient = nullptr);

    // Initialises the logic and runs the dialog modally until the logic ends
    // it; returns the value the logic ended it with.
    int run();

    // The widget of control id (tests click it); null for an unknown id.
    QWidget* control(int id) const;
    const DialogBaseUnits& baseUnits() const { return units_; }

    CALORIA_DIALOG_VIEW_OPERATIONS;

public slots:
    // Escape and the close box arrive here: the logic hears Cancel and may
    // or may not end the dialog.
    void reject() override;

private:
    void buildControls();
    QWidget* makeControl(const ControlTemplate& control);
    void fitOneLineLabel(QLabel& label, const ControlTemplate& control);
    void placeNearOwner();
    void forward(int id, int notification);

    DialogLogic& logic_;
    const DialogTemplate& template_;
    QWidget* ownerClient_;
    DialogBaseUnits units_;
    std::map<int, QWidget*> controls_;
    QButtonGroup* radioGroup_ = nullptr;
    bool ended_ = false;
    int result_ = 0;
};

}  // namespace caloria
