/*
 * Runs blocking HTTP GET, download and form POST on QNetworkAccessManager. Each call makes its own
 * manager and reply, runs Transfer, which spins a local QEventLoop until the reply finishes, and
 * then deletes the reply. Transfer passes body chunks to a sink and aborts with TooLarge, Failed
 * or Cancelled when the size limit, the sink or the cancel callback calls for it; the first stop
 * reason is kept. Otherwise the result is Ok only for a reply with no network error and a 2xx
 * status.
 */
#include "update/HttpClient.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <cmath>

namespace tallyrix {

namespace {

QNetworkRequest MakeRequest(const QUrl& url, int timeoutMs) {
    QNetworkRequest request(url);
    // Redirects are followed, but never from HTTPS to plain HTTP.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // The transfer is aborted when no data moves for timeoutMs.
    request.setTransferTimeout(timeoutMs);
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("Tallyrix"));
    return request;
}

bool Succeeded(QNetworkReply* reply) {
    if (reply->error() != QNetworkReply::NoError) return false;
    // A missing status attribute converts to 0 and counts as failure.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    return status >= 200 && status < 300;
}

// Runs one transfer to its end, writing the body to sink; stops at maxBytes or when asked.
THttpResult Transfer(QNetworkReply* reply, int64_t maxBytes,
                     const std::function<bool(const QByteArray&)>& sink,
                     const THttpClient::TProgress& progress, const THttpClient::TCancelled& cancelled) {
    THttpResult stopped = THttpResult::Ok;
    int64_t received = 0;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // The Content-Length header is checked as soon as the headers arrive, so an announced
    // oversized body is refused before it is read.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBytes && stopped == THttpResult::Ok) {
            stopped = THttpResult::TooLarge;
            reply->abort();
        }
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
        if (stopped != THttpResult::Ok) return;
        const QByteArray chunk = reply->readAll();
        // The limit applies to the running total. Example: with maxBytes 1000, chunks of 600 and
        // then 500 bytes reach 1100, and the second chunk never reaches the sink.
        received += chunk.size();
        if (received > maxBytes) {
            stopped = THttpResult::TooLarge;
            reply->abort();
            return;
        }
        if (!sink(chunk)) {
            stopped = THttpResult::Failed;
            reply->abort();
        }
    });
    // The progress handler is connected only when a progress or cancel callback is given, so Get
    // and PostForm are never cancelled.
    if (progress || cancelled) {
        QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 got, qint64 total) {
            if (stopped != THttpResult::Ok) return;
            if (progress) progress(THttpClient::Percent(got, total));
            if (cancelled && cancelled()) {
                stopped = THttpResult::Cancelled;
                reply->abort();
            }
        });
    }
    // The loop is skipped when the reply has already finished, since finished would not be emitted
    // again.
    if (!reply->isFinished()) loop.exec();
    // Data still buffered at the end goes through the same limit and sink as the chunks read
    // during the loop.
    if (stopped == THttpResult::Ok && reply->bytesAvailable() > 0) {
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (received > maxBytes)
            stopped = THttpResult::TooLarge;
        else if (!sink(rest))
            stopped = THttpResult::Failed;
    }
    // A stop reason wins over the network error that the abort itself leaves on the reply.
    if (stopped != THttpResult::Ok) return stopped;
    return Succeeded(reply) ? THttpResult::Ok : THttpResult::Failed;
}

} // namespace

int THttpClient::Percent(int64_t received, int64_t total) {
    // A total of 0, or a total below what was received (as with an unknown length reported as -1),
    // counts as 100. Otherwise the percentage is rounded to the nearest integer: 512 of 2048 gives
    // 25, and 1 of 3 gives 33.
    if (total == 0 || total < received) return 100;
    return int(std::nearbyint(double(received) * 100.0 / double(total)));
}

THttpResult THttpClient::Get(const QUrl& url, int timeoutMs, int64_t maxBytes, QByteArray* body) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(MakeRequest(url, timeoutMs));
    // The body is cleared first. After a failure it holds whatever arrived before the stop.
    body->clear();
    const THttpResult result = Transfer(reply, maxBytes,
                                        [body](const QByteArray& chunk) {
                                            body->append(chunk);
                                            return true;
                                        },
                                        {}, {});
    // The reply is deleted while the manager is still in scope.
    delete reply;
    return result;
}

THttpResult THttpClient::Download(const QUrl& url, QIODevice& out, int timeoutMs, int64_t maxBytes,
                                  const TProgress& progress, const TCancelled& cancelled) {
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.get(MakeRequest(url, timeoutMs));
    // A short write makes the sink fail, so the transfer is aborted with Failed.
    const THttpResult result = Transfer(
        reply, maxBytes, [&out](const QByteArray& chunk) { return out.write(chunk) == chunk.size(); },
        progress, cancelled);
    delete reply;
    return result;
}

THttpResult THttpClient::PostForm(const QUrl& url, const QList<QPair<QString, QString>>& fields,
                                  int timeoutMs) {
    QByteArray body;
    // Fields are joined as key=value pairs separated by &, both sides percent-encoded. Example:
    // ("a b", "x&y") becomes "a%20b=x%26y".
    for (const auto& field : fields) {
        if (!body.isEmpty()) body += '&';
        body += QUrl::toPercentEncoding(field.first) + '=' + QUrl::toPercentEncoding(field.second);
    }
    QNetworkRequest request = MakeRequest(url, timeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QStringLiteral("application/x-www-form-urlencoded"));
    QNetworkAccessManager manager;
    QNetworkReply* reply = manager.post(request, body);
    // The response body is discarded; only its size is limited, to 64 KiB, and its status is
    // checked.
    const THttpResult result = Transfer(reply, 64 * 1024, [](const QByteArray&) { return true; }, {}, {});
    delete reply;
    return result;
}

} // namespace tallyrix
