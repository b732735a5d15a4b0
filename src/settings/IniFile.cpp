/*
 * Keeps an INI file in memory as a list of TLine records, one for each line of text, so that
 * comments and unknown lines go back out unchanged. The constructor decodes the bytes and Parse
 * classifies the lines. Reads and writes then locate a section header with FindSection, its extent
 * with SectionEnd and a key inside it with FindKey, and they edit the line list in place and set
 * FDirty. UpdateFile first saves the damaged original to a side file when one is needed, then
 * writes the joined lines as UTF-8.
 */
#include "settings/IniFile.h"

#include "platform/FileIO.h"

#include "platform/CodePage.h"
#include "platform/Regional.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace tallyrix {

namespace {

bool isBlank(QChar c) {
    return c == u' ' || c == u'\t';
}

QStringView trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.sliced(b, e - b);
}

bool isQuote(QChar c) {
    return c == u'"' || c == u'\'';
}

bool enclosedInQuotes(QStringView s) {
    return s.size() >= 2 && isQuote(s.front()) && s.back() == s.front();
}

bool sameName(QStringView a, QStringView b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Decodes with one of Qt's Unicode decoders; ok is false when the bytes were not valid.
QString decodeUnicode(QByteArrayView bytes, QStringConverter::Encoding encoding, bool* ok) {
    QStringDecoder decoder(encoding, QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    *ok = !decoder.hasError();
    return text;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : FFileName(fileName) {
    // A missing file stays empty and readable, so the first UpdateFile creates it.
    if (!QFileInfo::exists(fileName)) return;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        FReadable = false;
        return;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        FReadable = false;
        return;
    }
    bool clean = true;
    Parse(DecodeText(bytes, &clean));
    // The raw bytes are kept only when decoding was not clean; NeedsSideCopy depends on their
    // being non-empty.
    if (!clean) FOriginalBytes = bytes;
}

QString TIniFile::DecodeText(const QByteArray& bytes, bool* clean) {
    int bomLength = 0;
    // bomLength is the number of mark bytes to skip; the body after them is what gets decoded.
    const int codePage = TCodePage::DetectByteOrderMark(bytes, &bomLength);
    const QByteArrayView body = QByteArrayView(bytes).sliced(bomLength);
    bool ok = true;
    QString text;
    switch (codePage) {
    case TCodePage::Utf16LE:
        text = decodeUnicode(body, QStringConverter::Utf16LE, &ok);
        break;
    case TCodePage::Utf16BE:
        text = decodeUnicode(body, QStringConverter::Utf16BE, &ok);
        break;
    case TCodePage::Utf8:
        text = decodeUnicode(body, QStringConverter::Utf8, &ok);
        break;
    default:
        text = decodeUnicode(body, QStringConverter::Utf8, &ok);
        // Bytes that are not valid UTF-8 are read in the system code page, so older ANSI files
        // keep their text.
        if (!ok) {
            text = TCodePage::Decode(body, TRegional::AnsiCodePage());
            // Bytes the code page does not define come back as substitution characters.
            ok = !text.contains(QChar(0xFFFD)) && !text.contains(QChar(0x1A));
        }
        break;
    }
    // NUL characters mark the file as damaged, and they are removed so that no line holds one.
    if (text.contains(QChar(0))) {
        ok = false;
        text.remove(QChar(0));
    }
    if (clean) *clean = ok;
    return text;
}

void TIniFile::Parse(const QString& text) {
    bool inSection = false;
    qsizetype start = 0;
    const qsizetype n = text.size();
    while (start < n) {
        qsizetype end = start;
        // CR, LF and CR LF each end a line; the CR LF pair is skipped as one ending further down.
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        TLine line;
        line.text = text.sliced(start, end - start);
        const QStringView t = trimBlanks(line.text);
        const qsizetype close = t.indexOf(u']');
        // Because t starts with "[", close is greater than 0 whenever a "]" exists, so "[a] x" is
        // read as section "a" and the text after "]" is ignored.
        if (t.startsWith(u'[') && close > 0) {
            line.kind = TLineKind::Section;
            line.name = trimBlanks(t.sliced(1, close - 1)).toString();
            inSection = true;
        } else if (inSection && !t.startsWith(u';')) {
            const qsizetype eq = t.indexOf(u'=');
            // An "=" at position 0 leaves an empty key, so a line like "=x" stays Other.
            if (eq > 0) {
                const QStringView key = trimBlanks(t.first(eq));
                if (!key.isEmpty()) {
                    line.kind = TLineKind::Entry;
                    line.name = key.toString();
                }
            }
        }
        FLines.append(std::move(line));
        if (end < n && text[end] == u'\r' && end + 1 < n && text[end + 1] == u'\n') ++end;
        // A final line ending does not add an empty line; since ToBytes ends every line with CR
        // LF, a file without a final ending gains one.
        start = end + 1;
    }
}

qsizetype TIniFile::FindSection(QStringView section) const {
    for (qsizetype i = 0; i < FLines.size(); ++i)
        if (FLines[i].kind == TLineKind::Section && sameName(FLines[i].name, section)) return i;
    return -1;
}

qsizetype TIniFile::SectionEnd(qsizetype headerIndex) const {
    // A section runs up to the next header of any name, or to the end of the list.
    qsizetype i = headerIndex + 1;
    while (i < FLines.size() && FLines[i].kind != TLineKind::Section)
        ++i;
    return i;
}

qsizetype TIniFile::FindKey(qsizetype headerIndex, QStringView key) const {
    const qsizetype end = SectionEnd(headerIndex);
    // Only the first matching line is returned; later duplicates are never read.
    for (qsizetype i = headerIndex + 1; i < end; ++i)
        if (FLines[i].kind == TLineKind::Entry && sameName(FLines[i].name, key)) return i;
    return -1;
}

QString TIniFile::DecodeValue(QStringView raw) {
    QStringView v = trimBlanks(raw);
    // Blanks are trimmed before the quotes come off, so "  ' x '  " reads as " x ".
    if (enclosedInQuotes(v)) v = v.sliced(1, v.size() - 2);
    return v.toString();
}

QString TIniFile::EncodeValue(QStringView value) {
    QString v = value.toString();
    for (QChar& c : v)
        if (c == u'\r' || c == u'\n' || c == QChar(0)) c = u' ';
    // " x" is written as "\" x\"" and "'a'" as "\"'a'\"", and DecodeValue strips exactly one pair
    // of quotes back off each.
    if (!v.isEmpty() && (isBlank(v.front()) || isBlank(v.back()) || enclosedInQuotes(v)))
        return u'"' + v + u'"';
    return v;
}

bool TIniFile::ReadValue(QStringView section, QStringView key, QString* value) const {
    const qsizetype h = FindSection(section);
    if (h < 0) return false;
    const qsizetype k = FindKey(h, key);
    if (k < 0) return false;
    if (value) {
        const QString& text = FLines[k].text;
        *value = DecodeValue(QStringView(text).sliced(text.indexOf(u'=') + 1));
    }
    return true;
}

QList<std::pair<QString, QString>> TIniFile::ReadSection(QStringView section) const {
    QList<std::pair<QString, QString>> out;
    const qsizetype h = FindSection(section);
    if (h < 0) return out;
    const qsizetype end = SectionEnd(h);
    for (qsizetype i = h + 1; i < end; ++i) {
        const TLine& line = FLines[i];
        if (line.kind != TLineKind::Entry) continue;
        out.append({line.name, DecodeValue(QStringView(line.text).sliced(line.text.indexOf(u'=') + 1))});
    }
    return out;
}

void TIniFile::WriteValue(QStringView section, QStringView key, QStringView value) {
    const QString encoded = EncodeValue(value);
    FDirty = true;
    const qsizetype h = FindSection(section);
    if (h < 0) {
        // A new section goes at the end of the file, with the key as its only line.
        FLines.append({TLineKind::Section, u'[' + section.toString() + u']', section.toString()});
        FLines.append({TLineKind::Entry, key.toString() + u'=' + encoded, key.toString()});
        return;
    }
    const qsizetype k = FindKey(h, key);
    if (k >= 0) {
        // The line keeps its place and the key its spelling.
        FLines[k].text = FLines[k].name + u'=' + encoded;
        return;
    }
    // A new key goes after the section's last key, ahead of blank lines or comments that lead
    // into the next section.
    qsizetype at = h + 1;
    const qsizetype end = SectionEnd(h);
    for (qsizetype i = h + 1; i < end; ++i)
        if (FLines[i].kind == TLineKind::Entry) at = i + 1;
    FLines.insert(at, {TLineKind::Entry, key.toString() + u'=' + encoded, key.toString()});
}

void TIniFile::DeleteKey(QStringView section, QStringView key) {
    const qsizetype h = FindSection(section);
    if (h < 0) return;
    // The search runs again after each removal because removeAt shifts the later indexes; only the
    // first section of that name is searched.
    for (qsizetype k = FindKey(h, key); k >= 0; k = FindKey(h, key)) {
        FLines.removeAt(k);
        FDirty = true;
    }
}

void TIniFile::EraseSection(QStringView section) {
    // Each pass removes one section of the name, header through SectionEnd, until FindSection
    // finds no more.
    for (qsizetype h = FindSection(section); h >= 0; h = FindSection(section)) {
        FLines.remove(h, SectionEnd(h) - h);
        FDirty = true;
    }
}

void TIniFile::ReplaceSection(QStringView section, const QList<std::pair<QString, QString>>& items) {
    EraseSection(section);
    if (items.isEmpty()) return;
    // Needed because EraseSection sets FDirty only when it found something to remove.
    FDirty = true;
    FLines.append({TLineKind::Section, u'[' + section.toString() + u']', section.toString()});
    for (const auto& [key, value] : items)
        FLines.append({TLineKind::Entry, key + u'=' + EncodeValue(value), key});
}

QByteArray TIniFile::ToBytes() const {
    QString text;
    qsizetype length = 0;
    for (const TLine& line : FLines)
        length += line.text.size() + 2;
    text.reserve(length);
    for (const TLine& line : FLines) {
        text += line.text;
        text += u"\r\n";
    }
    return text.toUtf8();
}

bool TIniFile::SaveSideCopy() {
    QString name = FFileName + QStringLiteral(".invalid");
    // Takes the first free name of .invalid, .invalid2, .invalid3 and so on, so no earlier side
    // file is overwritten.
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = FFileName + QStringLiteral(".invalid") + QString::number(n);
    if (!WriteFileAtomically(name, FOriginalBytes)) return false;
    FSideCopyFileName = name;
    // Clearing the bytes makes NeedsSideCopy false, so the side copy is made once.
    FOriginalBytes.clear();
    return true;
}

bool TIniFile::UpdateFile() {
    if (!FReadable) return false;
    // If the side copy fails, the damaged original is not replaced and its bytes stay for the next
    // try.
    if (NeedsSideCopy() && !SaveSideCopy()) return false;
    const QByteArray bytes = ToBytes();
    // A file that holds these very bytes already is left alone: every run of the program saves
    // its settings, and most runs change none of them (a write costs two syncs to the disk).
    QFile current(FFileName);
    // When the file cannot be opened, or it differs, the code falls through to a full write.
    if (current.open(QIODevice::ReadOnly) && current.size() == bytes.size() && current.readAll() == bytes) {
        FDirty = false;
        return true;
    }
    // Releases the read handle before the file is replaced.
    current.close();
    if (!WriteFileAtomically(FFileName, bytes)) return false;
    FDirty = false;
    return true;
}

} // namespace tallyrix
