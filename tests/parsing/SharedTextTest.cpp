#include "rows/CSVParser.h"
#include "parsing/SharedText.h"

#include <QStringList>
#include <gtest/gtest.h>


using namespace tallyrix;

namespace {

bool Inside(const QString& piece, const QString& whole) {
    return LiesWithin(piece, whole);
}

QStringList FillBlock(const QStringList& texts) {
    qsizetype capacity = 0;
    for (const QString& t : texts)
        capacity += t.size() + 1;
    TTextBlock block(capacity);
    QStringList pieces;
    for (const QString& t : texts)
        pieces.append(block.Append(t));
    return pieces;
}

} // namespace

TEST(SharedTextTest, PiecesOfABlockOutliveTheBuilderAndEndWithNul) {
    const QStringList texts{QStringLiteral("01/02/2023,COFFEE,-4.50"), QString(), QStringLiteral("Zürich €"),
                            QStringLiteral("x")};
    const QStringList pieces = FillBlock(texts);
    ASSERT_EQ(pieces, texts);
    EXPECT_TRUE(pieces[1].isNull()); // an empty line takes no room
    // One block: the pieces follow each other, each closed by a NUL as an owned text is.
    EXPECT_EQ(pieces[2].constData(), pieces[0].constData() + pieces[0].size() + 1);
    for (const QString& piece : pieces) {
        if (!piece.isEmpty()) {
            EXPECT_EQ(piece.constData()[piece.size()], QChar(u'\0')) << piece.toStdString();
        }
    }
}

TEST(SharedTextTest, ChangingAPieceLeavesItsNeighboursAlone) {
    QStringList pieces = FillBlock({QStringLiteral("first"), QStringLiteral("second"), QStringLiteral("third")});
    // Growing the first piece in place would write over the second: it gets its own copy.
    pieces[0].append(QStringLiteral(" and more text than the gap"));
    pieces[1][0] = u'S';
    EXPECT_EQ(pieces, (QStringList{QStringLiteral("first and more text than the gap"), QStringLiteral("Second"),
                                   QStringLiteral("third")}));
    // The last holder of the block may change its piece where it stands.
    QString last = pieces[2];
    pieces.clear();
    last.append(QStringLiteral("!"));
    last.prepend(QStringLiteral(">"));
    EXPECT_EQ(last, QStringLiteral(">third!"));
    EXPECT_EQ(last.constData()[last.size()], QChar(u'\0'));
}

// A writer on another thread ends its texts through a piece maker, which takes the block's
// references thousands at a time: every text must hold exactly one, so that the block goes with
// its last text (more would keep it for ever, fewer would free it under the texts still held).
TEST(SharedTextTest, APieceMakerLeavesEachTextOneReference) {
    for (const int count : {0, 1, 4095, 4096, 4097, 10000}) {
        SCOPED_TRACE(count);
        QStringList texts;
        QString own;
        {
            TTextBlock block(qsizetype(count) * 4 + 8);
            own = block.Append(QStringLiteral("own"));
            char16_t* out = block.At(4);
            {
                TTextBlock::TPieceMaker pieces(block);
                for (int i = 0; i < count; ++i) {
                    out[i * 4] = u'a' + char16_t(i % 26);
                    out[i * 4 + 1] = u'0' + char16_t(i % 10);
                    texts.append(pieces.TakeAt(4 + qsizetype(i) * 4, i % 3 == 0 ? 0 : 2));
                }
            }
        }
        for (int i = 0; i < count; ++i) {
            const char16_t units[] = {char16_t(u'a' + i % 26), char16_t(u'0' + i % 10)};
            const QString expected = i % 3 == 0 ? QString() : QString::fromUtf16(units, 2);
            ASSERT_EQ(texts[i], expected) << i;
            if (!texts[i].isEmpty()) {
                ASSERT_EQ(texts[i].constData()[2], QChar(u'\0')) << i;
            }
        }
        // Dropped one by one, the texts leave the last holder alone with the block.
        texts.clear();
        EXPECT_TRUE(own.isDetached());
    }
}

