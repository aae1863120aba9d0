#include "ui/qt/qt_dialog_view.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>

namespace caloria {

namespace {

// The field of an editable list box shows the start of its text: setting a
// text leaves the cursor, and with it the visible part, at the end, which
// cuts the start off an entry wider than the box.
void showTextStart(QComboBox& combo) {
    if (QLineEdit* edit = combo.lineEdit()) edit->setCursorPosition(0);
}

// a * b / c rounded to the nearest whole number, halves away from zero, as
// the dialog manager scales its units.
int scaleRounded(int a, int b, int c) {
    const long long product = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(product >= 0 ? (product + half) / c : (product - half) / c);
}

}  // namespace

QFont dialogFont(const DialogTemplate& dialog) {
    QFont font(QString::fromLatin1(dialog.fontName));
    // Without the family itself the nearest sans serif of the platform stands
    // in, with the template's size and weight.
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(dialog.pointSize);
    font.setWeight(static_cast<QFont::Weight>(dialog.weight));
    return font;
}

DialogBaseUnits dialogBaseUnits(const QFont& font) {
    const QFontMetrics metrics(font);
    // The average width over the Latin letters, rounded as the dialog manager
    // rounds it, and the full line height.
    const int letters = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    DialogBaseUnits units;
    units.x = (letters / 26 + 1) / 2;
    units.y = metrics.height();
    if (units.x < 1) units.x = 1;
    if (units.y < 1) units.y = 1;
    return units;
}

QRect dialogUnitsToPixels(const DialogBaseUnits& units, int x, int y, int width, int height) {
    return QRect(scaleRounded(x, units.x, 4), scaleRounded(y, units.y, 8), scaleRounded(width, units.x, 4),
                 scaleRounded(height, units.y, 8));
}

QtDialogView::QtDialogView(DialogLogic& logic, QWidget* owner, QWidget* ownerClient)
    : QDialog(owner), logic_(logic), template_(logic.dialogTemplate()), ownerClient_(ownerClient) {
    // Caption and close box, no resizing, no help button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setWindowTitle(QString::fromLatin1(template_.caption));
    setModal(true);
    const QFont font = dialogFont(template_);
    setFont(font);
    units_ = dialogBaseUnits(font);
    const QRect client = dialogUnitsToPixels(units_, 0, 0, template_.width, template_.height);
    setFixedSize(client.size());
    buildControls();
}

void QtDialogView::buildControls() {
    QButtonGroup* group = nullptr;
    for (const ControlTemplate& control : template_.controls) {
        QWidget* widget = makeControl(control);
        if (auto* radio = qobject_cast<QRadioButton*>(widget)) {
            // A group runs from a control that starts one to the next; a
            // click in it takes the mark from the others.
            if (group == nullptr || (control.style & StyleGroup) != 0) {
                group = new QButtonGroup(this);
                group->setExclusive(true);
            }
            group->addButton(radio);
            radio->setAutoExclusive(false);
        } else if ((control.style & StyleGroup) != 0) {
            group = nullptr;
        }
        const QRect area = dialogUnitsToPixels(units_, control.x, control.y, control.width, control.height);
        widget->setGeometry(area);
        if (auto* combo = qobject_cast<QComboBox*>(widget)) {
            // The template's height includes the dropped list; the closed
            // box is as high as its font needs.
            combo->resize(combo->width(), combo->sizeHint().height());
        }
        if (auto* label = qobject_cast<QLabel*>(widget)) fitOneLineLabel(*label, control);
        if (control.id != staticId) controls_[control.id] = widget;
    }
}

QWidget* QtDialogView::makeControl(const ControlTemplate& control) {
    const QString text = QString::fromLatin1(control.text);
    const int id = control.id;
    const bool tabStop = (control.style & StyleTabStop) != 0;
    QWidget* widget = nullptr;

    switch (control.controlClass) {
        case ControlClass::Button: {
            QAbstractButton* button = nullptr;
            if ((control.style & StyleAutoRadioButton) != 0) {
                button = new QRadioButton(text, this);
            } else if ((control.style & StyleAutoCheckBox) != 0) {
                button = new QCheckBox(text, this);
            } else {
                auto* push = new QPushButton(text, this);
                push->setAutoDefault(true);
                push->setDefault((control.style & StyleDefaultPushButton) != 0);
                button = push;
            }
            // clicked comes after an automatic check box or radio button has
            // changed its own mark, which is what the logic expects.
            connect(button, &QAbstractButton::clicked, this, [this, id] { forward(id, notifyClicked); });
            widget = button;
            break;
        }
        case ControlClass::Static: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            // An unframed text starts right at the edge of its field.
            label->setIndent(0);
            label->setAlignment(((control.style & StyleCentered) != 0 ? Qt::AlignHCenter : Qt::AlignLeft) |
                                Qt::AlignTop);
            if ((control.style & StyleSunkenEdge) != 0) {
                label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
                label->setLineWidth(1);
                // A framed text keeps off its frame by a dialog unit or so;
                // the field grows around it (fitOneLineLabel).
                label->setMargin(std::max(2, dialogUnitsToPixels(units_, 0, 0, 1, 0).width()));
            }
            widget = label;
            break;
        }
        case ControlClass::Edit: {
            auto* edit = new QLineEdit(text, this);
            edit->setFrame((control.style & StyleBorder) != 0);
            widget = edit;
            break;
        }
        case ControlClass::ComboBox: {
            auto* combo = new QComboBox(this);
            combo->setEditable((control.style & StyleDropDown) != 0);
            // Typed text stays typed text; it never becomes a new entry.
            combo->setInsertPolicy(QComboBox::NoInsert);
            if (combo->isEditable()) combo->setEditText(text);
            // An entry chosen, by the user or by the logic, shows from its
            // start even when it is wider than the box.
            connect(combo, &QComboBox::currentIndexChanged, combo, [combo] { showTextStart(*combo); });
            // Only the user's choice counts as a selection change, not one
            // the logic makes itself.
            connect(combo, &QComboBox::activated, this, [this, id] { forward(id, notifySelectionChanged); });
            widget = combo;
            break;
        }
    }

