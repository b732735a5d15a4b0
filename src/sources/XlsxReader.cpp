// The .xlsx/.xlsm reader: the package is opened with libzip and its parts are inflated as
// QXmlStreamReader reads them, so that memory follows the cells kept, not the inflated size. Only
// what a statement needs is read: the active sheet's cell values, the shared strings, the number
// formats that make a number a date, and the 1904 date system.
#include "sources/NumberFormat.h"
#include "sources/Workbook.h"
#include "sources/WorkbookLibraries.h"
#include "sources/XlsxPart.h"

#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <memory>
#include <vector>

namespace tallyrix {

namespace {

// Sheet limits of the format: a reference beyond them is a corrupt file.
constexpr int kMaxRows = 1048576;
constexpr int kMaxColumns = 16384;
// A spreadsheet cell holds at most 32,767 characters; a longer text is no cell Excel wrote, and
// what lies beyond is dropped before it travels through every later step.
constexpr qsizetype kMaxCellText = 32767;
// The bytes of XML text a cell can need: its characters written as escapes or character
// references. A longer run of text is cut while the part is inflated (see TXmlTextCap).
constexpr qint64 kMaxTextBytes = 16 * kMaxCellText;

// Opens package parts as streams that inflate as they are read, all of them together limited to a
// budget of inflated bytes.
class TPackage {
public:
    TPackage(const TZipFunctions& functions, zip_t* zip, qint64 budget)
        : FZipFunctions(functions), FZip(zip), FBudget(budget) {}

