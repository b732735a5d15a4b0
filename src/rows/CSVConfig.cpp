// The column-mapping record: defaults, profile lines in both directions, column names, and the
// profile files with the folder they live in.
#include "rows/CSVConfig.h"

#include "platform/FileIO.h"

#include "parsing/DateHelper.h"
#include "parsing/TextScan.h"
#include "platform/CodePage.h"
#include "platform/Regional.h"
#include "platform/SpecialFolders.h"
#include "rows/CSVParser.h"
#include "settings/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLatin1String>
#include <algorithm>
#include <array>
#include <vector>

namespace tallyrix {

namespace {

using textscan::trimLow;

// What a profile key stores: one of the text fields, or one of the three layout values.
enum class TKeyKind { Text, HasHeader, StartLine, FieldSeparator };

struct TProfileKey {
    QLatin1String key;
    TKeyKind kind;
    QString TCSVConfig::*field;
};

constexpr TProfileKey text(const char* key, QString TCSVConfig::*field) {
    return {QLatin1String(key), TKeyKind::Text, field};
}
constexpr TProfileKey layout(const char* key, TKeyKind kind) {
    return {QLatin1String(key), kind, nullptr};
}

// Every profile key with the field it stores, in the order the keys are written. The reader looks
// keys up here too. OUTPUTACCOUNTID comes last so that profiles without an output account
// identifier are the same bytes as before it was written.
constexpr std::array kProfileKeys = {
    text("DATE", &TCSVConfig::DateField),
    text("MEMO", &TCSVConfig::MemoField),
    text("CHECK", &TCSVConfig::CheckField),
    text("AMOUNT", &TCSVConfig::AmountField),
    text("IN", &TCSVConfig::AmountInField),
    text("OUT", &TCSVConfig::AmountOutField),
    text("NAME", &TCSVConfig::NameField),
    text("REFERENCE", &TCSVConfig::ReferenceField),
    text("REFERENCE2", &TCSVConfig::Reference2Field),
    text("ACCOUNT", &TCSVConfig::AccountField),
    text("ACCOUNTID", &TCSVConfig::AccountIDField),
    text("ACCOUNTTYPE", &TCSVConfig::AccountTypeField),
    text("ADDRESS", &TCSVConfig::AddressField),
    text("CATEGORY", &TCSVConfig::CategoryField),
    text("TAGS", &TCSVConfig::TagField),
    text("CLASS", &TCSVConfig::ClassField),
    text("IIFTYPE", &TCSVConfig::IIFTypeField),
    text("MEMO2", &TCSVConfig::Memo2Field),
    text("CLEAR", &TCSVConfig::ClearedField),
    text("REIMBURSE", &TCSVConfig::ReimbursedField),
    text("INVESTMENTACTION", &TCSVConfig::InvestmentActionField),
    text("SECURITYNAME", &TCSVConfig::SecurityNameField),
    text("PRICE", &TCSVConfig::PriceField),
    text("QUANTITY", &TCSVConfig::QuantityField),
    text("COMMISSION", &TCSVConfig::CommissionField),
    text("AMOUNTTRANSFERRED", &TCSVConfig::AmountTransferredField),
    text("CURRENCY", &TCSVConfig::CurrencyField),
    text("BANKID", &TCSVConfig::BankIDField),
    text("COLUMNTYPE", &TCSVConfig::ColumnTypeField),
    text("SPLIT1", &TCSVConfig::Split1Field),
    text("SPLIT2", &TCSVConfig::Split2Field),
    text("SPLIT3", &TCSVConfig::Split3Field),
    text("SPLIT4", &TCSVConfig::Split4Field),
    text("SPLIT5", &TCSVConfig::Split5Field),
    text("SPLIT6", &TCSVConfig::Split6Field),
    text("SPLIT7", &TCSVConfig::Split7Field),
    text("SPLIT8", &TCSVConfig::Split8Field),
    text("BALANCE", &TCSVConfig::BalanceField),
    layout("HASHEADER", TKeyKind::HasHeader),
    layout("STARTLINE", TKeyKind::StartLine),
    layout("FIELDSEPARATOR", TKeyKind::FieldSeparator),
    text("OUTPUTACCOUNTQIFTYPE", &TCSVConfig::OutputAccountQIFType),
    text("OUTPUTACCOUNTOFXTYPE", &TCSVConfig::OutputAccountOFXType),
    text("OUTPUTACCOUNTNAME", &TCSVConfig::OutputAccountName),
    text("OUTPUTCURRENCY", &TCSVConfig::OutputCurrency),
    text("NAMETYPE", &TCSVConfig::NameTypeField),
    text("ENTRY", &TCSVConfig::EntryField),
    text("BILLABLE", &TCSVConfig::BillableField),
    text("DESCRIPTION", &TCSVConfig::DescriptionField),
    text("NOTES", &TCSVConfig::NotesField),
    text("ADJUSTMENT", &TCSVConfig::AdjustmentField),
    text("PARENTACCOUNTNAME", &TCSVConfig::ParentAccountNameField),
    text("PARENTACCOUNTID", &TCSVConfig::ParentAccountIDField),
    text("PARENTACCOUNTTYPE", &TCSVConfig::ParentAccountTypeField),
    text("PARENTCLASS", &TCSVConfig::ParentClassField),
    text("INVITEM", &TCSVConfig::InvItemFIeld),
    text("TICKER", &TCSVConfig::TickerField),
    text("OUTPUTACCOUNTID", &TCSVConfig::OutputAccountID),
};

// Older profiles name the payee column under this key; NAME wins when both are there.
constexpr QLatin1String kPayeeKey("PAYEE");

constexpr qsizetype kLongestKey = [] {
    qsizetype longest = 0;
    for (const TProfileKey& k : kProfileKeys)
        longest = std::max(longest, k.key.size());
    return longest;
}();

// Index of key in kProfileKeys ignoring case, -1 when it is none of them.
int profileKeyIndex(QStringView key) {
    if (key.size() < 2 || key.size() > kLongestKey) return -1;
    for (std::size_t i = 0; i < kProfileKeys.size(); ++i)
        if (key.compare(kProfileKeys[i].key, Qt::CaseInsensitive) == 0) return static_cast<int>(i);
    return -1;
}

// A value goes on one line: line breaks inside it would start a new entry, so they become blanks.
QString oneLine(const QString& value) {
    if (!value.contains(u'\r') && !value.contains(u'\n')) return value;
    QString v = value;
    for (QChar& c : v)
        if (c == u'\r' || c == u'\n') c = u' ';
    return v;
}

QString fieldName(qsizetype position) {
    return QStringLiteral("Field") + QString::number(position);
}

// The comparison key of a column name: trimmed, each code point case-folded with the simple
// mapping, as the case-insensitive string comparison does it.
QString nameKey(const QString& name) {
    const QStringView v = trimLow(name);
    QString key;
    key.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar c = v[i];
        if (c.isHighSurrogate() && i + 1 < v.size() && v[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, v[i + 1]));
            const QChar pair[2] = {QChar::highSurrogate(folded), QChar::lowSurrogate(folded)};
            key.append(pair, 2);
            ++i;
        } else {
            key.append(c.toCaseFolded());
        }
    }
    return key;
}

