/*
 * Streams one zip package part through an XML filter that shortens long text runs, for a reader
 * that pulls bytes on demand. TXmlTextCap is a state machine fed chunks in stream order: Feed
 * takes the unit size and byte order from the first two bytes, then passes bytes through fast
 * paths or Step, which appends whatever passes to out. Finish is called once at the end of the
 * stream. TXlsxPartDevice::readData serves bytes from FPending, and Fill refills it by inflating
 * 64 KiB chunks, charging them to the shared budget and feeding them through the cap.
 */
#include "sources/XlsxPart.h"

#include "sources/WorkbookLibraries.h"

#include <cstring>

namespace tallyrix {

namespace {

// Units after an "&" that still make an entity reference: a longer one is broken markup, and a
// cut there only turns it into the error it is anyway.
constexpr int kMaxEntityUnits = 32;
// Bytes one character can take in a multi-byte encoding: past the cap by that much, a text run is
// cut even where no character boundary was seen (a single-byte encoding with high bytes).
constexpr qint64 kCharacterSlack = 4;

// The units after "<" that open a CDATA section; FHead has room for all kCDataSize of them.
constexpr char16_t kCData[] = u"![CDATA[";
constexpr int kCDataSize = 8;

} // namespace

// In UTF-16 two bytes make one unit, combined by byte order: bytes 0x3C 0x00 little-endian give
// u'<'.
char16_t TXmlTextCap::Unit(const char* p) const {
    if (FUnitSize == 1) return char16_t(uchar(p[0]));
    return FBigEndian ? char16_t(uchar(p[0]) << 8 | uchar(p[1])) : char16_t(uchar(p[1]) << 8 | uchar(p[0]));
}

// Widens ASCII to the stream's unit size, so markers written in place of dropped content stay in
// the part's encoding.
void TXmlTextCap::EmitAscii(const char* text, QByteArray& out) const {
    for (; *text; ++text) {
        if (FUnitSize == 1) {
            out.append(*text);
        } else if (FBigEndian) {
            out.append('\0');
            out.append(*text);
        } else {
            out.append(*text);
            out.append('\0');
        }
    }
}

void TXmlTextCap::Feed(const char* data, qint64 size, QByteArray& out) {
    qint64 i = 0;
    if (FState == EState::Start) {
        // The first two bytes tell UTF-16 (a byte-order mark or "<" with a zero byte) from the rest.
        while (FCarried < 2 && i < size)
            FCarry[FCarried++] = data[i++];
        if (FCarried < 2) return;
        const uchar a = uchar(FCarry[0]), b = uchar(FCarry[1]);
        if ((a == 0xFF && b == 0xFE) || (a == '<' && b == 0)) {
            FUnitSize = 2;
        } else if ((a == 0xFE && b == 0xFF) || (a == 0 && b == '<')) {
            FUnitSize = 2;
            FBigEndian = true;
        }
        // Text state is entered before the two held bytes are replayed, so they are stepped like
        // any other text.
        EnterText();
        FCarried = 0;
        const char carried[2] = {FCarry[0], FCarry[1]};
        // In UTF-16 the two held bytes are a single unit (the byte-order mark or "<"); in a
        // single-byte encoding each is its own unit.
        if (FUnitSize == 2) {
            Step(Unit(carried), carried, out);
        } else {
            Step(Unit(carried), carried, out);
            Step(Unit(carried + 1), carried + 1, out);
        }
    }
    while (i < size && !FFailed) {
        if (FUnitSize == 1) {
            // Fast paths over the bytes that need no decision one by one.
            const char* p = data + i;
            const size_t left = size_t(size - i);
            // Nothing is emitted while dropping, so the scan jumps to the next "<"; with none in
            // this chunk, the rest of the chunk is gone.
            if (FState == EState::Drop) {
                const void* lt = std::memchr(p, '<', left);
                if (!lt) return;
                i = static_cast<const char*>(lt) - data;
            } else if (FState == EState::Text && FEntity == 0 && FRun < FMaxText) {
                const qint64 room = qMin<qint64>(FMaxText - FRun, qint64(left));
                qint64 k = 0;
                while (k < room && p[k] != '<' && p[k] != '&')
                    ++k;
                out.append(p, k);
                FRun += k;
                i += k;
                if (i == size) return;
            } else if (FState == EState::Comment || FState == EState::CDataDrop) {
                const void* gt = std::memchr(p, '>', left);
                const qint64 at = gt ? static_cast<const char*>(gt) - data : size;
                // The two bytes before the stop are what the end marker needs.
                if (at - i >= 2) {
                    FLast[0] = char16_t(uchar(data[at - 2]));
                    FLast[1] = char16_t(uchar(data[at - 1]));
                } else if (at - i == 1) {
                    FLast[0] = FLast[1];
                    FLast[1] = char16_t(uchar(data[at - 1]));
                }
                if (!gt) return;
                i = at;
            }
            // Whatever stopped a fast path (a "<", "&", ">" or a byte at the cap) goes through
            // Step one unit at a time.
            Step(Unit(data + i), data + i, out);
            ++i;
            continue;
        }
        // An odd byte left over from the previous chunk joins the first byte of this chunk to form
        // one UTF-16 unit.
        if (FCarried == 1) {
            const char pair[2] = {FCarry[0], data[i]};
            FCarried = 0;
            ++i;
            Step(Unit(pair), pair, out);
            continue;
        }
        // A lone last byte is held back for the next Feed.
        if (i + 1 >= size) {
            FCarry[0] = data[i];
            FCarried = 1;
            return;
        }
        Step(Unit(data + i), data + i, out);
        i += 2;
    }
}

void TXmlTextCap::Step(char16_t unit, const char* raw, QByteArray& out) {
    auto remember = [&] {
        FLast[0] = FLast[1];
        FLast[1] = unit;
    };
    // FRun counts markup bytes too, so an over-long tag or instruction fails the stream once it
    // passes FMaxMarkup.
    auto markupGrows = [&] {
        FRun += FUnitSize;
        if (FRun > FMaxMarkup) FFailed = true;
    };
    switch (FState) {
    case EState::Start:
        break;
    case EState::Text:
    case EState::Drop:
        if (unit == u'<') {
            Emit(raw, out);
            FState = EState::Head;
            FHeadSize = 0;
            FRun = FUnitSize;
            return;
        }
        if (FState == EState::Drop) return;
        // At the cap, a unit is still kept inside an entity of at most kMaxEntityUnits units, or
        // when it continues a character. With a cap of 10, a three-byte UTF-8 character whose lead
        // byte sits at FRun 9 keeps its continuation bytes at 10 and 11, both below 10 + 4.
        if (FRun >= FMaxText && (FEntity == 0 || FEntity > kMaxEntityUnits)) {
            const bool insideCharacter =
                FUnitSize == 1 ? (unit & 0xC0) == 0x80 && FRun < FMaxText + kCharacterSlack
                               : unit >= 0xDC00 && unit <= 0xDFFF && FRun < FMaxText + kCharacterSlack;
            if (!insideCharacter) {
                FState = EState::Drop;
                return;
            }
        }
        Emit(raw, out);
        FRun += FUnitSize;
        // For "&amp;", FEntity goes 1, 2, 3, 4 and returns to 0 at ";".
        if (unit == u'&')
            FEntity = 1;
        else if (FEntity)
            FEntity = unit == u';' ? 0 : FEntity + 1;
        return;
    case EState::Head:
        Emit(raw, out);
        markupGrows();
        FHead[FHeadSize++] = unit;
        if (FHead[0] == u'?') {
            FState = EState::Instruction;
            FLast[0] = FLast[1] = 0;
        } else if (FHead[0] == u'!') {
            // "<!-" decides at its third unit: "<!--" opens a comment, anything else is treated as
            // a tag.
            if (FHeadSize >= 2 && FHead[1] == u'-') {
                if (FHeadSize == 3) FState = FHead[2] == u'-' ? EState::Comment : EState::Tag;
                if (FState == EState::Comment) FLast[0] = FLast[1] = 0;
            } else if (FHeadSize >= 2 && FHead[1] == u'[') {
                // Each unit must match kCData at its position; the first mismatch turns the head
                // into ordinary markup.
                if (unit != kCData[FHeadSize - 1]) {
                    FState = EState::Tag;
                } else if (FHeadSize == kCDataSize) {
                    FState = EState::CData;
                    // CDATA content counts from zero against the same text cap as plain text.
                    FRun = 0;
                    FLast[0] = FLast[1] = 0;
                }
            } else if (FHeadSize >= 2) {
                FState = EState::Tag; // a declaration: DOCTYPE, ENTITY
            }
        } else {
            FState = EState::Tag;
            FQuote = 0;
            if (unit == u'>') EnterText();
        }
        if (FState == EState::Tag) FQuote = 0;
        return;
    case EState::Tag:
        Emit(raw, out);
        markupGrows();
        // A ">" inside a quoted attribute value does not end the tag.
        if (FQuote) {
            if (unit == FQuote) FQuote = 0;
        } else if (unit == u'"' || unit == u'\'') {
            FQuote = unit;
        } else if (unit == u'>') {
            EnterText();
        }
        return;
    case EState::Instruction:
        Emit(raw, out);
        markupGrows();
        if (unit == u'>' && FLast[1] == u'?') EnterText();
        remember();
        return;
    case EState::Comment:
        // Comment content is never emitted; writing "-->" here after the emitted "<!--" leaves
        // "<!---->".
        if (unit == u'>' && FLast[0] == u'-' && FLast[1] == u'-') {
            EmitAscii("-->", out);
            EnterText();
            return;
        }
        remember();
        return;
    case EState::CData:
        if (unit == u'>' && FLast[0] == u']' && FLast[1] == u']') {
            Emit(raw, out);
            EnterText();
            return;
        }
        // The same cut rule as for text, without the entity exception.
        if (FRun >= FMaxText &&
            !((FUnitSize == 1 ? (unit & 0xC0) == 0x80 : unit >= 0xDC00 && unit <= 0xDFFF) &&
              FRun < FMaxText + kCharacterSlack)) {
            FState = EState::CDataDrop;
            remember();
            return;
        }
        Emit(raw, out);
        FRun += FUnitSize;
        remember();
        return;
    case EState::CDataDrop:
        if (unit == u'>' && FLast[0] == u']' && FLast[1] == u']') {
            // The "]]" before this ">" was dropped, so the whole marker is written.
            EmitAscii("]]>", out);
            EnterText();
            return;
        }
        remember();
        return;
    }
}

void TXmlTextCap::Finish(QByteArray& out) {
    // A part of fewer than two bytes passes as it is (it is no XML document either way).
    if (FState == EState::Start) out.append(FCarry, FCarried);
    FCarried = 0;
}

TXlsxPartDevice::TXlsxPartDevice(zip_file* file, qint64& budget, qint64 maxTextBytes)
    : FFile(file), FBudget(budget), FCap(maxTextBytes) {
    // Unbuffered, so every read from the device reaches readData directly.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

TXlsxPartDevice::~TXlsxPartDevice() {
    TWorkbookLibraries::Zip()->Fclose(FFile);
}

bool TXlsxPartDevice::Fill() {
    FPending.clear();
    FPendingAt = 0;
    char chunk[65536];
    // The loop continues while the cap emits nothing for a chunk, for example one dropped
    // entirely, so readData never returns 0 while the part has bytes left.
    while (!FEnded && !Failed()) {
        const zip_int64_t n = TWorkbookLibraries::Zip()->Fread(FFile, chunk, sizeof chunk);
        if (n < 0) {
            FFailed = true;
            break;
        }
        if (n == 0) {
            FEnded = true;
            FCap.Finish(FPending);
            break;
        }
        // The budget is charged with inflated bytes before the cap cuts them, so dropped text
        // still counts against it.
        FBudget -= n;
        if (FBudget < 0) {
            FFailed = true;
            break;
        }
        FCap.Feed(chunk, n, FPending);
        if (!FPending.isEmpty()) break;
    }
    // After a failure, any bytes still pending are not served.
    return !FPending.isEmpty() && !Failed();
}

qint64 TXlsxPartDevice::readData(char* data, qint64 maxSize) {
    // Refills only once every pending byte has been handed out.
    if (FPendingAt == FPending.size() && !Fill()) return -1;
    const qint64 n = qMin<qint64>(maxSize, FPending.size() - FPendingAt);
    std::memcpy(data, FPending.constData() + FPendingAt, size_t(n));
    FPendingAt += n;
    return n;
}

} // namespace tallyrix
