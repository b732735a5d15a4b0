// Sending a translation to the maker: one multipart form POST over HTTP(S), waited for with a
// local event loop and a time limit.

#include "i18n/SelfTranslate.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

namespace tallyrix {

namespace {

// Process-wide upload settings; an empty Endpoint means the address is built from the home address
// on every call.
struct TUploadSettings {
    QString Endpoint;
    QString SupportEmail = QStringLiteral("support@tallyrix.example");
    int Timeout = 30000;
};

TUploadSettings& Settings() {
    // A function-local static, so the settings exist on first use and are shared by every
    // TTranslationUpload call.
    static TUploadSettings settings;
    return settings;
}

// A field name or file name inside a quoted header parameter: quotes and line breaks would end it.
QByteArray QuotedParameter(const QString& value) {
    QByteArray bytes = value.toUtf8();
    // A file name such as a"b.ini becomes a%22b.ini, so it cannot close the quoted filename
    // parameter or start a new header line.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}

} // namespace

QString TTranslationUpload::Endpoint(const QString& urlHome) {
    if (!Settings().Endpoint.isEmpty()) return Settings().Endpoint;
    QString home = urlHome;
    if (!home.endsWith(u'/')) home += u'/';
    return home + QStringLiteral("lib/translate.php");
}

void TTranslationUpload::SetEndpoint(const QString& url) {
    // Trimming makes a blank-only setting count as unset in Endpoint.
    Settings().Endpoint = url.trimmed();
}

QString TTranslationUpload::SupportEmail() {
    return Settings().SupportEmail;
}

void TTranslationUpload::SetSupportEmail(const QString& address) {
    Settings().SupportEmail = address;
}

void TTranslationUpload::SetTimeout(int milliseconds) {
    Settings().Timeout = milliseconds;
}

QByteArray TTranslationUpload::BuildBody(const QString& appName, const QString& appVer, const QString& language,
                                         const QString& fileName, const QByteArray& content,
                                         const QByteArray& boundary, QByteArray* contentType) {
    QByteArray body;
    // Each text part is a boundary line, its Content-Disposition, a blank line, then the UTF-8
    // value and CR LF; the names are literals and need no escaping.
    const auto field = [&](const char* name, const QString& value) {
        body += "--" + boundary + "\r\n";
        body += QByteArray("Content-Disposition: form-data; name=\"") + name + "\"\r\n\r\n";
        body += value.toUtf8() + "\r\n";
    };
    field("type", appName);
    field("version", appVer);
    field("language", language);
    // The type is guessed from the extension alone; the content is not inspected.
    const QString mime = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name();
    body += "--" + boundary + "\r\n";
    body += "Content-Disposition: form-data; name=\"file\"; filename=\"" +
            QuotedParameter(QFileInfo(fileName).fileName()) + "\"\r\n";
    body += "Content-Type: " + mime.toLatin1() + "\r\n\r\n";
    body += content + "\r\n";
    // The closing delimiter ends with two dashes after the boundary.
    body += "--" + boundary + "--\r\n";
    if (contentType) *contentType = "multipart/form-data; boundary=" + boundary;
    return body;
}

bool TTranslationUpload::SendLanguageFile(const QString& language, const QString& fileName, const QString& appName,
                                          const QString& appVer, const QString& urlHome, ISelfTranslateView& view,
                                          const TSelfTranslateTexts& texts) {
    QString failure = texts.SendFailed;
    // Every exit below shows this same text, with each "%s" replaced by the support address.
    failure.replace(QStringLiteral("%s"), SupportEmail());

    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        view.ShowInformation(failure);
        return false;
    }
    const QByteArray content = file.readAll();
    file.close();

    const QUrl url(Endpoint(urlHome));
    if (!url.isValid() || (url.scheme() != u"https" && url.scheme() != u"http")) {
        view.ShowInformation(failure);
        return false;
    }
    const QByteArray boundary =
        "----TallyrixBoundary" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray contentType;
    const QByteArray body = BuildBody(appName, appVer, language, fileName, content, boundary, &contentType);

    QNetworkAccessManager manager;
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // The length is the exact byte count of the body.
    request.setHeader(QNetworkRequest::ContentLengthHeader, body.size());
    // Aborts when no data moves for this long; the reply then finishes with an error, which also
    // ends the loop below.
    request.setTransferTimeout(Settings().Timeout);
    QNetworkReply* reply = manager.post(request, body);
    QEventLoop loop;
    // Connected before the isFinished test, so a reply that finishes early still quits the loop,
    // and exec is skipped when nothing would quit it.
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished()) loop.exec();
    // The status is 0 when no HTTP answer came, which fails the 2xx check.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    const QByteArray answer = reply->readAll();
    delete reply;
    if (!ok) {
        view.ShowInformation(failure);
        return false;
    }
    view.ShowInformation(texts.ReceivedResponse + u'\n' + QString::fromUtf8(answer));
    return true;
}

} // namespace tallyrix