    // Null when the part is missing (found false) or cannot be opened (found true).
    std::unique_ptr<TXlsxPartDevice> Open(const QString& name, bool* found = nullptr) {
        if (found) *found = false;
        const QByteArray key = name.toUtf8();
        const zip_int64_t index = FZipFunctions.NameLocate(FZip, key.constData(), ZIP_FL_NOCASE);
        if (index < 0) return nullptr;
        if (found) *found = true;
        zip_file_t* file = FZipFunctions.FopenIndex(FZip, zip_uint64_t(index), 0);
        if (!file) return nullptr;
        return std::make_unique<TXlsxPartDevice>(file, FBudget, kMaxTextBytes);
    }

private:
    const TZipFunctions& FZipFunctions;
    zip_t* FZip;
    qint64 FBudget;
};

// Whether a part was read to its end as well-formed XML.
bool ReadThrough(const QXmlStreamReader& xml, const TXlsxPartDevice& part) {
    return !xml.hasError() && !part.Failed();
}

bool IsLocal(const QXmlStreamReader& xml, QLatin1StringView name) {
    return xml.name() == name;
}

// An attribute by its local name, whatever its prefix ("r:id" is found as "id").
QStringView Attribute(const QXmlStreamReader& xml, QLatin1StringView name) {
    for (const QXmlStreamAttribute& a : xml.attributes())
        if (a.name() == name) return a.value();
    return {};
}

// Internal DTDs could expand entities without bound; no part of a package needs one.
bool Next(QXmlStreamReader& xml) {
    const QXmlStreamReader::TokenType t = xml.readNext();
    if (t == QXmlStreamReader::DTD) {
        xml.raiseError(QStringLiteral("DTD"));
        return false;
    }
    return !xml.atEnd();
}

// Folder part of a path inside the package, with its trailing slash.
QString FolderOf(const QString& path) {
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash + 1);
}

// A relationship target resolved against the folder of its source part; absolute targets start
// at the package root.
QString ResolveTarget(const QString& folder, QString target) {
    target.replace(u'\\', u'/');
    QString path = target.startsWith(u'/') ? target.mid(1) : folder + target;
    QStringList parts;
    for (const QString& part : path.split(u'/')) {
        if (part.isEmpty() || part == u".") continue;
        if (part == u"..") {
            if (!parts.isEmpty()) parts.removeLast();
            continue;
        }
        parts.append(part);
    }
    return parts.join(u'/');
}

// The relationships part of a source part: id -> resolved target, and the targets by type (the
// last segment of the type name, "officeDocument", "sharedStrings", "styles").
bool ReadRelationships(TPackage& package, const QString& sourcePart, QHash<QString, QString>& targets,
                       QHash<QString, QString>* byType = nullptr) {
    const QString folder = FolderOf(sourcePart);
    const QString relsPath =
        folder + QStringLiteral("_rels/") + sourcePart.mid(folder.size()) + QStringLiteral(".rels");
    const std::unique_ptr<TXlsxPartDevice> part = package.Open(relsPath);
    if (!part) return false;
    QXmlStreamReader xml(part.get());
    while (Next(xml)) {
        if (!xml.isStartElement() || !IsLocal(xml, QLatin1StringView("Relationship"))) continue;
        const QString target = ResolveTarget(folder, Attribute(xml, QLatin1StringView("Target")).toString());
        targets.insert(Attribute(xml, QLatin1StringView("Id")).toString(), target);
        if (byType) {
            const QStringView type = Attribute(xml, QLatin1StringView("Type"));
            byType->insert(type.mid(type.lastIndexOf(u'/') + 1).toString(), target);
        }
    }
    return ReadThrough(xml, *part);
}

// Characters XML cannot hold are stored as "_xHHHH_" (a carriage return as "_x000D_"), and a
// literal "_x" that would look like one as "_x005F_x".
QString DecodeEscapes(QString text) {
    qsizetype at = text.indexOf(QLatin1StringView("_x"));
    if (at < 0) return text;
    QString out;
    out.reserve(text.size());
    qsizetype from = 0;
    for (; at >= 0; at = text.indexOf(QLatin1StringView("_x"), from)) {
        bool ok = false;
        const uint code =
            at + 7 <= text.size() && text.at(at + 6) == u'_' ? text.mid(at + 2, 4).toUInt(&ok, 16) : 0;
        if (!ok) {
            out.append(QStringView(text).mid(from, at + 2 - from));
            from = at + 2;
            continue;
        }
        out.append(QStringView(text).mid(from, at - from));
        out.append(QChar(char16_t(code)));
        from = at + 7;
    }
    out.append(QStringView(text).mid(from));
    return out;
}

// The text of all <t> runs below the current element (an <si> or <is>), phonetic runs skipped.
// Leaves the reader on the element's end.
QString ReadRichText(QXmlStreamReader& xml) {
    QString text;
    int depth = 1;
    int phonetic = 0;
    while (depth > 0 && Next(xml)) {
        if (xml.isStartElement()) {
            ++depth;
            if (IsLocal(xml, QLatin1StringView("rPh"))) {
                ++phonetic;
            } else if (!phonetic && IsLocal(xml, QLatin1StringView("t"))) {
                QString run = xml.readElementText(QXmlStreamReader::IncludeChildElements);
                // An escape (_x000D_) is 7 characters: more than that many per cell character
                // cannot fit in a cell, and is dropped before it is copied again.
                if (text.size() < kMaxCellText) {
                    if (run.size() > 7 * kMaxCellText) run.truncate(7 * kMaxCellText);
                    text += DecodeEscapes(std::move(run));
                }
                --depth;
            }
        } else if (xml.isEndElement()) {
            --depth;
            if (IsLocal(xml, QLatin1StringView("rPh"))) --phonetic;
        }
    }
    return text;
}

bool ReadSharedStrings(TPackage& package, const QString& path, QStringList& strings) {
    bool found = false;
    const std::unique_ptr<TXlsxPartDevice> part = package.Open(path, &found);
    if (!part) return !found; // the part is optional
    QXmlStreamReader xml(part.get());
    while (Next(xml))
        if (xml.isStartElement() && IsLocal(xml, QLatin1StringView("si"))) {
            strings.append(ReadRichText(xml));
            if (strings.constLast().size() > kMaxCellText) strings.last().truncate(kMaxCellText);
        }
    return ReadThrough(xml, *part);
}

// The format of every cell style (index of cellXfs). A missing styles part leaves all numbers.
bool ReadStyles(TPackage& package, const QString& path, std::vector<TCellFormat>& kinds) {
    bool found = false;
    const std::unique_ptr<TXlsxPartDevice> part = package.Open(path, &found);
    if (!part) return !found;
    QHash<int, TCellFormat> custom;
    QXmlStreamReader xml(part.get());
    bool inCellXfs = false;
    while (Next(xml)) {
        if (xml.isStartElement()) {
            if (IsLocal(xml, QLatin1StringView("numFmt"))) {
                custom.insert(Attribute(xml, QLatin1StringView("numFmtId")).toInt(),
                              CellFormatOfCode(Attribute(xml, QLatin1StringView("formatCode")).toString()));
            } else if (IsLocal(xml, QLatin1StringView("cellXfs"))) {
                inCellXfs = true;
            } else if (inCellXfs && IsLocal(xml, QLatin1StringView("xf"))) {
                const int id = Attribute(xml, QLatin1StringView("numFmtId")).toInt();
                const auto it = custom.constFind(id);
                kinds.push_back(it != custom.constEnd() ? *it : CellFormatOfBuiltIn(id));
            }
        } else if (xml.isEndElement() && IsLocal(xml, QLatin1StringView("cellXfs"))) {
            inCellXfs = false;
        }
    }
    return ReadThrough(xml, *part);
}

struct TWorkbookInfo {
    QString SheetPath;
    QString SharedStringsPath;
    QString StylesPath;
    bool Date1904 = false;
};

bool ReadWorkbookPart(TPackage& package, TWorkbookInfo& info) {
    QHash<QString, QString> rootTargets, rootTypes;
    ReadRelationships(package, QStringLiteral(".rels"), rootTargets, &rootTypes);
    QString workbookPath = rootTypes.value(QStringLiteral("officeDocument"));
    if (workbookPath.isEmpty()) workbookPath = QStringLiteral("xl/workbook.xml");
    const std::unique_ptr<TXlsxPartDevice> part = package.Open(workbookPath);
    if (!part) return false;

    QStringList sheetIds;
    int activeTab = -1; // of the first view only
    QXmlStreamReader xml(part.get());
    while (Next(xml)) {
        if (!xml.isStartElement()) continue;
        if (IsLocal(xml, QLatin1StringView("sheet"))) {
            sheetIds.append(Attribute(xml, QLatin1StringView("id")).toString());
        } else if (IsLocal(xml, QLatin1StringView("workbookView"))) {
            const QStringView tab = Attribute(xml, QLatin1StringView("activeTab"));
            if (activeTab < 0) activeTab = tab.isEmpty() ? 0 : tab.toInt();
        } else if (IsLocal(xml, QLatin1StringView("workbookPr"))) {
            const QStringView v = Attribute(xml, QLatin1StringView("date1904"));
            info.Date1904 = v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0;
        }
    }
    if (!ReadThrough(xml, *part) || sheetIds.isEmpty()) return false;
    if (activeTab < 0 || activeTab >= sheetIds.size()) activeTab = 0;

    QHash<QString, QString> targets, types;
    ReadRelationships(package, workbookPath, targets, &types);
    const QString folder = FolderOf(workbookPath);
    info.SheetPath = targets.value(sheetIds.at(activeTab));
    if (info.SheetPath.isEmpty()) info.SheetPath = folder + QStringLiteral("worksheets/sheet1.xml");
    info.SharedStringsPath =
        types.value(QStringLiteral("sharedStrings"), folder + QStringLiteral("sharedStrings.xml"));
    info.StylesPath = types.value(QStringLiteral("styles"), folder + QStringLiteral("styles.xml"));
    return true;
}

// "BC12" -> column 54 (0-based 54), row 11; a part that is missing stays -1. False for a
// reference beyond the sheet limits.
bool ParseCellReference(QStringView ref, int& column, int& row) {
    column = -1;
    row = -1;
    qsizetype i = 0;
    int c = 0;
    while (i < ref.size() && ref.at(i).isLetter()) {
        const char16_t ch = ref.at(i).toUpper().unicode();
        if (ch < u'A' || ch > u'Z') return false;
        c = c * 26 + (ch - u'A' + 1);
        if (c > kMaxColumns) return false;
        ++i;
    }
    if (i > 0) column = c - 1;
    if (i < ref.size()) {
        bool ok = false;
        const int r = ref.mid(i).toInt(&ok);
        if (!ok || r < 1 || r > kMaxRows) return false;
        row = r - 1;
    }
    return true;
}

struct TSheetRow {
    int Index = 0;
    QStringList Cells;
    int FirstColumn = kMaxColumns;
};

class TSheetReader {
public:
    TSheetReader(const QStringList& strings, const std::vector<TCellFormat>& kinds, bool date1904)
        : FStrings(strings), FKinds(kinds), FDate1904(date1904) {}

