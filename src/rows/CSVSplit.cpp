// Splitting one source line into cells, and dropping the blank lines above a table.
//
// The splitter runs on every line of every statement, so it never appends character by character:
// a field is a range of the line (or, when quote characters inside it are dropped or doubled
// quotes are folded, a few ranges joined in one reused buffer). A cell that is one range shares
// the line's memory; only a joined one costs an allocation.
#include "rows/CSVParser.h"

#include "parsing/DateHelper.h"
#include "parsing/SharedText.h"
#include "parsing/TextScan.h"

#include <bit>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyrix {

namespace {

using textscan::trimLow;

constexpr char16_t kQuote = u'"';

// Non-breaking spaces count as blanks; U+C2A0 is what a UTF-8 non-breaking space (C2 A0) becomes
// when its two bytes are read as one UTF-16 unit.
inline bool isNonBreakingSpace(char16_t c) {
    return c == 0x00A0 || c == 0xC2A0;
}

#if defined(__SSE2__)
// Which of the eight units from p equal a or b: two bits per unit, the lowest for the first.
inline unsigned matchesOfEight(const char16_t* p, __m128i a, __m128i b) {
    const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i either = _mm_or_si128(_mm_cmpeq_epi16(units, a), _mm_cmpeq_epi16(units, b));
    return static_cast<unsigned>(_mm_movemask_epi8(either));
}
#endif

// Every line is looked at: eight units at a time where the processor can.
bool holdsNonBreakingSpace(QStringView s) {
    const char16_t* p = s.utf16();
    const qsizetype n = s.size();
    qsizetype i = 0;
#if defined(__SSE2__)
    const __m128i plain = _mm_set1_epi16(0x00A0);
    const __m128i misread = _mm_set1_epi16(static_cast<short>(0xC2A0));
    for (; i + 8 <= n; i += 8)
        if (matchesOfEight(p + i, plain, misread)) return true;
#endif
    for (; i < n; ++i)
        if (isNonBreakingSpace(p[i])) return true;
    return false;
}

// The field being collected: nothing yet, one range of the line, or the buffer once a second
// range has to be joined to the first.
class TFieldBuilder {
public:
    explicit TFieldBuilder(QStringView text) : FText(text) {}

    void Add(qsizetype from, qsizetype to) {
        if (to <= from) return;
        if (FBuffered) {
            FBuffer.append(FText.sliced(from, to - from));
        } else if (FRangeEnd > FRangeStart) {
            FBuffer.resize(0);
            FBuffer.append(FText.sliced(FRangeStart, FRangeEnd - FRangeStart));
            FBuffer.append(FText.sliced(from, to - from));
            FBuffered = true;
        } else {
            FRangeStart = from;
            FRangeEnd = to;
        }
    }

    QStringView Text() const {
        if (FBuffered) return FBuffer;
        return FText.sliced(FRangeStart, FRangeEnd - FRangeStart);
    }

    void Reset() {
        FBuffered = false;
        FRangeStart = FRangeEnd = 0;
    }

private:
    QStringView FText;
    QString FBuffer;
    bool FBuffered = false;
    qsizetype FRangeStart = 0;
    qsizetype FRangeEnd = 0;
};

// The cells of one split: position used of cells is the next to write. The strings the previous
// split left there are written over when nothing else holds them (the cells a row only inspects,
// such as its amounts, cost no allocation line after line); a cell kept elsewhere is replaced.
struct TCellSlots {
    QStringList& cells;
    qsizetype used = 0;

