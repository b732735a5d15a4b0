/*
 * Works out, row by row, whether a date column is written day first or month first. Add parses one
 * text and counts the rows that settle the order by themselves; it also feeds two TReading
 * trackers, which follow the same ambiguous dates read month first and day first. Order first
 * checks the rows that decide alone, then whether every date uses points, and only then asks
 * SequenceOrder, which compares the two trackers.
 */
#include "rows/DayMonthOrder.h"

#include "parsing/TextScan.h"

#include <algorithm>

namespace tallyrix {

void TDayMonthOrder::TReading::Add(int key) {
    // Keys are never negative, so Previous is below zero only before the first key, and that key
    // sets the range alone.
    if (Previous < 0) {
        Lowest = Highest = key;
    } else {
        Rising = Rising && key >= Previous;
        Falling = Falling && key <= Previous;
        Lowest = std::min(Lowest, key);
        Highest = std::max(Highest, key);
    }
    Previous = key;
}

void TDayMonthOrder::Add(const QString& text) {
    const QStringView t = textscan::trimLow(text);
    int first = 0;
    int second = 0;
    qsizetype i = 0;
    // Advances i over at most `most` digits and reports whether there was any; "123.4.2020" is
    // dropped because the third character, "3", is not a separator.
    auto number = [&](int& value, qsizetype most) {
        const qsizetype start = i;
        while (i < t.size() && i - start < most && t[i] >= u'0' && t[i] <= u'9')
            value = value * 10 + (t[i++].unicode() - u'0');
        return i > start;
    };
    if (!number(first, 2) || i >= t.size()) return;
    const QChar separator = t[i];
    if (separator != u'.' && separator != u'/' && separator != u'-') return;
    ++i;
    if (!number(second, 2) || i >= t.size() || t[i] != separator) return;
    ++i;
    int year = 0;
    const qsizetype yearStart = i;
    // Years of 1, 2 or 4 digits pass; three digits reject the row, and a fifth digit is caught by
    // the check below.
    if (!number(year, 4) || i - yearStart == 3) return;
    // A time, a closing point or nothing may follow; another digit may not.
    if (i < t.size() && t[i].isDigit()) return;
    ++FDates;
    if (separator == u'.') ++FDotted;
    // 25/03/2024 counts as day first and 03/25/2024 as month first; a row like 31/31/24 is counted
    // as a date but decides nothing.
    if (first > 12 && first <= 31 && second >= 1 && second <= 12) ++FDayFirst;
    if (second > 12 && second <= 31 && first >= 1 && first <= 12) ++FMonthFirst;
    if (first >= 1 && first <= 12 && second >= 1 && second <= 12) {
        ++FUndecided;
        // For 03/04/2024 the month-first key is 2024*372 + 2*31 + 3 = 752993 and the day-first key
        // is 2024*372 + 3*31 + 2 = 753023.
        FReading[0].Add(year * 372 + (first - 1) * 31 + second - 1);
        FReading[1].Add(year * 372 + (second - 1) * 31 + first - 1);
    }
}

int TDayMonthOrder::Span(int order) const {
    const TReading& r = FReading[order == 0 ? 0 : 1];
    return r.Highest - r.Lowest;
}

int TDayMonthOrder::SequenceOrder() const {
    // Two dates in order prove little; a rows' worth of one day proves nothing.
    if (FUndecided < 3) return -1;
    const bool monthInOrder = FReading[0].InOrder();
    const bool dayInOrder = FReading[1].InOrder();
    // Only one reading stays in order, so that reading is the file's order.
    if (monthInOrder != dayInOrder) return monthInOrder ? 0 : 1;
    if (!monthInOrder) return -1;
    const int month = Span(0);
    const int day = Span(1);
    // 01/02, 01/03 and 01/04 of one year span 2 read month first and 59 read day first, so 59 >
    // 2*2 and the answer is 0.
    if (month > 2 * day) return 1;
    if (day > 2 * month) return 0;
    return -1;
}

int TDayMonthOrder::Order() const {
    // A mix of day-first and month-first rows contradicts itself and gives -1 without looking
    // further.
    if (FDayFirst > 0 && FMonthFirst == 0) return 1;
    if (FMonthFirst > 0 && FDayFirst == 0) return 0;
    if (FDayFirst > 0 || FMonthFirst > 0) return -1;
    // Day, month and year joined by points are day first wherever they are written so.
    if (FDates > 0 && FDotted == FDates) return 1;
    return SequenceOrder();
}

} // namespace tallyrix
