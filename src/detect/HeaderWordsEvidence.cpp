#include "detect/HeaderWordsEvidence.h"

#include "detect/Detection.h"
#include "detect/DetectionKeywords.h"
#include "detect/LineCells.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "rows/CSVRow.h"

#include <array>

namespace tallyrix {
namespace {

using detail::ContainsKeyword;

using K = detail::TDetectionKeywords;

struct THeaderLookup {
    QString TCSVConfig::*Field;
    QString K::*Keywords;
    QString K::*Negative;
    // Further keywords of the exact pass only (short words that would match inside other names).
    QString K::*Exact = nullptr;
    // A caption that names both directions of an indicator ("Debit/Credit"): looked up on its own,
    // beside the generic captions of the same field ("Transaction Type"), and recorded as such.
    bool BothDirections = false;
};

// The lookups after the date, in order. The cleared column is looked up twice in a row, as the
// vocabulary has always done; the second lookup only runs when the first found nothing. The gross
// and fee columns are the first two splits.
const THeaderLookup kLookups[] = {
    {&TCSVConfig::AmountInField, &K::Credit, &K::MoneyNegative, &K::CreditExact},
    {&TCSVConfig::AmountOutField, &K::Debit, &K::MoneyNegative, &K::DebitExact},
    {&TCSVConfig::AmountField, &K::Amount, nullptr},
    {&TCSVConfig::CheckField, &K::Check, &K::CheckNegative},
    // A caption naming a date (Transaktionsdag beside the booking day) is no payee.
    {&TCSVConfig::NameField, &K::Payee, &K::DateContains},
    {&TCSVConfig::MemoField, &K::Memo, nullptr},
    {&TCSVConfig::BalanceField, &K::Balance, nullptr},
    {&TCSVConfig::CurrencyField, &K::Currency, nullptr},
    {&TCSVConfig::AccountTypeField, &K::AccountType, nullptr},
    {&TCSVConfig::AddressField, &K::Address, nullptr},
    {&TCSVConfig::BankIDField, &K::BankID, nullptr},
    {&TCSVConfig::Split1Field, &K::Gross, nullptr},
    {&TCSVConfig::Split2Field, &K::Fee, nullptr},
    {&TCSVConfig::ColumnTypeField, &K::IndicatorBoth, nullptr, &K::IndicatorExact, true},
    {&TCSVConfig::ColumnTypeField, &K::Indicator, nullptr},
    {&TCSVConfig::ClearedField, &K::Cleared, nullptr},
    {&TCSVConfig::ClearedField, &K::Cleared, nullptr},
    {&TCSVConfig::ReferenceField, &K::Reference, nullptr},
    {&TCSVConfig::ReimbursedField, &K::Reimbursed, nullptr},
    {&TCSVConfig::InvestmentActionField, &K::InvestmentAction, nullptr},
    {&TCSVConfig::PriceField, &K::Price, nullptr},
    {&TCSVConfig::SecurityNameField, &K::SecurityName, nullptr},
    {&TCSVConfig::QuantityField, &K::Quantity, nullptr},
    {&TCSVConfig::CommissionField, &K::Commission, nullptr},
    {&TCSVConfig::AmountTransferredField, &K::AmountTransferred, nullptr},
    {&TCSVConfig::InvItemFIeld, &K::InvestmentItem, nullptr},
    {&TCSVConfig::TickerField, &K::Ticker, nullptr},
};

// What a pass found for a field: the column and the pass (0 exact, 1 starts with, 2 contains).
struct TFound {
    QString TCSVConfig::*Field = nullptr;
    bool BothDirections = false;
    int Column = -1;
    int Pass = -1;
};

} // namespace

void THeaderWordsEvidence::Add(const QStringList& lines, const TCSVConfig& config, TDetectionRecord& record) {
    if (lines.isEmpty()) return;
    QStringList names;
    GetColumnNames(lines, names, config);
    const K& k = detail::DetectionKeywords();
    QStringList claimed;
    // Found fields in the order they were first looked up: the date, then kLookups' fields.
    std::vector<TFound> found;
    auto at = [&found](QString TCSVConfig::*field, bool both = false) -> TFound& {
        for (TFound& f : found)
            if (f.Field == field && f.BothDirections == both) return f;
        found.push_back({field, both});
        return found.back();
    };
    at(&TCSVConfig::DateField);
    for (const THeaderLookup& lookup : kLookups)
        at(lookup.Field, lookup.BothDirections);

    const QString* dateLists[] = {&k.DateExact, &k.DateStartsWith, &k.DateContains};
    for (int pass = 0; pass < 3; ++pass) {
        const bool exact = pass == 0;
        const bool startsWith = pass == 1;
        auto look = [&](TFound& into, const QString& keywords, const QString& negative) {
            into.Column = TMatchHelper::MatchList(names, keywords, exact, startsWith, QString(), &claimed,
                                                  negative, false, false);
            if (into.Column >= 0) into.Pass = pass;
        };
        // Columns that look like a field but are none (a card number, a due date) are claimed first.
        TMatchHelper::MatchList(names, k.Reserved, exact, startsWith, QString(), &claimed, QString(), false,
                                false);
        TFound& date = at(&TCSVConfig::DateField);
        if (date.Column < 0) look(date, *dateLists[pass], k.DateNegative);
        for (const THeaderLookup& lookup : kLookups) {
            TFound& into = at(lookup.Field, lookup.BothDirections);
            if (into.Column >= 0) continue;
            // With both a money-in and a money-out column there is no single amount column; with
            // only one of them an amount column is still looked for.
            if (lookup.Field == &TCSVConfig::AmountField && at(&TCSVConfig::AmountInField).Column >= 0 &&
                at(&TCSVConfig::AmountOutField).Column >= 0)
                continue;
            const QString negative = lookup.Negative ? k.*lookup.Negative : QString();
            QString keywords = k.*lookup.Keywords;
            if (exact && lookup.Exact) keywords += u',' + k.*lookup.Exact;
            look(into, keywords, negative);
        }
    }

    static const char* const kPasses[] = {"caption is a keyword", "caption starts with a keyword",
                                          "caption holds a keyword"};
    for (const TFound& f : found) {
        if (f.Column < 0) continue;
        TFinding finding;
        finding.Kind = EEvidence::HeaderWords;
        finding.Topic = f.BothDirections ? ETopic::BothDirections : ETopic::Column;
        finding.Strength = f.Pass < 2 ? EStrength::Strong : EStrength::Likely;
        finding.Field = f.Field;
        finding.Column = f.Column;
        finding.ColumnName = names[f.Column];
        finding.Line = std::max(1, config.StartLine) - 1;
        finding.Text = QLatin1String(kPasses[f.Pass]);
        finding.Count = f.Pass;
        record.Add(std::move(finding));
    }
    AddDateColumns(lines, config, names, record);
}

void THeaderWordsEvidence::AddDateColumns(const QStringList& lines, const TCSVConfig& config,
                                          const QStringList& names, TDetectionRecord& record) {
    const K& k = detail::DetectionKeywords();
    // A few data rows show whether a column named like a date holds dates. Reading a date may
    // confirm a day/month order in the date parser: what the parse finds stays its own.
    constexpr qsizetype kRows = 5;
    const QString confirmed = TDateHelper::ConfirmedDateFormat();
    const qsizetype first = detail::FirstDataLine(config);
    detail::TLineCells row;
    QString cell;
    for (qsizetype c = 0; c < names.size(); ++c) {
        const QString& name = names[c];
        // Columns that look like a date but are none (a due date).
        if (TMatchHelper::Match(name, k.Reserved, false, false, QString())) continue;
        const bool dateCaption = TMatchHelper::Match(name, k.DateExact, true, false, QString()) ||
                                 TMatchHelper::Match(name, k.DateStartsWith, false, true, QString()) ||
                                 TMatchHelper::Match(name, k.DateContains, false, false, QString());
        if (!dateCaption || TMatchHelper::Match(name, k.DateNegative, false, false, QString())) continue;
        bool dated = false;
        for (qsizetype i = first; i < lines.size() && i < first + kRows && !dated; ++i) {
            detail::SplitLineCells(lines[i], config.CFieldSeparator, row);
            if (c >= qsizetype(row.Cells.size())) continue;
            const QStringView text = row.Cells[std::size_t(c)].trimmed();
            if (text.isEmpty() || text.size() > detail::kMaxValueLength) continue;
            cell = text.toString();
            double date = 0;
            dated = detail::ReadDateText(cell, date, config.CDateFormat);
        }
        if (!dated) continue;
        TFinding f;
        f.Kind = EEvidence::HeaderWords;
        f.Topic = ETopic::DateColumn;
        f.Strength = EStrength::Likely;
        f.Field = &TCSVConfig::DateField;
        f.Column = int(c);
        f.ColumnName = name;
        f.Line = int(std::max(1, config.StartLine) - 1);
        f.Text = ContainsKeyword(name, k.DateBooking)       ? QStringLiteral("booking")
                 : ContainsKeyword(name, k.DateValue)       ? QStringLiteral("value")
                 : ContainsKeyword(name, k.DateTransaction) ? QStringLiteral("transaction")
                                                            : QString();
        record.Add(std::move(f));
    }
    if (TDateHelper::ConfirmedDateFormat() != confirmed) TDateHelper::SetConfirmedDateFormat(confirmed);
}

} // namespace tallyrix
