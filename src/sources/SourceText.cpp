#include "sources/SourceText.h"

#include "rows/CSVParser.h"
#include "parsing/SharedText.h"
#include "platform/CodePage.h"
#include "platform/FileIO.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tallyrix {

namespace {

constexpr QChar kCopyright(0x00A9);
constexpr QChar kQuote(u'"');
// A single line of this many characters or more is suspected to hold several lines whose breaks
// were not seen (the line plus CR LF is longer than 400 characters).
constexpr qsizetype kLongSingleLine = 399;
// U+00A9 after the first character: the second half of an accented letter in UTF-8 (é is C3 A9)
// read as Western ANSI.
bool hasCopyrightAfterFirst(const QString& text) {
    return text.size() > 1 && text.indexOf(kCopyright, 1) >= 0;
}

int codePageOf(TInputEncoding encoding) {
    switch (encoding) {
    case TInputEncoding::Utf8:
        return TCodePage::Utf8;
    case TInputEncoding::Western:
        return TCodePage::SystemAnsi();
    case TInputEncoding::Unicode:
        return TCodePage::Utf16LE;
    case TInputEncoding::Hebrew:
        return TCodePage::Windows1255;
    case TInputEncoding::Japanese:
        return TCodePage::Japanese932;
    case TInputEncoding::Polish:
        return TCodePage::Windows1250;
    case TInputEncoding::Auto:
    case TInputEncoding::None:
        break;
    }
    return 0;
}

// Bytes that are well-formed UTF-8 and hold at least one multi-byte sequence: text in an ANSI code
// page almost never looks like this, while UTF-8 exports without a mark always do.
bool isUtf8WithMultiByteSequence(QByteArrayView bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.constData());
    const qsizetype size = bytes.size();
    bool multiByte = false;
    qsizetype i = 0;
    while (i < size) {
#if defined(__SSE2__)
        // Runs of ASCII, most of a file, sixteen bytes at a time where the processor can.
        while (size - i >= 16 &&
               _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i))) == 0)
            i += 16;
        if (i >= size) break;
#endif
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        unsigned char low = 0x80;  // bounds of the second byte exclude overlong forms, surrogates
        unsigned char high = 0xBF; // and code points past U+10FFFF
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            if (c == 0xE0) low = 0xA0;
            if (c == 0xED) high = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            if (c == 0xF0) low = 0x90;
            if (c == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (i + length > size) return false;
        if (p[i + 1] < low || p[i + 1] > high) return false;
        for (int k = 2; k < length; ++k)
            if (p[i + k] < 0x80 || p[i + k] > 0xBF) return false;
        multiByte = true;
        i += length;
    }
    return multiByte;
}

// Text of UTF-16 little-endian mostly in the Latin range: an even number of bytes and zero high
// bytes in at least half of the characters.
bool looksLikeUtf16LE(const QByteArray& bytes) {
    if (bytes.isEmpty() || bytes.size() % 2 != 0) return false;
    qsizetype zeros = 0;
    for (qsizetype i = 1; i < bytes.size(); i += 2)
        if (bytes[i] == '\0') ++zeros;
    return zeros * 2 >= bytes.size() / 2;
}

// The text of a file's bytes: the encoding of a byte-order mark; without one, UTF-16 LE when the
// bytes look like it, else the system ANSI code page, read again as UTF-8 when that is what the
// bytes are.
QString decodeAutomatically(const QByteArray& bytes) {
    const int bom = TCodePage::DetectByteOrderMark(bytes);
    // UTF-16 LE without a mark is recognised by its zero high bytes: read in an ANSI code page, the
    // text would end at its first NUL, after one character.
    const bool utf16 = bom == TCodePage::Utf16LE || (bom == 0 && looksLikeUtf16LE(bytes));
    int codePage = bom;
    if (codePage == 0) codePage = utf16 ? TCodePage::Utf16LE : TCodePage::SystemAnsi();
    QString text = TCodePage::Decode(bytes, codePage);
    // The UTF-8 re-read is for text read in the ANSI code page; text with a byte-order mark is
    // already in its own encoding, and reading UTF-16 again as UTF-8 would destroy it. Besides the
    // U+00A9 sign, which only catches letters whose second UTF-8 byte is A9, bytes that are
    // well-formed UTF-8 are read as UTF-8: read as ANSI, every other accented letter of such a file
    // would turn into two wrong characters.
    if (bom == 0 && !utf16 && (hasCopyrightAfterFirst(text) || isUtf8WithMultiByteSequence(bytes)))
        text = TCodePage::Decode(bytes, TCodePage::Utf8);
    return text;
}

