#pragma once

#include <QString>

namespace tallyrix {

// The day/month order a date column shows, gathered row by row from texts of the form 1-2 digits,
// a separator, 1-2 digits, the same separator, 2-4 digits (a time may follow).
//
// A first number over 12 shows day first, a second number over 12 month first. When no row
// decides, dates written with points (dd.mm.yy, dd.mm.yyyy) are day first; others may be decided
// by their sequence: a statement runs in date order over days or weeks, so where the dates read
// one way stay in order (rising or falling) and the other way do not, or both stay in order but one
// way spans less than half the time of the other, that way is the file's order.
class TDayMonthOrder {
public:
    void Add(const QString& text);

    // Whether the column held dates of the form this looks at.
    bool SawDates() const { return FDates > 0; }

    // 0 month first, 1 day first (the indexes of the default date formats), -1 undecided.
    int Order() const;
    // The order the sequence alone shows (-1: it shows none), and the span in days of the dates
    // read month first and day first (months counted as 31 days).
    int SequenceOrder() const;
    int Span(int order) const;
    bool InOrder(int order) const { return FReading[order == 0 ? 0 : 1].InOrder(); }
    int Dates() const { return FDates; }
    int Deciding(int order) const { return order == 0 ? FMonthFirst : FDayFirst; }

private:
    // The dates of the undecided rows read one way: still in order, rising or falling, and their
    // range, as a key that grows with the date (year, month and day of 31).
    struct TReading {
        int Previous = -1;
        bool Rising = true;
        bool Falling = true;
        int Lowest = 0;
        int Highest = 0;
        void Add(int key);
        bool InOrder() const { return Rising || Falling; }
    };
    int FDates = 0;
    int FDotted = 0;
    int FDayFirst = 0;
    int FMonthFirst = 0;
    int FUndecided = 0;
    TReading FReading[2]; // month first, day first
};

} // namespace tallyrix
