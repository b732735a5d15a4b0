#include "qbo/OutputEncoding.h"

#include "model/ParsedTransaction.h"
#include "platform/CodePage.h"
#include "qbo/OFXText.h"

#include <QStringView>
#include <array>
#include <cstdint>
#include <unordered_map>

namespace tallyrix {

namespace {

const QString kWestern = QStringLiteral("Western");
const QString kUnicode = QStringLiteral("Unicode");
const QString kHebrew = QStringLiteral("Hebrew");
const QString kJapanese = QStringLiteral("Japanese");

// What one character asks of the encodings, as bits: the Need bits of TOutputEncoding, and apart
// from them the loss in NAME and MEMO under "Western", which are reduced to ASCII there.
constexpr std::uint8_t kLostInWesternAscii = 32;
constexpr std::uint8_t kWorkedOut = 128;

bool isKana(char32_t c) {
    return (c >= 0x3040 && c <= 0x30FF) || (c >= 0x31F0 && c <= 0x31FF) || (c >= 0xFF66 && c <= 0xFF9F);
}

bool isHebrewLetter(char32_t c) {
    return (c >= 0x0590 && c <= 0x05FF) || (c >= 0xFB1D && c <= 0xFB4F);
}

// Whether the ASCII reduction of NAME and MEMO (Windows-1252 by best fit, then US-ASCII by best
// fit) keeps the character: every character of what Windows-1252 made of it has an ASCII form.
bool asciiReductionHolds(char32_t c) {
    if (!TCodePage::Holds(c, TCodePage::Windows1252)) return false;
    const char32_t units[1] = {c};
    const QString character = QString::fromUcs4(units, 1);
    const QString western =
        TCodePage::Decode(TCodePage::Encode(character, TCodePage::Windows1252), TCodePage::Windows1252);
    for (const char32_t w : western.toUcs4())
        if (!TCodePage::Holds(w, TCodePage::UsAscii)) return false;
    return true;
}

std::uint8_t workOut(char32_t c) {
    std::uint8_t bits = kWorkedOut;
    if (!TCodePage::Holds(c, TCodePage::Windows1252)) bits |= TOutputEncoding::LostInWestern;
    if (!asciiReductionHolds(c)) bits |= kLostInWesternAscii;
    if (!TCodePage::Holds(c, TCodePage::Windows1255)) bits |= TOutputEncoding::LostInHebrew;
    if (!TCodePage::Holds(c, TCodePage::Japanese932)) bits |= TOutputEncoding::LostInJapanese;
    if (isKana(c)) bits |= TOutputEncoding::HasKana;
    if (isHebrewLetter(c)) bits |= TOutputEncoding::HasHebrewLetters;
    return bits;
}

// The bits of one non-ASCII character, worked out once per thread: the characters of the basic
// plane in a table, the others in a map.
std::uint8_t characterBits(char32_t c) {
    thread_local std::array<std::uint8_t, 0x10000> table{}; // 0: not worked out yet
    thread_local std::unordered_map<char32_t, std::uint8_t> others;
    if (c < 0x10000) {
        std::uint8_t& bits = table[c];
        if (bits == 0) bits = workOut(c);
        return bits;
    }
    const auto it = others.find(c);
    if (it != others.end()) return it->second;
    return others.emplace(c, workOut(c)).first->second;
}

// The Need bits of one text; asciiInWestern: the text is NAME or MEMO, which "Western" reduces
// to ASCII.
unsigned textNeeds(QStringView text, bool asciiInWestern) {
    if (!ofxtext::HasNonAscii(text)) return 0;
    unsigned bits = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = text[i].unicode();
        if (u < 0x80) continue;
        char32_t c = u;
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(text[i + 1].unicode()))
            c = QChar::surrogateToUcs4(u, text[++i].unicode());
        bits |= characterBits(c);
    }
    if (asciiInWestern) {
        if (bits & kLostInWesternAscii) bits |= TOutputEncoding::LostInWestern;
    }
    return bits & ~unsigned(kLostInWesternAscii | kWorkedOut);
}

// The texts of one record the writer puts down as they are (not reduced under "Western").
unsigned plainNeeds(const TParsedTransaction& t) {
    return textNeeds(t.CheckNum(), false) | textNeeds(t.Reference(), false) |
           textNeeds(t.Reference2(), false);
}

} // namespace

unsigned TOutputEncoding::RecordNeeds(const TParsedTransaction& T, bool splitSeparate) {
    if (T.SplitParent() && splitSeparate) {
        // Each part is written with its category before the parent's payee, and with its own memo
        // or one made of its category and the parent's memo.
        unsigned needs = textNeeds(T.MappedPayee(), true) | textNeeds(T.RawMemo(), true);
        for (const TParsedTransaction* part : T.Split()) {
            if (part->SplitAmount() == 0) continue;
            needs |=
                textNeeds(part->RawCategory(), true) | textNeeds(part->RawMemo(), true) | plainNeeds(*part);
        }
        return needs;
    }
    return textNeeds(T.MappedPayee(), true) | textNeeds(T.Memo(), true) | plainNeeds(T);
}

QString TOutputEncoding::Choose(unsigned needs) {
    if (!(needs & LostInWestern)) return kWestern;
    if ((needs & HasKana) && !(needs & LostInJapanese)) return kJapanese;
    if ((needs & HasHebrewLetters) && !(needs & LostInHebrew)) return kHebrew;
    return kUnicode;
}

bool TOutputEncoding::Loses(unsigned needs, const QString& encodingName) {
    if (encodingName == kUnicode) return false;
    if (encodingName == kHebrew) return needs & LostInHebrew;
    if (encodingName == kJapanese) return needs & LostInJapanese;
    return needs & LostInWestern;
}

} // namespace tallyrix
