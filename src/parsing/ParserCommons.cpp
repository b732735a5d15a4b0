#include "parsing/ParserCommons.h"

namespace tallyrix {

namespace {

constexpr char16_t kMiddleDot = 0x00B7;
constexpr char16_t kBullet = 0x2022;
constexpr char16_t kLeftSingleQuote = 0x2018;

// The replacement of a symbol, or 0 when the character stays as it is.
inline char16_t Replacement(char16_t c) {
    switch (c) {
    case kMiddleDot:
    case kBullet:
        return u'-';
    case kLeftSingleQuote:
        return u'\'';
    default:
        return 0;
    }
}

} // namespace

QString NormalizeSymbols(const QString& s) {
    const qsizetype n = s.size();
    const QChar* data = s.constData();
    qsizetype first = 0;
    while (first < n && Replacement(data[first].unicode()) == 0)
        ++first;
    if (first == n) return s;

    QString result = s;
    QChar* out = result.data();
    for (qsizetype i = first; i < n; ++i) {
        const char16_t r = Replacement(out[i].unicode());
        if (r != 0) out[i] = QChar(r);
    }
    return result;
}

} // namespace tallyrix
