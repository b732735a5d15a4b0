#include "platform/Clock.h"

#include <QElapsedTimer>
#include <cmath>

namespace tallyrix {

namespace {

const QDate kOleEpoch(1899, 12, 30);

struct ClockState {
    QDateTime fixedNow;
    int fixedOffset{TClock::kRealOffset};
    std::function<std::uint32_t()> tickSource;
};

ClockState& state() {
    static ClockState s;
    return s;
}

QElapsedTimer& processTimer() {
    static QElapsedTimer t = [] {
        QElapsedTimer timer;
        timer.start();
        return timer;
    }();
    return t;
}

// Asking the system for the local time zone costs a file check per call here, and callers ask
// once per written row: the local offset is looked up at most once a second and applied to the
// cheap UTC clock. One cache per thread: the QBO writer formats on two.
struct TOffsetCache {
    qint64 knownUntil = 0;
    int seconds = 0;
};

TOffsetCache& offsetCache() {
    thread_local TOffsetCache cache;
    return cache;
}

} // namespace

QDateTime TClock::Now() {
    const ClockState& s = state();
    if (s.fixedNow.isValid()) return s.fixedNow;
    int offset = 0;
    const qint64 utc = NowMSecs(offset);
    // The result carries the local offset, so its date and time are the local ones.
    return QDateTime::fromMSecsSinceEpoch(utc, Qt::OffsetFromUTC, offset);
}

qint64 TClock::NowMSecs(int& offsetSeconds) {
    const ClockState& s = state();
    if (s.fixedNow.isValid()) {
        offsetSeconds = s.fixedNow.offsetFromUtc();
        return s.fixedNow.toMSecsSinceEpoch();
    }
    TOffsetCache& cache = offsetCache();
    const qint64 utc = QDateTime::currentMSecsSinceEpoch();
    if (utc >= cache.knownUntil || utc < cache.knownUntil - 1000) {
        const QDateTime local = QDateTime::fromMSecsSinceEpoch(utc, Qt::LocalTime);
        cache.seconds = local.offsetFromUtc();
        cache.knownUntil = utc + 1000;
    }
    offsetSeconds = cache.seconds;
    return utc;
}

double TClock::NowOle() {
    return ToOle(Now());
}

int TClock::UtcOffsetSeconds() {
    const ClockState& s = state();
    if (s.fixedOffset != kRealOffset) return s.fixedOffset;
    return QDateTime::currentDateTime().offsetFromUtc();
}

std::uint32_t TClock::TickCount() {
    const ClockState& s = state();
    if (s.tickSource) return s.tickSource();
    return static_cast<std::uint32_t>(processTimer().elapsed());
}

void TClock::SetNow(const QDateTime& fixedLocal) {
    state().fixedNow = fixedLocal;
}
void TClock::SetUtcOffsetSeconds(int seconds) {
    state().fixedOffset = seconds;
}
void TClock::SetTickSource(std::function<std::uint32_t()> source) {
    state().tickSource = std::move(source);
}

void TClock::Reset() {
    state() = ClockState{};
}

double TClock::ToOle(const QDateTime& local) {
    const double days = static_cast<double>(kOleEpoch.daysTo(local.date()));
    const double frac = local.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the fraction counts away from zero, as OLE dates do.
    return days >= 0 ? days + frac : days - frac;
}

QDateTime TClock::FromOle(double ole) {
    const double whole = std::trunc(ole);
    const double frac = std::fabs(ole - whole);
    qint64 ms = std::llround(frac * 86400000.0);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= 86400000) {
        ms -= 86400000;
        days += ole >= 0 ? 1 : -1;
    }
    return QDateTime(kOleEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

} // namespace tallyrix