    bool Read(TXlsxPartDevice& part, TCellRows& rows) {
        QXmlStreamReader xml(&part);
        std::vector<TSheetRow> sheet;
        int nextRow = 0;
        int nextColumn = 0;
        TSheetRow* current = nullptr;
        while (Next(xml)) {
            if (!xml.isStartElement()) continue;
            if (IsLocal(xml, QLatin1StringView("row"))) {
                const QStringView r = Attribute(xml, QLatin1StringView("r"));
                int index = nextRow;
                if (!r.isEmpty()) {
                    bool ok = false;
                    index = r.toInt(&ok) - 1;
                    if (!ok || index < 0 || index >= kMaxRows) return false;
                }
                if (index >= kMaxRows) return false;
                sheet.push_back({index, {}, kMaxColumns});
                current = &sheet.back();
                nextRow = index + 1;
                nextColumn = 0;
            } else if (IsLocal(xml, QLatin1StringView("c"))) {
                int column = -1, row = -1;
                if (!ParseCellReference(Attribute(xml, QLatin1StringView("r")), column, row)) return false;
                if (column < 0) column = nextColumn;
                if (column >= kMaxColumns) return false;
                if (!current || (row >= 0 && row != current->Index)) {
                    if (row < 0) row = nextRow;
                    if (row >= kMaxRows) return false;
                    sheet.push_back({row, {}, kMaxColumns});
                    current = &sheet.back();
                    nextRow = row + 1;
                }
                nextColumn = column + 1;
                QString value = ReadCell(xml);
                if (value.size() > kMaxCellText) value.truncate(kMaxCellText);
                if (xml.hasError()) return false;
                if (value.isEmpty()) continue;
                if (current->Cells.size() <= column) current->Cells.resize(column + 1);
                current->Cells[column] = value;
                current->FirstColumn = qMin(current->FirstColumn, column);
            }
        }
        if (!ReadThrough(xml, part)) return false;
        Emit(sheet, rows);
        return true;
    }

private:
    // The value of the <c> element the reader is on, as text; leaves the reader on its end.
    QString ReadCell(QXmlStreamReader& xml) {
        const QString type = Attribute(xml, QLatin1StringView("t")).toString();
        const QStringView style = Attribute(xml, QLatin1StringView("s"));
        const int styleIndex = style.isEmpty() ? 0 : style.toInt();
        QString raw;
        QString inlineText;
        int depth = 1;
        while (depth > 0 && Next(xml)) {
            if (xml.isStartElement()) {
                if (IsLocal(xml, QLatin1StringView("v"))) {
                    raw = xml.readElementText(QXmlStreamReader::SkipChildElements);
                } else if (IsLocal(xml, QLatin1StringView("is"))) {
                    inlineText = ReadRichText(xml);
                } else {
                    ++depth;
                }
            } else if (xml.isEndElement()) {
                --depth;
            }
        }
        if (type == u"inlineStr") return inlineText;
        if (type == u"s") {
            bool ok = false;
            const qsizetype index = raw.trimmed().toLongLong(&ok);
            return ok && index >= 0 && index < FStrings.size() ? FStrings.at(index) : QString();
        }
        if (type == u"b") return raw.trimmed() == u"1" ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (type == u"str" || type == u"e") return raw;
        if (type == u"d") return IsoDateText(raw);
        if (raw.isEmpty()) return inlineText;
        bool ok = false;
        const double value = raw.trimmed().toDouble(&ok);
        if (!ok) return raw;
        const TCellFormat format = styleIndex >= 0 && size_t(styleIndex) < FKinds.size()
                                       ? FKinds[size_t(styleIndex)]
                                       : TCellFormat();
        return FormatCellValue(value, format, FDate1904);
    }

