#pragma once

// The seam between the conversion workflow and what shows it: messages, dialogs, the help text and
// the notices that parts of the window changed.

#include "rows/CSVConfig.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace tallyrix {

enum class TMessageIcon { Plain, Information, Error };

// The pages the window brings to the front after a load.
enum class TMainPage { Transactions, Source };

// What needs a person or a screen. The window implements it with message boxes, dialogs and its
// widgets; the quiet conversion prints messages to standard error and answers nothing.
class IMainView {
public:
    virtual ~IMainView() = default;
    // A message box with the application name as caption; returns when it is closed.
    virtual void ShowMessage(const QString& text, TMessageIcon icon) = 0;
    // The one-line help text under the window.
    virtual void SetHelpText(const QString& text) { (void)text; }
    // What the last save has to tell of its file, once per save, one line each: the rows that lose
    // letters in the output encoding, what was changed to keep the file within OFX limits. The
    // window shows them together in its help text, the quiet conversion prints each line.
    virtual void ShowOutputNotices(const QStringList& lines) { SetHelpText(lines.join(u' ')); }
    // What was repaired while a damaged source was read (a NUL removed, an unclosed quote ended),
    // one line naming the file and the line, or what reading it left unsure (amounts that read two
    // ways). The workflow also puts it in the help text, which is
    // where the window shows it; a view without one (the quiet conversion) prints it.
    virtual void ShowReadingNote(const QString& text) { (void)text; }
    // What the check after a load proved, when nothing is in doubt (the balance agrees): the
    // quiet conversion prints it when asked for detail (--verbose); the window shows the check in
    // its help text instead. Doubts come as messages (ShowMessage).
    virtual void ShowConversionDetail(const QString& text) { (void)text; }
    // Lets pending window messages run (long loads call it after every source row).
    virtual void ProcessPendingEvents() {}
    // Runs work to completion. work touches nothing the window shows (reading a file into a
    // local list); a window may run it on another thread and keep painting meanwhile.
    virtual void RunDetached(const std::function<void()>& work) { work(); }
    // The mapping dialog: lets the user correct config and name the profile. False: cancelled.
    virtual bool DoCSVMapping(const QStringList& lines, TCSVConfig& config, QString& profileName) {
        (void)lines, (void)config, (void)profileName;
        return false;
    }
    // Shows the "Transactions" tab with the "Table View" page, or the "Source" tab with "Raw View".
    virtual void ShowPage(TMainPage page) { (void)page; }
    // The grid rows, the source table, the account boxes or the profile list changed as a whole.
    virtual void GridChanged() {}
    virtual void SourceTableChanged() {}
    virtual void AccountBoxesChanged() {}
    virtual void ProfileListChanged() {}
    // The save dialog of "Convert": proposal is the proposed file name, folder the start folder.
    // Returns the chosen path, empty when cancelled.
    virtual QString ChooseOutputFile(const QString& folder, const QString& proposal) {
        (void)folder, (void)proposal;
        return QString();
    }
    // The open dialog of "Browse": folder is the start folder, fileName the proposed name.
    // Returns the chosen files in the dialog's order, none when cancelled.
    virtual QStringList ChooseInputFiles(const QString& folder, const QString& fileName) {
        (void)folder, (void)fileName;
        return {};
    }
    // Opens a written file with the program registered for its type.
    virtual void OpenDocument(const QString& path) { (void)path; }
};

} // namespace tallyrix