    QString& Put(QStringView v) {
        if (used == cells.size()) {
            cells.append(v.toString());
        } else {
            QString& cell = cells[used];
            if (cell.isDetached() && cell.capacity() >= v.size()) {
                cell.resize(v.size());
                if (!v.isEmpty()) std::memcpy(cell.data(), v.data(), v.size() * sizeof(QChar));
            } else {
                cell = v.toString();
            }
        }
        return cells[used++];
    }
    QString& Share(const QString& text) {
        if (used == cells.size())
            cells.append(text);
        else
            cells[used] = text;
        return cells[used++];
    }
    // The range v of line (which it lies within), sharing line's memory. The piece the previous
    // split left in the slot is moved to the new range when it shares that memory too, as it does
    // line after line of one file: no reference is counted up or down.
    QString& ShareRange(const QString& line, QStringView v) {
        if (used < cells.size() && MovePiece(cells[used], line, v)) return cells[used++];
        return Share(SharedOrCopied(line, v));
    }
    // A piece made for this cell takes its slot without another reference count.
    QString& Share(QString&& text) {
        if (used == cells.size())
            cells.append(std::move(text));
        else
            cells[used].swap(text);
        return cells[used++];
    }
    // Drops the cells of the previous split that this one did not write.
    void Finish() {
        if (used < cells.size()) cells.resize(used);
    }
};

// Trims the field, peels off surrounding pairs of quotes, trims again and appends it. The first
// cell that is a date written with "/" or "-" stops dots from counting as date separators, so
// that amounts like 3.25 in the same file are not taken for dates.
void emitCell(QStringView field, TCellSlots& cells, const QString& line) {
    QStringView v = trimLow(field);
    while (v.size() >= 3 && v.front() == kQuote && v.back() == kQuote)
        v = v.sliced(1, v.size() - 2);
    v = trimLow(v);
    // A cell that is a range of the line shares the line's memory instead of copying it (the memo
    // a transaction keeps is then no allocation of its own, and a line that is one huge cell is
    // not copied each time it is split); a cell joined from several ranges, or from a line whose
    // blanks had to be mapped, is written into a slot.
    const QString& cell = LiesWithin(v, line) ? cells.ShareRange(line, v) : cells.Put(v);
    if (v.isEmpty() || !TDateHelper::IsDotConsideredAsSeparator()) return;
    if (TDateHelper::IsDate(cell) && (v.contains(u'/') || v.contains(u'-')))
        TDateHelper::ConsiderDotAsSeparator(false);
}

} // namespace

void SplitCSVLine(const QString& line, QStringList& cellList, QChar separator) {
    if (line.isEmpty()) {
        cellList.clear();
        return;
    }
    TCellSlots cells{cellList};

    QStringView text = trimLow(line);
    // A whole line wrapped in one pair of quotes: "a,b,c" with no quote inside.
    if (text.size() >= 2 && text.front() == kQuote && text.back() == kQuote) {
        const QStringView inner = text.sliced(1, text.size() - 2);
        if (inner.contains(separator) && !inner.contains(QChar(kQuote))) text = inner;
    }
    // Positions past the end of the trimmed text hold no character: they add nothing, and the
    // last field is emitted when the scan runs out, so they need no loop of their own.
    QString mapped;
    if (holdsNonBreakingSpace(text)) {
        mapped = text.toString();
        for (QChar& c : mapped)
            if (isNonBreakingSpace(c.unicode())) c = u' ';
        text = mapped;
    }

    const char16_t sep = separator.unicode();
    const QChar* p = text.data();
    const qsizetype n = text.size();
    TFieldBuilder field(text);
    bool inQuotes = false;
    qsizetype runStart = 0;          // start of the characters not yet added to the field
    qsizetype separatorEndedAt = -1; // position of the last separator that ended a field
#if defined(__SSE2__)
    const __m128i sepUnits = _mm_set1_epi16(static_cast<short>(sep));
    const __m128i quoteUnits = _mm_set1_epi16(static_cast<short>(kQuote));
#endif
    for (qsizetype i = 0; i < n; ++i) {
#if defined(__SSE2__)
        // Only quotes and separators do anything below: runs of other characters are passed
        // over eight at a time, straight to the next quote or separator.
        if (i + 8 <= n) {
            const auto* units = reinterpret_cast<const char16_t*>(p + i);
            const unsigned mask = matchesOfEight(units, sepUnits, quoteUnits);
            if (mask == 0) {
                i += 7;
                continue;
            }
            i += std::countr_zero(mask) / 2;
        }
#endif
        const char16_t c = p[i].unicode();
        if (c == kQuote) {
            if (!inQuotes) {
                field.Add(runStart, i);
                runStart = i + 1;
                inQuotes = true;
            } else if (i + 1 < n && p[i + 1].unicode() == kQuote) {
                // A doubled quote inside quotes stands for one quote.
                field.Add(runStart, i + 1);
                runStart = i + 2;
                ++i;
            } else {
                field.Add(runStart, i);
                runStart = i + 1;
                inQuotes = false;
            }
        } else if (c == sep && !inQuotes) {
            field.Add(runStart, i);
            emitCell(field.Text(), cells, line);
            field.Reset();
            runStart = i + 1;
            separatorEndedAt = i;
        }
    }
    if (n > 0 && separatorEndedAt == n - 1) {
        // A separator in the last position opens one more, empty field.
        cells.Share(QString());
        cells.Finish();
        return;
    }
    field.Add(runStart, n);
    emitCell(field.Text(), cells, line);
    cells.Finish();
}

void DeleteLeadingBlankLines(QStringList& lines) {
    qsizetype blank = 0;
    while (blank < lines.size() && trimLow(lines.at(blank)).isEmpty())
        ++blank;
    if (blank > 0) lines.remove(0, blank);
}

} // namespace tallyrix
