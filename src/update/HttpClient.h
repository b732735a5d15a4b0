#pragma once

// The few HTTP transfers of the updater and the usage notice, done with blocking calls that run
// a local event loop (the window keeps painting while they wait). Every transfer has a size cap.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <functional>

namespace tallyrix {

enum class THttpResult { Ok, Failed, Cancelled, TooLarge };

class THttpClient {
public:
    // GET into memory. timeoutMs is the longest pause without data.
    static THttpResult Get(const QUrl& url, int timeoutMs, int64_t maxBytes, QByteArray* body);

    using TProgress = std::function<void(int percent)>;
    using TCancelled = std::function<bool()>;
    // GET into out. After every progress event: progress(percent), then cancelled(); when that
    // answers true the connection is closed and the result is Cancelled.
    static THttpResult Download(const QUrl& url, QIODevice& out, int timeoutMs, int64_t maxBytes,
                                const TProgress& progress, const TCancelled& cancelled);

    // POST of form fields (application/x-www-form-urlencoded); Ok on a 2xx answer.
    static THttpResult PostForm(const QUrl& url, const QList<QPair<QString, QString>>& fields, int timeoutMs);

    // The percentage of a download: received × 100 / total rounded to the nearest (halves to even)
    // when total is known and not smaller than received, else 100.
    static int Percent(int64_t received, int64_t total);
};

} // namespace tallyrix
