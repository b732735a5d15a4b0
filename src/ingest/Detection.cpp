#include "ingest/Detection.h"

#include "ingest/CSVParser.h"
#include "parsing/AmountHelper.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "platform/Regional.h"

#include <QVarLengthArray>
#include <algorithm>
#include <climits>
#include <cmath>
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

// Match(line, OPENING BALANCE) in contains mode without building the normalised line: the same
// characters are dropped and the rest compared upper-cased. (The "payment s" rewrite of the matcher
// cannot make or break this keyword, which holds no "T" followed by "S".)
bool ContainsOpeningBalance(QStringView line) {
    static constexpr char16_t kWord[] = u"OPENINGBALANCE";
    constexpr qsizetype kLength = std::size(kWord) - 1;
    QVarLengthArray<char16_t, 512> compact;
    for (QChar c : line) {
        const char16_t u = c.unicode();
        if (u >= u'a' && u <= u'z')
            compact.append(char16_t(u - 32));
        else if (u < 0x80 ? u != u' ' && !TMatchHelper::IsDroppedFromValue(c)
                          : !TMatchHelper::IsDroppedFromValue(c))
            compact.append(u < 0x80 ? u : c.toUpper().unicode());
    }
    return QStringView(compact.constData(), compact.size()).contains(QStringView(kWord, kLength));
}

bool HasDigit(const QString& text) {
    for (QChar c : text)
        if (c.isDigit()) return true;
    return false;
}

bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// 1-based position of the first ch in text, 0 when there is none.
qsizetype Position(const QString& text, QChar ch) {
    return text.indexOf(ch) + 1;
}

// A cell that reads as a value (a date or an amount), also after a "Label:" prefix.
bool IsValueCell(const QString& cell) {
    if (TDateHelper::IsDate(cell) || IsAmount(cell)) return true;
    const qsizetype colon = cell.indexOf(u':');
    if (colon < 0) return false;
    const QString after = cell.mid(colon + 1).trimmed();
    return TDateHelper::IsDate(after) || IsAmount(after);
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
};

using K = detail::TDetectionKeywords;

