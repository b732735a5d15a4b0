#pragma once

// Everything of the window that waits for a person: message boxes, the open and save dialogs,
// the modal windows (mapping dialog, first-run notice, About) and what leaves the program (web
// pages, documents, folders). The window reaches them only through this seam, so that tests
// answer them instead of a person and no test blocks on a real modal dialog.

#include "workflow/MainWorkflow.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QDialog;
class QWidget;

namespace tallyrix {

class IDialogs {
public:
    virtual ~IDialogs() = default;
    virtual void Message(QWidget* parent, const QString& caption, const QString& text, TMessageIcon icon) = 0;
    // Files chosen in the open dialog, none when cancelled.
    virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QString& folder,
                                  const QString& fileName, const QString& filter) = 0;
    // File chosen in the save dialog, empty when cancelled.
    virtual QString SaveFile(QWidget* parent, const QString& title, const QString& folder, const QString& proposal,
                             const QString& filter) = 0;
    // Shows dialog modally; returns QDialog::Accepted or QDialog::Rejected.
    virtual int Exec(QDialog& dialog) = 0;
    // Opens a web page, a document or a folder with the system's handler.
    virtual void OpenUrl(const QUrl& url) = 0;
    // A question with Yes and No; true for Yes.
    virtual bool Question(QWidget* parent, const QString& caption, const QString& text) {
        (void)parent, (void)caption, (void)text;
        return false;
    }
};

// The real dialogs of the toolkit.
class TQtDialogs : public IDialogs {
public:
    void Message(QWidget* parent, const QString& caption, const QString& text, TMessageIcon icon) override;
    QStringList OpenFiles(QWidget* parent, const QString& title, const QString& folder, const QString& fileName,
                          const QString& filter) override;
    QString SaveFile(QWidget* parent, const QString& title, const QString& folder, const QString& proposal,
                     const QString& filter) override;
    int Exec(QDialog& dialog) override;
    void OpenUrl(const QUrl& url) override;
    bool Question(QWidget* parent, const QString& caption, const QString& text) override;
};

// The process-wide seam: the toolkit's dialogs unless a test installed its own.
IDialogs& Dialogs();
// Installs dialogs (null: the toolkit's again).
void SetDialogs(std::unique_ptr<IDialogs> dialogs);

} // namespace tallyrix