QString decodeText(const QByteArray& bytes, TInputEncoding encoding) {
    if (encoding == TInputEncoding::None) return {};
    if (encoding == TInputEncoding::Auto) return decodeAutomatically(bytes);
    // TCodePage::Decode skips the byte-order mark of a Unicode code page.
    return TCodePage::Decode(bytes, codePageOf(encoding));
}

// SplitSourceText on a text the caller gives up: a text without any break or NUL becomes the one
// line as it is, without a copy (a huge one-line file would otherwise be held twice).
//
// Automatic decoding splits a result of one long line again at LF only. The split at CR, LF and
// CR LF leaves a single line only when the text holds no break before its end, so the LF split
// differs from it in one way alone: a CR that ends the text (alone or before a final LF) stays at
// the end of the line. That is done here without splitting the text a second time.
QStringList splitOwnedText(QString&& text, QStringList* notes, bool automatic) {
    if (text.isEmpty()) return {};
    if (!text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(u'\0'))) {
        QStringList lines;
        lines.append(std::move(text));
        return lines;
    }
    const bool endsWithCR = text.endsWith(u'\r') || text.endsWith(QStringLiteral("\r\n"));
    QStringList lines = SplitSourceText(text, false, notes);
    if (automatic && endsWithCR && lines.size() == 1 && lines.first().size() >= kLongSingleLine)
        lines.first().append(u'\r');
    return lines;
}

// How bytes without NUL can be cut into lines before they are decoded: every line decoded alone
// gives the same text as the whole decoded and split, because neither 7-bit bytes nor well-formed
// UTF-8 hold a CR or LF byte inside a character.
enum class TLineBytes { Decoded, SevenBit, Utf8 };

// One pass over the bytes: whether any is NUL, and whether all are 7-bit.
struct TByteScan {
    bool nul = false;
    bool sevenBit = true;
};

// What reading a large file in two halves learnt on the way (see readWholeFile): the scan of all
// its bytes and the LFs before and from its middle.
struct TPrescan {
    bool valid = false;
    TByteScan scan;
    qsizetype middle = 0;
    qsizetype lfBefore = 0;
    qsizetype lfFrom = 0;
};

TByteScan scanBytes(QByteArrayView bytes) {
    constexpr quint64 kLow = 0x0101010101010101ull, kHigh = 0x8080808080808080ull;
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    quint64 any = 0, zero = 0;
#if defined(__SSE2__)
    // Sixteen at a time first: every byte of a file passes here before it is cut into lines.
    if (n >= 16) {
        const __m128i none = _mm_setzero_si128();
        __m128i all = none, zeros = none;
        for (; n - i >= 16; i += 16) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
            all = _mm_or_si128(all, v);
            zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(v, none));
        }
        if (_mm_movemask_epi8(all) != 0) any = kHigh;
        if (_mm_movemask_epi8(zeros) != 0) zero = kHigh;
    }
#endif
    for (; i + 8 <= n; i += 8) {
        quint64 word;
        std::memcpy(&word, p + i, 8);
        any |= word;
        zero |= (word - kLow) & ~word & kHigh; // non-zero exactly when a byte of word is 0
    }
    for (; i < n; ++i) {
        const unsigned char c = static_cast<unsigned char>(p[i]);
        any |= c;
        zero |= c == 0 ? kHigh : 0;
    }
    return {zero != 0, (any & kHigh) == 0};
}

// Whether the bytes (after the byte-order mark, whose length goes to skip) decode in encoding to
// what a line-by-line decoding gives: no NUL anywhere (NULs are reported per line, and decide
// whether mark-less text is UTF-16), and text that decodeText would read as ASCII or as UTF-8.
// Anything else takes the step-by-step path of decoding the whole text first.
TLineBytes lineBytesOf(const QByteArray& bytes, TInputEncoding encoding, qsizetype& skip,
                       const TPrescan* pre = nullptr) {
    skip = 0;
    if (bytes.isEmpty()) return TLineBytes::Decoded;
    const TByteScan scan = pre && pre->valid ? pre->scan : scanBytes(bytes);
    if (scan.nul) return TLineBytes::Decoded;
    int bomLength = 0;
    const int bom = TCodePage::DetectByteOrderMark(bytes, &bomLength);
    int codePage = 0;
    if (encoding == TInputEncoding::Auto) {
        // No mark: the ANSI reading is kept only for 7-bit bytes, and well-formed UTF-8 with a
        // multi-byte sequence is read again as UTF-8; a UTF-16 mark is left to the full path.
        if (bom != 0 && bom != TCodePage::Utf8) return TLineBytes::Decoded;
        codePage = bom == 0 ? 0 : TCodePage::Utf8;
    } else {
        codePage = codePageOf(encoding);
        if (codePage == TCodePage::Utf16LE || codePage == 0) return TLineBytes::Decoded;
    }
    // TCodePage::Decode skips a UTF-8 mark for UTF-8 alone; any other code page reads its bytes.
    if (codePage == TCodePage::Utf8 && bom == TCodePage::Utf8) skip = bomLength;
    const QByteArrayView body = QByteArrayView(bytes).sliced(skip);
    // Every code page here but UTF-16 reads 7-bit bytes as ASCII (the mark itself is not 7-bit).
    if (skip == 0 ? scan.sevenBit : scanBytes(body).sevenBit) return TLineBytes::SevenBit;
    if ((encoding == TInputEncoding::Auto || codePage == TCodePage::Utf8) && isUtf8WithMultiByteSequence(body))
        return TLineBytes::Utf8;
    return TLineBytes::Decoded;
}

