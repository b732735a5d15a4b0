#include "detect/Detection.h"
#include "detect/DetectionKeywords.h"

#include "rows/CSVParser.h"
#include "rows/CSVRow.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/TextScan.h"
#include "platform/Regional.h"

#include <QHash>
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

namespace tallyrix {
namespace {

bool gNoBodyDetection = false;

// Keyword tests in the three modes of TMatchHelper.
bool Contains(const QString& value, const QString& keywords) {
    return TMatchHelper::Match(value, keywords, false, false, QString());
}

bool StartsWith(const QString& value, const QString& keywords) {
    return TMatchHelper::Match(value, keywords, false, true, QString());
}

const QString& OpeningBalance() {
    static const QString text = QStringLiteral("\"OPENING BALANCE\"");
    return text;
}

// A character of a value as the matcher compares it (upper-cased), or -1 when it drops it.
int Compared(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'a' && u <= u'z') return u - 32;
    if (TMatchHelper::IsDroppedFromValue(c)) return -1;
    return u < 0x80 ? u : c.toUpper().unicode();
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

// Longer than any text the date and amount parsers read (after trimming): such a text is no date
// or amount, and they leave their state as it was.
constexpr qsizetype kMaxValueLength = 128;

// A cell that reads as a value (a date or an amount), also after a "Label:" prefix.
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

// The fields header detection looks for, in the order they are looked up.
enum class EField {
    Date,
    Credit,
    Debit,
    Amount,
    Check,
    Payee,
    Memo,
    Balance,
    Currency,
    AccountType,
    Address,
    BankID,
    Gross,
    Fee,
    Indicator,
    Cleared,
    Reference,
    Reimbursed,
    InvestmentAction,
    Price,
    SecurityName,
    Quantity,
    Commission,
    AmountTransferred,
    InvestmentItem,
    Ticker,
    Count
};

struct THeaderLookup {
    EField Field;
    QString detail::TDetectionKeywords::*Keywords;
    QString detail::TDetectionKeywords::*Negative;
    // Further keywords of the exact pass only (short words that would match inside other names).
    QString detail::TDetectionKeywords::*Exact = nullptr;
};

using K = detail::TDetectionKeywords;

// The lookups after the date, in order. The cleared column is looked up twice in a row, as the
// vocabulary has always done; the second lookup only runs when the first found nothing.
const THeaderLookup kLookups[] = {
    {EField::Credit, &K::Credit, &K::MoneyNegative, &K::CreditExact},
    {EField::Debit, &K::Debit, &K::MoneyNegative, &K::DebitExact},
    {EField::Amount, &K::Amount, nullptr},
    {EField::Check, &K::Check, &K::CheckNegative},
    {EField::Payee, &K::Payee, nullptr},
    {EField::Memo, &K::Memo, nullptr},
    {EField::Balance, &K::Balance, nullptr},
    {EField::Currency, &K::Currency, nullptr},
    {EField::AccountType, &K::AccountType, nullptr},
    {EField::Address, &K::Address, nullptr},
    {EField::BankID, &K::BankID, nullptr},
    {EField::Gross, &K::Gross, nullptr},
    {EField::Fee, &K::Fee, nullptr},
    {EField::Indicator, &K::Indicator, nullptr, &K::IndicatorExact},
    {EField::Cleared, &K::Cleared, nullptr},
    {EField::Cleared, &K::Cleared, nullptr},
    {EField::Reference, &K::Reference, nullptr},
    {EField::Reimbursed, &K::Reimbursed, nullptr},
    {EField::InvestmentAction, &K::InvestmentAction, nullptr},
    {EField::Price, &K::Price, nullptr},
    {EField::SecurityName, &K::SecurityName, nullptr},
    {EField::Quantity, &K::Quantity, nullptr},
    {EField::Commission, &K::Commission, nullptr},
    {EField::AmountTransferred, &K::AmountTransferred, nullptr},
    {EField::InvestmentItem, &K::InvestmentItem, nullptr},
    {EField::Ticker, &K::Ticker, nullptr},
};

// Where header detection writes each field (Gross and Fee are written apart).
QString* Target(TCSVConfig& c, EField f) {
    switch (f) {
    case EField::Date:
        return &c.DateField;
    case EField::Credit:
        return &c.AmountInField;
    case EField::Debit:
        return &c.AmountOutField;
    case EField::Amount:
        return &c.AmountField;
    case EField::Check:
        return &c.CheckField;
    case EField::Payee:
        return &c.NameField;
    case EField::Memo:
        return &c.MemoField;
    case EField::Balance:
        return &c.BalanceField;
    case EField::Currency:
        return &c.CurrencyField;
    case EField::AccountType:
        return &c.AccountTypeField;
    case EField::Address:
        return &c.AddressField;
    case EField::BankID:
        return &c.BankIDField;
    case EField::Indicator:
        return &c.ColumnTypeField;
    case EField::Cleared:
        return &c.ClearedField;
    case EField::Reference:
        return &c.ReferenceField;
    case EField::Reimbursed:
        return &c.ReimbursedField;
    case EField::InvestmentAction:
        return &c.InvestmentActionField;
    case EField::Price:
        return &c.PriceField;
    case EField::SecurityName:
        return &c.SecurityNameField;
    case EField::Quantity:
        return &c.QuantityField;
    case EField::Commission:
        return &c.CommissionField;
    case EField::AmountTransferred:
        return &c.AmountTransferredField;
    case EField::InvestmentItem:
        return &c.InvItemFIeld;
    case EField::Ticker:
        return &c.TickerField;
    case EField::Gross:
    case EField::Fee:
    case EField::Count:
        break;
    }
    return nullptr;
}

// The cells SplitCSVLine gives for line, as views, with the one effect it has on the date parser
// (a date cell written with "/" or "-" stops dots from counting as date separators), without a
// copy of any cell: a line of hundreds of megabytes is split for every candidate separator.
void SplitAsSplitter(const QString& line, QChar separator, detail::TLineCells& cells) {
    detail::SplitLineCells(line, separator, cells);
    for (QStringView cell : cells.Cells) {
        if (!TDateHelper::IsDotConsideredAsSeparator()) break;
        if (cell.isEmpty() || (cell.size() > kMaxValueLength && cell.trimmed().size() > kMaxValueLength)) continue;
        if (TDateHelper::IsDate(cell.toString()) && (cell.contains(u'/') || cell.contains(u'-')))
            TDateHelper::ConsiderDotAsSeparator(false);
    }
}

} // namespace

void SetNoBodyDetection(bool flag) {
    gNoBodyDetection = flag;
}

bool NoBodyDetection() {
    return gNoBodyDetection;
}

void GetRowSignature(const QStringList& cells, const QString& emptyLetter, QString& signature) {
    signature.clear();
    const QString format = TDateHelper::GetCurrentDateFormat();
    const QChar decimal = TRegional::DecimalSeparator();
    for (const QString& raw : cells) {
        const QString cell = raw.trimmed();
        if (cell.isEmpty()) {
            signature += emptyLetter;
            continue;
        }
        double date = 0;
        if (TDateHelper::ConvertDate(cell, date, format, 0)) {
            signature += u'D';
            continue;
        }
        double value = 0;
        if (TryParseAmount(cell, value, true)) {
            const bool fraction = value != std::trunc(value) || cell.contains(u'.') ||
                                  (decimal != u'.' && cell.contains(decimal));
            signature += fraction ? u'F' : u'N';
            continue;
        }
        signature += u'S';
    }
}

QChar DetectFieldSeparator(const QStringList& lines, QChar defaultSeparator) {
    if (lines.isEmpty()) return defaultSeparator;
    QList<QChar> candidates{defaultSeparator};
    for (QChar c : {QChar(u','), QChar(u'\t'), QChar(u';'), QChar(u'|')})
        if (c != defaultSeparator) candidates.append(c);

    // A run of empty semicolon cells closed by a comma would make a comma file look like a
    // semicolon one.
    static const QString filler = QStringLiteral("; ; ; ; ,");
    const qsizetype count = std::min<qsizetype>(lines.size(), 20);
    QStringList sample;
    sample.reserve(count);
    for (qsizetype i = 0; i < count; ++i)
        sample.append(lines[i].contains(filler) ? QString(lines[i]).remove(filler) : lines[i]);

    QChar best = defaultSeparator;
    qsizetype bestSum = -1;
    detail::TLineCells cells;
    for (QChar candidate : candidates) {
        qsizetype sum = 0;
        for (const QString& line : sample) {
            SplitAsSplitter(line, candidate, cells);
            sum += qsizetype(cells.Cells.size());
        }
        if (sum > bestSum) {
            bestSum = sum;
            best = candidate;
        }
    }
    return best;
}

int FindHeaderLine(const QStringList& lines, QChar separator) {
    if (gNoBodyDetection) return 0;
    const detail::TDetectionKeywords& keywords = detail::DetectionKeywords();
    static const QString total = QStringLiteral("\"TOTAL\"");

    int bestLine = 0;
    int bestScore = 0;
    bool cellsSeen = false;
    QStringList cells;
    QStringList previous;
    QString signature;
    QString previousSignature;
    const int n = static_cast<int>(std::min<qsizetype>(lines.size(), INT_MAX));
    for (int i = 0; i < n; ++i) {
        const QString& line = lines[i];
        if (StartsWith(line, OpeningBalance())) continue;
        // "Total: 1,234.00" or "Total 1,234.00" before the table; "Totals by category" is scored.
        if (line.size() > 5 && (line[5] == u' ' || line[5] == u':') && StartsWith(line, total)) continue;

        SplitCSVLine(line, cells, separator);
        if (!cellsSeen && !cells.isEmpty()) {
            cellsSeen = true;
            if (i > 0) {
                // The first row after a skipped opening-balance line that starts with a date, where
                // that line carried a date in its second cell, is where the table begins.
                SplitCSVLine(lines[i - 1], previous, separator);
                GetRowSignature(previous, QStringLiteral("E"), previousSignature);
                GetRowSignature(cells, QStringLiteral("E"), signature);
                if ((previousSignature.startsWith(QLatin1String("ND")) ||
                     previousSignature.startsWith(QLatin1String("SD"))) &&
                    signature.startsWith(u'D')) {
                    bestLine = i;
                    continue;
                }
            }
        }

        bool blank = true;
        for (const QString& cell : cells)
            if (!cell.trimmed().isEmpty()) {
                blank = false;
                break;
            }
        if (blank) continue;

        int score = 0;
        for (const QString& cell : cells) {
            if (cell.isEmpty()) continue;
            // A line holding values is a data row, never a header.
            if (IsValueCell(cell)) {
                score = -1000;
                break;
            }
            if (Contains(cell, keywords.HeaderLine)) ++score;
        }
        if (score > bestScore && score > 2) {
            bestScore = score;
            bestLine = i;
        }
        if (i > 1000) break;
    }
    return bestLine;
}

bool LooksLikeHeader(const QStringList& lines, QChar separator, int startLine) {
    const int line = std::max(1, startLine);
    if (lines.size() < line) return false;
    const QString& text = lines[line - 1];
    if (std::all_of(text.cbegin(), text.cend(), [separator](QChar c) { return c == separator || c.isSpace(); }))
        return false;

    detail::TLineCells cells;
    SplitAsSplitter(text, separator, cells);
    for (QStringView cell : cells.Cells) {
        if (cell.isEmpty()) continue;
        const QChar first = cell.front();
        const QChar last = cell.back();
        const bool numberStart = first == u'(' || first == u'-' || IsAsciiDigit(first);
        const bool numberEnd = last == u'(' || last == u')' || last == u'-' || IsAsciiDigit(last);
        if (numberStart && numberEnd) return false;
    }
    return true;
}

bool DetectColumnsFromHeader(const QStringList& lines, TCSVConfig& config) {
    const TCSVConfig layout = config;
    ClearCSVConfigFields(layout, config);
    if (lines.isEmpty()) return false;

    QStringList names;
    GetColumnNames(lines, names, config);
    const detail::TDetectionKeywords& k = detail::DetectionKeywords();
    QStringList claimed;
    int found[static_cast<int>(EField::Count)];
    std::fill(std::begin(found), std::end(found), -1);
    auto at = [&found](EField f) -> int& { return found[static_cast<int>(f)]; };

    const QString* dateLists[] = {&k.DateExact, &k.DateStartsWith, &k.DateContains};
    for (int pass = 0; pass < 3; ++pass) {
        const bool exact = pass == 0;
        const bool startsWith = pass == 1;
        // Columns that look like a field but are none (a card number, a due date) are claimed first.
        TMatchHelper::MatchList(names, k.Reserved, exact, startsWith, QString(), &claimed, QString(), false,
                                false);
        if (at(EField::Date) < 0)
            at(EField::Date) = TMatchHelper::MatchList(names, *dateLists[pass], exact, startsWith, QString(),
                                                       &claimed, k.DateNegative, false, false);
        for (const THeaderLookup& lookup : kLookups) {
            if (at(lookup.Field) >= 0) continue;
            // With both a money-in and a money-out column there is no single amount column; with
            // only one of them an amount column is still looked for.
            if (lookup.Field == EField::Amount && at(EField::Credit) >= 0 && at(EField::Debit) >= 0) continue;
            const QString negative = lookup.Negative ? k.*lookup.Negative : QString();
            QString keywords = k.*lookup.Keywords;
            if (exact && lookup.Exact) keywords += u',' + k.*lookup.Exact;
            at(lookup.Field) = TMatchHelper::MatchList(names, keywords, exact, startsWith, QString(),
                                                       &claimed, negative, false, false);
        }
    }

    if (at(EField::Credit) >= 0 && at(EField::Debit) >= 0) {
        // Money in and money out: an amount column found before the second of them is not used.
        at(EField::Amount) = -1;
    } else if (at(EField::Amount) >= 0) {
        // An amount column is the amount; a lone money-in or money-out caption beside it ("Receipt")
        // names something else.
        at(EField::Credit) = -1;
        at(EField::Debit) = -1;
    }
    // A lone money-in or money-out column ("Withdrawals") carries both directions.
    if ((at(EField::Credit) >= 0) != (at(EField::Debit) >= 0) && at(EField::Amount) < 0) {
        at(EField::Amount) = std::max(at(EField::Credit), at(EField::Debit));
        at(EField::Credit) = -1;
        at(EField::Debit) = -1;
    }

    bool any = false;
    for (int f = 0; f < static_cast<int>(EField::Count); ++f) {
        QString* target = Target(config, static_cast<EField>(f));
        if (!target || found[f] < 0) continue;
        *target = names[found[f]];
        any = true;
    }
    // A fee column alone is not a split: the gross amount must be there too.
    if (at(EField::Gross) >= 0 && at(EField::Fee) >= 0) {
        config.Split1Field = names[at(EField::Gross)];
        config.Split2Field = names[at(EField::Fee)];
        any = true;
    }
    return any;
}

void CollectMappedColumns(const TCSVConfig& c, QStringList& list) {
    const QString* fields[] = {
        &c.DateField,
        &c.MemoField,
        &c.CheckField,
        &c.AmountField,
        &c.AmountInField,
        &c.AmountOutField,
        &c.ReferenceField,
        &c.Reference2Field,
        &c.AccountField,
        &c.AccountIDField,
        &c.AccountTypeField,
        &c.AddressField,
        &c.CategoryField,
        &c.TagField,
        &c.ClassField,
        &c.IIFTypeField,
        &c.Memo2Field,
        &c.ClearedField,
        &c.ReimbursedField,
        &c.InvestmentActionField,
        &c.SecurityNameField,
        &c.PriceField,
        &c.QuantityField,
        &c.CommissionField,
        &c.AmountTransferredField,
        &c.CurrencyField,
        &c.BankIDField,
        &c.ColumnTypeField,
        &c.Split1Field,
        &c.Split2Field,
        &c.Split3Field,
        &c.Split4Field,
        &c.Split5Field,
        &c.Split6Field,
        &c.Split7Field,
        &c.Split8Field,
        &c.BalanceField,
        &c.NameField,
        &c.NameTypeField,
        &c.EntryField,
        &c.AdjustmentField,
        &c.BillableField,
        &c.DescriptionField,
        &c.NotesField,
        &c.ParentAccountNameField,
        &c.ParentAccountIDField,
        &c.ParentAccountTypeField,
        &c.ParentClassField,
        &c.InvItemFIeld,
        &c.TickerField,
    };
    for (const QString* field : fields)
        if (!field->isEmpty()) list.append(*field);
}

namespace {

// detail::CannotReadAsDate with the dot flag given.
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

constexpr char16_t kQuote = u'"';

// The blanks SplitCSVLine reads as blanks: U+00A0, and U+C2A0 (a UTF-8 C2 A0 read as one unit).
bool IsNonBreakingSpace(char16_t u) {
    return u == 0x00A0 || u == 0xC2A0;
}

} // namespace

bool detail::CannotReadAsDate(const QString& cell) {
    return tallyrix::CannotReadAsDate(cell, TDateHelper::IsDotConsideredAsSeparator());
}

bool detail::IsPlainAmount(const QString& cell) {
    const QChar decimal = TRegional::DecimalSeparator();
    if (decimal != u'.' && decimal != u',') return false;
    const qsizetype start = !cell.isEmpty() && cell.front() == u'-' ? 1 : 0;
    const qsizetype point = cell.size() - 3;
    if (point - start < 1 || point - start > 12 || cell[point] != u'.') return false;
    for (qsizetype i = start; i < cell.size(); ++i)
        if (i != point && !IsAsciiDigit(cell[i])) return false;
    return true;
}

void detail::SplitLineCells(const QString& line, QChar separator, TLineCells& out) {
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

namespace {

// cell := raw.trimmed().toUpper(). A cell of plain ASCII with no blank or control character at
// either end (the splitter has trimmed it) is upper-cased into cell's own buffer, which is reused
// from row to row.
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

// What body detection reads from a cell (trimmed and upper-cased): whether the date parser, in the
// detection's format, reads it as a date; whether it is a strict amount after normalising; and
// whether that amount has two characters after its first point or comma (or, with a decimal comma
// system, after its decimal separator, counted on the cell).
//
// Statements repeat their descriptions, and a text with digits must go through the date parser
// even when only the parse's side effect counts (a date readable one way only confirms a day/month
// order), so the readings of a text are remembered. A parse that confirms an order is not: it runs
// again each time the text comes, in order. A parse that confirms nothing has no effect beyond its
// verdict. The verdicts depend on the dot flag, which the line splitter may turn off during a run;
// the decimal separator and the year for dates without one stay as they are.
class TCellReader {
public:
    TCellReader(QString format, QChar decimal) : FFormat(std::move(format)), FDecimal(decimal) {}

    // Before the cells of a row: the dot flag, which only the line splitter changes.
    void BeginRow() {
        const bool dots = TDateHelper::IsDotConsideredAsSeparator();
        if (dots != FDots) {
            FKnown.clear();
            FDots = dots;
        }
    }

    void Read(const QString& cell) {
        FCell = &cell;
        FNumber = -1;
        if (CannotReadAsDate(cell, FDots)) {
            FDate = false;
            return;
        }
        const auto known = FKnown.constFind(cell);
        if (known != FKnown.cend()) {
            FDate = known->Date;
            FNumber = known->Number;
            FTwoDecimals = known->TwoDecimals;
            return;
        }
        // The confirmed order is set aside so that a confirmation shows even when it repeats it.
        const QString confirmed = TDateHelper::ConfirmedDateFormat();
        TDateHelper::SetConfirmedDateFormat(QString());
        double date = 0;
        FDate = detail::ReadDateText(cell, date, FFormat);
        if (!TDateHelper::ConfirmedDateFormat().isEmpty()) return;
        TDateHelper::SetConfirmedDateFormat(confirmed);
        if (FKnown.size() >= kCapacity || cell.size() > kLongest) return;
        const bool number = Number();
        FKnown.insert(QString(cell.constData(), cell.size()), TReading{FDate, number, FTwoDecimals});
    }

    bool Date() const { return FDate; }

    bool Number() {
        if (FNumber >= 0) return FNumber == 1;
        if (detail::IsPlainAmount(*FCell)) {
            FNumber = 1;
            FTwoDecimals = true;
        } else if (!HasAsciiDigit(*FCell)) {
            // Normalising removes and moves characters but brings in no digit, and a number
            // needs one.
            FNumber = 0;
        } else {
            const QString normalized = NormalizeAmountText(*FCell);
            double value = 0;
            FNumber = TryParseAmount(normalized, value, true) ? 1 : 0;
            FTwoDecimals = HasTwoDecimals(normalized, FCell->size(), FDecimal);
        }
        return FNumber == 1;
    }

    // Only after Number() gave true.
    bool TwoDecimals() const { return FTwoDecimals; }

private:
    struct TReading {
        bool Date;
        bool Number;
        bool TwoDecimals;
    };
    static constexpr qsizetype kCapacity = 16384;
    static constexpr qsizetype kLongest = 160;
    QString FFormat;
    QChar FDecimal;
    QHash<QString, TReading> FKnown;
    bool FDots = TDateHelper::IsDotConsideredAsSeparator();
    const QString* FCell = nullptr;
    bool FDate = false;
    int FNumber = -1;
    bool FTwoDecimals = false;
};

} // namespace

bool DetectColumnsFromBody(const QStringList& lines, TCSVConfig& config) {
    QStringList names;
    if (lines.isEmpty() || !GetColumnNames(lines, names, config)) return false;
    const qsizetype header = config.CHasHeader ? 1 : 0;
    const qsizetype firstData = config.StartLine > 1 ? header + config.StartLine - 1 : header;
    if (firstData >= lines.size()) return false;

    const detail::TDetectionKeywords& k = detail::DetectionKeywords();
    const qsizetype columns = names.size();
    QStringList used;
    CollectMappedColumns(config, used);
    // What the names say, worked out once per column: whether a text there may be the memo, and
    // whether an indicator column there is a bank code column that keeps it.
    std::vector<char> typeName(columns);
    std::vector<char> valueName(columns);
    std::vector<char> bankCode(columns);
    static const QString typeWord = QStringLiteral("\"TYPE\"");
    static const QString valueWords = QStringLiteral("\"FLAG\",\"AMOUNT\",\"DATE\"");
    for (qsizetype c = 0; c < columns; ++c) {
        typeName[c] = Contains(names[c], typeWord);
        valueName[c] = Contains(names[c], valueWords);
        const QString upperName = names[c].toUpper();
        bankCode[c] = upperName.contains(QLatin1String("BAI")) || upperName.contains(QLatin1String("CODE"));
    }
    // Whether used holds the column's name, and whether it is the indicator column; brought up to
    // date whenever either list changes, which happens a few times per run at most.
    std::vector<char> usedColumn(columns);
    std::vector<char> indicatorColumn(columns);
    auto refresh = [&] {
        for (qsizetype c = 0; c < columns; ++c) {
            usedColumn[c] = used.contains(names[c], Qt::CaseInsensitive);
            indicatorColumn[c] = names[c].compare(config.ColumnTypeField, Qt::CaseInsensitive) == 0;
        }
    };
    refresh();
    auto use = [&](qsizetype c, QString& field) {
        field = names[c];
        used.append(names[c]);
        refresh();
    };

    // The lengths of the indicator words rule most cells out before the list is searched.
    std::uint64_t indicatorLengths = 0;
    for (const QString& word : k.IndicatorValues)
        indicatorLengths |= word.size() < 64 ? std::uint64_t(1) << word.size() : 0;
    auto isIndicatorWord = [&](const QString& text) {
        return (text.size() >= 64 || (indicatorLengths >> text.size() & 1) != 0) &&
               k.IndicatorValues.contains(text);
    };
    std::uint64_t columnIndicatorLengths = 0;
    for (const QString& word : k.IndicatorColumnValues)
        columnIndicatorLengths |= word.size() < 64 ? std::uint64_t(1) << word.size() : 0;
    auto keepsIndicatorColumn = [&](const QString& text) {
        return (text.size() >= 64 || (columnIndicatorLengths >> text.size() & 1) != 0) &&
               k.IndicatorColumnValues.contains(text);
    };

    // The amount fields are only assigned after the last row.
    const bool amountMapped =
        !config.AmountField.isEmpty() || !config.AmountInField.isEmpty() || !config.AmountOutField.isEmpty();
    int first = -1;
    int second = -1;
    int bestText = -1;
    qsizetype bestLength = 0;
    bool indicatorDropped = false;
    TCellReader reader(TDateHelper::GetCurrentDateFormat(), TRegional::DecimalSeparator());
    QStringList split;
    detail::TLineCells row;
    QString cell;
    for (qsizetype i = firstData; i < lines.size(); ++i) {
        if (ContainsOpeningBalance(lines[i])) continue;
        if (TDateHelper::IsDotConsideredAsSeparator()) {
            // While dots count as date separators SplitCSVLine tests its cells for dates (the
            // first one written with "/" or "-" turns dots off), so that one splits the line.
            SplitCSVLine(lines[i], split, config.CFieldSeparator);
            row.Cells.assign(split.cbegin(), split.cend());
        } else {
            detail::SplitLineCells(lines[i], config.CFieldSeparator, row);
        }
        reader.BeginRow();
        // Cells past the end of a short row are empty and skipped like any empty cell.
        const qsizetype present = std::min(static_cast<qsizetype>(row.Cells.size()), columns);
        bool amountSeen = false;
        for (qsizetype c = 0; c < present; ++c) {
            // A used column matters only while it is the indicator column.
            if (usedColumn[c] && !indicatorColumn[c]) continue;
            if (row.Cells[c].isEmpty()) continue;
            ReadCell(row.Cells[c], cell);
            if (cell.isEmpty()) continue;
            if (usedColumn[c]) {
                // An indicator column found by its name whose values are no indicator words is
                // given up (bank transaction code columns keep it).
                if (!bankCode[c] && !keepsIndicatorColumn(cell)) {
                    config.ColumnTypeField.clear();
                    used.removeOne(names[c]);
                    indicatorDropped = true;
                    refresh();
                }
                if (usedColumn[c]) continue;
            }

            reader.Read(cell);
            if (reader.Date()) {
                if (config.DateField.isEmpty()) use(c, config.DateField);
                continue;
            }

            if (!amountMapped && !(first >= 0 && second >= 0) && !amountSeen && reader.Number()) {
                // Two decimals, or the column right after the first amount column (money out,
                // then money in).
                if (reader.TwoDecimals() || (first >= 0 && c >= 1 && c - 1 == first)) {
                    if (c != first && c != second) {
                        if (first < 0)
                            first = static_cast<int>(c);
                        else if (second < 0)
                            second = static_cast<int>(c);
                    }
                    amountSeen = true;
                }
                continue;
            }

            if (cell.size() == 1 && cell.front() == u'*') {
                if (config.ClearedField.isEmpty()) use(c, config.ClearedField);
                continue;
            }
            if (cell.size() == 3 && config.CurrencyField.isEmpty() && k.CurrencyValues.contains(cell))
                continue;
            if ((first >= 0 || second >= 0 || amountMapped) && config.ColumnTypeField.isEmpty() &&
                !indicatorDropped && isIndicatorWord(cell)) {
                use(c, config.ColumnTypeField);
                continue;
            }
            // The longest text is the memo, unless the values or the name say otherwise. The cell
            // did not read as a date above, which is the same test as TDateHelper::IsDate.
            // Only a longer text can change the choice, so the costlier tests come last.
            if (!config.MemoField.isEmpty() || !config.NameField.isEmpty() || cell.size() <= bestLength)
                continue;
            if ((typeName[c] && !indicatorDropped) || valueName[c]) continue;
            if (reader.Number() || IsLargeExponentNumber(cell)) continue;
            bestLength = cell.size();
            bestText = static_cast<int>(c);
        }
        if (used.size() >= columns) return true;
    }

    if (first >= 0 && second >= 0) {
        use(first, config.AmountOutField);
        use(second, config.AmountInField);
    } else if (first >= 0) {
        use(first, config.AmountField);
    }
    if (config.MemoField.isEmpty() && bestText >= 0) config.MemoField = names[bestText];
    return false;
}

bool detail::DetectColumnsFromBodyReference(const QStringList& lines, TCSVConfig& config) {
    QStringList names;
    if (lines.isEmpty() || !GetColumnNames(lines, names, config)) return false;
    const qsizetype header = config.CHasHeader ? 1 : 0;
    const qsizetype firstData = config.StartLine > 1 ? header + config.StartLine - 1 : header;
    if (firstData >= lines.size()) return false;

    const TDetectionKeywords& k = DetectionKeywords();
    QStringList used;
    CollectMappedColumns(config, used);
    auto use = [&](qsizetype c, QString& field) {
        field = names[c];
        used.append(names[c]);
    };
    int first = -1;
    int second = -1;
    int bestText = -1;
    qsizetype bestLength = 0;
    bool indicatorDropped = false;
    const QString format = TDateHelper::GetCurrentDateFormat();
    const QChar decimal = TRegional::DecimalSeparator();
    QStringList cells;
    for (qsizetype i = firstData; i < lines.size(); ++i) {
        if (Contains(lines[i], OpeningBalance())) continue;
        SplitCSVLine(lines[i], cells, config.CFieldSeparator);
        while (cells.size() < names.size())
            cells.append(QString());
        bool amountSeen = false;
        for (qsizetype c = 0; c < names.size(); ++c) {
            const QString& name = names[c];
            const QString cell = cells[c].trimmed().toUpper();
            if (cell.isEmpty()) continue;
            if (used.contains(name, Qt::CaseInsensitive) &&
                name.compare(config.ColumnTypeField, Qt::CaseInsensitive) == 0 &&
                !k.IndicatorColumnValues.contains(cell)) {
                const QString upperName = name.toUpper();
                if (!upperName.contains(QLatin1String("BAI")) && !upperName.contains(QLatin1String("CODE"))) {
                    config.ColumnTypeField.clear();
                    used.removeOne(name);
                    indicatorDropped = true;
                }
            }
            if (used.contains(name, Qt::CaseInsensitive)) continue;

            const QString normalized = NormalizeAmountText(cell);
            double value = 0;
            const bool number = TryParseAmount(normalized, value, true);

            double date = 0;
            if (ReadDateText(cell, date, format)) {
                if (config.DateField.isEmpty()) use(c, config.DateField);
                continue;
            }

            const bool amountMapped = !config.AmountField.isEmpty() || !config.AmountInField.isEmpty() ||
                                      !config.AmountOutField.isEmpty();
            if (!amountMapped && number && !(first >= 0 && second >= 0) && !amountSeen) {
                const qsizetype twoBack = normalized.size() - 2;
                // A mark must be there: a two-character number ("10", a record type) has none.
                bool candidate = twoBack > 0 && (twoBack == Position(normalized, u'.') ||
                                                 twoBack == Position(normalized, u','));
                if (!candidate) candidate = first >= 0 && c >= 1 && c - 1 == first;
                if (!candidate)
                    candidate = decimal != u'.' && cell.size() - 2 > 0 &&
                                cell.size() - 2 == Position(normalized, decimal);
                if (candidate) {
                    if (c != first && c != second) {
                        if (first < 0)
                            first = static_cast<int>(c);
                        else if (second < 0)
                            second = static_cast<int>(c);
                    }
                    amountSeen = true;
                }
                continue;
            }

            if (cell == u"*") {
                if (config.ClearedField.isEmpty()) use(c, config.ClearedField);
                continue;
            }
            if (cell.size() == 3 && k.CurrencyValues.contains(cell) && config.CurrencyField.isEmpty())
                continue;
            if (k.IndicatorValues.contains(cell) && (amountMapped || first >= 0 || second >= 0) &&
                config.ColumnTypeField.isEmpty() && !indicatorDropped) {
                use(c, config.ColumnTypeField);
                continue;
            }
            const bool notText = number || TDateHelper::IsDate(cell) || IsLargeExponentNumber(cell) ||
                                 (Contains(name, QStringLiteral("\"TYPE\"")) && !indicatorDropped) ||
                                 Contains(name, QStringLiteral("\"FLAG\",\"AMOUNT\",\"DATE\"")) ||
                                 !config.MemoField.isEmpty() || !config.NameField.isEmpty();
            if (!notText && cell.size() > bestLength) {
                bestLength = cell.size();
                bestText = static_cast<int>(c);
            }
        }
        if (used.size() >= names.size()) return true;
    }

    if (first >= 0 && second >= 0) {
        use(first, config.AmountOutField);
        use(second, config.AmountInField);
    } else if (first >= 0) {
        use(first, config.AmountField);
    }
    if (config.MemoField.isEmpty() && bestText >= 0) config.MemoField = names[bestText];
    return false;
}

void DetectCSVConfig(const QStringList& lines, const QString& dateFormat, TCSVConfig& config) {
    ResetCSVConfig(config);
    config.CDateFormat = dateFormat;
    config.CFieldSeparator = DetectFieldSeparator(lines, TRegional::ListSeparator());
    config.StartLine = gNoBodyDetection ? 0 : FindHeaderLine(lines, config.CFieldSeparator) + 1;
    config.CHasHeader =
        config.StartLine == 0 ? false : LooksLikeHeader(lines, config.CFieldSeparator, config.StartLine);
    bool amountsNamed = false;
    if (config.CHasHeader) {
        DetectColumnsFromHeader(lines, config);
        amountsNamed = !config.AmountField.isEmpty() || !config.AmountInField.isEmpty() ||
                       !config.AmountOutField.isEmpty();
        DetectColumnsFromBody(lines, config);
        config.ReadyWithoutReview = true;
    } else {
        config.ReadyWithoutReview = DetectColumnsFromBody(lines, config);
    }
    detail::ProveAmountsByBalance(lines, config, amountsNamed);
}

} // namespace tallyrix
