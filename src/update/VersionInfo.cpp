/*
 * Splits the version file into lines and assigns each recognised name=value pair to its field
 * through a table of member pointers. A later line with the same name overwrites an earlier one.
 */
#include "update/VersionInfo.h"

#include <QStringDecoder>

namespace tallyrix {

TVersionInfo TVersionInfo::Parse(const QByteArray& bytes) {
    QStringDecoder decoder("windows-1252");
    // Falls back to Latin-1 when the Windows-1252 codec is unavailable.
    const QString text = decoder.isValid() ? decoder.decode(bytes) : QString::fromLatin1(bytes);
    TVersionInfo info;
    struct TField {
        const char16_t* Name;
        QString TVersionInfo::*Value;
    };
    static const TField fields[] = {
        {u"version", &TVersionInfo::Version},
        {u"description", &TVersionInfo::Description},
        {u"sha256", &TVersionInfo::Sha256},
        {u"signature", &TVersionInfo::Signature},
    };
    qsizetype start = 0;
    const qsizetype size = text.size();
    // The <= lets the loop see the final line even when the text does not end with a line break.
    while (start <= size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        const QStringView line = QStringView(text).mid(start, end - start);
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips lines without "=" and lines with an empty name; "Sha256=ab=c" gives Sha256
        // the value "ab=c".
        if (eq > 0) {
            const QStringView name = line.left(eq);
            for (const TField& field : fields) {
                if (name.compare(QStringView(field.Name), Qt::CaseInsensitive) == 0) {
                    info.*field.Value = line.mid(eq + 1).toString();
                    break;
                }
            }
        }
        if (end >= size) break;
        // CR LF is one line end.
        start = (text[end] == u'\r' && end + 1 < size && text[end + 1] == u'\n') ? end + 2 : end + 1;
    }
    return info;
}

bool TVersionInfo::IsNewer(const QString& offered, const QString& current) {
    // A positive three-way comparison means offered sorts after current.
    return QStringView(offered).compare(QStringView(current), Qt::CaseSensitive) > 0;
}

} // namespace tallyrix
