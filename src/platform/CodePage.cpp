#include "platform/CodePage.h"

#include "platform/Regional.h"

#include <QHash>
#include <cstdint>
#include <cstring>
#include <memory>
#include <unicode/translit.h>
#include <unicode/ucnv.h>
#include <unicode/unistr.h>
#include <unordered_map>

namespace tallyrix {

namespace {

const char* icuName(int codePage) {
    switch (codePage) {
    case TCodePage::Windows1250:
        return "windows-1250";
    case TCodePage::Windows1251:
        return "windows-1251";
    case TCodePage::Windows1252:
        return "windows-1252";
    case TCodePage::Windows1255:
        return "windows-1255";
    case TCodePage::Japanese932:
        return "windows-31j";
    case TCodePage::Utf16LE:
        return "UTF-16LE";
    case TCodePage::Utf16BE:
        return "UTF-16BE";
    case TCodePage::UsAscii:
        return "US-ASCII";
    case TCodePage::Utf8:
        return "UTF-8";
    default:
        return nullptr;
    }
}

struct ConverterCloser {
    void operator()(UConverter* c) const { ucnv_close(c); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// One converter per code page and thread, opened on first use. For other Windows code pages the
// generic "windows-N" / "cpN" names are tried.
UConverter* converter(int codePage) {
    thread_local std::unordered_map<int, ConverterPtr> cache;
    auto it = cache.find(codePage);
    if (it != cache.end()) {
        ucnv_reset(it->second.get());
        return it->second.get();
    }
    UConverter* cnv = nullptr;
    const char* name = icuName(codePage);
    if (name) {
        UErrorCode status = U_ZERO_ERROR;
        cnv = ucnv_open(name, &status);
        if (U_FAILURE(status)) cnv = nullptr;
    } else if (codePage > 0) {
        for (const QByteArray& n :
             {"windows-" + QByteArray::number(codePage), "cp" + QByteArray::number(codePage)}) {
            UErrorCode status = U_ZERO_ERROR;
            cnv = ucnv_open(n.constData(), &status);
            if (U_SUCCESS(status)) break;
            cnv = nullptr;
        }
    }
    if (cnv) ucnv_setFallback(cnv, true);
    cache.emplace(codePage, ConverterPtr(cnv));
    return cnv;
}

bool isUnicode(int codePage) {
    return codePage == TCodePage::Utf8 || codePage == TCodePage::Utf16LE || codePage == TCodePage::Utf16BE;
}

// Encodes one character (one or two UTF-16 units) strictly: false when the code page has no
// mapping for it (a fallback mapping of the converter counts as a mapping).
bool encodeStrict(UConverter* cnv, const char16_t* units, int length, QByteArray& out) {
    ucnv_reset(cnv);
    char buffer[16];
    UErrorCode status = U_ZERO_ERROR;
    UConverterFromUCallback oldAction;
    const void* oldContext;
    ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_STOP, nullptr, &oldAction, &oldContext, &status);
    const int n =
        ucnv_fromUChars(cnv, buffer, sizeof buffer, reinterpret_cast<const UChar*>(units), length, &status);
    if (U_FAILURE(status) || n <= 0) return false;
    out.append(buffer, n);
    return true;
}

icu::Transliterator* bestFitTransliterator() {
    thread_local std::unique_ptr<icu::Transliterator> t = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::Transliterator> tr(
            icu::Transliterator::createInstance("Latin-ASCII", UTRANS_FORWARD, status));
        if (U_FAILURE(status)) tr.reset();
        return tr;
    }();
    return t.get();
}

// Bytes for one non-ASCII character in a single- or double-byte code page: its own mapping,
// else the best-fit ASCII replacement, else "?". Cached per code page and thread.
const QByteArray& encodedChar(int codePage, UConverter* cnv, char32_t cp) {
    thread_local std::unordered_map<std::uint64_t, QByteArray> cache;
    const std::uint64_t key = (static_cast<std::uint64_t>(static_cast<std::uint32_t>(codePage)) << 32) | cp;
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;

    QByteArray bytes;
    char16_t units[2];
    int length = 1;
    if (cp > 0xFFFF) {
        units[0] = static_cast<char16_t>(0xD7C0 + (cp >> 10));
        units[1] = static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
        length = 2;
    } else {
        units[0] = static_cast<char16_t>(cp);
    }
    if (!encodeStrict(cnv, units, length, bytes)) {
        bytes.clear();
        const QString fit = TCodePage::BestFitAscii(cp);
        if (!fit.isEmpty())
            bytes = fit.toLatin1();
        else
            bytes = "?";
    }
    return cache.emplace(key, bytes).first->second;
}

} // namespace

bool TCodePage::IsSupported(int codePage) {
    return converter(codePage) != nullptr;
}

int TCodePage::SystemAnsi() {
    return TRegional::AnsiCodePage();
}

QByteArray TCodePage::ByteOrderMark(int codePage) {
    switch (codePage) {
    case Utf8:
        return QByteArray("\xEF\xBB\xBF", 3);
    case Utf16LE:
        return QByteArray("\xFF\xFE", 2);
    case Utf16BE:
        return QByteArray("\xFE\xFF", 2);
    default:
        return {};
    }
}

int TCodePage::DetectByteOrderMark(QByteArrayView bytes, int* bomLength) {
    int found = 0;
    int length = 0;
    if (bytes.startsWith(QByteArrayView("\xEF\xBB\xBF", 3))) {
        found = Utf8;
        length = 3;
    } else if (bytes.startsWith(QByteArrayView("\xFF\xFE", 2))) {
        found = Utf16LE;
        length = 2;
    } else if (bytes.startsWith(QByteArrayView("\xFE\xFF", 2))) {
        found = Utf16BE;
        length = 2;
    }
    if (bomLength) *bomLength = length;
    return found;
}

namespace {
bool isSevenBit(QByteArrayView bytes) {
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    std::uint64_t any = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, p + i, 8);
        any |= word;
    }
    for (; i < n; ++i)
        any |= static_cast<unsigned char>(p[i]);
    return (any & 0x8080808080808080ull) == 0;
}
} // namespace

