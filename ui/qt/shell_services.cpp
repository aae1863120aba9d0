#include "ui/qt/shell_services.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QStringList>

#include "ui/qt/qt_dialog_view.h"

namespace caloria {

void setUpFolderDialog(QFileDialog& dialog) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Each filter reads as its own name, and the pattern in its last
    // parentheses is the one applied: "*" is what "*.*" means to a user of
    // this platform. Qt would otherwise show that pattern after the name as
    // well.
    dialog.setOption(QFileDialog::HideNameFilterDetails, true);
    dialog.setNameFilters(QStringList{QStringLiteral("Data Files (*.DAT) (*.dat)"),
                                      QStringLiteral("All Files (*.*) (*)")});
    dialog.selectNameFilter(QStringLiteral("Data Files (*.DAT) (*.dat)"));
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, false);
}

ShellServices::ShellServices(RunState& state, QWidget* owner) : FolderChooserServices(state), owner_(owner) {}

std::optional<FolderChooserServices::ChosenPath> ShellServices::askForPath() {
    QFileDialog dialog(owner_);
    setUpFolderDialog(dialog);
    const int answer = dialog.exec();
    activateAfterModal(owner_);
    if (answer != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty()) return std::nullopt;
    const QString path = QDir::toNativeSeparators(chosen.first());
    // The folder is used to open files, so it takes the file system's
    // encoding of the name.
    return ChosenPath{path.toStdString(), QFile::encodeName(path).toStdString()};
}

void ShellServices::showMessage(const std::string& title, const std::string& text) {
    // Above the dialog that asked for it, when one is open.
    QWidget* parent = QApplication::activeModalWidget();
    if (parent == nullptr) parent = owner_;
    QMessageBox::warning(parent, QString::fromStdString(title), QString::fromStdString(text));
    activateAfterModal(parent);
}

void ShellServices::repaintOwner() {
    if (repaint_) repaint_();
}

}  // namespace caloria