    if (control.controlClass == ControlClass::Static) {
        widget->setFocusPolicy(Qt::NoFocus);
    } else {
        // Controls outside tab navigation still take the focus when clicked.
        widget->setFocusPolicy(tabStop ? Qt::StrongFocus : Qt::ClickFocus);
    }
    return widget;
}

void QtDialogView::fitOneLineLabel(QLabel& label, const ControlTemplate& control) {
    // A field one line high shows its text on that line: the platform's font
    // stands in for the template's and may be a few pixels wider, and a word
    // wrapped onto a second line would vanish below the field.
    const QFontMetrics metrics = label.fontMetrics();
    if (label.height() >= 2 * metrics.height()) return;
    label.setWordWrap(false);
    // The label's own measure: the text, its frame and its margins.
    const int neededWidth = label.sizeHint().width();
    const int neededHeight = label.sizeHint().height();
    QRect area = label.geometry();
    if (neededWidth > area.width()) {
        const int grow = std::min(neededWidth, width()) - area.width();
        // A centred text grows on both sides, a left-aligned one to the
        // right, and neither beyond the dialog.
        int left = (control.style & StyleCentered) != 0 ? area.x() - grow / 2 : area.x();
        left = std::clamp(left, 0, std::max(0, width() - (area.width() + grow)));
        area = QRect(left, area.y(), area.width() + grow, area.height());
    }
    if (neededHeight > area.height()) {
        // A sunken edge goes around the text rather than into it.
        const int grow = neededHeight - area.height();
        area = QRect(area.x(), std::max(0, area.y() - grow / 2), area.width(), neededHeight);
    }
    label.setGeometry(area);
}

void QtDialogView::placeNearOwner() {
    QWidget* origin = ownerClient_ != nullptr ? ownerClient_ : parentWidget();
    const QRect offset = dialogUnitsToPixels(units_, template_.x, template_.y, 0, 0);
    if (origin != nullptr) {
        move(origin->mapToGlobal(QPoint(0, 0)) + offset.topLeft());
    } else {
        move(offset.topLeft());
    }
}

void activateAfterModal(QWidget* owner) {
    // Another dialog still open keeps the keys; else they go back to the
    // owner, which a modal dialog hands the activation to as it closes.
    QWidget* next = QApplication::activeModalWidget();
    if (next == nullptr) next = owner != nullptr ? owner->window() : nullptr;
    if (next != nullptr && next->isVisible()) next->activateWindow();
}

int QtDialogView::run() {
    ended_ = false;
    logic_.initialise(*this);
    if (ended_) return result_;
    placeNearOwner();
    exec();
    activateAfterModal(parentWidget());
    return result_;
}

void QtDialogView::forward(int id, int notification) {
    logic_.command(*this, id, notification);
    // The dialog closes once the command that ended it has run to its end.
    if (ended_ && isVisible()) done(result_);
}

void QtDialogView::reject() { forward(idCancel, notifyClicked); }

QWidget* QtDialogView::control(int id) const {
    const auto found = controls_.find(id);
    return found == controls_.end() ? nullptr : found->second;
}

void QtDialogView::setItemText(int id, const std::string& text) {
    const QString value = QString::fromStdString(text);
    QWidget* widget = control(id);
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        label->setText(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        edit->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        combo->setEditText(value);
        showTextStart(*combo);
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(value);
    }
}

std::string QtDialogView::itemText(int id) const {
    QWidget* widget = control(id);
    QString value;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        value = label->text();
    } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        value = edit->text();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
        value = combo->currentText();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        value = button->text();
    }
    return value.toStdString();
}

void QtDialogView::setChecked(int id, bool checked) {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    if (button == nullptr) return;
    QButtonGroup* group = button->group();
    if (!checked && group != nullptr && group->exclusive()) {
        // An exclusive group keeps its mark on a button unless another takes
        // it; clearing one by hand needs the group let go for a moment.
        group->setExclusive(false);
        button->setChecked(false);
        group->setExclusive(true);
        return;
    }
    button->setChecked(checked);
}

bool QtDialogView::isChecked(int id) const {
    auto* button = qobject_cast<QAbstractButton*>(control(id));
    return button != nullptr && button->isChecked();
}

void QtDialogView::addListEntry(int id, const std::string& text) {
    auto* combo = qobject_cast<QComboBox*>(control(id));
    if (combo == nullptr) return;
    combo->addItem(QString::fromStdString(text));
    // The dropped list may be wider than the box, so that no entry is cut.
    QAbstractItemView* list = combo->view();
    const int entryWidth = list->sizeHintForColumn(0) + 2 * list->frameWidth() +
                           list->verticalScrollBar()->sizeHint().width();
    if (entryWidth > list->minimumWidth()) list->setMinimumWidth(entryWidth);
}

void QtDialogView::setListSelection(int id, int index) {
    if (auto* combo = qobject_cast<QComboBox*>(control(id))) {
        combo->setCurrentIndex(index);
        // Also when the index was already the current one.
        showTextStart(*combo);
    }
}

int QtDialogView::listSelection(int id) const {
    auto* combo = qobject_cast<QComboBox*>(control(id));
    return combo == nullptr ? -1 : combo->currentIndex();
}

void QtDialogView::endDialog(int result) {
    ended_ = true;
    result_ = result;
}

}  // namespace caloria