// For every position i from the first, each later position whose name matches name i (trimmed,
// ignoring case) gets its own 0-based position appended; later rounds see the changed names.
// Rather than comparing every pair, the positions not yet visited are kept in groups by their
// comparison key: round i renames exactly the group of i's key, and each renamed position moves
// to the group of its new key.
void makeNamesUnique(QStringList& names) {
    const qsizetype n = names.size();
    if (n < 2) return;
    std::vector<QString> keys(static_cast<std::size_t>(n));
    QHash<QString, std::vector<qsizetype>> groups;
    groups.reserve(n);
    for (qsizetype c = 0; c < n; ++c) {
        keys[c] = nameKey(names[c]);
        groups[keys[c]].push_back(c);
    }
    std::vector<qsizetype> group;
    for (qsizetype i = 0; i < n; ++i) {
        auto it = groups.find(keys[i]);
        if (it == groups.end()) continue;
        // Members before i were visited already; i itself is being visited now.
        group.swap(it.value());
        groups.erase(it);
        for (qsizetype c : group) {
            if (c <= i) continue;
            names[c] += QString::number(c);
            keys[c] = nameKey(names[c]);
            groups[keys[c]].push_back(c);
        }
        group.clear();
    }
}

// The profiles folder for a maker store at storeFile.
QString profilesFolderBeside(const QString& storeFile) {
    return QFileInfo(storeFile).absolutePath() + QStringLiteral("/CSV Mappings");
}