// The position of the first LF or CR in [i, to), or to. Every byte of a file goes through here:
// sixteen at a time where the processor can.
qsizetype nextLineEnd(const char* p, qsizetype i, qsizetype to) {
#if defined(__SSE2__)
    const __m128i lf = _mm_set1_epi8('\n');
    const __m128i cr = _mm_set1_epi8('\r');
    for (; to - i >= 16; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const unsigned found = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr))));
        if (found) return i + std::countr_zero(found);
    }
#endif
    for (; i < to; ++i)
        if (p[i] == '\n' || p[i] == '\r') return i;
    return to;
}

// Calls add(data, length) for each line of the bytes [from, to): one per LF, CR or CR LF, and one
// for a last line without an end.
template <typename Add> void forEachLine(const char* p, qsizetype from, qsizetype to, Add&& add) {
    qsizetype start = from;
    for (qsizetype i = nextLineEnd(p, from, to); i < to; i = nextLineEnd(p, i + 1, to)) {
        add(p + start, i - start);
        if (p[i] == '\r' && i + 1 < to && p[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < to) add(p + start, to - start);
}

// Widens the length 7-bit bytes at data into as many UTF-16 units at out: sixteen at a time where
// the processor can.
void widenSevenBit(const char* data, qsizetype length, char16_t* out) {
    qsizetype k = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; length - k >= 16; k += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k + 8), _mm_unpackhi_epi8(bytes, zero));
    }
#endif
    for (; k < length; ++k)
        out[k] = static_cast<unsigned char>(data[k]);
}

// Whether UnwrapQuotedLine changes the line.
bool IsWrappedLine(QStringView line) {
    const qsizetype size = line.size();
    return size >= 4 && line[0] == kQuote && line[size - 1] == kQuote && line[size - 2] == kQuote &&
           line[size - 3] == kQuote;
}

// Whether JoinQuotedLineBreaks has work with the line: it is wrapped in quotes, or it holds an odd
// number of them. Asked of each line as it is decoded (while it is at hand), so that the joining
// need not go through every line again.
bool MayNeedJoining(QStringView line) {
    return IsWrappedLine(line) || HasOddQuoteCount(line);
}

// Decodes one line of bytes of the kind into out and returns its length in units (at most the
// byte count). decoder serves UTF-8.
qsizetype decodeLine(const char* data, qsizetype length, TLineBytes kind, QStringDecoder& decoder, char16_t* out) {
    if (kind == TLineBytes::SevenBit) {
        widenSevenBit(data, length, out);
        return length;
    }
    QChar* end = decoder.appendToBuffer(reinterpret_cast<QChar*>(out), QByteArrayView(data, length));
    return reinterpret_cast<char16_t*>(end) - out;
}

// A byte-order mark inside the text is the character U+FEFF: the decoder is told not to drop one
// at the start of a line.
QStringDecoder lineDecoder() {
    return QStringDecoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom | QStringDecoder::Flag::Stateless);
}

// Files of at least this many bytes are cut into lines by two threads (tests lower it).
qsizetype g_twoThreadLineBytes = qsizetype(1) << 20;

