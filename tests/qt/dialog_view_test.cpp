// The Qt dialog view: widgets built from the templates, dialog units, and the
// way clicks, list choices, Escape and the close box reach the logic.
#include <QCheckBox>
#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "loop/run_state.h"
#include "sim/state.h"
#include "shell_test_support.h"
#include "app/dialogs.h"
#include "ui/qt/qt_dialog_view.h"
#include "ui/qt/shell_services.h"

using namespace caloria;
using caloria::testing::ModalDriver;
using caloria::testing::RecordingConsole;

namespace {

// Logic over a real template that records every command; what it does with
// one is up to the test.
class RecordingLogic final : public DialogLogic {
public:
    using Handler = std::function<bool(DialogView&, int, int)>;

    // The id must name an existing template, since the lookup result is dereferenced at once.
    // Without a handler the logic only records.
    explicit RecordingLogic(int templateId, Handler handler = {})
        : template_(*findDialogTemplate(templateId)), handler_(std::move(handler)) {}

    const DialogTemplate& dialogTemplate() const override { return template_; }
    // The hook runs after the count and gets the live view, so a test can act on the dialog, or
    // even end it, before it is shown.
    bool initialise(DialogView& view) override {
        ++initialised;
        if (onInitialise) onInitialise(view);
        return true;
    }
    // The command is recorded before the handler runs, so one that ends the dialog is still in the
    // list. With no handler the answer is false.
    bool command(DialogView& view, int id, int notification) override {
        commands.emplace_back(id, notification);
        return handler_ ? handler_(view, id, notification) : false;
    }

    int initialised = 0;
    std::function<void(DialogView&)> onInitialise;
    // Pairs of control id and notification in order of arrival. Tests compare the whole list, so a
    // doubled or stray command fails them as surely as a missing one.
    std::vector<std::pair<int, int>> commands;

private:
    // A reference, not a copy: the template has to outlive this logic.
    const DialogTemplate& template_;
    Handler handler_;
};

// Ends on OK and Cancel with their ids, as every dialog of the program does.
bool endOnOkOrCancel(DialogView& view, int id, int) {
    // Any other id leaves the dialog open, so a test using this handler sees run() return only for
    // OK or Cancel.
    if (id != idOk && id != idCancel) return false;
    view.endDialog(id);
    return true;
}

// Gives the exact Qt class name a template control must become. The Button class stands for three
// widgets and is told apart by its style bits: radio button first, then check box, and a push
// button when neither bit is set.
const char* expectedClassName(const ControlTemplate& control) {
    switch (control.controlClass) {
        case ControlClass::Button:
            if ((control.style & StyleAutoRadioButton) != 0) return "QRadioButton";
            if ((control.style & StyleAutoCheckBox) != 0) return "QCheckBox";
            return "QPushButton";
        case ControlClass::Static: return "QLabel";
        case ControlClass::Edit: return "QLineEdit";
        case ControlClass::ComboBox: return "QComboBox";
    }
    // Reached only for a value outside the cases above. The empty name equals no widget's class
    // name, so the comparison in the caller fails.
    return "";
}

}  // namespace