    // t="d" cells hold ISO 8601 text: "2018-11-29" or "2018-11-29T14:30:00".
    static QString IsoDateText(const QString& raw) {
        QString s = raw.trimmed();
        if (s.size() >= 10 && s.at(4) == u'-' && s.at(7) == u'-') {
            s[4] = u'/';
            s[7] = u'/';
            if (s.size() >= 19 && s.at(10) == u'T') {
                s[10] = u' ';
                s.truncate(19);
            }
            if (s.endsWith(QStringLiteral(" 00:00:00")) || s.size() < 19) s.truncate(10);
        }
        return s;
    }

    // The used range: from the first to the last row and column holding a value.
    static void Emit(std::vector<TSheetRow>& sheet, TCellRows& rows) {
        std::stable_sort(sheet.begin(), sheet.end(),
                         [](const TSheetRow& a, const TSheetRow& b) { return a.Index < b.Index; });
        int firstColumn = kMaxColumns, lastColumn = -1, firstRow = -1, lastRow = -1;
        for (const TSheetRow& r : sheet) {
            if (r.Cells.isEmpty()) continue;
            firstColumn = qMin(firstColumn, r.FirstColumn);
            lastColumn = qMax(lastColumn, int(r.Cells.size()) - 1);
            if (firstRow < 0) firstRow = r.Index;
            lastRow = r.Index;
        }
        TCellRows out;
        if (lastColumn < 0) {
            rows.swap(out);
            return;
        }
        const int width = lastColumn - firstColumn + 1;
        const QStringList emptyRow(width, QString());
        out.reserve(lastRow - firstRow + 1);
        int expected = firstRow;
        for (TSheetRow& r : sheet) {
            if (r.Cells.isEmpty() || r.Index < firstRow) continue;
            for (; expected < r.Index; ++expected)
                out.append(emptyRow);
            r.Cells.resize(lastColumn + 1);
            if (firstColumn > 0) r.Cells.remove(0, firstColumn);
            out.append(std::move(r.Cells));
            expected = r.Index + 1;
        }
        rows.swap(out);
    }

