/*
 * Turns transaction fields into grid cell text. Date and amount pattern strings are compiled into
 * token lists and section records when they are set, and all of them live in one function-local
 * ViewState. SetFormats copies either the view pair or the output pair into the current pair,
 * which ColumnValue reads. A date goes from an OLE Automation day number through a Julian day to
 * the tokens; an amount goes through RoundedDigits, which rounds the decimal text of the double,
 * then through putSection, which pads, groups and trims. Row makes a pair current itself, while
 * ColumnValue alone uses whichever pair was made current last.
 */
#include "model/ParsedTransactionView.h"

#include "model/ParsedTransaction.h"
#include "platform/Regional.h"

#include <QDate>
#include <QList>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace tallyrix {

namespace {

// ---- Date patterns --------------------------------------------------------------------------

struct DateToken {
    enum class Kind : std::uint8_t { Literal, DateSeparator, Day, Day2, Month, Month2, Year2, Year4 };
    Kind kind = Kind::Literal;
    QString text; // Literal only
};

// A compiled date pattern; a QList so that making it current shares it instead of copying it.
using CompiledDate = QList<DateToken>;

// Merges consecutive literal characters into one token, so ".-" becomes one Literal instead of
// two; empty text adds nothing.
void appendLiteral(CompiledDate& out, QStringView text) {
    if (text.isEmpty()) return;
    if (!out.isEmpty() && out.last().kind == DateToken::Kind::Literal)
        out.last().text += text;
    else
        out.append({DateToken::Kind::Literal, text.toString()});
}

// Letters are matched without regard to case, so "dd.mm.yyyy" compiles to Day2, ".", Month2, ".",
// Year4. A run of D or M longer than two still gives the two-digit kind, and a Y run of one or two
// gives Year2.
CompiledDate compileDate(const QString& pattern) {
    CompiledDate out;
    const qsizetype n = pattern.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = pattern.at(i);
        const char16_t upper = c.toUpper().unicode();
        // An unclosed quote takes the rest of the pattern as literal text and ends the scan.
        if (c == u'"' || c == u'\'') {
            const qsizetype close = pattern.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            appendLiteral(out, QStringView(pattern).mid(i + 1, end - i - 1));
            i = close < 0 ? n : close + 1;
            continue;
        }
        if (upper == u'D' || upper == u'M' || upper == u'Y') {
            qsizetype run = 1;
            while (i + run < n && pattern.at(i + run).toUpper().unicode() == upper)
                ++run;
            DateToken::Kind kind;
            if (upper == u'D')
                kind = run == 1 ? DateToken::Kind::Day : DateToken::Kind::Day2;
            else if (upper == u'M')
                kind = run == 1 ? DateToken::Kind::Month : DateToken::Kind::Month2;
            else
                kind = run <= 2 ? DateToken::Kind::Year2 : DateToken::Kind::Year4;
            out.append({kind, QString()});
            i += run;
            continue;
        }
        // Only an unquoted "/" follows the system separator; a quoted one stays a slash.
        if (c == u'/')
            out.append({DateToken::Kind::DateSeparator, QString()});
        else
            appendLiteral(out, QStringView(pattern).mid(i, 1));
        ++i;
    }
    return out;
}

// The separator of the system's short date pattern: its first character that is neither a letter
// nor a quote ("/" when it has none).
QChar systemDateSeparator() {
    const QString pattern = TRegional::ShortDatePattern();
    for (QChar c : pattern)
        if (!c.isLetter() && c != u'\'' && c != u'"') return c;
    return u'/';
}

