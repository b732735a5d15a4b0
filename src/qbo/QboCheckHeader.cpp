/*
 * Reads the header block of an OFX 1.x SGML file and checks every byte of the file against the
 * character set that header declares. readHeader skips a UTF-8 byte-order mark, finds the first
 * "<", turns away XML and non-OFX input, collects the KEY:VALUE items into FHeader and chooses
 * FCharset and FCodePage from ENCODING and CHARSET. checkBytes reads FBom, FCharset, FCodePage and
 * FHeader, so it gives meaningful findings only after readHeader has run. Utf8Sequence serves both
 * the UTF-8 check and the spotting of UTF-8 text in a file declared single-byte.
 */
#include "qbo/QboCheckReader.h"

#include <QStringList>
#include <algorithm>

namespace tallyrix::qbocheck {

namespace {

// Whether a code page reads the 7-bit bytes as ASCII. An SGML file's header and tags are ASCII:
// a code page that reads them as other characters (EBCDIC, such as 937) cannot be the file's, and
// reading the body in it would move its line breaks and tags.
bool KeepsAscii(int codePage) {
    QByteArray ascii;
    for (int b = 0x09; b < 0x7F; ++b)
        if (b == 0x09 || b == 0x0A || b == 0x0D || b >= 0x20) ascii.append(char(b));
    // One byte above 0x7F at the end, or the decoder would take its short cut for 7-bit text.
    const QString decoded = TCodePage::Decode(ascii + char(0xFF), codePage);
    // The trailing 0xFF may decode to anything, so only the prefix is compared: each of the 98
    // bytes (tab, LF, CR, 0x20..0x7E) must come back as the same character.
    return decoded.startsWith(QString::fromLatin1(ascii));
}

} // namespace

int Utf8Sequence(const unsigned char* p, qsizetype n) {
    const unsigned char b = p[0];
    int len;
    char32_t min;
    char32_t cp;
    if (b < 0x80) return 1;
    // 0xC0 and 0xC1 could only start overlong forms, and 0xF5 and above could only start code
    // points past 0x10FFFF, so those lead bytes give 0 at once.
    if (b >= 0xC2 && b <= 0xDF)
        len = 2, min = 0x80, cp = b & 0x1F;
    else if (b >= 0xE0 && b <= 0xEF)
        len = 3, min = 0x800, cp = b & 0x0F;
    else if (b >= 0xF0 && b <= 0xF4)
        len = 4, min = 0x10000, cp = b & 0x07;
    else
        return 0;
    // A sequence cut off by the end of the input counts as invalid, so the loop never reads past
    // n.
    if (n < len) return 0;
    for (int k = 1; k < len; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[k] & 0x3F);
    }
    // Rejects overlong forms, surrogates and values above U+10FFFF. For example, E2 82 AC builds
    // 0x2 → 0x82 → 0x20AC, which is at least 0x800, so the result is 3; E0 80 80 builds 0 and is
    // refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

// The header block: KEY:VALUE items up to the first "<", one per line (some writers put several on
// one line; they are read too). False when the bytes are no OFX 1.x SGML at all.
bool Checker::readHeader() {
    qsizetype i = 0;
    if (FBytes.startsWith(QByteArrayView("\xEF\xBB\xBF"))) {
        FBom = true;
        i = 3;
    }
    // Everything between the optional mark and the first "<" is header; with no "<" at all, the
    // whole file is header.
    const qsizetype lt = FBytes.indexOf('<', i);
    FBodyStart = lt < 0 ? FBytes.size() : lt;
    const QByteArrayView head = FBytes.sliced(i, FBodyStart - i);
    // At most five bytes are compared, so a "<" near the end of the file cannot take the slice out
    // of range.
    if (lt >= 0 &&
        FBytes.sliced(lt).first(std::min<qsizetype>(5, FBytes.size() - lt)).toByteArray().toLower() ==
            "<?xml") {
        FUnreadable = true;
        report(Kind::Header, 1,
               QStringLiteral("This is an OFX 2 (XML) file; only OFX 1.x SGML files are checked."));
        return false;
    }
    const bool hasOfxHeader = head.indexOf(QByteArrayView("OFXHEADER")) >= 0;
    // OFXHEADER is sought only in the header, but <OFX> anywhere. A file with <OFX> and no header
    // is still checked, and the header findings below name what it lacks.
    if (!hasOfxHeader && FBytes.indexOf(QByteArrayView("<OFX>")) < 0) {
        FUnreadable = true;
        report(Kind::Header, 0,
               QStringLiteral("This is no OFX file: neither the header OFXHEADER:100 nor <OFX> is in it."));
        return false;
    }

    struct Item {
        QString key, value;
        int line;
    };
    std::vector<Item> items;
    int line = 1;
    qsizetype k = 0;
    while (k < head.size()) {
        const char c = head[k];
        // LF and a lone CR each end a line, so CRLF counts once. checkBytes counts lines the same
        // way, so both agree on line numbers.
        if (c == '\n' || (c == '\r' && (k + 1 >= head.size() || head[k + 1] != '\n'))) ++line;
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++k;
            continue;
        }
        qsizetype end = k;
        // Tokens end at blanks as well as line breaks, which is how several items on one line are
        // read.
        while (end < head.size() && head[end] != ' ' && head[end] != '\t' && head[end] != '\r' &&
               head[end] != '\n')
            ++end;
        const QString token = QString::fromLatin1(head.sliced(k, end - k));
        const qsizetype colon = token.indexOf(u':');
        // colon <= 0 catches both a token without ":" and one that starts with it.
        if (colon <= 0)
            report(Kind::Header, line,
                   QStringLiteral("\"%1\" in the header block is no KEY:VALUE line.").arg(token.left(40)));
        else
            items.push_back({token.left(colon).toUpper(), token.mid(colon + 1), line});
        k = end;
    }
    // The line on which the first "<" stands; missing header lines are reported there.
    FBodyLine = line;

