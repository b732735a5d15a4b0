#pragma once

// The "Auto Update" window and the menu action "Check For Updates...".

#include "i18n/NorvexTranslator.h"
#include "ui/AppIdentity.h"
#include "update/SelfUpdater.h"

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace tallyrix {

// Translated when created (section "TfmSelfUpdate") and again when the language changes while it
// is open.
class TfmSelfUpdate : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    // The modal result of a failed update (the window closes with it).
    static constexpr int AbortResult = 3;

    TfmSelfUpdate(const QString& version, const QString& description, TUpdateProceedProc proceed,
                  const QString& productURLLabel, const QString& productURL, bool canInstall,
                  QWidget* parent);
    ~TfmSelfUpdate() override;
    // Shows the window modally through the dialog seam and returns its modal result.
    static TUpdateModalResult ShowUpdate(const QString& aVersion, const QString& Description,
                                         const TUpdateProceedProc& aProceedProc,
                                         const QString& ProductURLLabel, const QString& ProductURL,
                                         bool IsUpgrade, bool canInstall, QWidget* parent);

    void UpdateNowClick();
    void LaterClick();
    bool Cancelled() const { return FCancelled; }

    // "Later", Escape and the close box: cancel a running download too.
    void reject() override;

    // ITranslatable
    void Translate(quint16 iKey, const QString& value) override;
    QString GetTranslateSectionName() const override { return QStringLiteral("TfmSelfUpdate"); }
    void PostTranslate() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TUpdateProceedProc FProceed;
    QString FVersion;
    QString FNewVersionPattern; // "New version %s is available!"
    QString FProductURL;
    QLabel* FHeadline = nullptr;
    QLabel* FLink = nullptr;
    QProgressBar* FProgress = nullptr;
    QPushButton* FUpdateNow = nullptr;
    bool FCancelled = false;
};

// "Check For Updates...": runs the check with the identity's addresses and reports "The
// application is up to date" or "Updates are not available at this moment". mainWindow closes
// when the new version was started. Returns the check's result.
uint16_t RunUpdateCheck(const TAppIdentity& identity, QWidget* mainWindow);

} // namespace tallyrix
