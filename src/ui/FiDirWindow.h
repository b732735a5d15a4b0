#pragma once

// The "Bank ID Lookup" window: the banks of the accounting software's bank directory, filtered
// while the user types, and the chosen bank's ID and supported account types.

#include "bankdir/FiDir.h"

#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <vector>

class QLineEdit;
class QTableView;
class QTimer;

namespace tallyrix {

class TFiDirModel;

class TfmFiDir : public QDialog {
    Q_OBJECT
public:
    // The whole lookup: finds the directory file (the common data folders, then a copy beside the
    // program), shows the window over it and returns the choice; a message when there is no file.
    // appName is the message box caption.
    static TINTUBID LookupINTUBID(QWidget* parent, const QString& appName);
    // The window over fileName (created on first use and kept with its search text and list).
    // lines, when given, are the file's lines already read (the window does not read it again).
    static TINTUBID SelectBankID(const QString& filename, QWidget* parent, QStringList* lines = nullptr);
    // The window kept between lookups (created on first use with parent as owner).
    static TfmFiDir& Instance(QWidget* parent);

    // Builds the list from fileName for filter; force builds even when the filter is unchanged.
    void PopulateList(const QString& filename, const QString& filter, bool force);
    // The directory lines, loaded from the file when none are loaded.
    const QStringList& GetFiDirList();
    // Asks for the list to follow the search text (500 ms after the last keystroke).
    void ActivateRepopulation();
    const std::vector<TFiDirRow>& Rows() const;
    // The directory file found by the last lookup.
    static QString DirectoryPath();

private:
    explicit TfmFiDir(QWidget* parent);
    void TimerFired();
    TINTUBID Choice() const;

    QStringList FList;
    QString FFileName;
    QString FFilter;
    QString FSearchString;
    bool FTimerEnabled = true;
    bool FNeedRepopulate = true;
    QTableView* FView = nullptr;
    TFiDirModel* FModel = nullptr;
    QLineEdit* FSearch = nullptr;
    QTimer* FTimer = nullptr;
};

} // namespace tallyrix
