#pragma once

// What the amount reader and its step-by-step reference share: the limits, the tokens removed
// from a money text and the character classes. For AmountHelper.cpp and AmountReference.cpp only.

#include <QChar>
#include <QtGlobal>

#include <algorithm>
#include <iterator>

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

// Currency symbols of one character, removed wherever they stand (after the tokens above; removing
// single characters gives the same text in any order): won, rupee, rouble, hryvnia, lira, shekel,
// dong, baht, peso, naira, colón, tenge, manat, lari, kip, tugrik, guaraní, cedi, the full-width
// yen and the characters of yen, won and yuan.
inline constexpr char16_t kCurrencySymbols[] = {
    u'\u20A9', u'\u20B9', u'\u20BD', u'\u20B4', u'\u20BA', u'\u20AA', u'\u20AB', u'\u0E3F', u'\u20B1',
    u'\u20A6', u'\u20A1', u'\u20B8', u'\u20BC', u'\u20BE', u'\u20AD', u'\u20AE', u'\u20B2', u'\u20B5',
    u'\uFFE5', u'\u5186', u'\uC6D0', u'\u5143',
};

inline bool isCurrencySymbol(char16_t c) {
    if (c < 0x0E3F) return false;
    for (char16_t s : kCurrencySymbols)
        if (s == c) return true;
    return false;
}

// ISO 4217 codes, sorted. A code is removed from a money text where it stands as a word of its own
// (no letter directly before or after it): '-98,40 PLN', 'PLN 2 300,00', '1,980JPY'.
inline constexpr Pattern kCurrencyCodes[] = {
    u"AED", u"AFN", u"ALL", u"AMD", u"ANG", u"AOA", u"ARS", u"AUD", u"AWG", u"AZN", u"BAM", u"BBD",
    u"BDT", u"BGN", u"BHD", u"BIF", u"BMD", u"BND", u"BOB", u"BRL", u"BSD", u"BTN", u"BWP", u"BYN",
    u"BZD", u"CAD", u"CDF", u"CHF", u"CLP", u"CNY", u"COP", u"CRC", u"CUP", u"CVE", u"CZK", u"DJF",
    u"DKK", u"DOP", u"DZD", u"EGP", u"ERN", u"ETB", u"EUR", u"FJD", u"FKP", u"GBP", u"GEL", u"GHS",
    u"GIP", u"GMD", u"GNF", u"GTQ", u"GYD", u"HKD", u"HNL", u"HTG", u"HUF", u"IDR", u"ILS", u"INR",
    u"IQD", u"IRR", u"ISK", u"JMD", u"JOD", u"JPY", u"KES", u"KGS", u"KHR", u"KMF", u"KPW", u"KRW",
    u"KWD", u"KYD", u"KZT", u"LAK", u"LBP", u"LKR", u"LRD", u"LSL", u"LYD", u"MAD", u"MDL", u"MGA",
    u"MKD", u"MMK", u"MNT", u"MOP", u"MRU", u"MUR", u"MVR", u"MWK", u"MXN", u"MYR", u"MZN", u"NAD",
    u"NGN", u"NIO", u"NOK", u"NPR", u"NZD", u"OMR", u"PAB", u"PEN", u"PGK", u"PHP", u"PKR", u"PLN",
    u"PYG", u"QAR", u"RON", u"RSD", u"RUB", u"RWF", u"SAR", u"SBD", u"SCR", u"SDG", u"SEK", u"SGD",
    u"SHP", u"SLE", u"SLL", u"SOS", u"SRD", u"SSP", u"STN", u"SVC", u"SYP", u"SZL", u"THB", u"TJS",
    u"TMT", u"TND", u"TOP", u"TRY", u"TTD", u"TWD", u"TZS", u"UAH", u"UGX", u"USD", u"UYU", u"UZS",
    u"VES", u"VND", u"VUV", u"WST", u"XAF", u"XCD", u"XOF", u"XPF", u"YER", u"ZAR", u"ZMW", u"ZWL",
};

// Currency abbreviations written as words beside amounts (upper-cased as the money text is:
// ASCII letters only, so "zł" and "Kč" keep their second letter), removed like the codes.
inline constexpr Pattern kCurrencyWords[] = {
    u"Z\u0142", u"Z\u0141", u"K\u010D", u"K\u010C", u"FT", u"KR", u"RP", u"RM", u"LEI", u"KN",
};