// Qt Test runs the private slots as tests. A slot ending in _data fills a table for the slot of
// the same name, which then runs once per row and fetches its values by column name, so the names
// and types in both must agree.
class DialogViewTest : public QObject {
    Q_OBJECT

private slots:
    void dialogUnitsScaleWithRounding_data() {
        QTest::addColumn<int>("baseX");
        QTest::addColumn<int>("baseY");
        QTest::addColumn<QRect>("units");
        QTest::addColumn<QRect>("pixels");
        // x * baseX / 4 and y * baseY / 8, each rounded to the nearest pixel.
        QTest::newRow("dialog position") << 9 << 15 << QRect(120, 120, 0, 0) << QRect(270, 225, 0, 0);
        // 75 * 9 / 4 = 168.75 gives 169 and 14 * 15 / 8 = 26.25 gives 26, while 80 * 15 / 8 = 150
        // and 20 * 9 / 4 = 45 come out whole.
        QTest::newRow("Logging OK") << 9 << 15 << QRect(75, 80, 20, 14) << QRect(169, 150, 45, 26);
        // 1 * 6 / 4 and 1 * 12 / 8 are both 1.5 and become 2; 3 * 6 / 4 and 3 * 12 / 8 are both
        // 4.5 and become 5. Rounding halves to the even number would give 4 for the size.
        QTest::newRow("halves round up") << 6 << 12 << QRect(1, 1, 3, 3) << QRect(2, 2, 5, 5);
        // Across, 1 * 5 / 4 = 1.25 becomes 1. Down, 13 / 8 = 1.625 becomes 2 and 39 / 8 = 4.875
        // becomes 5.
        QTest::newRow("below a half rounds down") << 5 << 13 << QRect(1, 1, 1, 3) << QRect(1, 2, 1, 5);
        // 341 * 6 / 4 = 511.5 gives 512, 207 * 13 / 8 = 336.375 gives 336, and 14 * 13 / 8 = 22.75
        // gives 23.
        QTest::newRow("classic 6x13 units") << 6 << 13 << QRect(341, 207, 50, 14) << QRect(512, 336, 75, 23);
    }
    void dialogUnitsScaleWithRounding() {
        QFETCH(int, baseX);
        QFETCH(int, baseY);
        QFETCH(QRect, units);
        QFETCH(QRect, pixels);
        // Width and height are scaled by themselves, not taken as the distance between scaled
        // edges. In the row for halves the edges 1 and 4 would land on 2 and 6, a width of 4,
        // where 5 is expected.
        const QRect result = dialogUnitsToPixels({baseX, baseY}, units.x(), units.y(), units.width(), units.height());
        QCOMPARE(result, pixels);
    }

