#pragma once

// The shared corpus of real statement exports, used by the detection test and by the end-to-end
// test of the program: where it is, and which exports detection is known to read wrongly, with
// the reason.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace tallyrix::corpus {

// Beside the work tree (a fresh clone has shared/ next to it), or the machine's copy; empty when
// there is none.
inline QString Folder() {
    const QString besideTree = QStringLiteral(TALLYRIX_TEST_DATA "/../../../shared/corpus");
    if (QFileInfo::exists(besideTree + QStringLiteral("/truth"))) return QDir(besideTree).absolutePath();
    const QString machine = QStringLiteral("/work/shared/corpus");
    if (QFileInfo::exists(machine + QStringLiteral("/truth"))) return machine;
    return QString();
}

// Text exports whose layout detection reads wrongly, with the reason; tests report their misses
// instead of failing. The corpus runs on a month-first en-US system (decimal point, comma list
// separator).
struct TExpectedMiss {
    const char* id;
    const char* reason;
};
inline constexpr TExpectedMiss kDetectionMisses[] = {
    {"b2y-nl-rabobank", "a row without its opening quote is joined with the next line by the reader"},
    {"b2y-sg-posb", "a matter of choice: one row, no header, no balance: nothing tells a debit column from a "
                    "signed amount column, and the amount is read as signed"},
    {"ofxs-de-ing-diba", "a matter of choice: the truth takes the value date (as for the Sparkasse exports), "
                         "detection the first date column, Buchung (the booking date)"},
    {"ofxs-nl-asn", "a matter of choice: no header and three date columns; the truth takes the twelfth "
                    "column, detection the first date column, which differs on one row (amounts all right)"},
};

// The reason of a known miss in list, nullptr when id is not listed.
template <typename List> const char* MissReason(const List& list, const QString& id) {
    for (const TExpectedMiss& miss : list)
        if (id == QLatin1String(miss.id)) return miss.reason;
    return nullptr;
}

} // namespace tallyrix::corpus