// Writes the decimal digits of a non-negative value, zero-padded on the left to width; the do-loop
// prints 0 as "0". Day 5 at width 2 gives "05", year 987 at width 4 gives "0987", and 987 % 100 at
// width 2 gives "87".
void putNumber(QString& out, int value, int width) {
    char16_t buf[12];
    int len = 0;
    do {
        buf[len++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value > 0);
    for (int k = len; k < width; ++k)
        out += u'0';
    while (len > 0)
        out += QChar(buf[--len]);
}

// OLE Automation dates of 1 January 100 and of the day after 31 December 9999.
constexpr double kOleFirstDay = -657434;
constexpr double kOleAfterLastDay = 2958466;

QString formatDate(double ole, const CompiledDate& pattern) {
    // 0 stands for no date. The range bounds keep the year between 100 and 9999, so Year4 never
    // needs more than four digits.
    if (ole == 0 || !std::isfinite(ole) || ole < kOleFirstDay || ole >= kOleAfterLastDay) return QString();
    // Computed once. OLE day 0 is 30 December 1899, so 1.0 gives 31 December 1899, which the
    // start-up pattern prints as "12/31/1899". Truncation goes toward zero, so -1.5 gives day -1,
    // 29 December 1899.
    static const qint64 epoch = QDate(1899, 12, 30).toJulianDay();
    // The whole part is the day, on both sides of the epoch (the fraction is the time of day).
    const QDate date = QDate::fromJulianDay(epoch + static_cast<qint64>(std::trunc(ole)));
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);

    QString out;
    out.reserve(16);
    for (const DateToken& t : pattern) {
        switch (t.kind) {
        case DateToken::Kind::Literal:
            out += t.text;
            break;
        case DateToken::Kind::DateSeparator:
            // The separator is looked up again for every DateSeparator token as it prints.
            out += systemDateSeparator();
            break;
        case DateToken::Kind::Day:
            putNumber(out, day, 1);
            break;
        case DateToken::Kind::Day2:
            putNumber(out, day, 2);
            break;
        case DateToken::Kind::Month:
            putNumber(out, month, 1);
            break;
        case DateToken::Kind::Month2:
            putNumber(out, month, 2);
            break;
        case DateToken::Kind::Year2:
            putNumber(out, year % 100, 2);
            break;
        case DateToken::Kind::Year4:
            putNumber(out, year, 4);
            break;
        }
    }
    return out;
}

// ---- Amount patterns ------------------------------------------------------------------------

// More decimals than a double holds say nothing; the cap also bounds the digit buffer below.
constexpr int kMaxDecimals = 20;

// One section of an amount pattern, with the quotes already removed from prefix and suffix.
struct AmountSection {
    QString prefix;      // literal text before the number
    QString suffix;      // literal text after it
    int minWhole = 0;    // "0"s before the point
    int minDecimals = 0; // decimals always printed
    int maxDecimals = 0; // decimals printed when not zero
    bool grouping = false;
};

struct CompiledAmount {
    AmountSection positive;
    AmountSection negative;
    bool hasNegative = false;
    bool general = false; // the empty pattern
};

// Text before the first digit or point goes to prefix, and later text goes to suffix. Each "0"
// after the point raises minDecimals to the count so far, so "#.#0" gives min 2, while "0.0#"
// gives min 1 and max 2. A "," anywhere sets grouping, and a second "." is literal text. For
// example, ",0.00" gives minWhole 1, two decimals and grouping.
AmountSection compileSection(QStringView section) {
    AmountSection out;
    bool numberSeen = false;
    bool afterPoint = false;
    const qsizetype n = section.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = section.at(i);
        QString& literal = numberSeen ? out.suffix : out.prefix;
        if (c == u'"' || c == u'\'') {
            const qsizetype close = section.indexOf(c, i + 1);
            const qsizetype end = close < 0 ? n : close;
            literal += section.mid(i + 1, end - i - 1);
            // i lands on the closing quote, or at the end, and the loop's ++i steps past it.
            i = end;
        } else if (c == u'0' || c == u'#') {
            numberSeen = true;
            if (afterPoint) {
                // Decimals past the cap are ignored, which keeps RoundedDigits inside its buffer.
                if (out.maxDecimals < kMaxDecimals) ++out.maxDecimals;
                if (c == u'0') out.minDecimals = out.maxDecimals;
            } else if (c == u'0') {
                ++out.minWhole;
            }
        } else if (c == u'.' && !afterPoint) {
            numberSeen = true;
            afterPoint = true;
        } else if (c == u',') {
            out.grouping = true;
        } else {
            literal += c;
        }
    }
    return out;
}

