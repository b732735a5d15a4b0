#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <span>

namespace tallyrix {
namespace detail {

// The keyword lists of detection as list texts for TMatchHelper (each keyword double-quoted,
// comma-separated), and the value word lists of body detection. A column is matched when its name
// matches any keyword of a list, so neither the order of a list nor a repeated keyword changes a
// result; the value lists are searched whole as well.
struct TDetectionKeywords {
    QString Reserved;
    QString DateExact;
    QString DateStartsWith;
    QString DateContains;
    QString DateNegative;
    QString Credit;
    QString Debit;
    // Looked up in the exact pass only, besides Credit and Debit ("Af", "Bij").
    QString CreditExact;
    QString DebitExact;
    // Captions that name both directions: never a money column.
    QString MoneyNegative;
    QString Amount;
    QString Check;
    QString CheckNegative;
    QString Payee;
    QString Memo;
    QString Balance;
    QString Currency;
    QString AccountType;
    QString Address;
    QString BankID;
    QString Gross;
    QString Fee;
    // Captions of a type column ("Transaction Type", "Type"): an indicator column unless a caption
    // naming both directions names another.
    QString Indicator;
    // Captions that name both directions ("Debit/Credit", "Cr/Dr", "借贷"): the indicator column
    // whatever the generic captions found.
    QString IndicatorBoth;
    // Which date a date caption names (contains mode).
    QString DateBooking;
    QString DateValue;
    QString DateTransaction;
    QString IndicatorExact; // exact pass only, both directions ("D/K")
    QString Cleared;
    QString Reference;
    QString Reimbursed;
    QString InvestmentAction;
    QString Price;
    QString SecurityName;
    QString Quantity;
    QString Commission;
    QString AmountTransferred;
    QString InvestmentItem;
    QString Ticker;
    // Used only to find the header line (contains mode).
    QString HeaderLine;
    // Cell values (upper-cased cells are compared whole).
    QStringList IndicatorValues;
    // The values that keep an indicator column found by its caption (more than body detection
    // claims a column for).
    QStringList IndicatorColumnValues;
    QStringList CurrencyValues;
};

// The lists a row of the vocabulary feeds, one bit each; a row names one or several, joined
// with "|". The names follow the members of TDetectionKeywords.
enum class EVocabularyList : std::uint64_t {
    Reserved = 1ull << 0,
    DateExact = 1ull << 1,
    DateStartsWith = 1ull << 2,
    DateContains = 1ull << 3,
    Credit = 1ull << 4,
    Debit = 1ull << 5,
    CreditExact = 1ull << 6,
    DebitExact = 1ull << 7,
    MoneyNegative = 1ull << 8,
    Amount = 1ull << 9,
    Check = 1ull << 10,
    CheckNegative = 1ull << 11,
    Payee = 1ull << 12,
    Memo = 1ull << 13,
    Balance = 1ull << 14,
    Currency = 1ull << 15,
    AccountType = 1ull << 16,
    Address = 1ull << 17,
    BankID = 1ull << 18,
    Gross = 1ull << 19,
    Fee = 1ull << 20,
    Indicator = 1ull << 21,
    IndicatorExact = 1ull << 22,
    Cleared = 1ull << 23,
    Reference = 1ull << 24,
    Reimbursed = 1ull << 25,
    InvestmentAction = 1ull << 26,
    Price = 1ull << 27,
    SecurityName = 1ull << 28,
    Quantity = 1ull << 29,
    Commission = 1ull << 30,
    AmountTransferred = 1ull << 31,
    InvestmentItem = 1ull << 32,
    Ticker = 1ull << 33,
    // A header-line word beyond those the builder takes from the caption lists.
    HeaderLine = 1ull << 34,
    // Cell values: IndicatorValue rows also feed IndicatorColumnValues.
    IndicatorValue = 1ull << 35,
    IndicatorColumnValue = 1ull << 36,
    CurrencyValue = 1ull << 37,
    IndicatorBoth = 1ull << 38,
    // Which date a date caption names: the booking (posting) date, the value date, or the date of
    // the transaction or purchase itself. Only for columns already known to hold dates.
    DateBooking = 1ull << 39,
    DateValue = 1ull << 40,
    DateTransaction = 1ull << 41,
    // The word feeds the lists its row names and none that the builder derives from them (neither
    // the header-line words nor the negative date words).
    NamedListsOnly = 1ull << 42,
};

constexpr EVocabularyList operator|(EVocabularyList a, EVocabularyList b) {
    return EVocabularyList(std::uint64_t(a) | std::uint64_t(b));
}

// True when lists names any of the lists in of.
constexpr bool HasAny(EVocabularyList lists, EVocabularyList of) {
    return (std::uint64_t(lists) & std::uint64_t(of)) != 0;
}

// One word of the vocabulary: the language it was taken from (an ISO 639 code, "mul" for codes
// every language writes alike), the lists it feeds, and the word as banks write it (UTF-8).
struct TVocabularyRow {
    const char* Language;
    EVocabularyList Lists;
    const char* Word;
};

// The lists from the rows: each row's word goes to the lists it names, and further
//   - to HeaderLine when it is a word of DateExact, Credit, Debit, Amount, Memo, Payee, Check or
//     Balance, so that a caption naming a field also marks the header line;
//   - to DateNegative when it is a word of Credit, Debit, Amount or Balance: a column named like a
//     money or balance column is never the date ("Balance Date"). The list text begins with an
//     empty keyword, which matches nothing in the contains mode the list is used in;
// neither for a row marked NamedListsOnly; and IndicatorValues go to IndicatorColumnValues
// too. Value words are stored upper-cased, as the cells they are compared with. The order of the
// rows gives the order of the words in each list.
TDetectionKeywords BuildDetectionKeywords(std::span<const TVocabularyRow> rows);

// The lists of the built-in vocabulary, built on first use and kept.
const TDetectionKeywords& DetectionKeywords();

} // namespace detail
} // namespace tallyrix
