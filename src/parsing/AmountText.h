#pragma once

// What the amount reader and its step-by-step reference share: the limits, the tokens removed
// from a money text and the character classes. For AmountHelper.cpp and AmountReference.cpp only.

#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tallyrix::amounttext {

using Pattern = std::u16string_view;

// Longer texts are not amounts (and keep the caller's value).
constexpr qsizetype kMaxTextLength = 120;
constexpr double kMaxAmount = 999999999999.99;

// A cheap over-estimate of the characters a text holds: one bit per character code modulo 64.
// A pattern whose bits are not all set cannot occur in the text, so its scan is skipped. The
// rewrites below only remove characters or bring in "-" (always counted as present), so the
// bits taken once at the start stay an over-estimate all the way through.
using CharBits = std::uint64_t;

constexpr CharBits bitOf(char16_t c) {
    return CharBits(1) << (c & 63);
}

constexpr CharBits bitsOf(Pattern pat) {
    CharBits bits = 0;
    for (char16_t c : pat)
        bits |= bitOf(c);
    return bits;
}

inline CharBits bitsOf(const char16_t* p, qsizetype n) {
    CharBits bits = bitOf(u'-');
    for (qsizetype i = 0; i < n; ++i)
        bits |= bitOf(p[i]);
    return bits;
}

// A pattern together with its character bits, both fixed at compile time.
struct Token {
    Pattern text;
    CharBits bits;

    template <std::size_t N>
    consteval Token(const char16_t (&s)[N]) : text(s, N - 1), bits(bitsOf(Pattern(s, N - 1))) {}
};

inline bool mayContain(CharBits bits, const Token& token) {
    return (bits & token.bits) == token.bits;
}

// Currency words and symbols, removed in this order. "--" comes first, so that a double minus
// cancels ('(-5)' becomes '--5' and then 5). "\u00E2\u201A\u00AC" is the euro sign of a UTF-8 file
// read as Windows-1252; its lower-case "\u00E2" survives because upper-casing touches ASCII only.
inline constexpr Token kRemovedTokens[] = {
    u"--",
    u"+",
    u"#",
    u"(",
    u")",
    u"US$",
    u"USD",
    u"GBP",
    u"EUR",
    u"AED",
    u"\u00E2\u201A\u00AC",
    u"$",
    u"\u20AC",
    u"\u00A3",
    u"\u00A5",
    u"\u00C2",
    u"\u00A8",
    u"\u00A4",
    u"POS",
};

// Trimming treats blanks and control characters alike, as text cells may end in tabs or CRs.
inline bool isTrimmed(char16_t c) {
    return c <= u' ';
}
inline bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}
// The lenient reading drops leading characters until one of these.
inline bool canStartNumber(char16_t c) {
    return c == u'+' || c == u',' || c == u'-' || c == u'.' || isDigit(c);
}
// The lenient reading drops trailing characters until one of these (x is the decimal separator).
inline bool canEndNumber(char16_t c, char16_t x) {
    return c == u'-' || isDigit(c) || c == u'E' || c == u'e' || c == x;
}

// The typographic minus (U+2212) and the en dash (U+2013, what a cp1252 0x96 decodes to) written
// for a minus sign; read as anything else they would leave the amount positive.
constexpr bool IsMinusSign(char16_t c) {
    return c == 0x2212 || c == 0x2013;
}

} // namespace tallyrix::amounttext
