#include "parsing/SharedText.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace tallyrix {

namespace {
using TData = QTypedArrayData<char16_t>;

// A QString of length units at data, holding one more reference to header.
QString PieceOf(QArrayData* header, char16_t* data, qsizetype length) {
    header->ref();
    return QString(QString::DataPointer(static_cast<TData*>(header), data, length));
}
} // namespace

TTextBlock::TTextBlock(qsizetype capacity) {
    if (capacity <= 0) return;
    const auto [header, data] = TData::allocate(capacity);
    if (!header) throw std::bad_alloc();
    FHeader = header;
    FBegin = data;
    FCapacity = capacity;
}

TTextBlock::~TTextBlock() {
    // The builder's own reference: the texts handed out keep the block as long as they live.
    if (FHeader && !FHeader->deref()) TData::deallocate(FHeader);
}

QString TTextBlock::Take(qsizetype length) {
    if (length <= 0) return QString();
    Q_ASSERT(length < Room());
    char16_t* start = Cursor();
    start[length] = u'\0';
    FUsed += length + 1;
    return PieceOf(FHeader, start, length);
}

QString TTextBlock::TakeAt(qsizetype offset, qsizetype length) {
    if (length <= 0) return QString();
    Q_ASSERT(offset >= FUsed && offset + length < FCapacity);
    char16_t* start = FBegin + offset;
    start[length] = u'\0';
    return PieceOf(FHeader, start, length);
}

TTextBlock::TPieceMaker::~TPieceMaker() {
    if (FHeld > 0) FHeader->ref_.fetchAndAddOrdered(-FHeld);
}

QString TTextBlock::TPieceMaker::TakeAt(qsizetype offset, qsizetype length) {
    if (length <= 0) return QString();
    Q_ASSERT(offset + length < FCapacity);
    constexpr int kReferencesAtOnce = 4096;
    if (FHeld == 0) {
        FHeader->ref_.fetchAndAddOrdered(kReferencesAtOnce);
        FHeld = kReferencesAtOnce;
    }
    --FHeld;
    char16_t* start = FBegin + offset;
    start[length] = u'\0';
    // The reference the text owns is one of those taken above.
    return QString(QString::DataPointer(static_cast<TData*>(FHeader), start, length));
}

QString TTextBlock::Append(QStringView text) {
    if (text.isEmpty()) return QString();
    std::memcpy(Cursor(), text.utf16(), static_cast<std::size_t>(text.size()) * sizeof(char16_t));
    return Take(text.size());
}

QString SharedPiece(const QString& text, qsizetype start, qsizetype length) {
    if (length <= 0) return QString();
    if (start == 0 && length == text.size()) return text;
    QString::DataPointer& d = const_cast<QString&>(text).data_ptr();
    QArrayData* header = d.d_ptr();
    // A text without a header of its own (raw data, the shared empty text) is copied.
    if (!header) return QString(text.constData() + start, length);
    return PieceOf(header, const_cast<char16_t*>(d.data()) + start, length);
}

bool LiesWithin(QStringView view, const QString& text) {
    const auto begin = reinterpret_cast<std::uintptr_t>(text.constData());
    const auto at = reinterpret_cast<std::uintptr_t>(view.data());
    return at >= begin && at + view.size() * sizeof(QChar) <= begin + text.size() * sizeof(QChar);
}

QString SharedOrCopied(const QString& text, QStringView view) {
    if (view.isEmpty() || !LiesWithin(view, text)) return view.toString();
    return SharedPiece(text, view.data() - text.constData(), view.size());
}

bool MovePiece(QString& piece, const QString& text, QStringView view) {
    QArrayData* header = const_cast<QString&>(text).data_ptr().d_ptr();
    QString::DataPointer& d = piece.data_ptr();
    if (!header || d.d_ptr() != header || view.isEmpty() || !LiesWithin(view, text)) return false;
    // The piece's reference to the block stays; only the range it shows changes.
    d.ptr = const_cast<char16_t*>(view.utf16());
    d.size = view.size();
    return true;
}

const void* BlockOf(const QString& text) {
    return const_cast<QString&>(text).data_ptr().d_ptr();
}

} // namespace tallyrix