    struct Expected {
        const char* key;
        QStringList values; // empty: any value
    };
    const Expected expected[] = {
        {"OFXHEADER", {"100"}},
        {"DATA", {"OFXSGML"}},
        {"VERSION", {"102", "103", "151", "160"}},
        {"SECURITY", {"NONE", "TYPE1"}},
        {"ENCODING", {"USASCII", "UTF-8"}},
        {"CHARSET", {}},
        {"COMPRESSION", {"NONE"}},
        {"OLDFILEUID", {}},
        {"NEWFILEUID", {}},
    };
    if (items.empty() || items.front().key != QLatin1String("OFXHEADER"))
        report(Kind::Header, items.empty() ? 1 : items.front().line,
               QStringLiteral("The file must begin with the header line OFXHEADER:100."));
    for (const Item& item : items) {
        // The first occurrence of a key is kept; each later one is only reported.
        if (FHeader.contains(item.key)) {
            report(Kind::Header, item.line, QStringLiteral("The header names %1 twice.").arg(item.key));
            continue;
        }
        FHeader.insert(item.key, item.value);
        const auto known = std::find_if(std::begin(expected), std::end(expected),
                                        [&](const Expected& e) { return item.key == QLatin1String(e.key); });
        if (known == std::end(expected))
            report(Kind::Header, item.line, QStringLiteral("%1 is no header line of OFX 1.x.").arg(item.key));
        else if (!known->values.isEmpty() && !known->values.contains(item.value.toUpper()))
            report(Kind::Header, item.line,
                   QStringLiteral("%1:%2 in the header: importers expect %3.")
                       .arg(item.key, item.value, known->values.join(QStringLiteral(" or "))));
    }
    for (const Expected& e : expected)
        if (!FHeader.contains(QLatin1String(e.key)))
            report(Kind::Header, FBodyLine,
                   QStringLiteral("The header block has no %1 line.").arg(QLatin1String(e.key)));

    // How the body is to be read.
    const QString encoding = FHeader.value(QStringLiteral("ENCODING")).toUpper();
    const QString charset = FHeader.value(QStringLiteral("CHARSET")).toUpper();
    // ENCODING:UTF-8 takes precedence over any CHARSET value.
    if (encoding == QLatin1String("UTF-8")) {
        FCharset = CharsetMode::Utf8;
        FCodePage = TCodePage::Utf8;
    } else if (charset == QLatin1String("1252")) {
        FCharset = CharsetMode::Windows1252;
    } else if (charset == QLatin1String("ISO-8859-1") || charset == QLatin1String("8859-1")) {
        FCharset = CharsetMode::Latin1;
    } else if (charset.isEmpty() || charset == QLatin1String("NONE")) {
        FCharset = CharsetMode::Ascii;
    } else if (charset == QLatin1String("CSUNICODE")) {
        FCharset = CharsetMode::Utf8;
        FCodePage = TCodePage::Utf8;
        report(Kind::Header, 1,
               QStringLiteral("CHARSET:CSUNICODE belongs with ENCODING:UTF-8, not ENCODING:%1.")
                   .arg(FHeader.value(QStringLiteral("ENCODING"))));
    } else {
        bool numeric = false;
        const int page = charset.toInt(&numeric);
        // An unsupported or non-numeric CHARSET leaves FCharset and FCodePage at their
        // Windows-1252 defaults, so the body is still checked as 1252.
        if (numeric && page != TCodePage::Utf8 && TCodePage::IsSupported(page) && KeepsAscii(page)) {
            FCharset = CharsetMode::Decoded;
            FCodePage = page;
        } else {
            report(Kind::Header, 1,
                   QStringLiteral("CHARSET:%1 is no character set importers know.").arg(charset));
        }
    }
    if (FBom && FCharset != CharsetMode::Utf8)
        report(Kind::Charset, 1,
               QStringLiteral(
                   "The file begins with a UTF-8 byte-order mark, but its header declares no UTF-8."));
    return true;
}

