#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace tallyrix {

// Code-page conversion in both directions, with Windows code-page numbers as names.
// Encoding never fails: a character the code page cannot hold becomes its best-fit replacement
// (é -> e, Ñ -> N, ß -> ss, curly quotes -> straight ones) when that fits, else "?".
class TCodePage {
public:
    static constexpr int Windows1250 = 1250; // Central European
    static constexpr int Windows1251 = 1251; // Cyrillic
    static constexpr int Windows1252 = 1252; // Western
    static constexpr int Windows1255 = 1255; // Hebrew
    static constexpr int Japanese932 = 932;  // Windows-31J (Shift JIS as Windows has it)
    static constexpr int Utf16LE = 1200;
    static constexpr int Utf16BE = 1201;
    static constexpr int UsAscii = 20127;
    static constexpr int Utf8 = 65001;

    // True when the code page is known to the converter.
    static bool IsSupported(int codePage);

    // Bytes to text. Undecodable bytes become U+FFFD. For UTF-8 and UTF-16 a leading byte-order
    // mark of that encoding is skipped. Unknown code pages decode as Windows-1252.
    static QString Decode(QByteArrayView bytes, int codePage);

    // Text to bytes with best-fit replacement, without byte-order mark.
    static QByteArray Encode(QStringView text, int codePage);

    // The byte-order mark of a Unicode code page (empty for the others).
    static QByteArray ByteOrderMark(int codePage);

    // Code page named by a leading byte-order mark (UTF-8, UTF-16 LE/BE), 0 when there is none;
    // bomLength (when given) receives the mark's length.
    static int DetectByteOrderMark(QByteArrayView bytes, int* bomLength = nullptr);

    // Whether Encode writes codePoint as itself or as a best-fit replacement (é -> "e" in US-ASCII),
    // rather than as "?" for want of either. Unicode code pages hold every character; a lone
    // surrogate is held by none of the others.
    static bool Holds(char32_t codePoint, int codePage);

    // The best-fit ASCII form of one character (é -> "e", ß -> "ss"), empty when there is none.
    static QString BestFitAscii(char32_t codePoint);

    // The system ANSI code page (from TRegional).
    static int SystemAnsi();
};

} // namespace tallyrix