// The lines of bytes that lineBytesOf accepted, each decoded alone: the same lines as decoding
// the whole text and splitting it (splitOwnedText), without the text of the whole file in
// between. The lines are written one after another into one shared block (a line of n bytes
// decodes to at most n units, and its end of line leaves room for its NUL), so a million lines
// cost one allocation instead of a million.
//
// A large file is cut by two threads: a helper decodes the second half (from the line that starts
// after the middle) into the block at the offset of its first byte, which the first half's units
// never reach, and makes the pieces of its lines there (taking the block's references a few
// thousand at a time: TTextBlock::TPieceMaker); they join this thread's list at the end.
//
// firstToJoin receives the index of the first line that JoinQuotedLineBreaks may change (the
// number of lines when there is none).
//
// pre (when valid) holds the LFs of the whole bytes before and from its middle: they size the lists,
// and the second half starts behind the first LF from that middle on.
QStringList splitLineBytes(QByteArrayView bytes, TLineBytes kind, bool automatic, qsizetype& firstToJoin,
                           const TPrescan* pre = nullptr, qsizetype skip = 0) {
    QStringList lines;
    firstToJoin = 0;
    const char* p = bytes.data();
    const qsizetype size = bytes.size();
    if (size == 0) return lines;
    TTextBlock block(size + 1);
    QStringDecoder utf8 = lineDecoder();
    qsizetype firstHere = -1; // found by this thread
    const auto add = [&](const char* data, qsizetype length) {
        if (length == 0) {
            lines.append(QString());
            return;
        }
        lines.append(block.Take(decodeLine(data, length, kind, utf8, block.Cursor())));
        if (firstHere < 0 && MayNeedJoining(lines.constLast())) firstHere = lines.size() - 1;
    };
    // The LFs counted while the file was read are those of the bytes before the skipped mark too
    // (which holds none).
    const bool counted = pre && pre->valid && pre->middle >= skip && pre->middle - skip <= size;
    const qsizetype middle = counted ? pre->middle - skip : size / 2;
    // The second half starts after the first LF from the middle on (never inside a CR LF).
    qsizetype half = size;
    if (size >= g_twoThreadLineBytes && size < std::numeric_limits<std::uint32_t>::max() &&
        std::thread::hardware_concurrency() >= 2) {
        const char* lf = static_cast<const char*>(std::memchr(p + middle, '\n', std::size_t(size - middle)));
        if (lf && lf + 1 < p + size) half = lf + 1 - p;
    }
    // One line per LF, and one more for a last line without one; lines ended by CR alone are
    // rare and grow the lists as needed. The second half's LFs are counted once, for both lists.
    // Counted on the way, the LF that ends the first half is the first one from the middle on.
    std::size_t secondHalfLines = 0;
    qsizetype firstHalfLines = 0;
    if (counted && half < size) {
        firstHalfLines = pre->lfBefore + 1;
        secondHalfLines = std::size_t(pre->lfFrom - 1);
    } else if (counted) {
        firstHalfLines = pre->lfBefore + pre->lfFrom;
    } else {
        secondHalfLines = std::size_t(detail::CountByte(QByteArrayView(p + half, size - half), '\n'));
        firstHalfLines = detail::CountByte(QByteArrayView(p, half), '\n');
    }
    lines.reserve(firstHalfLines + qsizetype(secondHalfLines) + (p[size - 1] == '\n' ? 0 : 1));
    // The helper's lines, texts of the block like this thread's. It fills a list of its own: on
    // this thread's stack, the list would share a cache line with what this thread changes at
    // every line. Its room is taken here, from this thread's heap, which reuses it once the
    // lines joined this thread's list (the helper's heap would only keep it).
    QStringList theirs;
    bool helperFailed = false;
    qsizetype firstThere = -1; // found by the helper, counted from its first line
    std::thread helper;
    if (half < size) {
        try {
            QStringList room;
            room.reserve(qsizetype(secondHalfLines) + 1);
            helper = std::thread([&theirs, &helperFailed, &firstThere, &block, p, half, size, kind,
                                  mine = std::move(room)]() mutable {
                try {
                    qsizetype firstToJoinHere = -1;
                    {
                        TTextBlock::TPieceMaker pieces(block);
                        char16_t* const out = block.At(half);
                        QStringDecoder decoder = lineDecoder();
                        qsizetype used = 0;
                        forEachLine(p, half, size, [&](const char* data, qsizetype length) {
                            const qsizetype units =
                                length == 0 ? 0 : decodeLine(data, length, kind, decoder, out + used);
                            mine.append(pieces.TakeAt(half + used, units));
                            if (firstToJoinHere < 0 && MayNeedJoining(mine.constLast()))
                                firstToJoinHere = mine.size() - 1;
                            if (units > 0) used += units + 1;
                        });
                    }
                    theirs = std::move(mine);
                    firstThere = firstToJoinHere;
                } catch (...) {
                    mine.clear();
                    theirs.clear();
                    helperFailed = true; // out of memory: this thread cuts the second half again
                }
            });
        } catch (const std::system_error&) {
            half = size; // no thread: this one cuts every line
        } catch (const std::bad_alloc&) {
            half = size;
        }
    }
    forEachLine(p, 0, half, add);
    if (helper.joinable()) {
        helper.join();
        if (helperFailed) {
            forEachLine(p, half, size, add);
        } else {
            if (firstHere < 0 && firstThere >= 0) firstHere = lines.size() + firstThere;
            lines.append(std::move(theirs));
        }
    }
    firstToJoin = firstHere < 0 ? lines.size() : firstHere;

    // As splitOwnedText: a single long line ended by CR keeps that CR when split again at LF only.
    const bool endsWithCR = p[size - 1] == '\r' || (size >= 2 && p[size - 2] == '\r' && p[size - 1] == '\n');
    // (The CR changes neither the line's quotes nor whether it is wrapped: firstToJoin holds.)
    if (automatic && endsWithCR && lines.size() == 1 && lines.first().size() >= kLongSingleLine)
        lines.first().append(u'\r');
    // A list that grew past its lines (CR line ends) gives its spare room back; an exact one is
    // not copied for nothing.
    if (lines.capacity() - lines.size() > lines.size() / 4) lines.squeeze();
    return lines;
}