// Every byte against the character set the header declares, and control characters.
void Checker::checkBytes() {
    const auto* p = reinterpret_cast<const unsigned char*>(FBytes.data());
    const qsizetype n = FBytes.size();
    int line = 1;
    int utf8Line = 0;     // first line of a UTF-8 sequence in a single-byte file
    QString utf8Example;  // that sequence as the header's charset reads it and as meant
    bool onlyUtf8 = true; // every non-ASCII byte is part of a UTF-8 sequence
    // Ascii and Utf8 get their own tests below; Japanese932 is kept out of the single-byte modes,
    // so its bytes get no UTF-8 test.
    const bool singleByte = FCharset == CharsetMode::Windows1252 || FCharset == CharsetMode::Latin1 ||
                            (FCharset == CharsetMode::Decoded && FCodePage != TCodePage::Japanese932);
    // The mark's three bytes would otherwise be judged as body bytes.
    for (qsizetype i = FBom ? 3 : 0; i < n; ++i) {
        const unsigned char b = p[i];
        if (b == '\n' || (b == '\r' && (i + 1 >= n || p[i + 1] != '\n'))) {
            ++line;
            continue;
        }
        if (b < 0x20 || b == 0x7F) {
            // Tab passes. A CR reaching here is the first half of a CRLF, because a lone CR was
            // counted as a line break above.
            if (b != '\t' && b != '\r')
                report(Kind::Control, line,
                       QStringLiteral("A control character (byte 0x%1) that importers refuse.")
                           .arg(b, 2, 16, QLatin1Char('0')));
            continue;
        }
        if (b < 0x80) continue;
        if (FCharset == CharsetMode::Utf8) {
            // A valid sequence is skipped whole. An invalid one reports only its first byte, and
            // the check resumes at the next byte.
            const int len = Utf8Sequence(p + i, n - i);
            if (len == 0)
                report(Kind::Charset, line,
                       QStringLiteral("Byte 0x%1 is no UTF-8, which the header declares.").arg(b, 2, 16));
            else
                i += len - 1;
            continue;
        }
        if (singleByte) {
            const int len = Utf8Sequence(p + i, n - i);
            // In a single-byte file, a valid multi-byte UTF-8 sequence gets no per-byte finding;
            // the first one is kept as the example for the closing finding.
            if (len > 1) {
                if (!utf8Line) {
                    utf8Line = line;
                    const QByteArrayView seq(reinterpret_cast<const char*>(p + i), len);
                    utf8Example =
                        QStringLiteral("\"%1\" as \"%2\"")
                            .arg(TCodePage::Decode(seq, TCodePage::Utf8), TCodePage::Decode(seq, FCodePage));
                }
                i += len - 1;
                continue;
            }
            // A single non-ASCII byte outside any UTF-8 sequence rules out the UTF-8 verdict, and
            // that byte goes on to the per-charset checks.
            onlyUtf8 = false;
        }
        if (FCharset == CharsetMode::Ascii)
            report(Kind::Charset, line,
                   QStringLiteral("Byte 0x%1 is no 7-bit ASCII, and the header declares no character set.")
                       .arg(b, 2, 16));
        else if (FCharset == CharsetMode::Windows1252 &&
                 (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D))
            report(Kind::Charset, line,
                   QStringLiteral("Byte 0x%1 stands for no character of CHARSET:1252.").arg(b, 2, 16));
        else if (FCharset == CharsetMode::Latin1 && b < 0xA0)
            report(
                Kind::Charset, line,
                QStringLiteral("Byte 0x%1 is a control character in ISO-8859-1, which the header declares.")
                    .arg(b, 2, 16));
    }
    // Reported once, and only when every non-ASCII byte formed UTF-8. For example, C3 A9 under
    // CHARSET:1252 reads "é" as "Ã©".
    if (utf8Line && onlyUtf8)
        report(Kind::Charset, utf8Line,
               QStringLiteral("The text is UTF-8, but the header declares CHARSET:%1: an import reads %2.")
                   .arg(FHeader.value(QStringLiteral("CHARSET")), utf8Example));
}

} // namespace tallyrix::qbocheck