const QString& profileExtension() {
    static const QString ext = QStringLiteral(".csvmap");
    return ext;
}

} // namespace

QString* TCSVConfig::SplitField(int k) {
    return const_cast<QString*>(static_cast<const TCSVConfig*>(this)->SplitField(k));
}

const QString* TCSVConfig::SplitField(int k) const {
    switch (k) {
    case 1:
        return &Split1Field;
    case 2:
        return &Split2Field;
    case 3:
        return &Split3Field;
    case 4:
        return &Split4Field;
    case 5:
        return &Split5Field;
    case 6:
        return &Split6Field;
    case 7:
        return &Split7Field;
    case 8:
        return &Split8Field;
    default:
        return nullptr;
    }
}

void ResetCSVConfig(TCSVConfig& config) {
    config = TCSVConfig();
    config.CHasHeader = true;
    config.StartLine = 1;
    config.CFieldSeparator = TRegional::ListSeparator();
    config.CDateFormat = TDateHelper::GetCurrentDateFormat();
    config.ReadyWithoutReview = false;
}

void ClearCSVConfigFields(const TCSVConfig& source, TCSVConfig& target) {
    // Taken first: source and target may be the same record.
    const int startLine = source.StartLine;
    const QChar separator = source.CFieldSeparator;
    const bool hasHeader = source.CHasHeader;
    const QString dateFormat = source.CDateFormat;
    ResetCSVConfig(target);
    target.StartLine = startLine;
    target.CFieldSeparator = separator;
    target.CHasHeader = hasHeader;
    target.CDateFormat = dateFormat;
}

QString ProfileKeyOf(QString TCSVConfig::*field) {
    for (const TProfileKey& k : kProfileKeys)
        if (k.kind == TKeyKind::Text && k.field == field) return k.key;
    return QString();
}

const std::vector<TProfileField>& ProfileColumnFields() {
    static const std::vector<TProfileField> fields = [] {
        std::vector<TProfileField> list;
        for (const TProfileKey& k : kProfileKeys)
            if (k.kind == TKeyKind::Text && !k.key.startsWith(QLatin1String("OUTPUT"))) list.push_back({k.key, k.field});
        return list;
    }();
    return fields;
}

void ReadCSVConfig(const QStringList& lines, TCSVConfig& config) {
    // The value of each key from its first line, null when the key is absent.
    std::array<QString, kProfileKeys.size()> values;
    std::array<bool, kProfileKeys.size()> found{};
    QString payee;
    bool payeeFound = false;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) continue;
        const QStringView key = QStringView(line).first(eq);
        const int index = profileKeyIndex(key);
        if (index >= 0) {
            if (!found[index]) {
                found[index] = true;
                values[index] = line.sliced(eq + 1);
            }
        } else if (!payeeFound && key.compare(kPayeeKey, Qt::CaseInsensitive) == 0) {
            payeeFound = true;
            payee = line.sliced(eq + 1);
        }
    }

    ResetCSVConfig(config);
    for (std::size_t i = 0; i < kProfileKeys.size(); ++i) {
        const QString& value = values[i];
        switch (kProfileKeys[i].kind) {
        case TKeyKind::Text:
            config.*kProfileKeys[i].field = value;
            break;
        case TKeyKind::HasHeader:
            // An absent key means no header, unlike a fresh record.
            config.CHasHeader = value == u"1";
            break;
        case TKeyKind::StartLine:
            config.StartLine = std::max(1, textscan::readIntDef(value, 1));
            break;
        case TKeyKind::FieldSeparator:
            if (!value.isEmpty()) config.CFieldSeparator = value.front();
            break;
        }
    }
    if (config.NameField.isEmpty()) config.NameField = payee;
}

void WriteCSVConfig(const TCSVConfig& config, QStringList& lines) {
    lines.clear();
    for (const TProfileKey& k : kProfileKeys) {
        QString value;
        switch (k.kind) {
        case TKeyKind::Text:
            value = config.*k.field;
            if (value.isEmpty()) continue;
            break;
        case TKeyKind::HasHeader:
            value = config.CHasHeader ? QStringLiteral("1") : QStringLiteral("0");
            break;
        case TKeyKind::StartLine:
            value = QString::number(config.StartLine);
            break;
        case TKeyKind::FieldSeparator:
            value = QString(config.CFieldSeparator);
            break;
        }
        lines.append(k.key + u'=' + oneLine(value));
    }
}

