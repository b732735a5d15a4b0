/*
 * Offers a new version and, on "Update now", runs the proceed callback from the updater with
 * progress, cancel and failure callbacks tied to this window. The window closes Accepted when
 * proceed returns true, with AbortResult when failure is called, and Rejected through reject,
 * which also sets FCancelled so that a running download sees the cancel. ShowUpdate maps these
 * results to TUpdateModalResult. RunUpdateCheck builds a TSelfUpdater that shows offers through
 * ShowUpdate and reports the up-to-date and failed outcomes in a message box. Texts start from
 * TUpdateTexts and can be replaced through Translate and PostTranslate.
 */
#include "ui/SelfUpdateWindow.h"

#include "ui/Dialogs.h"
#include "update/UpdateTexts.h"

#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>

namespace tallyrix {

// FNewVersionPattern is stored because the headline is rebuilt when a translated pattern arrives.
TfmSelfUpdate::TfmSelfUpdate(const QString& version, const QString& description, TUpdateProceedProc proceed,
                             const QString& productURLLabel, const QString& productURL, bool canInstall,
                             QWidget* parent)
    : QDialog(parent), FProceed(std::move(proceed)), FVersion(version),
      FNewVersionPattern(TUpdateTexts::Text(TUpdateTexts::NewVersion)), FProductURL(productURL) {
    setObjectName(QStringLiteral("TfmSelfUpdate"));
    setWindowTitle(TUpdateTexts::Text(TUpdateTexts::Caption));

    // The pattern is copied before replace, so the stored pattern keeps its "%s". Example: "New
    // version %s is available!" with version "2.1" gives "New version 2.1 is available!".
    FHeadline = new QLabel(QString(FNewVersionPattern).replace(QStringLiteral("%s"), version));
    FHeadline->setObjectName(QStringLiteral("laNewVersion"));
    QFont big = FHeadline->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    FHeadline->setFont(big);

    auto* detailsLabel = new QLabel(TUpdateTexts::Text(TUpdateTexts::Details));
    detailsLabel->setObjectName(QStringLiteral("laDetails"));
    auto* details = new QPlainTextEdit(description);
    details->setObjectName(QStringLiteral("meDetails"));
    details->setReadOnly(true);
    details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    details->setFixedHeight(90);

    auto* linkOnly = new QLabel(TUpdateTexts::Text(TUpdateTexts::LinkOnly));
    linkOnly->setObjectName(QStringLiteral("laLinkOnly"));
    linkOnly->setWordWrap(true);
    linkOnly->setVisible(!canInstall);

    // The label text is escaped, so it is shown literally even if QLabel would take it as rich
    // text.
    FLink = new QLabel(productURLLabel.toHtmlEscaped());
    FLink->setObjectName(QStringLiteral("laProductURL"));
    FLink->setCursor(Qt::PointingHandCursor);
    FLink->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
    // The label has no href; hover and click are handled in eventFilter.
    FLink->installEventFilter(this);

    FProgress = new QProgressBar;
    FProgress->setObjectName(QStringLiteral("pbProgress"));
    // The range 0–100 matches the percent values that the progress callback sets.
    FProgress->setRange(0, 100);
    FProgress->setVisible(false);

    FUpdateNow = new QPushButton(TUpdateTexts::Text(TUpdateTexts::UpdateNow));
    FUpdateNow->setObjectName(QStringLiteral("btUpdateNow"));
    FUpdateNow->setDefault(true);
    // The installation asks for administrator rights.
    FUpdateNow->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    // Without installation rights, only the link and the link-only notice are offered.
    FUpdateNow->setVisible(canInstall);
    connect(FUpdateNow, &QPushButton::clicked, this, &TfmSelfUpdate::UpdateNowClick);
    auto* later = new QPushButton(TUpdateTexts::Text(TUpdateTexts::Later));
    later->setObjectName(QStringLiteral("btLater"));
    connect(later, &QPushButton::clicked, this, &TfmSelfUpdate::LaterClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FUpdateNow);
    buttons->addWidget(later);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(FHeadline);
    layout->addSpacing(8);
    layout->addWidget(detailsLabel);
    layout->addWidget(details);
    layout->addWidget(linkOnly);
    layout->addWidget(FLink);
    layout->addWidget(FProgress);
    layout->addLayout(buttons);
    // Translate and the error path both end in PostTranslate, so the window is sized from its
    // texts in either case.
    try {
        TNorvexTranslator::Instance().Translate(this);
    } catch (const TLanguageFileError&) {
        // An unreadable language file leaves the English texts; the offer is still shown.
        PostTranslate();
    }
}

TfmSelfUpdate::~TfmSelfUpdate() {
    TNorvexTranslator::Instance().RemoveForm(this);
}

// Caption and headline have their own handling. The other keys are looked up in kControls and
// applied to the child with that object name; any other key is ignored.
void TfmSelfUpdate::Translate(quint16 iKey, const QString& value) {
    struct TControl {
        int Key;
        const char* Name;
    };
    static constexpr TControl kControls[] = {{TUpdateTexts::Details, "laDetails"},
                                             {TUpdateTexts::UpdateNow, "btUpdateNow"},
                                             {TUpdateTexts::Later, "btLater"},
                                             {TUpdateTexts::LinkOnly, "laLinkOnly"}};
    switch (iKey) {
    case TUpdateTexts::Caption:
        setWindowTitle(value);
        return;
    case TUpdateTexts::NewVersion:
        FNewVersionPattern = value;
        FHeadline->setText(QString(value).replace(QStringLiteral("%s"), FVersion));
        return;
    default:
        break;
    }
    for (const TControl& control : kControls) {
        if (control.Key != iKey) continue;
        // Both lookups run because the table mixes labels and buttons; only the one whose type
        // matches finds the child.
        if (auto* label = findChild<QLabel*>(QString::fromLatin1(control.Name))) label->setText(value);
        if (auto* button = findChild<QPushButton*>(QString::fromLatin1(control.Name))) button->setText(value);
    }
}

// Lifts any earlier fixed size so the size hint can grow or shrink, and relays the layout with the
// current texts. The size is then fixed to the hint width, at least 420, and to the height the
// layout needs at that width, which covers the word-wrapped link-only notice.
void TfmSelfUpdate::PostTranslate() {
    // A fixed-size window as large as its texts need now.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    if (QLayout* l = layout()) {
        l->invalidate();
        l->activate();
    }
    const QSize need = sizeHint().expandedTo(QSize(420, 0));
    setFixedSize(need.width(), std::max(need.height(), layout() ? layout()->heightForWidth(need.width()) : 0));
}

