// The cap on XML text runs that keeps a huge workbook cell from being held in memory whole: what
// passes must stay well-formed XML that reads as before wherever no run is too long, whatever the
// chunks the inflater hands over.
#include "sources/XlsxPart.h"

#include <QStringDecoder>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace tallyrix {
namespace {

// The stream through a cap of maxText bytes, fed in chunks of chunk bytes; empty when it failed.
QByteArray Capped(const QByteArray& in, qint64 maxText, qsizetype chunk, qint64 maxMarkup = 1 << 20,
                  bool* failed = nullptr) {
    TXmlTextCap cap(maxText, maxMarkup);
    QByteArray out;
    for (qsizetype at = 0; at < in.size(); at += chunk)
        cap.Feed(in.constData() + at, qMin(chunk, in.size() - at), out);
    cap.Finish(out);
    if (failed) *failed = cap.Failed();
    return cap.Failed() ? QByteArray() : out;
}

// The texts of the <t> elements, in order, as a reader sees them.
QStringList Texts(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    QStringList texts;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == u"t") texts.append(reader.readElementText());
    }
    if (reader.hasError()) texts.append(QStringLiteral("error: ") + reader.errorString());
    return texts;
}

TEST(XmlTextCap, CutsLongRunsOnlyAndKeepsTheDocumentWellFormed) {
    const QString e = QString::fromUtf8("\u00e9");
    struct Case {
        const char* name;
        QByteArray xml;
        QStringList texts;
    };
    const Case cases[] = {
        {"short runs pass", "<r><t a=\"x>y\">abc</t><t>12345678</t></r>", {"abc", "12345678"}},
        {"long run cut", "<r><t>0123456789abc</t><t>next</t></r>", {"01234567", "next"}},
        {"entity not split", "<r><t>012345&amp;789</t></r>", {"012345&"}},
        {"character not split", "<r><t>0123456" + e.toUtf8() + "9</t></r>", {"0123456" + e}},
        {"comment content dropped", "<r><!-- <t>no</t> -- x --><t>yes</t></r>", {"yes"}},
        {"cdata cut", "<r><t><![CDATA[01<3456789]]]></t><t>b</t></r>", {"01<34567", "b"}},
        {"cdata short with brackets", "<r><t><![CDATA[a]]b]]]></t></r>", {"a]]b]"}},
        {"instruction and declaration", "<?xml version=\"1.0\"?><r><?p x?><t>x</t></r>", {"x"}},
        {"whitespace run between tags cut", "<r>" + QByteArray(50, ' ') + "<t>x</t></r>", {"x"}},
    };
    for (const Case& c : cases) {
        for (qsizetype chunk : {qsizetype(1), qsizetype(3), qsizetype(4096)}) {
            SCOPED_TRACE(std::string(c.name) + " chunk " + std::to_string(chunk));
            EXPECT_EQ(Texts(Capped(c.xml, 8, chunk)), c.texts);
        }
    }
}

TEST(XmlTextCap, CutsUtf16AtCharacterBoundaries) {
    // "<r><t>" + 6 letters + a surrogate pair + letters, in both byte orders, with and without a mark.
    const QString text =
        QStringLiteral("<r><t>abcdef") + QString::fromUcs4(U"\U0001F600") + "ghij</t><t>x</t></r>";
    for (QStringConverter::Encoding encoding : {QStringConverter::Utf16LE, QStringConverter::Utf16BE}) {
        for (bool mark : {false, true}) {
            SCOPED_TRACE(std::to_string(int(encoding)) + (mark ? " with mark" : ""));
            QStringEncoder encode(encoding,
                                  mark ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
            const QByteArray bytes = encode(text);
            // 14 bytes of text: six letters and the first half of the pair would be 14, so the
            // pair is kept whole.
            EXPECT_EQ(Texts(Capped(bytes, 14, 3)),
                      (QStringList{QStringLiteral("abcdef") + QString::fromUcs4(U"\U0001F600"), "x"}));
            EXPECT_EQ(Texts(Capped(bytes, 1000, 5)), (QStringList{text.mid(6, 12), "x"}));
        }
    }
}

TEST(XmlTextCap, RefusesOverlongMarkupAndKeepsMemoryForHugeRuns) {
    bool failed = false;
    const QByteArray tag = "<r><t a=\"" + QByteArray(100, 'x') + "\">x</t></r>";
    EXPECT_TRUE(Capped(tag, 8, 7, 64, &failed).isEmpty());
    EXPECT_TRUE(failed);
    EXPECT_EQ(Texts(Capped(tag, 8, 7, 1000, &failed)), QStringList{"x"});
    EXPECT_FALSE(failed);

    // 64 MB of text in 64 KB chunks: what passes is the cut run and the markup around it.
    TXmlTextCap cap(1000);
    QByteArray out;
    cap.Feed("<r><t>", 6, out);
    const QByteArray chunk(1 << 16, 'x');
    for (int i = 0; i < 1024; ++i)
        cap.Feed(chunk.constData(), chunk.size(), out);
    cap.Feed("</t><t>after</t></r>", 20, out);
    EXPECT_LT(out.size(), 1100);
    EXPECT_EQ(Texts(out), (QStringList{QString(1000, u'x'), "after"}));
}

} // namespace
} // namespace tallyrix