// The lines of a file's bytes: plain ASCII and UTF-8 text is cut into lines straight from the
// bytes (the file is held as bytes and lines, never also as one text); anything else is decoded
// whole and then split, the bytes let go first when the caller gave its copy up.
//
// firstToJoin (when given) receives the index of the first line that JoinQuotedLineBreaks may
// change: the number of lines when there is none, 0 when not known (a text decoded whole).
QStringList linesOfBytes(QByteArray bytes, TInputEncoding encoding, QStringList* notes,
                         qsizetype* firstToJoin = nullptr, const TPrescan* pre = nullptr) {
    const bool automatic = encoding == TInputEncoding::Auto;
    qsizetype skip = 0;
    const TLineBytes kind = lineBytesOf(bytes, encoding, skip, pre);
    if (kind != TLineBytes::Decoded) {
        qsizetype first = 0;
        QStringList lines =
            splitLineBytes(QByteArrayView(bytes).sliced(skip), kind, automatic, first, pre, skip);
        if (firstToJoin) *firstToJoin = first;
        return lines;
    }
    // Every encoding read writes the quote as the byte 0x22 (UTF-16 as that byte and a zero): a
    // text without one has no line to join.
    static_assert(kQuote == u'"');
    const bool quotes = bytes.contains('"');
    QString text = decodeText(bytes, encoding);
    bytes = QByteArray();
    QStringList lines = splitOwnedText(std::move(text), notes, automatic);
    if (firstToJoin) *firstToJoin = quotes ? 0 : lines.size();
    return lines;
}

} // namespace

namespace detail {
// Eight bytes are compared at a time, and the matches of up to 255 words are summed in the bytes of
// one word before they are added up: a byte-by-byte count of a large file's line ends took several
// times as long.
qsizetype CountByte(QByteArrayView bytes, char byte) {
    constexpr quint64 kOnes = 0x0101010101010101ull, kLow7 = 0x7F7F7F7F7F7F7F7Full;
    constexpr quint64 kEvenBytes = 0x00FF00FF00FF00FFull;
    const quint64 pattern = kOnes * static_cast<unsigned char>(byte);
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    qsizetype i = 0, total = 0;
    while (n - i >= 8) {
        const qsizetype words = std::min<qsizetype>((n - i) / 8, 255);
        quint64 sums = 0; // per byte: the matches in that byte of the words, at most 255
        for (qsizetype k = 0; k < words; ++k, i += 8) {
            quint64 word;
            std::memcpy(&word, p + i, 8);
            const quint64 x = word ^ pattern;                  // a zero byte where the byte matches
            sums += ~(((x & kLow7) + kLow7) | x | kLow7) >> 7; // 1 in each such byte, 0 elsewhere
        }
        // The eight sums may add up past a byte: pairs first (at most 510 each), then the four.
        const quint64 pairs = (sums & kEvenBytes) + ((sums >> 8) & kEvenBytes);
        total += qsizetype((pairs * 0x0001000100010001ull) >> 48);
    }
    for (; i < n; ++i)
        total += p[i] == byte;
    return total;
}

qsizetype SetTwoThreadLineBytes(qsizetype bytes) {
    return std::exchange(g_twoThreadLineBytes, bytes);
}

QStringList DecodeSourceTextStepByStep(const QByteArray& bytes, TInputEncoding encoding, QStringList* notes) {
    return splitOwnedText(decodeText(bytes, encoding), notes, encoding == TInputEncoding::Auto);
}

} // namespace detail

QString CannotOpenFileMessage() {
    return QStringLiteral("Cannot open the file. If you have it opened in Excel, please close it first.");
}