// Splits at the ";"s outside quotes.
QList<QStringView> splitSections(const QString& pattern) {
    // Returns at least one view, and each view points into pattern. A trailing ";" yields an empty
    // last view, so "0;(0)" gives "0" and "(0)".
    QList<QStringView> out;
    qsizetype start = 0;
    QChar quote;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            out.append(QStringView(pattern).mid(start, i - start));
            start = i + 1;
        }
    }
    out.append(QStringView(pattern).mid(start));
    return out;
}

// An empty second section, as in "0.00;", leaves hasNegative false, so negatives print with "-" in
// front of the first section.
CompiledAmount compileAmount(const QString& pattern) {
    CompiledAmount out;
    if (pattern.isEmpty()) {
        out.general = true;
        return out;
    }
    const QList<QStringView> sections = splitSections(pattern);
    out.positive = compileSection(sections.at(0));
    // Sections after the second have no meaning here.
    if (sections.size() > 1 && !sections.at(1).isEmpty()) {
        out.negative = compileSection(sections.at(1));
        out.hasNegative = true;
    }
    return out;
}

// The decimal digits of a magnitude rounded to a number of decimals, half away from zero, as read
// from the shortest fixed-notation text that gives back the same double.
struct RoundedDigits {
    // '0' in front takes a carry; the largest double has 309 whole digits.
    char digits[1 + 320 + kMaxDecimals];
    int first = 0;    // first whole digit that is not a leading zero
    int wholeEnd = 0; // one past the last whole digit
    int end = 0;      // one past the last decimal
    bool zero = true; // every digit is 0

    // Takes the whole digits from the text, then exactly decimals digits, padding with '0' where
    // the text ends. It rounds up when the next digit is 5 or more, carrying left through 9s into
    // the leading '0'. For example, 9.995 at 2 decimals reads "0999", then sees 5 and becomes
    // "1000", that is 10.00. If to_chars fails, the text counts as empty and the value as zero.
    RoundedDigits(double magnitude, int decimals) {
        char text[400];
        const auto [stop, ec] = std::to_chars(text, text + sizeof text, magnitude, std::chars_format::fixed);
        const char* const last = ec == std::errc() ? stop : text;
        const char* p = text;
        int n = 0;
        digits[n++] = '0';
        for (; p != last && *p != '.'; ++p)
            digits[n++] = *p;
        wholeEnd = n;
        if (p != last) ++p; // the point
        for (int k = 0; k < decimals; ++k)
            digits[n++] = p != last ? *p++ : '0';
        end = n;
        if (p != last && *p >= '5') {
            int k = n - 1;
            while (digits[k] == '9')
                digits[k--] = '0';
            ++digits[k];
        }
        // For values below 1, first reaches wholeEnd and no whole digit is left; putSection's
        // padding then supplies the "0".
        while (first < wholeEnd && digits[first] == '0')
            ++first;
        for (int k = first; k < end && zero; ++k)
            zero = digits[k] == '0';
    }
};

// Expects d to be built with s.maxDecimals. Trailing zero decimals beyond minDecimals are dropped,
// so 2.50 prints "2.5" with "0.0#" and "2.50" with "0.00". A separator follows each digit that has
// a multiple of three digits after it, so 1234567 gives 1,234,567 when the separator is a comma.
void putSection(QString& out, const AmountSection& s, const RoundedDigits& d) {
    const QChar thousands = TRegional::ThousandSeparator();
    const int wholeDigits = d.wholeEnd - d.first;
    const int padding = std::max(0, s.minWhole - wholeDigits);
    const int wholeCount = padding + wholeDigits;
    int decimals = s.maxDecimals;
    while (decimals > s.minDecimals && d.digits[d.wholeEnd + decimals - 1] == '0')
        --decimals;

    // One separator per three whole digits is enough room; the reservation only avoids regrowth.
    out.reserve(out.size() + s.prefix.size() + s.suffix.size() + wholeCount + wholeCount / 3 + decimals + 1);
    out += s.prefix;
    for (int k = 0; k < wholeCount; ++k) {
        out += QChar(k < padding ? u'0' : static_cast<char16_t>(d.digits[d.first + k - padding]));
        const int left = wholeCount - 1 - k;
        if (s.grouping && left > 0 && left % 3 == 0) out += thousands;
    }
    if (decimals > 0) {
        out += TRegional::DecimalSeparator();
        for (int k = 0; k < decimals; ++k)
            out += QChar(static_cast<char16_t>(d.digits[d.wholeEnd + k]));
    }
    out += s.suffix;
}

