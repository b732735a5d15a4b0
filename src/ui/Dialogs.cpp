/*
 * Dialogs() returns the IDialogs installed with SetDialogs, or a function-local TQtDialogs when
 * none is installed. TQtDialogs wraps QMessageBox, QFileDialog, QDialog::exec and
 * QDesktopServices. Message, OpenFiles, SaveFile, Exec and Question block until the user answers.
 * Passing null to SetDialogs returns every later call to the toolkit's dialogs.
 */
#include "ui/Dialogs.h"

#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>

namespace tallyrix {

namespace {
// A function-local static, so the holder exists on first use regardless of static initialization
// order.
std::unique_ptr<IDialogs>& Installed() {
    static std::unique_ptr<IDialogs> dialogs;
    return dialogs;
}
} // namespace

IDialogs& Dialogs() {
    static TQtDialogs qt;
    // Checked on every call, so a later SetDialogs takes effect at once.
    return Installed() ? *Installed() : qt;
}

void SetDialogs(std::unique_ptr<IDialogs> dialogs) {
    Installed() = std::move(dialogs);
}

void TQtDialogs::Message(QWidget* parent, const QString& caption, const QString& text, TMessageIcon icon) {
    QMessageBox box(parent);
    box.setWindowTitle(caption);
    box.setText(text);
    // Error maps to Critical, Information to Information, and any other icon to none.
    box.setIcon(icon == TMessageIcon::Error         ? QMessageBox::Critical
                : icon == TMessageIcon::Information ? QMessageBox::Information
                                                    : QMessageBox::NoIcon);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

QStringList TQtDialogs::OpenFiles(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& fileName, const QString& filter) {
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (!fileName.isEmpty()) dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted) return {};
    return dialog.selectedFiles();
}

QString TQtDialogs::SaveFile(QWidget* parent, const QString& title, const QString& folder, const QString& proposal,
                             const QString& filter) {
    QFileDialog dialog(parent, title, folder, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // qbo is appended when the user types a name without a suffix.
    dialog.setDefaultSuffix(QStringLiteral("qbo"));
    if (!proposal.isEmpty()) dialog.selectFile(proposal);
    // A cancelled dialog or an empty selection yields an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().first();
}

int TQtDialogs::Exec(QDialog& dialog) {
    return dialog.exec();
}

void TQtDialogs::OpenUrl(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

bool TQtDialogs::Question(QWidget* parent, const QString& caption, const QString& text) {
    // No is the default button, so confirming without choosing returns false.
    return QMessageBox::question(parent, caption, text, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) ==
           QMessageBox::Yes;
}

} // namespace tallyrix