// The currencies whose amounts are written in whole units (no minor unit in use), so that a point
// or comma before three digits groups thousands: '1,980' yen is 1980.
inline constexpr Pattern kWholeUnitCodes[] = {
    u"BIF", u"CLP", u"DJF", u"GNF", u"HUF", u"IDR", u"ISK", u"JPY", u"KMF",
    u"KRW", u"PYG", u"RWF", u"UGX", u"VND", u"VUV", u"XAF", u"XOF", u"XPF",
};

// What a symbol or word beside an amount stands for, where detection asks which currency a
// statement is in.
struct CurrencySign {
    Pattern sign;
    Pattern code;
};
inline constexpr CurrencySign kCurrencySigns[] = {
    {u"\u00A5", u"JPY"}, {u"\uFFE5", u"JPY"}, {u"\u5186", u"JPY"}, {u"\u20A9", u"KRW"}, {u"\uC6D0", u"KRW"},
    {u"\u20AB", u"VND"}, {u"\u20B2", u"PYG"}, {u"FT", u"HUF"},      {u"RP", u"IDR"},      {u"\u20AC", u"EUR"},
    {u"\u00A3", u"GBP"}, {u"$", u"USD"},      {u"Z\u0142", u"PLN"}, {u"Z\u0141", u"PLN"}, {u"K\u010D", u"CZK"}, {u"\u20B9", u"INR"},
    {u"\u20BD", u"RUB"}, {u"\u20B4", u"UAH"}, {u"\u20BA", u"TRY"}, {u"\u20AA", u"ILS"}, {u"\u0E3F", u"THB"},
    {u"\u20B1", u"PHP"}, {u"\u20A6", u"NGN"}, {u"\u5143", u"CNY"}, {u"LEI", u"RON"},    {u"KN", u"HRK"},
};

// Letters as the currency words count them: a code or word is removed only where no letter
// stands directly before or after it.
inline bool isWordLetter(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
    return !isCurrencySymbol(c) && QChar(c).isLetter();
}

// The codes as one bit each among the 26 * 26 * 26 words of three capitals, for a lookup without
// comparing texts.
constexpr int kCodeSlots = 26 * 26 * 26;
constexpr int codeSlot(char16_t a, char16_t b, char16_t c) {
    return ((a - u'A') * 26 + (b - u'A')) * 26 + (c - u'A');
}
struct CodeBits {
    std::uint64_t words[(kCodeSlots + 63) / 64] = {};
};
consteval CodeBits makeCodeBits() {
    CodeBits bits;
    for (Pattern code : kCurrencyCodes) {
        const int slot = codeSlot(code[0], code[1], code[2]);
        bits.words[slot / 64] |= std::uint64_t(1) << (slot % 64);
    }
    return bits;
}
inline constexpr CodeBits kCodeBits = makeCodeBits();

inline bool isCapital(char16_t c) {
    return c >= u'A' && c <= u'Z';
}

// Whether a word of three capitals is an ISO 4217 code.
inline bool isIsoCode(Pattern word) {
    if (word.size() != 3 || !isCapital(word[0]) || !isCapital(word[1]) || !isCapital(word[2])) return false;
    const int slot = codeSlot(word[0], word[1], word[2]);
    return (kCodeBits.words[slot / 64] >> (slot % 64) & 1) != 0;
}

// Whether a word (as upper-cased by the money text) is a currency code or word that is removed.
inline bool isCurrencyCode(Pattern word) {
    if (word.size() > 3 || word.size() < 2) return false;
    if (isIsoCode(word)) return true;
    for (Pattern w : kCurrencyWords)
        if (w == word) return true;
    return false;
}

// Spaces of other widths that group thousands (no-break, narrow no-break, figure, thin) and the
// typographic apostrophe: removed like the plain apostrophe.
inline bool isGroupingSpace(char16_t c) {
    return c == 0x00A0 || c == 0x202F || c == 0x2007 || c == 0x2009;
}
inline bool isApostrophe(char16_t c) {
    return c == u'\'' || c == 0x2019;
}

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
