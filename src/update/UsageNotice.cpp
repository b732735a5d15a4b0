/*
 * Reads and writes the notice's consent, its sent mark and the installation identifier in the
 * given store, flushing after each write, and sends the notice as an asynchronous form POST.
 * SendIfAllowed returns as soon as the request has started. The reply's handler later reports
 * success to done and deletes both the reply and its network manager.
 */
#include "update/UsageNotice.h"

#include "settings/Storage.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <QUuid>

namespace tallyrix {

bool TUsageNotice::Allowed(const TStorage& store) {
    return store.ReadBoolean(QString::fromLatin1(AllowedKey), false);
}

void TUsageNotice::SetAllowed(TStorage& store, bool allowed) {
    store.WriteBoolean(QString::fromLatin1(AllowedKey), allowed);
    store.Flush();
}

QString TUsageNotice::InstallationID(TStorage& store) {
    const QString key = QString::fromLatin1(InstallationKey);
    QString id = store.ReadString(key, QString());
    // A missing or unparsable stored value reads as a null UUID and is replaced at once by a new
    // random one, which is written and flushed.
    if (QUuid::fromString(id).isNull()) {
        id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        store.WriteString(key, id);
        store.Flush();
    }
    return id;
}

bool TUsageNotice::SendIfAllowed(TStorage& store, const QString& product, const QString& version,
                                 const QString& url, std::function<void(bool)> done) {
    const QUrl target(url);
    if (!Allowed(store) || store.ReadBoolean(QString::fromLatin1(SentKey), false) || !target.isValid() ||
        target.isEmpty())
        return false;
    const QString id = InstallationID(store);
    // Once per installation: marked before it leaves, whatever the server answers.
    store.WriteBoolean(QString::fromLatin1(SentKey), true);
    store.Flush();

    QByteArray body = "product=" + QUrl::toPercentEncoding(product) +
                      "&version=" + QUrl::toPercentEncoding(version) +
                      "&installation=" + QUrl::toPercentEncoding(id);
    QNetworkRequest request(target);
    // Redirects are followed only when they do not move from HTTPS to HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tallyrix"));
    // The manager is parented to the application object so it outlives this call; the finished
    // handler schedules its deletion.
    auto* manager = new QNetworkAccessManager(QCoreApplication::instance());
    QNetworkReply* reply = manager->post(request, body);
    QObject::connect(reply, &QNetworkReply::finished, manager, [reply, manager, done = std::move(done)] {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // A network error, or any status outside 200–299, counts as not taken; a reply without a
        // status reads as 0.
        const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
        reply->deleteLater();
        manager->deleteLater();
        if (done) done(ok);
    });
    return true;
}

} // namespace tallyrix