TInputEncoding InputEncodingFromChoice(const QString& choice) {
    struct Word {
        const char16_t* text;
        TInputEncoding encoding;
    };
    static constexpr Word kWords[] = {
        {u"[AUTO]", TInputEncoding::Auto},   {u"UTF8", TInputEncoding::Utf8},
        {u"WEST", TInputEncoding::Western},  {u"UNICODE", TInputEncoding::Unicode},
        {u"HEBREW", TInputEncoding::Hebrew}, {u"JAPAN", TInputEncoding::Japanese},
        {u"POL", TInputEncoding::Polish},
    };
    const QString upper = choice.toUpper();
    for (const Word& word : kWords)
        if (upper.contains(QStringView(word.text))) return word.encoding;
    return TInputEncoding::None;
}

TSourceKind SourceKindForFile(const QString& path) {
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty()) return TSourceKind::NotRead;
    const QString extension = u'.' + suffix.toUpper();
    if (extension.contains(u".XLS")) return TSourceKind::Workbook;
    if (extension == u".CSV" || extension == u".TXT" || extension == u".TAB") return TSourceKind::Text;
    if (extension == u".HTM" || extension == u".HTML") return TSourceKind::Workbook;
    return TSourceKind::NotRead;
}

QStringList SplitSourceText(QStringView text, bool lfOnly, QStringList* notes) {
    QStringList lines;
    qsizetype nulLines = 0, firstNulLine = 0, nulCount = 0;
    // The lines go one after another into one shared block: every line but the last is followed
    // by a line break, which leaves room for the line's NUL.
    TTextBlock block(text.size() + 1);
    // A NUL inside a line (a damaged export, a cell holding binary junk) is dropped; the line and
    // everything after it are kept.
    const auto addLine = [&](QStringView line) {
        if (!line.contains(QChar(u'\0'))) {
            lines.append(block.Append(line));
            return;
        }
        QString kept;
        kept.reserve(line.size());
        for (QChar c : line) {
            if (c == u'\0')
                ++nulCount;
            else
                kept.append(c);
        }
        if (nulLines++ == 0) firstNulLine = lines.size() + 1;
        lines.append(std::move(kept));
    };
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\n') {
            addLine(text.sliced(start, i - start));
            start = i + 1;
        } else if (c == u'\r' && !lfOnly) {
            addLine(text.sliced(start, i - start));
            if (i + 1 < size && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < size) addLine(text.sliced(start));
    // NULs that only pad the end of the file leave an empty last line, which is no content.
    if (nulLines > 0 && lines.constLast().isEmpty() && firstNulLine == lines.size()) {
        lines.removeLast();
        nulLines = 0;
    }
    if (nulLines > 0 && notes)
        notes->append(
            QStringLiteral(
                "Line %1 holds %2 NUL character(s)%3: they were removed and the rest of the file was read.")
                .arg(firstNulLine)
                .arg(nulCount)
                .arg(nulLines > 1 ? QStringLiteral(" (%1 lines hold some)").arg(nulLines) : QString()));
    return lines;
}

QStringList DecodeSourceText(const QByteArray& bytes, TInputEncoding encoding, QStringList* notes) {
    return linesOfBytes(bytes, encoding, notes);
}

QStringList DecodeSourceText(const QByteArray& bytes, const QString& encodingChoice, QStringList* notes) {
    return DecodeSourceText(bytes, InputEncodingFromChoice(encodingChoice), notes);
}