QString formatGeneral(double value) {
    char text[400];
    const auto [stop, ec] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    QString out = QString::fromLatin1(text, ec == std::errc() ? stop - text : 0);
    out.replace(u'.', TRegional::DecimalSeparator());
    return out;
}

QString formatAmount(double value, const CompiledAmount& pattern) {
    // Not finite or -0: a plain zero.
    if (!std::isfinite(value) || value == 0) value = 0;
    if (pattern.general) return formatGeneral(value);
    QString out;
    // A negative is rounded with the decimals of the section that will print it. For example,
    // -1.234 with ",0.00" and no negative section prints "-1.23".
    if (value < 0) {
        const AmountSection& section = pattern.hasNegative ? pattern.negative : pattern.positive;
        const RoundedDigits digits(-value, section.maxDecimals);
        if (!digits.zero) {
            if (!pattern.hasNegative) out += u'-';
            putSection(out, section, digits);
            return out;
        }
        value = 0; // rounds to zero: printed as zero, without a sign
    }
    putSection(out, pattern.positive, RoundedDigits(value, pattern.positive.maxDecimals));
    return out;
}

// ---- Module state ---------------------------------------------------------------------------

struct ViewState {
    // Each of the four patterns is compiled once, by its setter or by reset.
    CompiledDate viewDate;
    CompiledAmount viewAmount;
    CompiledDate outputDate;
    CompiledAmount outputAmount;
    // The patterns ColumnValue uses, copied from the view or output ones by SetFormats.
    CompiledDate date;
    CompiledAmount amount;

    // The start-up patterns: month/day/year with literal slashes, amounts with two decimals,
    // grouped for display.
    void reset() {
        // The quoted slashes make the start-up date print "/" whatever the system separator is.
        viewDate = compileDate(QStringLiteral(R"(MM"/"DD"/"YYYY)"));
        outputDate = viewDate;
        viewAmount = compileAmount(QStringLiteral(",0.00;-,0.00"));
        // The output amount pattern has no ",", so exported amounts carry no thousands separators.
        outputAmount = compileAmount(QStringLiteral("0.00;-0.00"));
        date = viewDate;
        amount = viewAmount;
    }
};

// Initialised on the first call through reset(), so the start-up patterns hold before any setter
// runs.
ViewState& state() {
    static ViewState s = [] {
        ViewState init;
        init.reset();
        return init;
    }();
    return s;
}

// Columns 0 to 14 are fixed fields, followed by 8 amount and category pairs, 31 columns in all,
// matching Header.
constexpr int kFirstSplitColumn = 15;
constexpr int kSplitParts = 8;
constexpr int kColumnCount = kFirstSplitColumn + 2 * kSplitParts;

} // namespace

const QStringList& TParsedTransactionView::Header() {
    static const QStringList header = [] {
        QStringList h{QStringLiteral("Row #"),        QStringLiteral("Date"),
                      QStringLiteral("Amount"),       QStringLiteral("Deposit"),
                      QStringLiteral("Withdrawal"),   QStringLiteral("Name (Payee/r)"),
                      QStringLiteral("Memo"),         QStringLiteral("Doc/Check #"),
                      QStringLiteral("Balance"),      QStringLiteral("Unique Trans. ID"),
                      QStringLiteral("Currency"),     QStringLiteral("Bank ID"),
                      QStringLiteral("DEBIT/CREDIT"), QStringLiteral("Account Type"),
                      QStringLiteral("Account #")};
        // Appends the split captions in the same amount-then-category order that ColumnValue uses
        // for split columns.
        for (int part = 1; part <= kSplitParts; ++part) {
            h.append(QStringLiteral("Split %1").arg(part));
            h.append(QStringLiteral("Split Category %1").arg(part));
        }
        return h;
    }();
    return header;
}

