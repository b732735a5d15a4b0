#include "detect/LineCells.h"

#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/TextScan.h"
#include "platform/Regional.h"

#include <algorithm>
#include <iterator>

namespace tallyrix {
namespace detail {
namespace {

// A character of a value as the matcher compares it (upper-cased), or -1 when it drops it.
int Compared(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') return u - 32;
    if (TMatchHelper::IsDroppedFromValue(c)) return -1;
    return u < 0x80 ? u : c.toUpper().unicode();
}

constexpr char16_t kQuote = u'"';

// The blanks SplitCSVLine reads as blanks: U+00A0, and U+C2A0 (a UTF-8 C2 A0 read as one unit).
bool IsNonBreakingSpace(char16_t u) {
    return u == 0x00A0 || u == 0xC2A0;
}

} // namespace

bool ContainsKeyword(const QString& value, const QString& keywords) {
    return TMatchHelper::Match(value, keywords, false, false, QString());
}

bool StartsWithKeyword(const QString& value, const QString& keywords) {
    return TMatchHelper::Match(value, keywords, false, true, QString());
}

const QString& OpeningBalanceKeyword() {
    static const QString text = QStringLiteral("\"OPENING BALANCE\"");
    return text;
}

// Match(line, OPENING BALANCE) in contains mode without building the normalised line: from each
// "O" the characters the matcher keeps are compared with the keyword, those it drops are passed
// over. (The "payment s" rewrite of the matcher cannot make or break this keyword, which holds no
// "T" followed by "S".)
bool ContainsOpeningBalance(QStringView line) {
    static constexpr char16_t kWord[] = u"OPENINGBALANCE";
    constexpr qsizetype kLength = std::size(kWord) - 1;
    // Most lines hold no "B" in any case, which a plain character search shows quickly, unless
    // some character beyond ASCII is compared as "B" (checked once over all of them).
    static const bool onlyAsciiB = [] {
        for (char32_t u = 0x80; u <= 0xFFFF; ++u)
            if (Compared(QChar(char16_t(u))) == u'B') return false;
        return true;
    }();
    if (onlyAsciiB && !line.contains(u'B') && !line.contains(u'b')) return false;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = line[i].unicode();
        if (u != u'O' && u != u'o' && (u < 0x80 || Compared(line[i]) != u'O')) continue;
        qsizetype k = 1;
        for (qsizetype j = i + 1; j < n && k < kLength; ++j) {
            const int c = Compared(line[j]);
            if (c < 0) continue;
            if (c != kWord[k]) break;
            ++k;
        }
        if (k == kLength) return true;
    }
    return false;
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

bool HasAsciiDigit(const QString& text) {
    return std::any_of(text.cbegin(), text.cend(), IsAsciiDigit);
}

// 1-based position of the first ch in text, 0 when there is none.
qsizetype Position(const QString& text, QChar ch) {
    return text.indexOf(ch) + 1;
}

// Whether a number (normalised; cellSize is the length of the cell it came from) has two digits
// after its first point or comma, or, on a system with another decimal separator, after that one.
// A mark must be there: "10" or "-5" has none.
bool HasTwoDecimals(const QString& normalized, qsizetype cellSize, QChar decimal) {
    const qsizetype twoBack = normalized.size() - 2;
    if (twoBack > 0 && (twoBack == Position(normalized, u'.') || twoBack == Position(normalized, u',')))
        return true;
    return decimal != u'.' && cellSize - 2 > 0 && cellSize - 2 == Position(normalized, decimal);
}

bool IsValueCell(const QString& cell) {
    if (TDateHelper::IsDate(cell) || IsAmount(cell)) return true;
    const qsizetype colon = cell.indexOf(u':');
    if (colon < 0) return false;
    // What follows the label is copied only when it is short enough to be a value.
    const QStringView after = QStringView(cell).sliced(colon + 1).trimmed();
    if (after.size() > kMaxValueLength) return false;
    const QString value = after.toString();
    return TDateHelper::IsDate(value) || IsAmount(value);
}

void SplitAsSplitter(const QString& line, QChar separator, detail::TLineCells& cells) {
    detail::SplitLineCells(line, separator, cells);
    for (QStringView cell : cells.Cells) {
        if (!TDateHelper::IsDotConsideredAsSeparator()) break;
        if (cell.isEmpty() || (cell.size() > kMaxValueLength && cell.trimmed().size() > kMaxValueLength))
            continue;
        if (TDateHelper::IsDate(cell.toString()) && (cell.contains(u'/') || cell.contains(u'-')))
            TDateHelper::ConsiderDotAsSeparator(false);
    }
}

bool CannotReadAsDate(QStringView cell, bool dots) {
    qsizetype points = 0;
    qsizetype commas = 0;
    qsizetype minuses = 0;
    bool significant = false;
    bool numeric = true;
    for (QChar ch : cell) {
        const char16_t u = ch.unicode();
        if (u >= u'1' && u <= u'9')
            significant = true;
        else if (u == u'.')
            ++points;
        else if (u == u',')
            ++commas;
        else if (u == u'-')
            ++minuses;
        else if (u != u'0')
            numeric = false;
        if (significant && !numeric) return false;
    }
    // The parser screens for a digit 1 to 9, and none of its rewrites brings one in.
    if (!significant) return true;
    if (!numeric) return false;
    // With dots no date separator, a point left in a text of digits and marks ends the parse, and
    // such a text gives the rewrites before that check nothing to work on.
    if (points > 0 && !dots) return true;

    // Digits, one point or comma, digits, maybe a leading minus: the parse splits them into fields.
    if (points + commas != 1) return false;
    const bool negative = cell.front() == u'-';
    if (minuses != (negative ? 1 : 0)) return false;
    const qsizetype start = negative ? 1 : 0;
    const qsizetype mark = points > 0 ? cell.indexOf(u'.') : cell.indexOf(u',');
    const qsizetype wholeDigits = mark - start;
    const qsizetype fractionDigits = cell.size() - mark - 1;
    if (wholeDigits < 1 || fractionDigits < 1) return false;
    // The fields come from turning the marks into slashes; a separator made of digits would
    // change them.
    for (const QString& separator : TDateHelper::GetDateSeparators())
        if (HasAsciiDigit(separator)) return false;
    // The minus becomes a slash too: an empty first field leaves no order without an empty day,
    // month or year.
    if (negative) return true;
    // Three or more whole digits (100 and above): no month, and too long for a day. The year the
    // parser adds to the two fields is too long for a day as well when it has three digits or more.
    if (fractionDigits > 2 || wholeDigits < 3 || wholeDigits > 9 || cell.front() == u'0') return false;
    const int year = TDateHelper::DefaultYearToUse();
    return year <= 0 || year >= 100;
}

bool CannotReadAsDate(const QString& cell) {
    return CannotReadAsDate(QStringView(cell), TDateHelper::IsDotConsideredAsSeparator());
}

bool IsPlainAmount(const QString& cell) {
    const QChar decimal = TRegional::DecimalSeparator();
    if (decimal != u'.' && decimal != u',') return false;
    const qsizetype start = !cell.isEmpty() && cell.front() == u'-' ? 1 : 0;
    const qsizetype point = cell.size() - 3;
    if (point - start < 1 || point - start > 12 || cell[point] != u'.') return false;
    for (qsizetype i = start; i < cell.size(); ++i)
        if (i != point && !IsAsciiDigit(cell[i])) return false;
    return true;
}

void SplitLineCells(const QString& line, QChar separator, TLineCells& out) {
    out.Cells.clear();
    if (line.isEmpty()) return;

    QStringView text = textscan::trimLow(line);
    // A whole line wrapped in one pair of quotes with no quote inside.
    if (text.size() >= 2 && text.front() == kQuote && text.back() == kQuote) {
        const QStringView inner = text.sliced(1, text.size() - 2);
        if (inner.contains(separator) && !inner.contains(QChar(kQuote))) text = inner;
    }
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return IsNonBreakingSpace(c.unicode()); })) {
        out.Mapped = text.toString();
        for (QChar& c : out.Mapped)
            if (IsNonBreakingSpace(c.unicode())) c = u' ';
        text = out.Mapped;
    }
    // Fields joined from several ranges (quote characters dropped inside them) go to Joined. They
    // take at most the length of the text, so with that room reserved the views stay valid.
    const qsizetype n = text.size();
    out.Joined.resize(0);
    out.Joined.reserve(n);

    qsizetype rangeStart = 0;
    qsizetype rangeEnd = 0;
    qsizetype joinedStart = -1;
    auto add = [&](qsizetype from, qsizetype to) {
        if (to <= from) return;
        if (joinedStart >= 0) {
            out.Joined.append(text.sliced(from, to - from));
        } else if (rangeEnd > rangeStart) {
            joinedStart = out.Joined.size();
            out.Joined.append(text.sliced(rangeStart, rangeEnd - rangeStart));
            out.Joined.append(text.sliced(from, to - from));
        } else {
            rangeStart = from;
            rangeEnd = to;
        }
    };
    // Trims the field, peels off surrounding pairs of quotes and trims again.
    auto emit = [&] {
        QStringView v = joinedStart >= 0 ? QStringView(out.Joined).sliced(joinedStart)
                                         : text.sliced(rangeStart, rangeEnd - rangeStart);
        v = textscan::trimLow(v);
        while (v.size() >= 3 && v.front() == kQuote && v.back() == kQuote)
            v = v.sliced(1, v.size() - 2);
        out.Cells.push_back(textscan::trimLow(v));
        rangeStart = rangeEnd = 0;
        joinedStart = -1;
    };

    const char16_t sep = separator.unicode();
    bool inQuotes = false;
    qsizetype runStart = 0;
    qsizetype separatorEndedAt = -1;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c == kQuote) {
            if (!inQuotes) {
                add(runStart, i);
                runStart = i + 1;
                inQuotes = true;
            } else if (i + 1 < n && text[i + 1].unicode() == kQuote) {
                // A doubled quote inside quotes stands for one quote.
                add(runStart, i + 1);
                runStart = i + 2;
                ++i;
            } else {
                add(runStart, i);
                runStart = i + 1;
                inQuotes = false;
            }
        } else if (c == sep && !inQuotes) {
            add(runStart, i);
            emit();
            runStart = i + 1;
            separatorEndedAt = i;
        }
    }
    if (n > 0 && separatorEndedAt == n - 1) {
        // A separator in the last position opens one more, empty field.
        out.Cells.push_back(QStringView());
        return;
    }
    add(runStart, n);
    emit();
}

void ReadCell(QStringView raw, QString& cell) {
    const qsizetype n = raw.size();
    if (n > 0 && raw.front().unicode() > u' ' && raw.back().unicode() > u' ') {
        cell.resize(n);
        QChar* to = cell.data();
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t u = raw[i].unicode();
            if (u >= 0x80) break;
            to[i] = QChar(u >= u'a' && u <= u'z' ? char16_t(u - 32) : u);
        }
        if (i == n) return;
    }
    cell = raw.toString().trimmed().toUpper();
}

qsizetype FirstDataLine(const TCSVConfig& config) {
    const qsizetype header = config.CHasHeader ? 1 : 0;
    return config.StartLine > 1 ? header + config.StartLine - 1 : header;
}

} // namespace detail
} // namespace tallyrix
