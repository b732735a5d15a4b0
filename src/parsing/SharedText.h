#pragma once

// Texts that share one block of memory instead of owning a heap allocation each.
//
// A statement of a million rows would otherwise be a million line strings and a million memo
// strings, each its own allocation. Here the lines of a file are written one after another into
// one block, and each line, and each cell cut from a line, is a QString that points into the block
// and holds a reference to it. They behave as any QString: a copy shares, a change first gives the
// changed string its own copy (the block is shared, so Qt detaches), and the block is freed with
// the last string that points into it.

#include <QString>
#include <QStringView>

namespace tallyrix {

// Writes texts one after another into one block of a fixed capacity and hands each out as a
// QString pointing into the block. Every text handed out by Take is followed by a NUL in the
// block, as an owned QString's text is.
class TTextBlock {
public:
    // capacity: the units of all texts to come plus one for each text's NUL.
    explicit TTextBlock(qsizetype capacity);
    ~TTextBlock();
    TTextBlock(const TTextBlock&) = delete;
    TTextBlock& operator=(const TTextBlock&) = delete;

    // Where the next text is written; Room() units are left from here, counting its NUL.
    char16_t* Cursor() { return FBegin + FUsed; }
    qsizetype Room() const { return FCapacity - FUsed; }
    // Ends the text of length units written at Cursor() (length + 1 <= Room()): puts the NUL after
    // it and returns it. An empty text is a null QString and takes no room.
    QString Take(qsizetype length);
    // Copies text into the block and returns it as Take does (text.size() + 1 <= Room()).
    QString Append(QStringView text);

    // A range of the block beyond where Take will get, for a writer of its own (another thread)
    // that puts its texts there one after another: where it starts writing at offset.
    char16_t* At(qsizetype offset) { return FBegin + offset; }
    // Ends the text of length units that such a writer wrote at offset (offset + length < the
    // capacity, beyond what Take used): puts the NUL after it and returns it. Empty: a null QString.
    QString TakeAt(qsizetype offset, qsizetype length);

    // How such a writer on another thread ends its texts itself, as TakeAt does: the block's
    // reference count, which this thread's Take raises for each text, is raised once for a few
    // thousand texts (one atomic step on memory that both processors would otherwise pull back
    // and forth at every text). The references not used are given back when it is destroyed,
    // which must be before the block is. It keeps its own copy of where the block lies: the block
    // itself changes with every Take of this thread.
    class TPieceMaker {
    public:
        explicit TPieceMaker(TTextBlock& block)
            : FHeader(block.FHeader), FBegin(block.FBegin), FCapacity(block.FCapacity) {}
        ~TPieceMaker();
        TPieceMaker(const TPieceMaker&) = delete;
        TPieceMaker& operator=(const TPieceMaker&) = delete;
        QString TakeAt(qsizetype offset, qsizetype length);

    private:
        QArrayData* const FHeader;
        char16_t* const FBegin;
        const qsizetype FCapacity;
        int FHeld = 0; // references taken and not handed out yet
    };

private:
    QArrayData* FHeader = nullptr;
    char16_t* FBegin = nullptr;
    qsizetype FUsed = 0;
    qsizetype FCapacity = 0;
};

// The length units of text from start as a QString that shares text's memory (no copy) when text
// owns its memory; a copy otherwise (a text made by QString::fromRawData, an empty text). Unlike an
// owned text, a shared piece from inside text is not followed by a NUL: read it by its size, as
// every QString should be.
QString SharedPiece(const QString& text, qsizetype start, qsizetype length);

// Whether view is a range of text's own characters.
bool LiesWithin(QStringView view, const QString& text);

// The view's characters as a QString: a piece sharing text's memory when view lies inside text,
// else a copy.
QString SharedOrCopied(const QString& text, QStringView view);

// Points piece, a text sharing the memory text's characters lie in, at the range view of text
// instead, keeping the one reference piece holds: no count changes, where replacing piece by a new
// shared piece counts the block up and the old piece down. False, piece unchanged, when piece
// shares no memory with text, text owns no memory, or view is not a non-empty range of text.
bool MovePiece(QString& piece, const QString& text, QStringView view);

// The block of memory text's characters lie in: equal for the pieces of one block (and for copies
// of one text), null for a text without a block of its own (empty, raw data).
const void* BlockOf(const QString& text);

} // namespace tallyrix
