#include "model/TextHash.h"

#include <gtest/gtest.h>

#include <QString>
#include <unordered_set>

using namespace tallyrix;

namespace {

constexpr std::size_t kSeed = 0x5eed1234abcdull;

// A text of n letters, each a different one, so that no two prefixes look alike.
QString Letters(int n) {
    QString text;
    for (int i = 0; i < n; ++i)
        text.append(QChar(u'A' + (i * 7) % 26));
    return text;
}

} // namespace

// The hash reads a text's units and nothing beyond them: the same text hashes the same whether it
// ends its buffer or is followed by other units, at every length around the sixteen-byte steps.
TEST(TextHashTest, ReadsTheTextAloneAtEveryLength) {
    for (int n = 0; n <= 40; ++n) {
        const QString text = Letters(n);
        const QString followedByX = text + QStringLiteral("XXXXXXXXXXXXXXXX");
        const QString followedByY = text + QStringLiteral("YYYYYYYYYYYYYYYY");
        const std::size_t own = TTextHash::Of(text, kSeed);
        EXPECT_EQ(TTextHash::Of(QStringView(followedByX).first(n), kSeed), own) << n;
        EXPECT_EQ(TTextHash::Of(QStringView(followedByY).first(n), kSeed), own) << n;
        EXPECT_EQ(TTextHash(kSeed)(text), own) << n;
    }
}

// Every unit counts: texts that differ in one unit anywhere, or only in length (also by a trailing
// NUL), hash apart; so does one text under two seeds.
TEST(TextHashTest, EveryUnitTheLengthAndTheSeedCount) {
    std::unordered_set<std::size_t> seen;
    std::size_t texts = 0;
    for (int n = 0; n <= 40; ++n) {
        const QString text = Letters(n);
        seen.insert(TTextHash::Of(text, kSeed));
        seen.insert(TTextHash::Of(text + QChar(u'\0'), kSeed));
        texts += 2;
        for (int i = 0; i < n; ++i) {
            QString changed = text;
            changed[i] = QChar(changed[i].unicode() ^ 0x0100); // a bit of the unit's upper byte
            seen.insert(TTextHash::Of(changed, kSeed));
            changed[i] = QChar(text[i].unicode() + 1);
            seen.insert(TTextHash::Of(changed, kSeed));
            texts += 2;
        }
    }
    // Changed texts can meet another length's text only by chance; 64-bit hashes do not.
    EXPECT_EQ(seen.size(), texts);
    EXPECT_NE(TTextHash::Of(QStringLiteral("STARBUCKS"), kSeed),
              TTextHash::Of(QStringLiteral("STARBUCKS"), kSeed + 1));
}

// Payees of a statement differ in a few digits: their hashes spread over a table's buckets.
TEST(TextHashTest, NumberedPayeesSpreadOverBuckets) {
    constexpr int kTexts = 20000;
    constexpr std::size_t kBuckets = 4096;
    std::unordered_set<std::size_t> hashes, buckets;
    for (int i = 0; i < kTexts; ++i) {
        const std::size_t h =
            TTextHash::Of(QStringLiteral("POS PURCHASE %1 SHOP #%2 CITY").arg(i % 9000).arg(i), kSeed);
        hashes.insert(h);
        buckets.insert(h % kBuckets);
    }
    EXPECT_EQ(hashes.size(), std::size_t(kTexts));
    // 20,000 texts thrown at random into 4,096 buckets leave about 30 of them empty.
    EXPECT_GT(buckets.size(), kBuckets - 100);
}
