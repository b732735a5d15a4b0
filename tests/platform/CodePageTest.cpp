/*
 * Tests TCodePage, which turns text into bytes and back for numbered code pages. It covers round
 * trips of text each page can hold, the substitutes used when a page cannot hold a character,
 * detection and handling of byte order marks, invalid or truncated input, the fallback for unknown
 * page numbers, and a long text where each character becomes one byte.
 */
#include "platform/CodePage.h"

#include <gtest/gtest.h>

using namespace tallyrix;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

} // namespace

TEST(CodePage, RoundTripsTextEachCodePageHolds) {
    struct Case {
        const char* name;
        int codePage;
        QString text;
        QByteArray bytes;
    };
    // Each case must hold both ways, so Encode has to give exactly these bytes and Decode exactly
    // this text; only characters the page holds appear here.
    const Case cases[] = {
        {"western", TCodePage::Windows1252, QStringLiteral(u"Caf\u00e9 \u20ac5 \u201cok\u201d"),
         hex("436166e920803520936f6b94")},
        {"central european", TCodePage::Windows1250, QStringLiteral(u"\u0141\u00f3d\u017a"), hex("a3f3649f")},
        {"cyrillic", TCodePage::Windows1251, QStringLiteral(u"\u0414\u0430"), hex("c4e0")},
        {"hebrew", TCodePage::Windows1255, QStringLiteral(u"\u05e9\u05dc\u05d5\u05dd"), hex("f9ece5ed")},
        {"japanese backslash stays", TCodePage::Japanese932, QStringLiteral(u"\\\u65e5\u2460\uff5e"),
         hex("5c93fa87408160")},
        {"utf-8", TCodePage::Utf8, QStringLiteral(u"\u00e9\U0001F600"), hex("c3a9f09f9880")},
        {"utf-16 le", TCodePage::Utf16LE, QStringLiteral(u"A\u20ac"), hex("4100ac20")},
        {"utf-16 be", TCodePage::Utf16BE, QStringLiteral(u"A\u20ac"), hex("004120ac")},
        {"ascii", TCodePage::UsAscii, QStringLiteral("plain ~\\"), QByteArray("plain ~\\")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Comparing the hex forms makes a failure print readable byte values rather than raw
        // bytes.
        EXPECT_EQ(TCodePage::Encode(c.text, c.codePage).toHex(), c.bytes.toHex());
        EXPECT_EQ(TCodePage::Decode(c.bytes, c.codePage), c.text);
    }
}

TEST(CodePage, EncodingReplacesWhatTheCodePageCannotHold) {
    struct Case {
        const char* name;
        int codePage;
        QString text;
        QByteArray expected;
    };
    // A character the page lacks first falls back to a near form, with the accent dropped, the
    // ligature spelled out or the quote straightened, and becomes a question mark only when no
    // near form exists; a surrogate pair gives one question mark for the whole character, not one
    // per unit.
    const Case cases[] = {
        {"ascii drops accents", TCodePage::UsAscii, QStringLiteral(u"\u00e9\u00d1\u0141"), "eNL"},
        {"ascii spells out ligatures", TCodePage::UsAscii, QStringLiteral(u"\u00df\u00c6"), "ssAE"},
        {"ascii straightens quotes", TCodePage::UsAscii, QStringLiteral(u"\u201cx\u201d \u2019"), "\"x\" '"},
        {"ascii has no euro", TCodePage::UsAscii, QStringLiteral(u"\u20ac1"), "?1"},
        {"ascii has no cjk", TCodePage::UsAscii, QStringLiteral(u"\u4e2d"), "?"},
        {"western has no polish l", TCodePage::Windows1252, QStringLiteral(u"\u0141\u00f3d\u017a"),
         hex("4cf3647a")},
        {"western has no cyrillic", TCodePage::Windows1252, QStringLiteral(u"\u0414"), "?"},
        {"hebrew loses latin accents", TCodePage::Windows1255, QStringLiteral(u"\u00e9\u05d0"), hex("65e0")},
        {"japanese best fit", TCodePage::Japanese932, QStringLiteral(u"\u00e9"), "e"},
        {"surrogate pair outside the page", TCodePage::Windows1252, QStringLiteral(u"a\U0001F600b"), "a?b"},
        {"lone surrogate", TCodePage::Windows1252, QString(QChar(0xD800)) + QLatin1Char('x'), "?x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TCodePage::Encode(c.text, c.codePage).toHex(), c.expected.toHex());
    }
}

TEST(CodePage, ByteOrderMarks) {
    struct Case {
        const char* name;
        QByteArray bytes;
        int codePage;
        int length;
    };
    // Detection returns the page whose mark starts the bytes and writes the mark's length, or
    // returns 0 with length 0 when no complete mark is there; a partial mark counts as none.
    const Case cases[] = {
        {"utf-8", hex("efbbbf41"), TCodePage::Utf8, 3},
        {"utf-16 le", hex("fffe4100"), TCodePage::Utf16LE, 2},
        {"utf-16 be", hex("feff0041"), TCodePage::Utf16BE, 2},
        {"none", QByteArray("Date,Amount"), 0, 0},
        {"too short", hex("efbb"), 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int length = -1;
        EXPECT_EQ(TCodePage::DetectByteOrderMark(c.bytes, &length), c.codePage);
        EXPECT_EQ(length, c.length);
        // Only cases with a detected page check the mark itself: ByteOrderMark must give exactly
        // the bytes the detector counted.
        if (c.codePage) {
            EXPECT_EQ(TCodePage::ByteOrderMark(c.codePage), c.bytes.left(c.length));
            // Decoding skips the mark of its own encoding; encoding never writes one.
            EXPECT_EQ(TCodePage::Decode(c.bytes, c.codePage), QStringLiteral("A"));
            EXPECT_EQ(TCodePage::Encode(QStringLiteral("A"), c.codePage), c.bytes.mid(c.length));
        }
    }
    // Windows-1252 is a single-byte page with no mark, so ByteOrderMark gives an empty array.
    EXPECT_TRUE(TCodePage::ByteOrderMark(TCodePage::Windows1252).isEmpty());
}

TEST(CodePage, DecodingBadOrUnusualBytes) {
    // Bytes Windows-1252 leaves undefined come through as the C1 controls, as Windows has them.
    EXPECT_EQ(TCodePage::Decode(hex("818d"), TCodePage::Windows1252), QStringLiteral(u"\u0081\u008d"));
    // Invalid UTF-8 becomes the replacement character instead of being dropped.
    EXPECT_EQ(TCodePage::Decode(hex("41ff42"), TCodePage::Utf8), QStringLiteral(u"A\ufffdB"));
    // A truncated multi-byte sequence at the end is not lost silently.
    EXPECT_EQ(TCodePage::Decode(hex("41e282"), TCodePage::Utf8), QStringLiteral(u"A\ufffd"));
    // An odd trailing byte of UTF-16.
    EXPECT_EQ(TCodePage::Decode(hex("410042"), TCodePage::Utf16LE), QStringLiteral(u"A\ufffd"));
    // Empty input decodes to empty text.
    EXPECT_EQ(TCodePage::Decode(QByteArray(), TCodePage::Utf8), QString());
}

// A page number that IsSupported rejects is handled as Windows-1252 in both directions instead of
// failing.
TEST(CodePage, UnknownCodePageFallsBackToWestern) {
    EXPECT_FALSE(TCodePage::IsSupported(12345));
    EXPECT_TRUE(TCodePage::IsSupported(TCodePage::Japanese932));
    EXPECT_EQ(TCodePage::Decode(hex("e9"), 12345), QStringLiteral(u"\u00e9"));
    EXPECT_EQ(TCodePage::Encode(QStringLiteral(u"\u00e9"), 12345), hex("e9"));
}

TEST(CodePage, LongMixedText) {
    // A million characters, each replaced one fitting in one byte.
    QString text;
    for (int i = 0; i < 100000; ++i)
        text += QStringLiteral(u"Caf\u00e9 \u0141\u00f3d\u017a ");
    const QByteArray out = TCodePage::Encode(text, TCodePage::UsAscii);
    // The sizes match only because no character needs two bytes or is dropped: 100000 repeats of
    // ten units give 1000000 bytes.
    EXPECT_EQ(out.size(), text.size());
    EXPECT_TRUE(out.startsWith("Cafe Lodz "));
}