namespace {

// The whole content of an open file. A large one is read in two halves at once, and each thread
// scans its half for NUL and 8-bit bytes and counts its LFs right away, while the bytes are still
// in its processor's cache (pre then holds the results): a single read, scan and count of a
// million-row statement took about 65 ms one after the other. Whatever goes wrong on that way (a
// read error, a file cut short meanwhile, no second thread) falls back to reading it whole from
// the start; a file that grew meanwhile is read on to its end, as a plain read would.
bool readWholeFile(QFile& file, QByteArray& bytes, TPrescan& pre) {
    pre = TPrescan{};
    const qint64 size = file.size();
    const int handle = file.handle();
    const auto readPlainly = [&] {
        // (A pipe has no position to go back to; nothing was read from it yet.)
        if (file.pos() != 0 && !file.seek(0)) return false;
        bytes = file.readAll();
        return file.error() == QFileDevice::NoError;
    };
    if (size < g_twoThreadLineBytes || size < 2 || size >= std::numeric_limits<std::uint32_t>::max() ||
        handle < 0 || std::thread::hardware_concurrency() < 2)
        return readPlainly();
    bytes = QByteArray(size, Qt::Uninitialized);
    char* data = bytes.data();
    const qint64 middle = size / 2;
    struct THalf {
        bool read = false;
        TByteScan scan;
        qsizetype lf = 0;
    };
    const auto readHalf = [handle, data](qint64 from, qint64 to, THalf& half) {
        half.read = ReadFileAt(handle, data + from, to - from, from) == to - from;
        if (!half.read) return;
        const QByteArrayView view(data + from, to - from);
        half.scan = scanBytes(view);
        half.lf = detail::CountByte(view, '\n');
    };
    THalf first, second;
    std::thread helper;
    try {
        helper = std::thread([&] { readHalf(middle, size, second); });
    } catch (const std::system_error&) {
        return readPlainly();
    }
    readHalf(0, middle, first);
    helper.join();
    if (!first.read || !second.read) return readPlainly();
    if (!file.seek(size)) return readPlainly();
    const QByteArray more = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    if (!more.isEmpty()) {
        bytes += more;
        return true;
    }
    pre.valid = true;
    pre.scan = {first.scan.nul || second.scan.nul, first.scan.sevenBit && second.scan.sevenBit};
    pre.middle = middle;
    pre.lfBefore = first.lf;
    pre.lfFrom = second.lf;
    return true;
}

// ReadTextFileLines; firstToJoin (when given) as for linesOfBytes.
bool readTextFile(const QString& path, const QString& encodingChoice, QStringList& lines, QString* error,
                  QStringList* notes, qsizetype* firstToJoin) {
    lines.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error) *error = CannotOpenFileMessage();
        return false;
    }
    QByteArray bytes;
    TPrescan pre;
    if (!readWholeFile(file, bytes, pre)) {
        if (error) *error = CannotOpenFileMessage();
        return false;
    }
    lines = linesOfBytes(std::move(bytes), InputEncodingFromChoice(encodingChoice), notes, firstToJoin, &pre);
    return true;
}

} // namespace

bool ReadTextFileLines(const QString& path, const QString& encodingChoice, QStringList& lines, QString* error,
                       QStringList* notes) {
    return readTextFile(path, encodingChoice, lines, error, notes, nullptr);
}

bool LoadTextFileLines(const QString& path, const QString& encodingChoice, QStringList& lines, QString& label,
                       QString* error, QStringList* notes) {
    qsizetype firstToJoin = 0;
    if (!readTextFile(path, encodingChoice, lines, error, notes, &firstToJoin)) return false;
    if (firstToJoin < lines.size()) detail::JoinQuotedLineBreaksFrom(lines, notes, firstToJoin);
    DeleteLeadingBlankLines(lines);
    const QFileInfo info(path);
    if (info.suffix().toUpper() == u"TXT") ConvertFixedWidthLines(lines);
    label = info.fileName();
    return true;
}

bool HasOddQuoteCount(QStringView line) {
    // Every line of a file with a quote somewhere is asked, and most lines hold none: the search
    // for the first one is the fast scan, counting starts there.
    const qsizetype first = line.indexOf(kQuote);
    return first >= 0 && (line.sliced(first).count(kQuote) & 1) != 0;
}

QString UnwrapQuotedLine(const QString& line) {
    if (!IsWrappedLine(line)) return line;
    const qsizetype size = line.size();
    QString out;
    out.reserve(size - 2);
    const qsizetype end = size - 1;
    for (qsizetype i = 1; i < end; ++i) {
        out.append(line[i]);
        if (line[i] == kQuote && i + 1 < end && line[i + 1] == kQuote) ++i;
    }
    return out;
}

namespace {

// The separator a line most likely uses: the most frequent of comma, semicolon and tab.
QChar LikelySeparator(QStringView line) {
    const qsizetype commas = line.count(u','), semicolons = line.count(u';'), tabs = line.count(u'\t');
    if (tabs >= commas && tabs >= semicolons && tabs > 0) return u'\t';
    return semicolons > commas ? QChar(u';') : QChar(u',');
}

// The first field reads like a date in digits ("2024-01-05", "05/01/24", "5.1.2024", "05-Jan-2024").
bool StartsWithDate(QStringView line) {
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n && (line[i] == u' ' || line[i] == u'"'))
        ++i;
    const auto run = [&](bool letters) {
        const qsizetype from = i;
        while (i < n && (line[i].isDigit() || (letters && line[i].isLetter())))
            ++i;
        return i - from;
    };
    const auto separator = [&]() {
        if (i < n && (line[i] == u'/' || line[i] == u'-' || line[i] == u'.')) {
            ++i;
            return true;
        }
        return false;
    };
    const qsizetype first = run(false);
    if (first < 1 || first > 4 || !separator()) return false;
    const qsizetype second = run(true);
    if (second < 1 || second > 9 || !separator()) return false;
    const qsizetype third = run(false);
    return third >= 2 && third <= 4;
}

