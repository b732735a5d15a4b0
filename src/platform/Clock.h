#pragma once

#include <QDateTime>
#include <cstdint>
#include <functional>

namespace tallyrix {

// The process clock: local time now, the local offset from UTC now, and a millisecond tick
// counter. Tests fix any of them; production code never calls QDateTime::currentDateTime itself.
class TClock {
public:
    static QDateTime Now();
    // The same moment as milliseconds since the epoch, with the local offset from UTC in seconds
    // (daylight saving included), without building a QDateTime: for callers that ask once per
    // written row and only need the local time when the millisecond changed.
    static qint64 NowMSecs(int& offsetSeconds);
    // Now as an OLE Automation date (days since 30 December 1899, time as the fraction).
    static double NowOle();
    // Seconds east of UTC of the local time zone at this moment, daylight saving included.
    static int UtcOffsetSeconds();
    // Milliseconds since an arbitrary start, wrapping at 2^32 like the Windows tick counter.
    static std::uint32_t TickCount();

    // A fixed local time (invalid = the real clock again).
    static void SetNow(const QDateTime& fixedLocal);
    // A fixed offset from UTC in seconds; kRealOffset gives the real one again.
    static void SetUtcOffsetSeconds(int seconds);
    static void SetTickSource(std::function<std::uint32_t()> source);
    // Back to the real clock, offset and tick counter.
    static void Reset();

    static constexpr int kRealOffset = INT32_MIN;

    static double ToOle(const QDateTime& local);
    static QDateTime FromOle(double ole);
};

} // namespace tallyrix
