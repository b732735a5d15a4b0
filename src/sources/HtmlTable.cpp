// HTML tables as workbook rows. Banks send statements as an HTML table saved with an .xls name
// (a spreadsheet opens it as a sheet); this reads the rows of such a page without a full HTML
// parser: one pass over the text, tags recognised by name, end tags optional.
#include "sources/Workbook.h"

#include "platform/CodePage.h"

#include <QStringDecoder>
#include <cctype>

namespace tallyrix {

namespace {

// Besides ASCII white space, a literal no-break space (U+00A0) counts as space, so TCellText folds
// it into a blank like any other run.
bool IsHtmlSpace(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f' || c == 0x00A0;
}

// Well-formed UTF-8: no stray continuation bytes, no overlong forms, no surrogates, nothing
// beyond U+10FFFF, no sequence cut off at the end.
bool IsValidUtf8(QByteArrayView bytes) {
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uchar b = uchar(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length;
        uint code;
        // Lead bytes C0, C1 and F5 to FF never start a well-formed sequence (C0 and C1 only start
        // overlong two-byte forms), so they fail at once, as does a stray continuation byte 80 to
        // BF.
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
            code = b & 0x1F;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            code = b & 0x0F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            code = b & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the bytes is invalid.
        if (i + length > n) return false;
        for (int k = 1; k < length; ++k) {
            const uchar c = uchar(bytes[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            code = (code << 6) | (c & 0x3F);
        }
        // Overlong and out-of-range forms are caught on the decoded value: E0 80 80 decodes to 0,
        // below 0x800, and F4 90 80 80 decodes to 0x110000, above 0x10FFFF.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

// Names are compared exactly, so they must arrive lowercased (DeclaredCharset does this). 0 means
// the name is not in the table, and DecodeHtmlBytes then asks QStringDecoder.
int CodePageOfCharset(const QByteArray& name) {
    static const struct {
        const char* Name;
        int CodePage;
    } kCharsets[] = {
        {"utf-8", TCodePage::Utf8}, {"utf8", TCodePage::Utf8}, {"windows-1252", 1252}, {"iso-8859-1", 1252},
        {"latin1", 1252},           {"us-ascii", 1252},        {"windows-1250", 1250}, {"windows-1251", 1251},
        {"windows-1255", 1255},     {"shift_jis", 932},        {"windows-31j", 932},   {"cp932", 932},
    };
    for (const auto& c : kCharsets)
        if (name == c.Name) return c.CodePage;
    return 0;
}

// The charset named in the first bytes (<meta charset="..."> or content="...; charset=...").
QByteArray DeclaredCharset(QByteArrayView bytes) {
    // Only the first 4096 bytes are searched, and only the first "charset" found counts.
    // Lowercasing lets the table lookup and the "utf-16" prefix test work for any spelling.
    const QByteArray head = bytes.first(qMin<qsizetype>(bytes.size(), 4096)).toByteArray().toLower();
    const qsizetype at = head.indexOf("charset");
    if (at < 0) return {};
    qsizetype i = at + 7;
    // Blanks, "=" and quotes are skipped, and the name runs to the first other character:
    // charset="windows-1252" gives windows-1252, and "; charset=utf-8" gives utf-8. With no name
    // character there, the result is empty.
    while (i < head.size() && (head[i] == ' ' || head[i] == '=' || head[i] == '"' || head[i] == '\''))
        ++i;
    const qsizetype start = i;
    while (i < head.size() && (std::isalnum(uchar(head[i])) || head[i] == '-' || head[i] == '_'))
        ++i;
    return head.mid(start, i - start);
}

struct TEntity {
    const char* Name;
    char16_t Char;
};

constexpr TEntity kEntities[] = {
    {"amp", u'&'},     {"lt", u'<'},       {"gt", u'>'},       {"quot", u'"'},     {"apos", u'\''},
    {"nbsp", u' '},    {"euro", 0x20AC},   {"pound", 0x00A3},  {"yen", 0x00A5},    {"copy", 0x00A9},
    {"reg", 0x00AE},   {"deg", 0x00B0},    {"ndash", 0x2013},  {"mdash", 0x2014},  {"lsquo", 0x2018},
    {"rsquo", 0x2019}, {"ldquo", 0x201C},  {"rdquo", 0x201D},  {"hellip", 0x2026}, {"auml", 0x00E4},
    {"ouml", 0x00F6},  {"uuml", 0x00FC},   {"Auml", 0x00C4},   {"Ouml", 0x00D6},   {"Uuml", 0x00DC},
    {"szlig", 0x00DF}, {"eacute", 0x00E9}, {"egrave", 0x00E8}, {"agrave", 0x00E0}, {"ccedil", 0x00E7},
};

// Decodes the entity at text[i] == '&' into out; returns the index after it, or i + 1 (with the
// ampersand appended) when it is not an entity.
qsizetype AppendEntity(QStringView text, qsizetype i, QString& out) {
    const qsizetype semi = text.indexOf(u';', i + 1);
    // The name must be non-empty and the semicolon at most 12 characters past the ampersand;
    // "&amp;" has its semicolon 4 characters on.
    if (semi > i + 1 && semi - i <= 12) {
        const QStringView name = text.mid(i + 1, semi - i - 1);
        if (name.front() == u'#') {
            bool ok = false;
            // "&#x20AC;" and "&#8364;" both give U+20AC. Zero, surrogates, values past U+10FFFF
            // and digits that do not parse fall through to the literal ampersand.
            const uint code = (name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X'))
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t c = code;
                out.append(QString::fromUcs4(&c, 1));
                return semi + 1;
            }
        } else {
            // Names are case-sensitive: "auml" and "Auml" are different letters.
            for (const TEntity& e : kEntities)
                if (name == QLatin1StringView(e.Name)) {
                    out.append(QChar(e.Char));
                    return semi + 1;
                }
        }
    }
    // Only the ampersand is consumed; the caller reads the rest of the would-be entity as plain
    // characters.
    out.append(u'&');
    return i + 1;
}

// Collects cell text with runs of white space folded to one blank.
class TCellText {
public:
    // A blank is only pending after some text, so leading white space is dropped. Trailing white
    // space never shows, because a pending blank is written only before the next visible
    // character.
    void Space() { FPendingSpace = !FText.isEmpty(); }
    void Append(QChar c) {
        if (IsHtmlSpace(c.unicode())) {
            Space();
            return;
        }
        if (FPendingSpace) FText.append(u' ');
        FPendingSpace = false;
        FText.append(c);
    }
    void AppendText(const QString& s) {
        for (QChar c : s)
            Append(c);
    }
    QString Take() {
        // Clearing after the move puts the moved-from string in a known empty state, so the object
        // can collect the next cell.
        QString t = std::move(FText);
        FText.clear();
        FPendingSpace = false;
        return t;
    }

private:
    QString FText;
    bool FPendingSpace = false;
};

class TTableReader {
public:
    explicit TTableReader(TCellRows& rows) : FRows(rows) {}

    void Read(QStringView text) {
        const qsizetype n = text.size();
        qsizetype i = 0;
        QString entity;
        // Text outside a cell is dropped, and entities are decoded only inside cells. Tags are
        // handled everywhere, because they open and close rows and cells.
        while (i < n) {
            const QChar c = text.at(i);
            if (c == u'<') {
                i = Tag(text, i);
                continue;
            }
            if (c == u'&' && FInCell) {
                entity.clear();
                i = AppendEntity(text, i, entity);
                FCell.AppendText(entity);
                continue;
            }
            if (FInCell) FCell.Append(c);
            ++i;
        }
        // The final EndRow keeps a last row whose end tags are missing.
        EndRow();
    }

private:
    // Handles the tag at text[i] == '<'; returns the index after it.
    qsizetype Tag(QStringView text, qsizetype i) {
        const qsizetype n = text.size();
        // An unterminated comment swallows the rest of the text.
        if (text.mid(i).startsWith(u"<!--")) {
            const qsizetype end = text.indexOf(u"-->", i + 4);
            return end < 0 ? n : end + 3;
        }
        qsizetype j = i + 1;
        const bool closing = j < n && text.at(j) == u'/';
        if (closing) ++j;
        const qsizetype nameStart = j;
        while (j < n && text.at(j).isLetterOrNumber())
            ++j;
        // A "<" not followed by a letter, digit, "!" or "?" is text. For "</ " the slash and blank
        // then follow as text too.
        if (j == nameStart && !(j < n && (text.at(j) == u'!' || text.at(j) == u'?'))) {
            // A lone "<" is text.
            if (FInCell) FCell.Append(u'<');
            return i + 1;
        }
        // "<!DOCTYPE" and "<?xml" give an empty name, match nothing below, and are skipped up to
        // their ">".
        const QString name = text.mid(nameStart, j - nameStart).toString().toLower();
        // The end of the tag: the next ">" outside quoted attribute values.
        QChar quote;
        qsizetype end = j;
        // Quotes are tracked so that a ">" inside an attribute value (title="a>b") does not end
        // the tag. With no ">" at all, the tag runs to the end of the text.
        for (; end < n; ++end) {
            const QChar c = text.at(end);
            if (!quote.isNull()) {
                if (c == quote) quote = QChar();
            } else if (c == u'"' || c == u'\'') {
                quote = c;
            } else if (c == u'>') {
                break;
            }
        }
        const QStringView attributes = text.mid(j, qMax<qsizetype>(0, end - j));
        const qsizetype after = end < n ? end + 1 : n;
        // Script and style bodies are skipped up to the first matching end tag, in any case, so
        // their text never reaches a cell. With no end tag, everything after is skipped.
        if (!closing && (name == u"script" || name == u"style")) {
            const qsizetype close = text.indexOf(QStringLiteral("</") + name, after, Qt::CaseInsensitive);
            if (close < 0) return n;
            const qsizetype closeEnd = text.indexOf(u'>', close);
            return closeEnd < 0 ? n : closeEnd + 1;
        }
        if (name == u"tr") {
            // Both <tr> and </tr> end the open cell and row, so a missing </td> or </tr> is
            // implied by the next <tr>.
            EndRow();
            if (!closing) FInRow = true;
        } else if (name == u"td" || name == u"th") {
            EndCell();
            if (!closing) {
                // A cell outside any row opens one, so a table without <tr> tags still gives a
                // row.
                if (!FInRow) FInRow = true;
                FInCell = true;
                FSpan = ColSpan(attributes);
            }
        } else if (name == u"table") {
            // Any table tag, opening or closing, ends the open cell and row, so the rows of
            // consecutive or nested tables never merge.
            EndRow();
        } else if (name == u"br" || name == u"p" || name == u"div" || name == u"li") {
            // Line and block breaks inside a cell become a single blank.
            if (FInCell) FCell.Space();
        }
        return after;
    }

    static int ColSpan(QStringView attributes) {
        // The first "colspan" in the attributes is used. After it, "=", quotes and white space are
        // skipped, and digits are read until the span reaches 1000. colspan="3" gives 3, while
        // "0", no digits or no attribute give 1.
        const qsizetype at = attributes.indexOf(u"colspan", 0, Qt::CaseInsensitive);
        if (at < 0) return 1;
        qsizetype i = at + 7;
        while (i < attributes.size() &&
               (attributes.at(i) == u'=' || attributes.at(i) == u'"' || attributes.at(i) == u'\'' ||
                IsHtmlSpace(attributes.at(i).unicode())))
            ++i;
        int span = 0;
        while (i < attributes.size() && attributes.at(i).isDigit() && span < 1000)
            span = span * 10 + attributes.at(i++).digitValue();
        return qBound(1, span, 1000);
    }

    void EndCell() {
        if (!FInCell) return;
        FRow.append(FCell.Take());
        // A span of 3 adds the text and two empty cells, so the later columns of the row line up
        // with the rows above.
        for (int k = 1; k < FSpan; ++k)
            FRow.append(QString());
        FInCell = false;
    }

    void EndRow() {
        EndCell();
        // A row that was never opened, or that holds no cell (such as <tr></tr>), is dropped.
        if (FInRow && !FRow.isEmpty()) FRows.append(FRow);
        FRow.clear();
        FInRow = false;
    }

    TCellRows& FRows;
    QStringList FRow;
    TCellText FCell;
    bool FInRow = false;
    bool FInCell = false;
    int FSpan = 1;
};

} // namespace

QString DecodeHtmlBytes(QByteArrayView bytes) {
    // A byte-order mark wins over everything else. Next comes a declared charset, and last a
    // guess: UTF-8 when the bytes are well-formed, Windows-1252 otherwise.
    if (const int bom = TCodePage::DetectByteOrderMark(bytes)) return TCodePage::Decode(bytes, bom);
    const QByteArray charset = DeclaredCharset(bytes);
    // A name found by a byte search cannot be UTF-16 text: such a claim is ignored.
    if (!charset.isEmpty() && !charset.startsWith("utf-16")) {
        if (const int codePage = CodePageOfCharset(charset)) return TCodePage::Decode(bytes, codePage);
        // Names not in the table go to Qt's own decoders; an unknown name falls through to the
        // guess below.
        QStringDecoder decoder(charset.constData());
        if (decoder.isValid()) return decoder.decode(bytes);
    }
    return TCodePage::Decode(bytes, IsValidUtf8(bytes) ? TCodePage::Utf8 : TCodePage::Windows1252);
}

void ReadHtmlTableRows(QByteArrayView bytes, TCellRows& rows) {
    TCellRows read;
    TTableReader reader(read);
    reader.Read(DecodeHtmlBytes(bytes));
    // The rows are read into a local list and swapped in, so whatever rows held before is
    // discarded as a whole.
    rows.swap(read);
}

} // namespace tallyrix
