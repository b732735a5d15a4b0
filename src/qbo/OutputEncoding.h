#pragma once

#include <QString>

namespace tallyrix {

class TParsedTransaction;

// Which output encoding holds the letters of a document, and which records lose letters in
// another. The encodings are those of the writer: "Western" (NAME and MEMO reduced to ASCII, the
// rest in Windows-1252), "Unicode" (UTF-8), "Hebrew" (Windows-1255) and "Japanese" (Windows-932).
// A character is held when the writer puts it down as itself or as its best-fit replacement
// (é -> e); it is lost when it would become "?".
//
// Finding out is one pass over the texts a record writes; a text of ASCII alone (nearly every one)
// costs one vector scan, and the other characters are looked up once per thread.
class TOutputEncoding {
public:
    TOutputEncoding() = delete;

    // What the texts of a record ask of the output encoding, as bits; 0 for a record that every
    // encoding holds.
    enum Need : unsigned {
        LostInWestern = 1,
        LostInHebrew = 2,
        LostInJapanese = 4,
        HasKana = 8,          // hiragana or katakana: the text is Japanese
        HasHebrewLetters = 16 // the text is Hebrew
    };

    // The needs of the texts the writer takes from T: payee, memo, check number, reference and
    // second reference; for a split parent written as its parts (splitSeparate), those of the
    // parts with the parent's payee and memo.
    static unsigned RecordNeeds(const TParsedTransaction& T, bool splitSeparate);

    // The encoding for a document whose records need needs (their bits together): "Western" when
    // it holds everything, else "Japanese" for Japanese text and "Hebrew" for Hebrew text that
    // those hold whole, else "Unicode". Chinese text without kana goes to "Unicode": Windows-932
    // lacks most of its characters.
    static QString Choose(unsigned needs);

    // Whether a record with these needs loses letters written in encodingName (any name other
    // than "Unicode", "Hebrew" and "Japanese" is "Western", as the writer takes it).
    static bool Loses(unsigned needs, const QString& encodingName);
};

} // namespace tallyrix
