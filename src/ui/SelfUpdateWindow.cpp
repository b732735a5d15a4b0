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

namespace tallyrix {

namespace {

QString Text(int key) {
    return TUpdateTexts::Text(key);
}

} // namespace

TfmSelfUpdate::TfmSelfUpdate(const QString& version, const QString& description, TUpdateProceedProc proceed,
                             const QString& productURLLabel, const QString& productURL, bool canInstall,
                             QWidget* parent)
    : QDialog(parent), FProceed(std::move(proceed)), FProductURL(productURL) {
    setObjectName(QStringLiteral("TfmSelfUpdate"));
    setWindowTitle(Text(TUpdateTexts::Caption));

    auto* headline = new QLabel(Text(TUpdateTexts::NewVersion).replace(QStringLiteral("%s"), version));
    headline->setObjectName(QStringLiteral("laNewVersion"));
    QFont big = headline->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    headline->setFont(big);

    auto* detailsLabel = new QLabel(Text(TUpdateTexts::Details));
    detailsLabel->setObjectName(QStringLiteral("laDetails"));
    auto* details = new QPlainTextEdit(description);
    details->setObjectName(QStringLiteral("meDetails"));
    details->setReadOnly(true);
    details->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    details->setFixedHeight(90);

    auto* linkOnly = new QLabel(Text(TUpdateTexts::LinkOnly));
    linkOnly->setObjectName(QStringLiteral("laLinkOnly"));
    linkOnly->setWordWrap(true);
    linkOnly->setVisible(!canInstall);

    FLink = new QLabel(productURLLabel.toHtmlEscaped());
    FLink->setObjectName(QStringLiteral("laProductURL"));
    FLink->setCursor(Qt::PointingHandCursor);
    FLink->setStyleSheet(QStringLiteral("color: palette(link); text-decoration: underline;"));
    FLink->installEventFilter(this);

    FProgress = new QProgressBar;
    FProgress->setObjectName(QStringLiteral("pbProgress"));
    FProgress->setRange(0, 100);
    FProgress->setVisible(false);

    FUpdateNow = new QPushButton(Text(TUpdateTexts::UpdateNow));
    FUpdateNow->setObjectName(QStringLiteral("btUpdateNow"));
    FUpdateNow->setDefault(true);
    // The installation asks for administrator rights.
    FUpdateNow->setIcon(style()->standardIcon(QStyle::SP_VistaShield));
    FUpdateNow->setVisible(canInstall);
    connect(FUpdateNow, &QPushButton::clicked, this, &TfmSelfUpdate::UpdateNowClick);
    auto* later = new QPushButton(Text(TUpdateTexts::Later));
    later->setObjectName(QStringLiteral("btLater"));
    connect(later, &QPushButton::clicked, this, &TfmSelfUpdate::LaterClick);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FUpdateNow);
    buttons->addWidget(later);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->addWidget(headline);
    layout->addSpacing(8);
    layout->addWidget(detailsLabel);
    layout->addWidget(details);
    layout->addWidget(linkOnly);
    layout->addWidget(FLink);
    layout->addWidget(FProgress);
    layout->addLayout(buttons);
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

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
    FUpdateNow->setEnabled(false);
    const TUpdateProgressProc progress = [this](int position) {
        FProgress->setVisible(true);
        FProgress->setValue(position);
        // Let "Later" and the painting run before the cancel test.
        QCoreApplication::processEvents();
    };
    const TUpdateCancelProc cancel = [this] { return FCancelled; };
    const TUpdateFailureProc failure = [this] { done(AbortResult); };
    if (FProceed && FProceed(progress, cancel, failure)) done(QDialog::Accepted);
}

void TfmSelfUpdate::LaterClick() {
    reject();
}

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
    const QString params = QStringLiteral("\"setup\" \"%1\"").arg(self);
    const uint16_t result = updater.DoUpdate(identity.Version, identity.VersionUrl, identity.DownloadUrl,
                                             params, identity.SetupFileName, identity.DownloadWebUrl);
    if (result == UpdateUpToDate)
        Dialogs().Message(mainWindow, identity.Name, Text(TUpdateTexts::UpToDate), TMessageIcon::Information);
    else if (result == UpdateFailed)
        Dialogs().Message(mainWindow, identity.Name, Text(TUpdateTexts::NotAvailable),
                          TMessageIcon::Information);
    return result;
}

} // namespace tallyrix