QString TCodePage::Decode(QByteArrayView bytes, int codePage) {
    if (isUnicode(codePage)) {
        const QByteArray bom = ByteOrderMark(codePage);
        if (bytes.startsWith(bom)) bytes = bytes.sliced(bom.size());
    }
    if (bytes.isEmpty()) return {};
    // Every code page here but UTF-16 reads 7-bit bytes as ASCII; most statements are nothing
    // else, and Latin-1 conversion of them is many times faster than the converter.
    if (codePage != Utf16LE && codePage != Utf16BE && isSevenBit(bytes)) return QString::fromLatin1(bytes);
    UConverter* cnv = converter(codePage);
    if (!cnv) cnv = converter(Windows1252);
    UErrorCode status = U_ZERO_ERROR;
    UConverterToUCallback oldAction;
    const void* oldContext;
    ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr, &oldAction, &oldContext, &status);
    // No code page here yields more UTF-16 units than bytes, plus one for a trailing partial unit.
    QString out(bytes.size() + 1, Qt::Uninitialized);
    const int n = ucnv_toUChars(cnv, reinterpret_cast<UChar*>(out.data()), out.size(), bytes.data(),
                                static_cast<int32_t>(bytes.size()), &status);
    if (U_FAILURE(status)) return {};
    out.truncate(n);
    return out;
}

QByteArray TCodePage::Encode(QStringView text, int codePage) {
    if (codePage == Utf8) return text.toUtf8();
    if (codePage == Utf16LE || codePage == Utf16BE) {
        QByteArray out;
        out.reserve(text.size() * 2);
        for (QChar c : text) {
            const char16_t u = c.unicode();
            const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
            if (codePage == Utf16LE) {
                out.append(lo);
                out.append(hi);
            } else {
                out.append(hi);
                out.append(lo);
            }
        }
        return out;
    }
    // The converter is opened at the first character beyond ASCII: opening one loads its table,
    // which a text of ASCII alone (a document's header lines) never needs.
    UConverter* cnv = nullptr;
    bool opened = false;
    QByteArray out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    const char16_t* src = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        // Every supported single- and double-byte code page keeps ASCII as it is: a run of it is
        // copied in one go (documents are mostly ASCII).
        if (src[i] < 0x80) {
            qsizetype end = i + 1;
            while (end < n && src[end] < 0x80)
                ++end;
            const qsizetype old = out.size();
            out.resize(old + (end - i));
            char* d = out.data() + old;
            for (qsizetype k = i; k < end; ++k)
                *d++ = static_cast<char>(src[k]);
            i = end - 1;
            continue;
        }
        const char16_t u = src[i];
        char32_t cp = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(src[i + 1])) {
            cp = QChar::surrogateToUcs4(u, src[i + 1]);
            ++i;
        } else if (QChar::isSurrogate(u)) {
            out.append('?');
            continue;
        }
        if (!opened) {
            opened = true;
            cnv = converter(codePage);
            if (!cnv) {
                codePage = Windows1252;
                cnv = converter(codePage);
            }
        }
        out.append(encodedChar(codePage, cnv, cp));
    }
    return out;
}

bool TCodePage::Holds(char32_t codePoint, int codePage) {
    if (isUnicode(codePage) || codePoint < 0x80) return true;
    if (codePoint >= 0xD800 && codePoint <= 0xDFFF) return false;
    // The same converter and the same two steps as Encode: the code page's own mapping, else the
    // best-fit ASCII replacement.
    UConverter* cnv = converter(codePage);
    if (!cnv) cnv = converter(Windows1252);
    char16_t units[2];
    int length = 1;
    if (codePoint > 0xFFFF) {
        units[0] = QChar::highSurrogate(codePoint);
        units[1] = QChar::lowSurrogate(codePoint);
        length = 2;
    } else {
        units[0] = static_cast<char16_t>(codePoint);
    }
    QByteArray bytes;
    if (cnv && encodeStrict(cnv, units, length, bytes)) return true;
    return !BestFitAscii(codePoint).isEmpty();
}

QString TCodePage::BestFitAscii(char32_t codePoint) {
    thread_local QHash<char32_t, QString> cache;
    auto it = cache.constFind(codePoint);
    if (it != cache.constEnd()) return *it;
    QString result;
    if (icu::Transliterator* t = bestFitTransliterator()) {
        icu::UnicodeString s(static_cast<UChar32>(codePoint));
        t->transliterate(s);
        bool ascii = s.length() > 0;
        for (int32_t k = 0; k < s.length() && ascii; ++k)
            ascii = s.charAt(k) < 0x80;
        if (ascii) result = QString(reinterpret_cast<const QChar*>(s.getBuffer()), s.length());
    }
    cache.insert(codePoint, result);
    return result;
}

} // namespace tallyrix