TEST(SharedTextTest, SharedPieceSharesOwnedTextAndCopiesTheRest) {
    QString owned = QStringLiteral("POS PURCHASE STARBUCKS");
    owned.detach();
    const QString piece = SharedPiece(owned, 4, 8);
    EXPECT_EQ(piece, QStringLiteral("PURCHASE"));
    EXPECT_TRUE(Inside(piece, owned));
    // The source changed afterwards: the piece keeps what it showed.
    owned[4] = u'p';
    EXPECT_EQ(piece, QStringLiteral("PURCHASE"));
    EXPECT_EQ(owned, QStringLiteral("POS pURCHASE STARBUCKS"));

    static const char16_t raw[] = u"raw text";
    const QString rawText = QString::fromRawData(reinterpret_cast<const QChar*>(raw), 8);
    const QString copied = SharedPiece(rawText, 4, 4);
    EXPECT_EQ(copied, QStringLiteral("text"));
    EXPECT_FALSE(Inside(copied, rawText));

    EXPECT_TRUE(SharedPiece(owned, 3, 0).isEmpty());
    EXPECT_EQ(SharedPiece(owned, 0, owned.size()).constData(), owned.constData());
    // A view from elsewhere is copied.
    const QString other = QStringLiteral("elsewhere");
    const QString fromOther = SharedOrCopied(owned, QStringView(other).sliced(0, 4));
    EXPECT_EQ(fromOther, QStringLiteral("else"));
    EXPECT_FALSE(Inside(fromOther, other));
}

TEST(SharedTextTest, SplitCellsShareTheirLine) {
    const QStringList lines = FillBlock({QStringLiteral("01/02/2023, POS PURCHASE ,\"a \"\"quoted\"\" cell\",-4.50")});
    const QString& line = lines.first();
    QStringList cells;
    SplitCSVLine(line, cells, u',');
    ASSERT_EQ(cells, (QStringList{QStringLiteral("01/02/2023"), QStringLiteral("POS PURCHASE"),
                                  QStringLiteral("a \"quoted\" cell"), QStringLiteral("-4.50")}));
    EXPECT_TRUE(Inside(cells[0], line));
    EXPECT_TRUE(Inside(cells[1], line));
    EXPECT_FALSE(Inside(cells[2], line)); // folded quotes: a text of its own
    EXPECT_TRUE(Inside(cells[3], line));
    // The next line writes over the cell slots without touching what the first split shared.
    const QString kept = cells[1];
    SplitCSVLine(QStringLiteral("03/02/2023,COFFEE,x,-1.00"), cells, u',');
    EXPECT_EQ(kept, QStringLiteral("POS PURCHASE"));
    EXPECT_EQ(cells[1], QStringLiteral("COFFEE"));
}

// Line after line of one block, the split moves the pieces in its cell slots instead of making new
// ones: the cells show each line's fields, cells kept from an earlier line keep their text, and the
// block's count of references stays exact (one for every text that shows a part of it).
TEST(SharedTextTest, MovedPiecesKeepTheBlocksReferencesExact) {
    QStringList texts = {QStringLiteral("own")};
    for (int i = 0; i < 50; ++i)
        texts.append(QStringLiteral("01/%1/2023,SHOP %2,-%3.50").arg(i % 28 + 1).arg(i).arg(i));
    texts.append(QStringLiteral("x,\"quoted, folded\",y"));
    QStringList lines = FillBlock(texts);
    QString own = lines.takeFirst();
    QStringList cells;
    QStringList kept;
    for (int i = 0; i < lines.size(); ++i) {
        SplitCSVLine(lines[i], cells, u',');
        if (i < 50) {
            const QStringList expected = {QStringLiteral("01/%1/2023").arg(i % 28 + 1),
                                          QStringLiteral("SHOP %1").arg(i), QStringLiteral("-%1.50").arg(i)};
            ASSERT_EQ(cells, expected);
            for (const QString& cell : cells)
                ASSERT_TRUE(Inside(cell, lines[i])) << i;
        }
        if (i % 7 == 0) kept.append(cells[1]);
    }
    EXPECT_EQ(cells, (QStringList{"x", "quoted, folded", "y"}));
    for (int k = 0; k < kept.size(); ++k)
        EXPECT_EQ(kept[k], QStringLiteral("SHOP %1").arg(k * 7));

    // A piece of another text, a text of its own and an empty range are not moved.
    QString other = QStringLiteral("other text");
    other.detach();
    QString foreign = SharedPiece(other, 0, 5);
    EXPECT_FALSE(MovePiece(foreign, own, QStringView(own).first(2)));
    EXPECT_EQ(foreign, QStringLiteral("other"));
    QString copy = QStringLiteral("copy");
    EXPECT_FALSE(MovePiece(copy, own, QStringView(own).first(2)));
    EXPECT_FALSE(MovePiece(kept[0], own, QStringView(own).first(0)));
    EXPECT_FALSE(MovePiece(kept[0], own, QStringView(other).first(2)));
    EXPECT_EQ(kept[0], QStringLiteral("SHOP 0"));

    // With one kept cell besides it, the first text still shares the block; alone, it holds it.
    lines.clear();
    cells.clear();
    kept.resize(1);
    EXPECT_FALSE(own.isDetached());
    kept.clear();
    EXPECT_TRUE(own.isDetached());
}