// A line that, taken alone, looks like the start of a new record rather than the rest of a quoted
// cell: its own quotes are balanced, and it starts with a date or holds at least as many (and two
// or more) separators as the line whose quote was left open.
bool StartsNewRecord(QStringView next, QChar separator, qsizetype openingSeparators) {
    if (HasOddQuoteCount(next)) return false;
    if (StartsWithDate(next)) return true;
    return openingSeparators >= 2 && next.count(separator) >= openingSeparators;
}

// The line without the quote that is left open at its end (read as a cell splitter reads quotes:
// a quote toggles, a doubled quote inside quotes is one character), so that the separators after
// it split the line again.
QString WithoutOpenQuote(const QString& line) {
    bool inQuotes = false;
    qsizetype opened = -1;
    const qsizetype n = line.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (line[i] != kQuote) continue;
        if (!inQuotes) {
            inQuotes = true;
            opened = i;
        } else if (i + 1 < n && line[i + 1] == kQuote) {
            ++i;
        } else {
            inQuotes = false;
        }
    }
    if (!inQuotes || opened < 0) return line;
    QString repaired = line;
    repaired.remove(opened, 1);
    return repaired;
}

} // namespace

void JoinQuotedLineBreaks(QStringList& lines, QStringList* notes) {
    detail::JoinQuotedLineBreaksFrom(lines, notes, 0);
}

void detail::JoinQuotedLineBreaksFrom(QStringList& lines, QStringList* notes, qsizetype from) {
    // The joined line is built once by appending (never re-copied per join), and its quote count
    // is kept as it grows; only an unwrap, which shortens the line, makes it count again.
    const qsizetype count = lines.size();
    // The lines above the first one to unwrap or join stay as they are; most files have none.
    qsizetype i = std::clamp<qsizetype>(from, 0, count);
    while (i < count && !MayNeedJoining(lines[i]))
        ++i;
    if (i == count) return;
    QStringList out;
    out.reserve(count);
    for (qsizetype k = 0; k < i; ++k)
        out.append(std::move(lines[k]));
    qsizetype unclosed = 0, firstUnclosed = 0;
    while (i < count) {
        QString current = UnwrapQuotedLine(lines[i]);
        const qsizetype opening = i;
        bool odd = HasOddQuoteCount(current);
        const QChar separator = odd ? LikelySeparator(current) : QChar(u',');
        const qsizetype openingSeparators = odd ? current.count(separator) : 0;
        ++i;
        while (odd && i < count) {
            if (StartsNewRecord(lines[i], separator, openingSeparators)) {
                // A quote that never closes (or an opening quote that was lost) ends with its
                // line instead of swallowing the records below it.
                if (unclosed++ == 0) firstUnclosed = opening + 1;
                current = WithoutOpenQuote(current);
                break;
            }
            current.append(u' ');
            current.append(lines[i]);
            odd ^= HasOddQuoteCount(lines[i]);
            ++i;
            const qsizetype before = current.size();
            current = UnwrapQuotedLine(current);
            if (current.size() != before) odd = HasOddQuoteCount(current);
        }
        out.append(std::move(current));
    }
    lines = std::move(out);
    if (unclosed > 0 && notes)
        notes->append(
            QStringLiteral("Line %1 opens a quote that is not closed%2: that quote was dropped, and the "
                           "lines below it were read as records of their own.")
                .arg(firstUnclosed)
                .arg(unclosed > 1 ? QStringLiteral(" (so do %1 more lines)").arg(unclosed - 1) : QString()));
}

bool ConvertFixedWidthLine(QString& line) {
    if (line.contains(u'\t')) return false;
    bool changed = false;
    // Replaces the blank that starts each find of pattern when a character other than a blank or a
    // tab stands before it; the search goes on behind the replaced blank's partner.
    const auto replaceFinds = [&line, &changed](QStringView pattern) {
        qsizetype p = line.indexOf(pattern, 0);
        while (p >= 0) {
            if (p > 0 && line[p - 1] != u' ' && line[p - 1] != u'\t') {
                line[p] = u'\t';
                changed = true;
                p = line.indexOf(pattern, p + 2);
            } else {
                p = line.indexOf(pattern, p + 1);
            }
        }
    };
    replaceFinds(u"  ");
    replaceFinds(u" $");
    return changed;
}

void ConvertFixedWidthLines(QStringList& lines) {
    // A line is written to only when a blank is replaced, so unchanged lines stay as they are.
    for (QString& line : lines)
        ConvertFixedWidthLine(line);
}

QStringList ClipboardTextToLines(const QString& text) {
    return SplitSourceText(text);
}

} // namespace tallyrix
