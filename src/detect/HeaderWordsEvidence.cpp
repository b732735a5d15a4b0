#include "detect/HeaderWordsEvidence.h"

#include "detect/Detection.h"
#include "detect/DetectionKeywords.h"
#include "parsing/MatchHelper.h"

#include <array>

namespace tallyrix {
namespace {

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
}

} // namespace tallyrix