bool GetColumnNames(const QStringList& sourceLines, QStringList& names, const TCSVConfig& config) {
    names.clear();
    const qsizetype startLine = std::max(1, config.StartLine);
    if (sourceLines.size() < startLine) return false;

    QStringList cells;
    SplitCSVLine(sourceLines.at(startLine - 1), cells, config.CFieldSeparator);
    names.reserve(cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (config.CHasHeader && !cells[i].isEmpty())
            names.append(cells[i]);
        else
            names.append(fieldName(i + 1));
    }
    // Only the line after the start line widens the table, and only when it is not the last line.
    if (sourceLines.size() > startLine + 1) {
        SplitCSVLine(sourceLines.at(startLine), cells, config.CFieldSeparator);
        while (names.size() < cells.size())
            names.append(fieldName(names.size() + 1));
    }
    makeNamesUnique(names);
    return true;
}

void DecodeProfileLines(QByteArrayView bytes, QStringList& lines) {
    lines.clear();
    int bomLength = 0;
    const int bom = TCodePage::DetectByteOrderMark(bytes, &bomLength);
    // Decode skips the mark of a Unicode code page itself.
    const QString text = TCodePage::Decode(bytes, bom != 0 ? bom : TCodePage::SystemAnsi());
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        lines.append(text.sliced(start, end - start));
        if (end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
}

namespace {

QByteArray encodeProfileLines(const QStringList& lines) {
    QString text;
    qsizetype length = 0;
    for (const QString& line : lines)
        length += line.size() + 2;
    text.reserve(length);
    for (const QString& line : lines) {
        text += line;
        text += QStringLiteral("\r\n");
    }
    const int ansi = TCodePage::SystemAnsi();
    QByteArray bytes = TCodePage::Encode(text, ansi);
    if (TCodePage::Decode(bytes, ansi) == text) return bytes;
    // A column name the ANSI code page cannot hold would come back as a look-alike or "?" and
    // match no column any more: such a profile is written in UTF-8 with a byte-order mark.
    return TCodePage::ByteOrderMark(TCodePage::Utf8) + TCodePage::Encode(text, TCodePage::Utf8);
}

} // namespace

bool ReadProfileFile(const QString& fileName, QStringList& lines) {
    lines.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) return false;
    DecodeProfileLines(bytes, lines);
    return true;
}

bool WriteProfileFile(const QString& fileName, const QStringList& lines) {
    return WriteFileAtomically(fileName, encodeProfileLines(lines));
}

QString ProfilesFolder() {
    const QString store = MakerStorage().FileName();
    if (!store.isEmpty()) return profilesFolderBeside(store);
    // No store opened yet: where OpenSettingsStores would put it.
    const QString base = TSpecialFolders::RoamingAppData() + u'/';
    const QString direct = base + QStringLiteral("korvane.ini");
    if (QFileInfo::exists(direct)) return profilesFolderBeside(direct);
    return base + QStringLiteral("Korvane/CSV Mappings");
}

bool EnsureProfilesFolder() {
    return QDir().mkpath(ProfilesFolder());
}

QStringList ListProfileNames(const QString& folder) {
    const QString& ext = profileExtension();
    QStringList names;
    // Filtered here rather than by a name filter, which would compile a pattern at every start.
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Readable, QDir::NoSort);
    for (const QString& file : files) {
        if (file.size() <= ext.size() || !file.endsWith(ext, Qt::CaseInsensitive)) continue;
        names.append(file.first(file.size() - ext.size()));
    }
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

QString ProfileFileName(const QString& folder, const QString& profileName) {
    return folder + u'/' + profileName + profileExtension();
}

QString ProposeProfileName(const QString& folder) {
    for (int n = 1;; ++n) {
        const QString name = QStringLiteral("Mapping") + QString::number(n);
        if (!QFileInfo::exists(ProfileFileName(folder, name))) return name;
    }
}

bool MapsDateOrAmount(const TCSVConfig& config) {
    return !config.DateField.isEmpty() || !config.AmountField.isEmpty() || !config.AmountInField.isEmpty() ||
           !config.AmountOutField.isEmpty();
}

} // namespace tallyrix