    void baseUnitsComeFromTheDialogFont() {
        const QFont font = dialogFont(*findDialogTemplate(parametersTemplateId));
        QCOMPARE(font.pointSize(), 10);
        QCOMPARE(font.weight(), QFont::Weight(800));
        const DialogBaseUnits units = dialogBaseUnits(font);
        const QFontMetrics metrics(font);
        QCOMPARE(units.y, metrics.height());
        // The average width of the Latin letters, to the nearest pixel.
        const double average =
            metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) / 52.0;
        // Half a pixel is allowed for rounding the unit to a whole number, and 1/52 more because
        // the width of the whole string is itself a whole number of pixels, which can shift the
        // average by that much.
        QVERIFY2(std::abs(units.x - average) <= 0.5 + 1.0 / 52, qPrintable(QString::number(units.x)));
    }

    // The rows come from the template list itself, so a template added there is tested without a
    // change here. The caption serves as the row's name.
    void everyTemplateBuildsItsControls_data() {
        QTest::addColumn<int>("templateId");
        for (const DialogTemplate& dialog : dialogTemplates()) {
            QTest::newRow(dialog.caption) << dialog.resourceId;
        }
    }
    void everyTemplateBuildsItsControls() {
        QFETCH(int, templateId);
        RecordingLogic logic(templateId);
        const DialogTemplate& dialog = logic.dialogTemplate();
        // The view is never run or shown in this test, so the controls and their geometry must be
        // complete once the constructor returns.
        QtDialogView view(logic, nullptr);
        const DialogBaseUnits units = view.baseUnits();

        QCOMPARE(view.windowTitle(), QString::fromLatin1(dialog.caption));
        QVERIFY(view.isModal());
        const QSize size = dialogUnitsToPixels(units, 0, 0, dialog.width, dialog.height).size();
        // Equal minimum and maximum sizes mean the user cannot resize the dialog.
        QCOMPARE(view.minimumSize(), size);
        QCOMPARE(view.maximumSize(), size);
        QVERIFY(!view.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

        int statics = 0;
        for (const ControlTemplate& control : dialog.controls) {
            // These statics share one id, so a lookup by id cannot tell them apart. They are
            // counted here and checked by their texts after the loop.
            if (control.id == staticId) {
                ++statics;
                continue;
            }
            QWidget* widget = view.control(control.id);
            QVERIFY2(widget != nullptr, qPrintable(QString::number(control.id)));
            // This compares the exact class name; a subclass with its own Q_OBJECT would fail here
            // although qobject_cast would accept it.
            QCOMPARE(widget->metaObject()->className(), expectedClassName(control));
            const QRect area = dialogUnitsToPixels(units, control.x, control.y, control.width, control.height);
            // For a combo box only position and width are held to the template. Its height is not
            // compared, and the continue skips the text check too.
            if (auto* combo = qobject_cast<QComboBox*>(widget)) {
                QVERIFY(combo->isEditable());
                QCOMPARE(combo->y(), area.y());
                QCOMPARE(combo->geometry().topLeft(), area.topLeft());
                QCOMPARE(combo->width(), area.width());
                continue;
            }
            QCOMPARE(QString::fromStdString(view.itemText(control.id)), QString::fromLatin1(control.text));
            if (qobject_cast<QLabel*>(widget) == nullptr) {
                QCOMPARE(widget->geometry(), area);
            } else {
                // A one-line text may widen its field, or heighten it around
                // a sunken edge, to stay readable; the field still covers
                // the template's rectangle.
                QVERIFY(widget->geometry().contains(area));
            }
            if (auto* push = qobject_cast<QPushButton*>(widget)) {
                // Checked in both directions: a button without the style must not be the default
                // either, or Enter could press the wrong one.
                QCOMPARE(push->isDefault(), (control.style & StyleDefaultPushButton) != 0);
            }
        }
        // The statics no code addresses are there too, with their texts.
        QStringList labelTexts;
        // Only direct children are taken, so a label that some control keeps inside itself is not
        // mistaken for one of the template's.
        for (QLabel* label : view.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) labelTexts << label->text();
        for (const ControlTemplate& control : dialog.controls) {
            if (control.controlClass == ControlClass::Static) {
                QVERIFY2(labelTexts.contains(QString::fromLatin1(control.text)), control.text);
            }
        }
        // The text search above would be content with one label for two statics of equal text, so
        // the number is checked as well. It is a lower bound because statics with an id of their
        // own are also in the list.
        QVERIFY(labelTexts.size() >= statics);
        // A one-line text is shown whole on its line, unless it is wider
        // than the dialog itself.
        for (QLabel* label : view.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // A wrapped label has no single line to measure, so the size hint checks do not apply
            // to it.
            if (label->wordWrap()) continue;
            QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(label->text()));
            // The height must always suffice, but the width is demanded only when the text could
            // fit in the dialog at all.
            if (label->sizeHint().width() <= view.width()) {
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(label->text()));
            }
        }
    }

    void clicksAndTogglesReachTheLogic() {
        bool checkedWhenCommanded = false;
        RecordingLogic logic(loggingTemplateId, [&](DialogView& view, int id, int) {
            // The mark is read while the command is being handled; reading it after the click
            // would not show which of the two came first.
            if (id == idAutoLogging) checkedWhenCommanded = view.isChecked(idAutoLogging);
            return false;
        });
        QtDialogView view(logic, nullptr);
        QTest::mouseClick(view.control(idCreateOpen), Qt::LeftButton);
        QTest::mouseClick(view.control(idAutoLogging), Qt::LeftButton);
        const std::vector<std::pair<int, int>> expected = {{idCreateOpen, notifyClicked},
                                                           {idAutoLogging, notifyClicked}};
        QCOMPARE(logic.commands, expected);
        // An automatic check box has changed its mark before the logic hears.
        QVERIFY(checkedWhenCommanded);
    }

    void radioButtonsAreOneExclusiveGroup() {
        RecordingLogic logic(populationChoiceTemplateId);
        QtDialogView view(logic, nullptr);
        // Marks a button from the logic's side, so that the click that follows has an earlier mark
        // to remove.
        view.setChecked(idFixedSize, true);
        QTest::mouseClick(view.control(idMixedSizes), Qt::LeftButton);
        QVERIFY(view.isChecked(idMixedSizes));
        QVERIFY(!view.isChecked(idFixedSize));
        QCOMPARE(logic.commands.back(), std::make_pair(idMixedSizes, notifyClicked));
        // A click on the button already marked is a command as well.
        QTest::mouseClick(view.control(idMixedSizes), Qt::LeftButton);
        // Two clicks and two commands: the setChecked call before them must not have sent one of
        // its own.
        QCOMPARE(logic.commands.size(), size_t{2});
        QVERIFY(view.isChecked(idMixedSizes));

        // The logic can move the mark, and clear it outright.
        view.setChecked(idSavedState, true);
        QVERIFY(view.isChecked(idSavedState));
        QVERIFY(!view.isChecked(idMixedSizes));
        // A plain exclusive group in Qt refuses to uncheck its marked button, so the view has to
        // get around that rule to leave the whole group unmarked.
        view.setChecked(idSavedState, false);
        for (int id : {idFixedSize, idMixedSizes, idRandomSizes, idSavedState}) QVERIFY(!view.isChecked(id));
        // The group is still exclusive afterwards.
        QTest::mouseClick(view.control(idRandomSizes), Qt::LeftButton);
        // Two clicks are needed here. After the clearing no button was marked, so only the second
        // click can show that a new mark still removes the old one.
        QTest::mouseClick(view.control(idFixedSize), Qt::LeftButton);
        QVERIFY(view.isChecked(idFixedSize));
        QVERIFY(!view.isChecked(idRandomSizes));
    }

    void onlyTheUsersListChoiceIsASelectionChange() {
        RecordingLogic logic(fixedSizeTemplateId);
        QtDialogView view(logic, nullptr);
        for (const char* entry : {"first", "second", "third"}) view.addListEntry(idPresetList, entry);
        view.setListSelection(idPresetList, 0);
        // Neither filling the list nor selecting an entry from the logic's side may come back to
        // it as a command.
        QVERIFY(logic.commands.empty());
        QCOMPARE(view.itemText(idPresetList), std::string("first"));

        auto* combo = qobject_cast<QComboBox*>(view.control(idPresetList));
        // The arrow key moves the closed box from entry 0 to entry 1, which counts as a choice
        // made by the user.
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(view.listSelection(idPresetList), 1);
        QCOMPARE(logic.commands, (std::vector<std::pair<int, int>>{{idPresetList, notifySelectionChanged}}));
        // Typed text never becomes an entry.
        combo->lineEdit()->setText(QStringLiteral("typed"));
        // By default an editable QComboBox adds typed text to its list on Return. The count
        // staying at 3 shows that the view does not allow this.
        QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
        QCOMPARE(combo->count(), 3);
    }

    void aListEntryWiderThanTheBoxShowsItsStart_data() {
        QTest::addColumn<QString>("how");
        QTest::newRow("chosen by the logic") << "logic";
        QTest::newRow("chosen with an arrow key") << "key";
        QTest::newRow("chosen in the dropped list") << "list";
        QTest::newRow("set as the box's text") << "text";
    }
    void aListEntryWiderThanTheBoxShowsItsStart() {
        QFETCH(QString, how);
        RecordingLogic logic(fixedSizeTemplateId);
        QtDialogView view(logic, nullptr);
        auto* combo = qobject_cast<QComboBox*>(view.control(idPresetList));
        QLineEdit* edit = combo->lineEdit();
        const std::string wide = "Balls = 8000 radius = 4.2, Balls = 9250 radius = 3.9, Balls = 25000 radius = 2.0";
        view.addListEntry(idPresetList, "Balls = 60 radius = 50");
        view.addListEntry(idPresetList, wide);
        view.setListSelection(idPresetList, 0);
        // The dialog is really shown in this test, because the dropped list has to open on screen
        // and be clicked.
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The precondition of the test: if the text fitted the field, its start would be visible
        // however the cursor stood, and the checks below would prove nothing.
        QVERIFY(edit->fontMetrics().horizontalAdvance(QString::fromStdString(wide)) > edit->width());

        if (how == QLatin1String("logic")) {
            view.setListSelection(idPresetList, 1);
        } else if (how == QLatin1String("key")) {
            QTest::keyClick(combo, Qt::Key_Down);
        } else if (how == QLatin1String("list")) {
            combo->showPopup();
            QAbstractItemView* list = combo->view();
            // The list opens in a window of its own, and the entry's rectangle is asked for only
            // once that window is exposed.
            QVERIFY(QTest::qWaitForWindowExposed(list->window()));
            const QRect entry = list->visualRect(list->model()->index(1, 0));
            // visualRect is given in the viewport's coordinates and the viewport receives an item
            // view's mouse events, so the click goes there and not to the list itself.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, entry.center());
        } else {
            view.setItemText(idPresetList, wide);
        }
        QCOMPARE(view.itemText(idPresetList), wide);
        // The field scrolls to its cursor when painted: the cursor, and so
        // the view, stays at the first character.
        edit->grab();
        QCOMPARE(edit->cursorPosition(), 0);
        // Position 0 says where the cursor is in the text, not where it is drawn. Its rectangle
        // must also lie in the left quarter of the field, which leaves room for margins but not
        // for a scrolled text.
        const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        QVERIFY2(cursor.center().x() < edit->width() / 4, qPrintable(QString::number(cursor.center().x())));
    }

    void aSunkenEdgeKeepsOffItsText_data() {
        QTest::addColumn<int>("templateId");
        QTest::addColumn<QString>("text");
        for (const DialogTemplate& dialog : dialogTemplates()) {
            for (const ControlTemplate& control : dialog.controls) {
                // Only statics with a sunken edge make a row; template and text together then
                // identify the label.
                if (control.controlClass != ControlClass::Static || (control.style & StyleSunkenEdge) == 0) continue;
                QTest::addRow("%s, %s", dialog.caption, control.text)
                    << dialog.resourceId << QString::fromLatin1(control.text);
            }
        }
    }
    void aSunkenEdgeKeepsOffItsText() {
        QFETCH(int, templateId);
        QFETCH(QString, text);
        RecordingLogic logic(templateId);
        QtDialogView view(logic, nullptr);
        QLabel* label = nullptr;
        for (QLabel* candidate : view.findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            // The frame is asked for too, so that an unframed label with the same text is not
            // picked.
            if (candidate->text() == text && candidate->frameShape() != QFrame::NoFrame) label = candidate;
        }
        QVERIFY(label != nullptr);
        // The label drawn over a colour no style uses: what is not that
        // colour inside the frame is text.
        const QColor ground(255, 0, 255);
        QImage image(label->size(), QImage::Format_ARGB32);
        image.fill(ground);
        // DrawChildren alone leaves out DrawWindowBackground, which the default flags include and
        // which would paint over the ground colour the test relies on.
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const int frame = label->frameWidth();
        const QRect inside = label->rect().adjusted(frame, frame, -frame, -frame);
        // At least two pixels of clear ground between the frame and the text.
        const QRect textArea = inside.adjusted(2, 2, -2, -2);
        int textPixels = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x) {
                // Whatever differs from the ground counts as text, so the blended pixels at the
                // edges of smoothed letters must keep their distance as well.
                if (QColor(image.pixel(x, y)) == ground) continue;
                ++textPixels;
                QVERIFY2(textArea.contains(x, y), qPrintable(QStringLiteral("text at %1,%2 in %3x%4 framed by %5")
                                                                 .arg(x).arg(y).arg(label->width())
                                                                 .arg(label->height()).arg(frame)));
            }
        }
        // Without this a label that draws no text at all would pass, since the loop would find
        // nothing to object to.
        QVERIFY(textPixels > 0);
    }

    void textsOfEveryKindOfControl() {
        RecordingLogic logic(fixedSizeTemplateId);
        QtDialogView view(logic, nullptr);
        // Text that is not a number goes in and comes back unchanged: the view does not filter
        // what an edit field holds, so judging it is left to the logic.
        view.setItemText(idBallCount, "12abc");
        view.setItemText(idRadiusDisplay, "4.1");
        view.setItemText(idRadiusLarger, "Bigger");
        QCOMPARE(qobject_cast<QLineEdit*>(view.control(idBallCount))->text(), QStringLiteral("12abc"));
        QCOMPARE(view.itemText(idBallCount), std::string("12abc"));
        QCOMPARE(qobject_cast<QLabel*>(view.control(idRadiusDisplay))->text(), QStringLiteral("4.1"));
        QCOMPARE(qobject_cast<QPushButton*>(view.control(idRadiusLarger))->text(), QStringLiteral("Bigger"));
        // Unknown ids are left alone.
        view.setItemText(4711, "x");
        // For an id with no control the reading calls answer with an empty text, selection -1 and
        // no mark.
        QCOMPARE(view.itemText(4711), std::string());
        QCOMPARE(view.listSelection(4711), -1);
        QVERIFY(!view.isChecked(4711));
    }

    void escapeAndTheCloseBoxAreCancel_data() {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Escape") << false;
        QTest::newRow("close box") << true;
    }
    void escapeAndTheCloseBoxAreCancel() {
        QFETCH(bool, closeBox);
        RecordingLogic logic(aboutTemplateId, endOnOkOrCancel);
        QtDialogView view(logic, nullptr);
        ModalDriver driver;
        // The action has to be registered before run(), which does not return until the dialog has
        // ended.
        driver.expect(QStringLiteral("About"), [closeBox](QWidget& dialog) {
            if (closeBox) {
                dialog.close();
            } else {
                QTest::keyClick(&dialog, Qt::Key_Escape);
            }
        });
        QCOMPARE(view.run(), idCancel);
        QVERIFY(driver.done());
        // Exactly one Cancel is expected: closing the window as a result of the command must not
        // send a second one.
        QCOMPARE(logic.commands, (std::vector<std::pair<int, int>>{{idCancel, notifyClicked}}));
        QVERIFY(!view.isVisible());
    }

    void theDialogClosesOnlyWhenTheLogicEndsIt() {
        // Cancel is heard but ignored; OK ends it with a value of the logic's
        // choosing, and the rest of that command still reaches the controls.
        RecordingLogic logic(parametersTemplateId, [](DialogView& view, int id, int) {
            if (id != idOk) return false;
            // Ending the dialog does not cut the handler short; the text set on the next line must
            // still arrive, as the last check of this test confirms.
            view.endDialog(42);
            view.setItemText(idTimeValue, "after end");
            return false;
        });
        QtDialogView view(logic, nullptr);
        bool stillOpenAfterEscape = false;
        ModalDriver driver;
        driver.expect(QStringLiteral("Parameters"), [&](QWidget& dialog) {
            QTest::keyClick(&dialog, Qt::Key_Escape);
            dialog.close();
            // Visibility has to be read here, between the ignored Cancels and Enter, because the
            // dialog is already gone when run() returns.
            stillOpenAfterEscape = dialog.isVisible();
            // Enter presses the default push button, OK.
            QTest::keyClick(&dialog, Qt::Key_Return);
        });
        QCOMPARE(view.run(), 42);
        QVERIFY(stillOpenAfterEscape);
        QCOMPARE(logic.initialised, 1);
        // Escape and the close box each sent a Cancel, and Enter sent the OK that ended the
        // dialog.
        QCOMPARE(logic.commands, (std::vector<std::pair<int, int>>{
                                     {idCancel, notifyClicked}, {idCancel, notifyClicked}, {idOk, notifyClicked}}));
        // The controls belong to the view and not to the run, so they can still be read after the
        // dialog has ended.
        QCOMPARE(view.itemText(idTimeValue), std::string("after end"));
    }

    void aDialogEndedWhileInitialisingIsNeverShown() {
        RecordingLogic logic(aboutTemplateId);
        // The dialog is ended from within initialise, so run() must return 5 without waiting for
        // the user; no driver is set up to close it.
        logic.onInitialise = [](DialogView& view) { view.endDialog(5); };
        QtDialogView view(logic, nullptr);
        QCOMPARE(view.run(), 5);
        QVERIFY(logic.commands.empty());
    }

    void parametersThroughTheRealWidgets() {
        // Three steps of "Added Heat" and Escape: the steps stay, no line is
        // printed, and the dialog ends with Cancel.
        RunState state;
        RecordingConsole console;
        ShellServices services(state, nullptr);
        // The logic works on the state, console and services declared above it, which therefore
        // have to outlive it. The order of the declarations ensures this.
        std::unique_ptr<DialogLogic> logic = makeDialogLogic(parametersTemplateId, state, console, services);
        QtDialogView view(*logic, nullptr);
        QString shownBeforeEscape;
        ModalDriver driver;
        driver.expect(QStringLiteral("Parameters"), [&](QWidget&) {
            for (int i = 0; i < 3; ++i) QTest::mouseClick(view.control(idAddedHeatLarger), Qt::LeftButton);
            // The label is read before Escape, so the test sees the value as the user saw it and
            // not only what is left in the state.
            shownBeforeEscape = qobject_cast<QLabel*>(view.control(idAddedHeatValue))->text();
            QTest::keyClick(&view, Qt::Key_Escape);
        });
        QCOMPARE(view.run(), idCancel);
        QCOMPARE(shownBeforeEscape, QStringLiteral("1.278"));
        // The three additions give 1.276, 1.277 and 1.278, the last being the text shown. QCOMPARE
        // on doubles allows a tiny relative difference, so this is not a test of the last bit.
        QCOMPARE(state.addedHeat.get(), ((0.001 + 1.275) + 0.001) + 0.001);
        QVERIFY(console.lines.empty());
    }

    void aFixedPresetChosenInTheList() {
        RunState state;
        RecordingConsole console;
        ShellServices services(state, nullptr);
        std::unique_ptr<DialogLogic> populationChoice =
            makeDialogLogic(populationChoiceTemplateId, state, console, services);
        {
            // The inner block destroys the first view before the second dialog is built. The state
            // lives on and is handed to both logics, as in a real sequence of dialogs.
            QtDialogView choice(*populationChoice, nullptr);
            ModalDriver driver;
            driver.expect(QStringLiteral("Population choice"),
                          [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Return); });
            QCOMPARE(choice.run(), idOk);
        }
        std::unique_ptr<DialogLogic> logic = makeDialogLogic(fixedSizeTemplateId, state, console, services);
        QtDialogView view(*logic, nullptr);
        QString display;
        ModalDriver driver;
        driver.expect(QStringLiteral("Fixed size population"), [&](QWidget&) {
            auto* combo = qobject_cast<QComboBox*>(view.control(idPresetList));
            QCOMPARE(combo->currentText(), QStringLiteral("Balls = 60 radius = 50"));
            // The dropped list shows every entry whole.
            QVERIFY(combo->view()->minimumWidth() >= combo->view()->sizeHintForColumn(0));
            const int row = combo->findText(QStringLiteral("Balls = 8000 radius = 4.2"));
            QCOMPARE(row, 14);
            // The user's choice, as the list reports it.
            combo->setCurrentIndex(row);
            // setCurrentIndex called from code does not emit activated, which Qt keeps for choices
            // made by the user. The signal is therefore sent by hand, or the logic would not hear
            // of the choice.
            emit combo->activated(row);
            display = qobject_cast<QLabel*>(view.control(idRadiusDisplay))->text();
            QTest::mouseClick(view.control(idOk), Qt::LeftButton);
        });
        QCOMPARE(view.run(), idOk);
        // The entry reads radius = 4.2, yet both the display and the state are expected to hold
        // 4.1. The difference is part of what is tested, so neither number should be adjusted to
        // match the other.
        QCOMPARE(display, QStringLiteral("4.1"));
        QCOMPARE(state.ballCount, 8000);
        QCOMPARE(state.ballRadius, 4.1);
        QCOMPARE(state.timeStep.get(), 0.1);
    }

    void aSavedStateThatCannotBeLoadedIsExplained() {
        RunState state;
        // The folder does not exist, so there is no state file to load, and the path is
        // distinctive enough to look for in the message.
        state.stateFileName = "/nonexistent-folder/State.dat";
        RecordingConsole console;
        ShellServices services(state, nullptr);
        std::unique_ptr<DialogLogic> logic = makeDialogLogic(populationChoiceTemplateId, state, console, services);
        QtDialogView view(*logic, nullptr);
        QString messageTitle;
        QString messageText;
        bool previousMarkBack = false;
        ModalDriver driver;
        // The three actions are registered in the order the windows come to the front: the choice
        // dialog, the message box, then the choice dialog again.
        driver.expect(QStringLiteral("Population choice"), [&](QWidget&) {
            // Mixed is marked first so that there is a known earlier choice to which the failed
            // load must return the mark.
            QTest::mouseClick(view.control(idMixedSizes), Qt::LeftButton);
            QTest::mouseClick(view.control(idSavedState), Qt::LeftButton);
        });
        driver.expect(QStringLiteral("Saved state"), [&](QWidget& box) {
            messageTitle = box.windowTitle();
            messageText = qobject_cast<QMessageBox*>(&box)->text();
            QTest::keyClick(&box, Qt::Key_Return);
        });
        driver.expect(QStringLiteral("Population choice"), [&](QWidget&) {
            // Both halves matter: the earlier mark is back and the one for the saved state is
            // gone. They are read before OK, while the dialog is still open.
            previousMarkBack = view.isChecked(idMixedSizes) && !view.isChecked(idSavedState);
            QTest::mouseClick(view.control(idOk), Qt::LeftButton);
        });
        QCOMPARE(view.run(), idOk);
        QVERIFY(driver.done());
        QCOMPARE(messageTitle, QStringLiteral("Saved state"));
        QVERIFY2(messageText.contains(QStringLiteral("/nonexistent-folder/State.dat")), qPrintable(messageText));
        QVERIFY(previousMarkBack);
        // The failed load left nothing behind: OK confirms the earlier choice, and the check below
        // finds no balls in the state.
        QCOMPARE(state.populationType, PopulationType::Mixed);
        QCOMPARE(state.balls.count, 0);
    }
};

// QTEST_MAIN supplies main() with the application object that widgets need. The .moc file is
// included below because a class with Q_OBJECT defined in a source file needs its generated code
// in the same translation unit.
QTEST_MAIN(DialogViewTest)
#include "dialog_view_test.moc"