const QStringList& TParsedTransactionView::RightColumns() {
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("Row #"),
                      QStringLiteral("Debit"),
                      QStringLiteral("Credit"),
                      QStringLiteral("Amount"),
                      QStringLiteral("Price"),
                      QStringLiteral("Rate"),
                      QStringLiteral("Quantity of Shares"),
                      QStringLiteral("Commission"),
                      QStringLiteral("Withdrawal"),
                      QStringLiteral("Deposit"),
                      QStringLiteral("Balance")};
        for (int part = 1; part <= kSplitParts; ++part)
            c.append(QStringLiteral("Split %1").arg(part));
        return c;
    }();
    return columns;
}

QStringList& TParsedTransactionView::Row(const TParsedTransaction& T, bool output, QStringList& existingRow) {
    existingRow.clear();
    // This also changes the current patterns for any later ColumnValue call, not only for this
    // row.
    SetFormats(output);
    const qsizetype columns = Header().size();
    existingRow.reserve(columns);
    for (int n = 0; n < columns; ++n)
        existingRow.append(ColumnValue(T, n));
    return existingRow;
}

QString TParsedTransactionView::ColumnValue(const TParsedTransaction& T, int N) {
    const ViewState& s = state();
    switch (N) {
    case 0:
        return QString::number(T.Row());
    case 1:
        return formatDate(T.Date(), s.date);
    case 2:
        return formatAmount(T.Amount(), s.amount);
    case 3:
        // Deposit and withdrawal cells stay empty for 0, while the Amount and Balance cells print
        // their zero.
        return T.AmountIn() == 0 ? QString() : formatAmount(T.AmountIn(), s.amount);
    case 4:
        return T.AmountOut() == 0 ? QString() : formatAmount(T.AmountOut(), s.amount);
    case 5:
        return T.MappedPayee();
    case 6:
        return T.Memo();
    case 7:
        return T.CheckNum();
    case 8:
        return formatAmount(T.Balance(), s.amount);
    case 9:
        return T.Reference();
    case 10:
        return T.Currency();
    case 11:
        return T.BankID();
    case 12:
        return T.TransType();
    case 13:
        return T.AccountRawType();
    case 14:
        return T.AccountID();
    default:
        break;
    }
    if (N < kFirstSplitColumn || N >= kColumnCount) return QString();
    // Split columns come in pairs: the part's amount, then its category.
    const int part = (N - kFirstSplitColumn) / 2;
    if ((N - kFirstSplitColumn) % 2 == 0) return formatAmount(T.GetSplitAmounts(part), s.amount);
    return T.GetSplitCategory(part);
}

void TParsedTransactionView::SetFormats(bool output) {
    ViewState& s = state();
    s.date = output ? s.outputDate : s.viewDate;
    s.amount = output ? s.outputAmount : s.viewAmount;
}

void TParsedTransactionView::SetViewDateFormat(const QString& s) {
    // The setters compile at once; the new pattern reaches ColumnValue only through SetFormats or
    // Row.
    state().viewDate = compileDate(s);
}

void TParsedTransactionView::SetViewAmountFormat(const QString& s) {
    state().viewAmount = compileAmount(s);
}

void TParsedTransactionView::SetOutputDateFormat(const QString& s) {
    state().outputDate = compileDate(s);
}

void TParsedTransactionView::SetOutputAmountFormat(const QString& s) {
    state().outputAmount = compileAmount(s);
}

void TParsedTransactionView::ResetFormats() {
    state().reset();
}

QString TParsedTransactionView::FormatDate(double oleDate, const QString& pattern) {
    // The pattern is compiled for this call only, and the module state is left untouched.
    return formatDate(oleDate, compileDate(pattern));
}

QString TParsedTransactionView::FormatAmount(double value, const QString& pattern) {
    return formatAmount(value, compileAmount(pattern));
}

} // namespace tallyrix
