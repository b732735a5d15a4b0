// The binary .xls reader: the compound-file container is opened with libgsf, and the "Workbook"
// stream's BIFF8 records are read here. Every length and offset comes from the file, so every
// read is checked against the end of its record; a record that does not fit ends the reading with
// "damaged" rather than a guess.
#include "sources/NumberFormat.h"
#include "sources/Workbook.h"
#include "sources/WorkbookLibraries.h"

#include <QHash>
#include <cstring>
#include <map>
#include <vector>


namespace tallyrix {

namespace {

enum : quint16 {
    kFormula = 0x0006,
    kEof = 0x000A,
    kFilePass = 0x002F,
    kDateMode = 0x0022,
    kContinue = 0x003C,
    kWindow1 = 0x003D,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kString = 0x0207,
    kRk = 0x027E,
    kFormat = 0x041E,
    kBof = 0x0809,
};

// Cell columns of BIFF8 end at 255; rows at 65535.
constexpr int kMaxColumns = 256;
// Padding every row (empty ones between included) to the widest one may cost at most this many
// cells, far more than a statement needs; beyond it rows stay as long as their last cell, so that
// two cells at opposite corners of a sheet cannot make a few bytes cost gigabytes.
constexpr qint64 kMaxPaddedCells = qint64(4) << 20;

quint16 U16(const uchar* p) {
    return quint16(p[0] | (p[1] << 8));
}
quint32 U32(const uchar* p) {
    return quint32(p[0]) | (quint32(p[1]) << 8) | (quint32(p[2]) << 16) | (quint32(p[3]) << 24);
}
double F64(const uchar* p) {
    quint64 bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = (bits << 8) | p[i];
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

double RkValue(quint32 rk) {
    double v;
    if (rk & 0x02) {
        v = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&v, &bits, sizeof v);
    }
    return (rk & 0x01) ? v / 100.0 : v;
}

struct TRecord {
    quint16 Id = 0;
    const uchar* Data = nullptr;
    quint32 Size = 0;
};

// The records of the stream from a given offset.
class TRecordCursor {
public:
    explicit TRecordCursor(QByteArrayView stream)
        : FData(reinterpret_cast<const uchar*>(stream.data())), FSize(stream.size()) {}
    bool Seek(qint64 offset) {
        if (offset < 0 || offset > FSize) return false;
        FPos = offset;
        return true;
    }
    // False at the end of the stream or when a record runs past it (damaged is set then).
    bool Next(TRecord& r) {
        if (FPos + 4 > FSize) return false;
        r.Id = U16(FData + FPos);
        r.Size = U16(FData + FPos + 2);
        if (FPos + 4 + r.Size > FSize) {
            FDamaged = true;
            return false;
        }
        r.Data = FData + FPos + 4;
        FPos += 4 + r.Size;
        return true;
    }
    // The next record, when it is a CONTINUE, without moving past anything else.
    bool NextContinue(TRecord& r) {
        const qint64 saved = FPos;
        if (Next(r) && r.Id == kContinue) return true;
        FPos = saved;
        return false;
    }
    bool Damaged() const { return FDamaged; }

private:
    const uchar* FData;
    qint64 FSize;
    qint64 FPos = 0;
    bool FDamaged = false;
};

// Reads through a record and the CONTINUE records after it as one run of bytes, except that text
// characters split between two records start again with their own option byte.
class TSegmentedReader {
public:
    void Add(const uchar* data, quint32 size) { FSegments.push_back({data, size}); }
    bool U8(quint8& v) {
        if (!Ensure(1)) return false;
        v = Cur()[0];
        ++FOff;
        return true;
    }
    bool U16v(quint16& v) {
        quint8 a, b;
        if (!U8(a) || !U8(b)) return false;
        v = quint16(a | (b << 8));
        return true;
    }
    bool U32v(quint32& v) {
        quint16 a, b;
        if (!U16v(a) || !U16v(b)) return false;
        v = a | (quint32(b) << 16);
        return true;
    }
    bool Skip(quint64 n) {
        while (n > 0) {
            if (!Ensure(1)) return false;
            const quint64 here = std::min<quint64>(n, FSegments[FSeg].Size - FOff);
            FOff += quint32(here);
            n -= here;
        }
        return true;
    }
    // count characters, 16-bit when wide; a new record switches the width by its option byte.
    bool Chars(quint32 count, bool wide, QString& out) {
        out.clear();
        out.reserve(qsizetype(std::min<quint32>(count, 65535)));
        while (count > 0) {
            if (FSeg >= FSegments.size()) return false;
            if (FOff >= FSegments[FSeg].Size) {
                if (++FSeg >= FSegments.size()) return false;
                FOff = 0;
                quint8 options;
                if (!U8(options)) return false;
                wide = options & 0x01;
                continue;
            }
            const uchar* p = Cur();
            const quint32 left = FSegments[FSeg].Size - FOff;
            if (wide) {
                const quint32 n = std::min(count, left / 2);
                if (n == 0) return false; // half a character at a record's end
                for (quint32 i = 0; i < n; ++i)
                    out.append(QChar(char16_t(U16(p + 2 * i))));
                FOff += 2 * n;
                count -= n;
            } else {
                const quint32 n = std::min(count, left);
                for (quint32 i = 0; i < n; ++i)
                    out.append(QChar(char16_t(p[i]))); // compressed: the low bytes of UTF-16
                FOff += n;
                count -= n;
            }
        }
        return true;
    }
    // A whole string with its header: cch (16-bit, or 8-bit when shortLength), options, and for
    // the shared strings the rich-text runs and phonetic block, which are skipped.
    bool String(QString& out, bool shortLength = false) {
        quint16 cch = 0;
        if (shortLength) {
            quint8 n;
            if (!U8(n)) return false;
            cch = n;
        } else if (!U16v(cch)) {
            return false;
        }
        quint8 options;
        if (!U8(options)) return false;
        quint16 runs = 0;
        quint32 extended = 0;
        if ((options & 0x08) && !U16v(runs)) return false;
        if ((options & 0x04) && !U32v(extended)) return false;
        if (!Chars(cch, options & 0x01, out)) return false;
        return Skip(quint64(runs) * 4) && Skip(extended);
    }

private:
    struct Segment {
        const uchar* Data;
        quint32 Size;
    };
    const uchar* Cur() const { return FSegments[FSeg].Data + FOff; }
    // At least n bytes left in the current segment, moving to the next one at a boundary.
    bool Ensure(quint32 n) {
        while (FSeg < FSegments.size() && FOff >= FSegments[FSeg].Size) {
            ++FSeg;
            FOff = 0;
        }
        return FSeg < FSegments.size() && FSegments[FSeg].Size - FOff >= n;
    }
    std::vector<Segment> FSegments;
    std::size_t FSeg = 0;
    quint32 FOff = 0;
};

QString ErrorCodeText(quint8 code) {
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#N/A");
    }
}

struct TSheetEntry {
    quint32 Offset = 0;
    quint8 Type = 0; // 0 worksheet, 2 chart, 1 macro sheet, 6 module
};

struct TGlobals {
    QStringList Strings;
    QHash<int, QString> Formats;    // custom codes by number
    std::vector<quint16> XfFormats; // the format number of every XF
    std::vector<TSheetEntry> Sheets;
    int ActiveTab = 0;
    bool Date1904 = false;
};

TXlsResult ReadGlobals(TRecordCursor& cursor, TGlobals& g) {
    TRecord r;
    if (!cursor.Next(r) || r.Id != kBof || r.Size < 4) return TXlsResult::Damaged;
    const quint16 version = U16(r.Data);
    if (version != 0x0600) return TXlsResult::OldFormat;
    while (cursor.Next(r)) {
        switch (r.Id) {
        case kEof:
            return TXlsResult::Ok;
        case kFilePass:
            return TXlsResult::Encrypted;
        case kDateMode:
            if (r.Size >= 2) g.Date1904 = U16(r.Data) == 1;
            break;
        case kWindow1:
            if (r.Size >= 12) g.ActiveTab = U16(r.Data + 10);
            break;
        case kBoundSheet:
            if (r.Size >= 6) g.Sheets.push_back({U32(r.Data), r.Data[5]});
            break;
        case kXf:
            if (r.Size >= 4) g.XfFormats.push_back(U16(r.Data + 2));
            break;
        case kFormat: {
            if (r.Size < 2) break;
            TSegmentedReader reader;
            reader.Add(r.Data + 2, r.Size - 2);
            QString code;
            if (reader.String(code)) g.Formats.insert(U16(r.Data), code);
            break;
        }
        case kSst: {
            if (r.Size < 8) return TXlsResult::Damaged;
            TSegmentedReader reader;
            reader.Add(r.Data + 8, r.Size - 8);
            TRecord c;
            while (cursor.NextContinue(c))
                reader.Add(c.Data, c.Size);
            // The count is the file's claim: strings are read while bytes last, never reserved
            // by it.
            const quint32 unique = U32(r.Data + 4);
            for (quint32 i = 0; i < unique; ++i) {
                QString s;
                if (!reader.String(s)) break;
                g.Strings.append(s);
            }
            break;
        }
        default:
            break;
        }
    }
    return cursor.Damaged() ? TXlsResult::Damaged : TXlsResult::Ok;
}

// The sheet to read: the active tab when it is a worksheet, else the first worksheet.
int ChooseSheet(const TGlobals& g) {
    if (g.ActiveTab >= 0 && size_t(g.ActiveTab) < g.Sheets.size() && g.Sheets[size_t(g.ActiveTab)].Type == 0)
        return g.ActiveTab;
    for (size_t i = 0; i < g.Sheets.size(); ++i)
        if (g.Sheets[i].Type == 0) return int(i);
    return -1;
}

class TCellSink {
public:
    explicit TCellSink(const TGlobals& g) : FGlobals(g) {}
    void Set(quint16 row, quint16 column, QString text) {
        if (column >= kMaxColumns || text.isEmpty()) return;
        FRows[row][column] = std::move(text);
    }
    void SetNumber(quint16 row, quint16 column, quint16 xf, double value) {
        Set(row, column, FormatCellValue(value, FormatOf(xf), FGlobals.Date1904));
    }
    // Rows from the first to the last that holds a cell, each padded to the widest row when
    // that stays affordable (else each row is as long as its last cell, and empty rows are empty).
    void Take(TCellRows& rows) const {
        rows.clear();
        if (FRows.empty()) return;
        int width = 0;
        for (const auto& [row, cells] : FRows)
            width = std::max(width, int(cells.rbegin()->first) + 1);
        const int first = FRows.begin()->first, last = FRows.rbegin()->first;
        const bool pad = qint64(last - first + 1) * width <= kMaxPaddedCells;
        rows.reserve(last - first + 1);
        auto it = FRows.begin();
        for (int r = first; r <= last; ++r) {
            if (it == FRows.end() || it->first != r) {
                QStringList empty;
                if (pad) empty.resize(width);
                rows.append(std::move(empty));
                continue;
            }
            QStringList cells;
            cells.resize(pad ? width : int(it->second.rbegin()->first) + 1);
            for (const auto& [column, text] : it->second)
                cells[column] = text;
            rows.append(std::move(cells));
            ++it;
        }
    }

private:
    TCellFormat FormatOf(quint16 xf) const {
        if (xf >= FGlobals.XfFormats.size()) return TCellFormat();
        const int id = FGlobals.XfFormats[xf];
        const auto custom = FGlobals.Formats.constFind(id);
        auto cached = FCache.constFind(id);
        if (cached == FCache.constEnd())
            cached = FCache.insert(id, custom != FGlobals.Formats.constEnd() ? CellFormatOfCode(*custom)
                                                                             : CellFormatOfBuiltIn(id));
        return *cached;
    }
    const TGlobals& FGlobals;
    mutable QHash<int, TCellFormat> FCache;
    std::map<int, std::map<int, QString>> FRows;
};

TXlsResult ReadSheet(TRecordCursor& cursor, const TGlobals& g, TCellRows& rows) {
    TRecord r;
    if (!cursor.Next(r) || r.Id != kBof || r.Size < 4 || U16(r.Data + 2) != 0x0010)
        return TXlsResult::Damaged;
    TCellSink sink(g);
    // A formula whose cached result is text gets it from the STRING record that follows.
    int pendingRow = -1, pendingColumn = -1;
    while (cursor.Next(r)) {
        const uchar* d = r.Data;
        switch (r.Id) {
        case kEof:
            sink.Take(rows);
            return TXlsResult::Ok;
        case kBof: {
            // An embedded chart's substream: skipped up to its own end.
            int depth = 1;
            while (depth > 0 && cursor.Next(r)) {
                if (r.Id == kBof) ++depth;
                if (r.Id == kEof) --depth;
            }
            break;
        }
        case kLabelSst:
            if (r.Size >= 10) {
                const quint32 index = U32(d + 6);
                if (index < quint32(g.Strings.size())) sink.Set(U16(d), U16(d + 2), g.Strings.at(index));
            }
            break;
        case kLabel:
            if (r.Size >= 8) {
                TSegmentedReader reader;
                reader.Add(d + 6, r.Size - 6);
                TRecord c;
                while (cursor.NextContinue(c))
                    reader.Add(c.Data, c.Size);
                QString text;
                if (reader.String(text)) sink.Set(U16(d), U16(d + 2), std::move(text));
            }
            break;
        case kNumber:
            if (r.Size >= 14) sink.SetNumber(U16(d), U16(d + 2), U16(d + 4), F64(d + 6));
            break;
        case kRk:
            if (r.Size >= 10) sink.SetNumber(U16(d), U16(d + 2), U16(d + 4), RkValue(U32(d + 6)));
            break;
        case kMulRk:
            if (r.Size >= 6) {
                const quint16 row = U16(d);
                const quint16 firstColumn = U16(d + 2);
                const quint32 count = (r.Size - 6) / 6;
                for (quint32 i = 0; i < count && firstColumn + i < kMaxColumns; ++i) {
                    const uchar* item = d + 4 + 6 * i;
                    sink.SetNumber(row, quint16(firstColumn + i), U16(item), RkValue(U32(item + 2)));
                }
            }
            break;
        case kBoolErr:
            if (r.Size >= 8) {
                const quint8 value = d[6];
                sink.Set(U16(d), U16(d + 2),
                         d[7] ? ErrorCodeText(value)
                              : (value ? QStringLiteral("TRUE") : QStringLiteral("FALSE")));
            }
            break;
        case kFormula:
            pendingRow = pendingColumn = -1;
            if (r.Size >= 14) {
                const quint16 row = U16(d), column = U16(d + 2);
                const uchar* result = d + 6;
                if (U16(result + 6) != 0xFFFF) {
                    sink.SetNumber(row, column, U16(d + 4), F64(result));
                } else if (result[0] == 0) {
                    pendingRow = row;
                    pendingColumn = column;
                } else if (result[0] == 1) {
                    sink.Set(row, column, result[2] ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
                } else if (result[0] == 2) {
                    sink.Set(row, column, ErrorCodeText(result[2]));
                }
            }
            break;
        case kString:
            if (pendingRow >= 0) {
                TSegmentedReader reader;
                reader.Add(d, r.Size);
                TRecord c;
                while (cursor.NextContinue(c))
                    reader.Add(c.Data, c.Size);
                QString text;
                if (reader.String(text))
                    sink.Set(quint16(pendingRow), quint16(pendingColumn), std::move(text));
                pendingRow = pendingColumn = -1;
            }
            break;
        default:
            break;
        }
    }
    // A sheet without its end record: what was read is kept only when the stream simply ended.
    if (cursor.Damaged()) return TXlsResult::Damaged;
    sink.Take(rows);
    return TXlsResult::Ok;
}

} // namespace

TXlsResult ReadXlsStreamRows(QByteArrayView stream, TCellRows& rows) {
    rows.clear();
    TRecordCursor cursor(stream);
    TGlobals globals;
    const TXlsResult result = ReadGlobals(cursor, globals);
    if (result != TXlsResult::Ok) return result;
    const int sheet = ChooseSheet(globals);
    if (sheet < 0) return TXlsResult::NoWorksheet;
    if (!cursor.Seek(globals.Sheets[size_t(sheet)].Offset)) return TXlsResult::Damaged;
    return ReadSheet(cursor, globals, rows);
}

TXlsResult ReadXlsBytesRows(QByteArrayView file, TCellRows& rows, qint64 maxStreamBytes) {
    rows.clear();
    const TGsfFunctions* gsf = TWorkbookLibraries::Gsf();
    if (!gsf) return TXlsResult::Damaged; // no reader for the container on this system
    GsfInput* input = gsf->InputMemoryNew(reinterpret_cast<const guint8*>(file.data()), file.size(), FALSE);
    if (!input) return TXlsResult::Damaged;
    GError* error = nullptr;
    GsfInfile* ole = gsf->InfileMsoleNew(input, &error);
    if (error) gsf->ErrorFree(error);
    TXlsResult result = TXlsResult::Damaged;
    if (ole) {
        GsfInput* stream = gsf->ChildByName(ole, "Workbook");
        if (!stream) {
            GsfInput* old = gsf->ChildByName(ole, "Book");
            if (old) {
                result = TXlsResult::OldFormat;
                gsf->ObjectUnref(old);
            }
        } else {
            const gsf_off_t size = gsf->InputSize(stream);
            if (size > maxStreamBytes) {
                result = TXlsResult::TooLarge;
            } else if (size >= 0) {
                QByteArray bytes(qsizetype(size), Qt::Uninitialized);
                if (size == 0 ||
                    gsf->InputRead(stream, size_t(size), reinterpret_cast<guint8*>(bytes.data())))
                    result = ReadXlsStreamRows(bytes, rows);
            }
            gsf->ObjectUnref(stream);
        }
        gsf->ObjectUnref(ole);
    }
    gsf->ObjectUnref(input);
    return result;
}

QString XlsResultText(TXlsResult result) {
    switch (result) {
    case TXlsResult::Ok:
        return QString();
    case TXlsResult::Damaged:
        return QStringLiteral(
            "This Excel file is damaged: I cannot read its cells. Please open it in Excel and save "
            "it again, or save it as CSV.");
    case TXlsResult::TooLarge:
        return QStringLiteral(
            "This Excel file is too large to read (its cells take more than 512 MB). Please save "
            "the statement as CSV.");
    case TXlsResult::Encrypted:
        return QStringLiteral(
            "This Excel file is protected with a password. Please open it in Excel, remove the "
            "password and save it again, or save it as CSV.");
    case TXlsResult::OldFormat:
        return QStringLiteral(
            "This Excel file was saved in a format older than Excel 97, which I cannot read. "
            "Please open it in Excel and save it as .xlsx or CSV.");
    case TXlsResult::NoWorksheet:
        return QStringLiteral("This Excel file holds no worksheet with cells (only charts). Please save the "
                              "statement as CSV.");
    }
    return QString();
}

} // namespace tallyrix
