#include "detect/DetectionKeywords.h"

#include "parsing/MatchHelper.h"

#include <QFile>
#include <QMap>
#include <QSet>
#include <gtest/gtest.h>
#include <string>
#include <string_view>

namespace tallyrix {
namespace {

using K = detail::TDetectionKeywords;

// Every list of the vocabulary, by the name of its section in the record: a keyword list text or a
// value list.
struct TList {
    const char* Name;
    QString K::*Text;
    QStringList K::*Values;
};

const TList kLists[] = {
    {"Reserved", &K::Reserved, nullptr},
    {"DateExact", &K::DateExact, nullptr},
    {"DateStartsWith", &K::DateStartsWith, nullptr},
    {"DateContains", &K::DateContains, nullptr},
    {"DateNegative", &K::DateNegative, nullptr},
    {"Credit", &K::Credit, nullptr},
    {"Debit", &K::Debit, nullptr},
    {"CreditExact", &K::CreditExact, nullptr},
    {"DebitExact", &K::DebitExact, nullptr},
    {"MoneyNegative", &K::MoneyNegative, nullptr},
    {"Amount", &K::Amount, nullptr},
    {"Check", &K::Check, nullptr},
    {"CheckNegative", &K::CheckNegative, nullptr},
    {"Payee", &K::Payee, nullptr},
    {"Memo", &K::Memo, nullptr},
    {"Balance", &K::Balance, nullptr},
    {"Currency", &K::Currency, nullptr},
    {"AccountType", &K::AccountType, nullptr},
    {"Address", &K::Address, nullptr},
    {"BankID", &K::BankID, nullptr},
    {"Gross", &K::Gross, nullptr},
    {"Fee", &K::Fee, nullptr},
    {"Indicator", &K::Indicator, nullptr},
    {"IndicatorBoth", &K::IndicatorBoth, nullptr},
    {"DateBooking", &K::DateBooking, nullptr},
    {"DateValue", &K::DateValue, nullptr},
    {"DateTransaction", &K::DateTransaction, nullptr},
    {"IndicatorExact", &K::IndicatorExact, nullptr},
    {"Cleared", &K::Cleared, nullptr},
    {"Reference", &K::Reference, nullptr},
    {"Reimbursed", &K::Reimbursed, nullptr},
    {"InvestmentAction", &K::InvestmentAction, nullptr},
    {"Price", &K::Price, nullptr},
    {"SecurityName", &K::SecurityName, nullptr},
    {"Quantity", &K::Quantity, nullptr},
    {"Commission", &K::Commission, nullptr},
    {"AmountTransferred", &K::AmountTransferred, nullptr},
    {"InvestmentItem", &K::InvestmentItem, nullptr},
    {"Ticker", &K::Ticker, nullptr},
    {"HeaderLine", &K::HeaderLine, nullptr},
    {"IndicatorValues", nullptr, &K::IndicatorValues},
    {"IndicatorColumnValues", nullptr, &K::IndicatorColumnValues},
    {"CurrencyValues", nullptr, &K::CurrencyValues},
};

// The words a list holds as they are compared: a keyword list as TMatchHelper splits it (its order
// and repeated keywords change no match), a value list as it is searched.
QSet<QString> Words(const K& k, const TList& list) {
    const QStringList words = list.Text ? TMatchHelper::Keywords(k.*list.Text) : k.*list.Values;
    return QSet<QString>(words.cbegin(), words.cend());
}

// The sections of the record: "[Name]" opens one, every further line is a word ("" the empty
// keyword), lines beginning with "# " are comments.
QMap<QString, QSet<QString>> ReadRecord(const QString& path) {
    QMap<QString, QSet<QString>> sections;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return sections;
    }
    QSet<QString>* section = nullptr;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (line.isEmpty() || line.startsWith(QLatin1String("# "))) continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2);
            if (sections.contains(name)) ADD_FAILURE() << "section " << name.toStdString() << " twice";
            section = &sections[name];
            continue;
        }
        if (!section) {
            ADD_FAILURE() << "word before the first section: " << line.toStdString();
            continue;
        }
        const QString word = line == QLatin1String("\"\"") ? QString() : line;
        if (section->contains(word)) ADD_FAILURE() << "word twice in a section: " << line.toStdString();
        section->insert(word);
    }
    return sections;
}

std::string Joined(const QSet<QString>& words) {
    QStringList sorted(words.cbegin(), words.cend());
    sorted.sort();
    for (QString& word : sorted)
        if (word.isEmpty()) word = QStringLiteral("\"\"");
    return sorted.join(u' ').toStdString();
}

// Every list of the built-in vocabulary holds exactly the words recorded in
// tests/data/detect/keywords.txt, the record of the vocabulary taken when it became one table. A
// word added to or removed from the vocabulary is added to or removed from the record with it, in
// every list it feeds (also those the builder derives, such as HeaderLine and DateNegative), so
// that a change to one list never moves words in or out of another unnoticed.
TEST(DetectionKeywordsTest, EveryListHoldsTheRecordedWords) {
    const QMap<QString, QSet<QString>> record =
        ReadRecord(QStringLiteral(TALLYRIX_TEST_DATA "/detect/keywords.txt"));
    QSet<QString> names(record.keyBegin(), record.keyEnd());
    const K& k = detail::DetectionKeywords();
    for (const TList& list : kLists) {
        const QString name = QString::fromLatin1(list.Name);
        SCOPED_TRACE(list.Name);
        ASSERT_TRUE(names.remove(name)) << "no section in the record";
        const QSet<QString> built = Words(k, list);
        const QSet<QString>& recorded = record[name];
        EXPECT_EQ(Joined(recorded - built), "") << "recorded, but missing from the built list";
        EXPECT_EQ(Joined(built - recorded), "") << "built, but not recorded";
    }
    EXPECT_EQ(Joined(names), "") << "sections of no list";
}

// The builder's rules on a small table: a word reaches the lists its row names and the lists the
// rules derive from them, and no other.
TEST(DetectionKeywordsTest, RowsFeedTheirListsAndTheDerivedOnes) {
    using enum detail::EVocabularyList;
    const detail::TVocabularyRow rows[] = {
        {"de", Credit, "Haben"},
        {"nl", Payee, "Naam"},
        {"en", DateStartsWith | HeaderLine, "Txn"},
        {"en", Memo | NamedListsOnly, "Desc"},
        {"mul", Amount | NamedListsOnly | CurrencyValue, "eur"},
        {"en", IndicatorValue, "cr"},
        {"nl", Debit | IndicatorColumnValue, "Debet"},
        {"en", Reserved, "say \"hi\""},
    };
    const K k = detail::BuildDetectionKeywords(rows);
    struct Case {
        const char* list;
        const char* words;
    };
    const Case cases[] = {
        {"Credit", "HABEN"},
        {"Debit", "DEBET"},
        {"Payee", "NAAM"},
        {"DateStartsWith", "TXN"},
        {"Memo", "DESC"},
        {"Amount", "EUR"},
        {"Reserved", "SAY\"HI\""},
        {"HeaderLine", "DEBET HABEN NAAM TXN"},
        {"DateNegative", "\"\" DEBET HABEN"},
        {"IndicatorValues", "CR"},
        {"IndicatorColumnValues", "CR DEBET"},
        {"CurrencyValues", "EUR"},
    };
    for (const TList& list : kLists) {
        SCOPED_TRACE(list.Name);
        const char* expected = "";
        for (const Case& c : cases)
            if (std::string_view(c.list) == list.Name) expected = c.words;
        EXPECT_EQ(Joined(Words(k, list)), expected);
    }
}

} // namespace
} // namespace tallyrix