// The lookups after the date, in order. The cleared column is looked up twice in a row, as the
// vocabulary has always done; the second lookup only runs when the first found nothing.
const THeaderLookup kLookups[] = {
    {EField::Credit, &K::Credit, nullptr},
    {EField::Debit, &K::Debit, nullptr},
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
    {EField::Indicator, &K::Indicator, nullptr},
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
        sample.append(QString(lines[i]).remove(filler));

    QChar best = defaultSeparator;
    qsizetype bestSum = -1;
    QStringList cells;
    for (QChar candidate : candidates) {
        qsizetype sum = 0;
        for (const QString& line : sample) {
            SplitCSVLine(line, cells, candidate);
            sum += cells.size();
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
    if (QString(text).remove(separator).trimmed().isEmpty()) return false;

    QStringList cells;
    SplitCSVLine(text, cells, separator);
    for (const QString& cell : cells) {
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
            if (lookup.Field == EField::Amount && (at(EField::Credit) >= 0 || at(EField::Debit) >= 0))
                continue;
            const QString negative = lookup.Negative ? k.*lookup.Negative : QString();
            at(lookup.Field) = TMatchHelper::MatchList(names, k.*lookup.Keywords, exact, startsWith,
                                                       QString(), &claimed, negative, false, false);
        }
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
    // Per column: whether used holds its name, and what its name rules out for text candidates.
    std::vector<char> usedColumn(columns);
    std::vector<char> typeName(columns);
    std::vector<char> valueName(columns);
    static const QString typeWord = QStringLiteral("\"TYPE\"");
    static const QString valueWords = QStringLiteral("\"FLAG\",\"AMOUNT\",\"DATE\"");
    for (qsizetype c = 0; c < columns; ++c) {
        usedColumn[c] = used.contains(names[c], Qt::CaseInsensitive);
        typeName[c] = Contains(names[c], typeWord);
        valueName[c] = Contains(names[c], valueWords);
    }
    auto use = [&](qsizetype c, QString& field) {
        field = names[c];
        used.append(names[c]);
        usedColumn[c] = true;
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
        if (ContainsOpeningBalance(lines[i])) continue;
        SplitCSVLine(lines[i], cells, config.CFieldSeparator);
        while (cells.size() < columns)
            cells.append(QString());
        bool amountSeen = false;
        for (qsizetype c = 0; c < columns; ++c) {
            const QString& name = names[c];
            // A used column matters only while it is the indicator column: its cells are not read.
            if (usedColumn[c] && name.compare(config.ColumnTypeField, Qt::CaseInsensitive) != 0) continue;
            const QString cell = cells[c].trimmed().toUpper();
            if (cell.isEmpty()) continue;
            // An indicator column found by its name whose values are no indicator words is given up
            // (bank transaction code columns keep it).
            if (usedColumn[c] && name.compare(config.ColumnTypeField, Qt::CaseInsensitive) == 0 &&
                !k.IndicatorValues.contains(cell)) {
                const QString upperName = name.toUpper();
                if (!upperName.contains(QLatin1String("BAI")) && !upperName.contains(QLatin1String("CODE"))) {
                    config.ColumnTypeField.clear();
                    used.removeOne(name);
                    usedColumn[c] = used.contains(name, Qt::CaseInsensitive);
                    indicatorDropped = true;
                }
            }
            if (usedColumn[c]) continue;

            // Whether the cell is a strict amount, worked out only when a step needs it.
            QString normalized;
            int numberState = -1;
            auto number = [&]() {
                if (numberState < 0) {
                    normalized = NormalizeAmountText(cell);
                    double value = 0;
                    numberState = TryParseAmount(normalized, value, true) ? 1 : 0;
                }
                return numberState == 1;
            };

            const bool amountMapped = !config.AmountField.isEmpty() || !config.AmountInField.isEmpty() ||
                                      !config.AmountOutField.isEmpty();
            // With the date column known, a cell that no later step can use needs no date test, as
            // long as that test could not confirm a day/month order either, which takes digits.
            // This keeps a text column from costing a date parse on every row of a large file.
            if (!config.DateField.isEmpty() && !HasDigit(cell)) {
                const bool amountStep =
                    !amountMapped && !(first >= 0 && second >= 0) && !amountSeen && number();
                const bool clearedStep = cell == u"*" && config.ClearedField.isEmpty();
                const bool indicatorStep = !config.ColumnTypeField.isEmpty() || indicatorDropped ||
                                                   !(amountMapped || first >= 0 || second >= 0)
                                               ? false
                                               : k.IndicatorValues.contains(cell);
                const bool textStep = config.MemoField.isEmpty() && config.NameField.isEmpty() &&
                                      cell.size() > bestLength &&
                                      !((typeName[c] && !indicatorDropped) || valueName[c]);
                if (!amountStep && !clearedStep && !indicatorStep && !textStep) continue;
            }

            double date = 0;
            if (TDateHelper::ConvertDate(cell, date, format, 0)) {
                if (config.DateField.isEmpty()) use(c, config.DateField);
                continue;
            }

            if (!amountMapped && !(first >= 0 && second >= 0) && !amountSeen && number()) {
                // Two decimals after a point or comma (positions are 1-based, 0 for none).
                const qsizetype twoBack = normalized.size() - 2;
                bool candidate =
                    twoBack == Position(normalized, u'.') || twoBack == Position(normalized, u',');
                // The column right after the first amount column (money out, then money in).
                if (!candidate) candidate = first >= 0 && c >= 1 && c - 1 == first;
                if (!candidate)
                    candidate = decimal != u'.' && cell.size() - 2 == Position(normalized, decimal);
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
            if (cell.size() == 3 && config.CurrencyField.isEmpty() && k.CurrencyValues.contains(cell))
                continue;
            if (k.IndicatorValues.contains(cell) && (amountMapped || first >= 0 || second >= 0) &&
                config.ColumnTypeField.isEmpty() && !indicatorDropped) {
                use(c, config.ColumnTypeField);
                continue;
            }
            // The longest text is the memo, unless the values or the name say otherwise. The cell
            // did not read as a date above, which is the same test as TDateHelper::IsDate.
            // Only a longer text can change the choice, so the costlier tests come last.
            if (!config.MemoField.isEmpty() || !config.NameField.isEmpty() || cell.size() <= bestLength)
                continue;
            if ((typeName[c] && !indicatorDropped) || valueName[c]) continue;
            if (number() || IsLargeExponentNumber(cell)) continue;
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

void DetectCSVConfig(const QStringList& lines, const QString& dateFormat, TCSVConfig& config) {
    ResetCSVConfig(config);
    config.CDateFormat = dateFormat;
    config.CFieldSeparator = DetectFieldSeparator(lines, TRegional::ListSeparator());
    config.StartLine = gNoBodyDetection ? 0 : FindHeaderLine(lines, config.CFieldSeparator) + 1;
    config.CHasHeader =
        config.StartLine == 0 ? false : LooksLikeHeader(lines, config.CFieldSeparator, config.StartLine);
    if (config.CHasHeader) {
        DetectColumnsFromHeader(lines, config);
        DetectColumnsFromBody(lines, config);
        config.ReadyWithoutReview = true;
    } else {
        config.ReadyWithoutReview = DetectColumnsFromBody(lines, config);
    }
}

} // namespace tallyrix