    const QStringList& FStrings;
    const std::vector<TCellFormat>& FKinds;
    bool FDate1904;
};

} // namespace

bool ReadXlsxRows(QByteArrayView packageBytes, TCellRows& rows, qint64 maxUncompressed) {
    const TZipFunctions* functions = TWorkbookLibraries::Zip();
    if (!functions) return false; // no reader for the package on this system
    const TZipFunctions& z = *functions;
    zip_error_t error;
    z.ErrorInit(&error);
    zip_source_t* source =
        z.SourceBufferCreate(packageBytes.data(), zip_uint64_t(packageBytes.size()), 0, &error);
    if (!source) {
        z.ErrorFini(&error);
        return false;
    }
    zip_t* zip = z.OpenFromSource(source, ZIP_RDONLY, &error);
    z.ErrorFini(&error);
    if (!zip) {
        z.SourceFree(source);
        return false;
    }
    TPackage package(z, zip, maxUncompressed);
    TWorkbookInfo info;
    QStringList strings;
    std::vector<TCellFormat> kinds;
    bool ok = ReadWorkbookPart(package, info) &&
              ReadSharedStrings(package, info.SharedStringsPath, strings) &&
              ReadStyles(package, info.StylesPath, kinds);
    if (ok) {
        const std::unique_ptr<TXlsxPartDevice> sheet = package.Open(info.SheetPath);
        TSheetReader reader(strings, kinds, info.Date1904);
        ok = sheet && reader.Read(*sheet, rows);
    }
    z.Discard(zip);
    return ok;
}

} // namespace tallyrix