// Entering and leaving the link makes its text bold and normal. A release opens FProductURL and is
// consumed, even when the URL is empty and nothing opens.
bool TfmSelfUpdate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == FLink) {
        QFont font = FLink->font();
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::Leave:
            font.setBold(event->type() == QEvent::Enter);
            FLink->setFont(font);
            break;
        case QEvent::MouseButtonRelease:
            if (!FProductURL.isEmpty()) Dialogs().OpenUrl(QUrl(FProductURL));
            return true;
        default:
            break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfmSelfUpdate::UpdateNowClick() {
    // Disabled first, because processEvents inside the progress callback would otherwise let a
    // second click start a second run.
    FUpdateNow->setEnabled(false);
    const TUpdateProgressProc progress = [this](int position) {
        FProgress->setVisible(true);
        FProgress->setValue(position);
        // Let "Later" and the painting run before the cancel test.
        QCoreApplication::processEvents();
    };
    // Reads the flag that reject sets, so "Later", Escape or the close box stop a running download
    // at its next progress report.
    const TUpdateCancelProc cancel = [this] { return FCancelled; };
    const TUpdateFailureProc failure = [this] { done(AbortResult); };
    // When FProceed is empty or returns false without calling failure, the window stays open.
    if (FProceed && FProceed(progress, cancel, failure)) done(QDialog::Accepted);
}

void TfmSelfUpdate::LaterClick() {
    reject();
}

// The flag is set before the dialog closes, so a proceed callback that is still running sees it.
void TfmSelfUpdate::reject() {
    FCancelled = true;
    QDialog::reject();
}

TUpdateModalResult TfmSelfUpdate::ShowUpdate(const QString& aVersion, const QString& Description,
                                             const TUpdateProceedProc& aProceedProc,
                                             const QString& ProductURLLabel, const QString& ProductURL,
                                             bool /*IsUpgrade*/, bool canInstall, QWidget* parent) {
    TfmSelfUpdate window(aVersion, Description, aProceedProc, ProductURLLabel, ProductURL, canInstall,
                         parent);
    const int result = Dialogs().Exec(window);
    // The seam reports accepted or rejected; the window itself knows an abort.
    if (window.result() == AbortResult) return TUpdateModalResult::Abort;
    if (result == QDialog::Accepted || window.result() == QDialog::Accepted) return TUpdateModalResult::Ok;
    return TUpdateModalResult::Cancel;
}

uint16_t RunUpdateCheck(const TAppIdentity& identity, QWidget* mainWindow) {
    TSelfUpdater updater([mainWindow](const QString& version, const QString& description,
                                      const TUpdateProceedProc& proceed, const QString& label,
                                      const QString& url, bool canInstall) {
        return TfmSelfUpdate::ShowUpdate(version, description, proceed, label, url, false, canInstall,
                                         mainWindow);
    });
    if (mainWindow) updater.SetTerminateProc([mainWindow] { mainWindow->close(); });
    const QString self = QCoreApplication::applicationFilePath();
    // Example: with the executable path /opt/app/tallyrix, params is "setup" "/opt/app/tallyrix",
    // with both parts quoted.
    const QString params = QStringLiteral("\"setup\" \"%1\"").arg(self);
    const uint16_t result = updater.DoUpdate(identity.Version, identity.VersionUrl, identity.DownloadUrl,
                                             params, identity.SetupFileName, identity.DownloadWebUrl);
    // Only up-to-date and failed checks get a message here; every other result is returned
    // silently.
    if (result == UpdateUpToDate)
        Dialogs().Message(mainWindow, identity.Name, TUpdateTexts::Translated(TUpdateTexts::UpToDate),
                          TMessageIcon::Information);
    else if (result == UpdateFailed)
        Dialogs().Message(mainWindow, identity.Name, TUpdateTexts::Translated(TUpdateTexts::NotAvailable),
                          TMessageIcon::Information);
    return result;
}

} // namespace tallyrix
