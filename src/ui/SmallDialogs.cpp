/*
 * Two modal windows, both shown through Dialogs().Exec. The first-run notice shows HTML from
 * TFirstNoticeText for today's date, with an "Open guide" button. The About window shows the name,
 * the version and the product link. When settings storage exists, it also shows a checkbox that
 * writes the usage-notice permission as soon as it is toggled. Links in both windows open through
 * Dialogs().OpenUrl and not through the widgets' own handling.
 */
#include "ui/SmallDialogs.h"

#include "ui/Dialogs.h"
#include "update/UsageNotice.h"
#include "workflow/FirstNotice.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTextBrowser>
#include <QTextFrame>
#include <QVBoxLayout>

namespace tallyrix {

TConverterFirstNotice::TConverterFirstNotice(const TAppIdentity& identity, QWidget* mainWindow)
    : QDialog(mainWindow), FGuideUrl(identity.HelpUrl) {
    setObjectName(QStringLiteral("TConverterFirstNotice"));
    setWindowTitle(identity.Caption());
    // Example: a 1000×700 main window gives a 700×560 notice; without a main window, 300×200.
    if (mainWindow)
        resize(mainWindow->width() * 7 / 10, mainWindow->height() * 8 / 10);
    else
        resize(300, 200);

    auto* view = new QTextBrowser;
    view->setObjectName(QStringLiteral("meNotice"));
    // setOpenLinks(false) keeps the browser from navigating inside itself; anchorClicked passes
    // the link on to Dialogs instead.
    view->setOpenLinks(false);
    connect(view, &QTextBrowser::anchorClicked, this, [](const QUrl& url) { Dialogs().OpenUrl(url); });
    view->setHtml(TFirstNoticeText::Html(QDate::currentDate()));
    view->setLineWrapMode(QTextEdit::WidgetWidth);
    // Adds 20 px of left and right margin inside the document's root frame, so the text does not
    // touch the frame.
    QTextFrameFormat margins = view->document()->rootFrame()->frameFormat();
    margins.setLeftMargin(20);
    margins.setRightMargin(20);
    view->document()->rootFrame()->setFrameFormat(margins);
    // Leaves room for about 13 text lines plus 30 px.
    view->setMinimumHeight(13 * view->fontMetrics().height() + 30);

    auto* guide = new QPushButton(QStringLiteral("Open guide"));
    guide->setObjectName(QStringLiteral("btOpenGuide"));
    auto* ok = new QPushButton(QStringLiteral("Ok"));
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    connect(guide, &QPushButton::clicked, this, &TConverterFirstNotice::OpenGuideClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 6, 20, 6);
    bar->addWidget(guide);
    bar->addStretch(1);
    bar->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view, 1);
    layout->addLayout(bar);
}

void TConverterFirstNotice::Show(const TAppIdentity& identity, QWidget* mainWindow) {
    TConverterFirstNotice notice(identity, mainWindow);
    Dialogs().Exec(notice);
}

void TConverterFirstNotice::OpenGuideClick() {
    // An empty guide URL does nothing, and the notice stays open in either case.
    if (!FGuideUrl.isEmpty()) Dialogs().OpenUrl(QUrl(FGuideUrl));
}

TfmAbout::TfmAbout(const TAppIdentity& identity, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TfmAbout"));
    setWindowTitle(QStringLiteral("About"));
    auto* icon = new QLabel;
    // When the window has no icon, a standard style icon is used at the same 48×48 size.
    icon->setPixmap(windowIcon().isNull() ? style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(48, 48)
                                          : windowIcon().pixmap(48, 48));
    auto* name = new QLabel(QStringLiteral("<b>%1</b>").arg(identity.Name.toHtmlEscaped()));
    name->setObjectName(QStringLiteral("laName"));
    auto* version = new QLabel(QStringLiteral("Version ") + identity.Version);
    version->setObjectName(QStringLiteral("laVersion"));
    // The href is LinkTarget, while the visible text is the plain product URL; both are escaped
    // for HTML.
    auto* link = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(LinkTarget(identity).toHtmlEscaped(), identity.ProductUrl.toHtmlEscaped()));
    link->setObjectName(QStringLiteral("laProductPage"));
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { Dialogs().OpenUrl(QUrl(url)); });
    // The installation notice leaves only with the user's yes; off until then.
    QCheckBox* notice = nullptr;
    // The checkbox exists only when settings storage is present. Its state is read from there, and
    // each toggle writes to it at once, not on OK.
    if (identity.Settings) {
        notice = new QCheckBox(QStringLiteral("Send one notice of this installation (product, version and a "
                                              "random installation number) to the maker"));
        notice->setObjectName(QStringLiteral("ckUsageNotice"));
        notice->setChecked(TUsageNotice::Allowed(*identity.Settings));
        // The lambda keeps this raw pointer as long as the checkbox lives, so the storage must
        // outlive the dialog.
        TStorage* store = identity.Settings;
        connect(notice, &QCheckBox::toggled, this, [store](bool on) { TUsageNotice::SetAllowed(*store, on); });
    }
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("btOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* text = new QVBoxLayout;
    text->addWidget(name);
    text->addWidget(version);
    text->addWidget(link);
    if (notice) text->addWidget(notice);
    auto* top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto* bar = new QHBoxLayout;
    bar->addStretch(1);
    bar->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 12);
    layout->addLayout(top);
    layout->addSpacing(12);
    layout->addLayout(bar);
    // The window is fixed at its size hint, with a width of at least 320.
    setFixedSize(sizeHint().expandedTo(QSize(320, 0)));
}

// Appends the tracking query, with the name and version joined by a hyphen and not
// percent-encoded. Example: name "Tallyrix" and version "2.1" give ProductUrl followed by
// "?utm_source=app-win&utm_campaign=about&utm_medium=Tallyrix-2.1".
QString TfmAbout::LinkTarget(const TAppIdentity& identity) {
    return identity.ProductUrl + QStringLiteral("?utm_source=app-win&utm_campaign=about&utm_medium=") +
           identity.Name + u'-' + identity.Version;
}

void TfmAbout::ShowForm(const TAppIdentity& identity, QWidget* parent) {
    TfmAbout about(identity, parent);
    Dialogs().Exec(about);
}

} // namespace tallyrix
