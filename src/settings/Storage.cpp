/*
 * Gives the program a key-value settings store over one TIniFile, with scalars in the "main"
 * section and each list in a section of its own. Each write method edits the INI in memory and
 * then calls WriteOut, so the change reaches disk at once. When a write fails, the INI stays
 * dirty, and the change goes out with a later write, a Flush or Close. AppStorage and MakerStorage
 * give the two shared instances, and OpenSettingsStores points them at their files.
 */
#include "settings/Storage.h"

#include "platform/SpecialFolders.h"
#include "settings/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <cstdint>
#include <map>

namespace tallyrix {

namespace {

const QString& mainSection() {
    static const QString name = QStringLiteral("main");
    return name;
}

QString listSection(const QString& key) {
    return QStringLiteral("main_") + key;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// The store's file in base, or in base/Korvane (created) when base has none.
QString storeFile(const QString& base, const QString& fileName) {
    const QString direct = base + fileName;
    // A file already in base is used where it is; only when it is missing does the store go into
    // the subfolder.
    if (QFileInfo::exists(direct)) return direct;
    const QString folder = base + QStringLiteral("Korvane");
    QDir().mkpath(folder);
    return folder + u'/' + fileName;
}

} // namespace

TStorage::TStorage() = default;

TStorage::~TStorage() {
    Close();
}

void TStorage::AssignFile(const QString& aFileName) {
    // Pending changes of the previous file are written before it is dropped.
    Close();
    if (aFileName.isEmpty()) return;
    FIniFileName = aFileName;
    FIni = std::make_unique<TIniFile>(aFileName);
    // Writing at once creates a missing file and saves the side copy of a damaged one.
    WriteOut();
}

void TStorage::Close() {
    // Only a dirty file is written, so closing a store without changes leaves its file untouched.
    if (FIni && FIni->IsDirty()) WriteOut();
    FIni.reset();
    FIniFileName.clear();
}

QString TStorage::FileName() const {
    return FIniFileName;
}

bool TStorage::WriteOut() {
    return FIni && FIni->UpdateFile();
}

bool TStorage::Flush() {
    if (!FIni) return true;
    // With nothing pending there is nothing to fail, so a clean file reports true without touching
    // the disk.
    return !FIni->IsDirty() || WriteOut();
}

QString TStorage::ReadString(const QString& key, const QString& def) const {
    QString value;
    if (FIni && FIni->ReadValue(mainSection(), key, &value)) return value;
    return def;
}

void TStorage::WriteString(const QString& key, const QString& value) {
    if (!FIni) return;
    FIni->WriteValue(mainSection(), key, value);
    // The result is ignored: a failed write leaves the INI dirty, and the change goes out with the
    // next write.
    WriteOut();
}

bool TStorage::TryParseInteger(QStringView text, int* value) {
    qsizetype b = 0, e = text.size();
    while (b < e && (text[b] == u' ' || text[b] == u'\t'))
        ++b;
    while (e > b && (text[e - 1] == u' ' || text[e - 1] == u'\t'))
        --e;
    if (b == e) return false;
    // Hexadecimal "$1F" or "0x1F": up to 32 bits, taken as the bit pattern of the number.
    qsizetype digits = -1;
    // "$" or "0x" marks hexadecimal; "0x" needs at least one more character, so "0x" alone falls
    // through to the decimal path and fails on "x".
    if (text[b] == u'$')
        digits = b + 1;
    else if (e - b > 2 && text[b] == u'0' && (text[b + 1] == u'x' || text[b + 1] == u'X'))
        digits = b + 2;
    if (digits >= 0) {
        if (digits == e) return false;
        std::uint64_t v = 0;
        for (qsizetype i = digits; i < e; ++i) {
            const int d = hexDigit(text[i].unicode());
            if (d < 0) return false;
            v = v * 16 + std::uint64_t(d);
            // Stopping as soon as 32 bits are passed keeps v small, so a long digit string cannot
            // overflow.
            if (v > 0xFFFFFFFFu) return false;
        }
        // The bit pattern is kept: "$FFFFFFFF" reads as -1 and "0x80000000" as INT32_MIN.
        if (value) *value = static_cast<int>(static_cast<std::uint32_t>(v));
        return true;
    }
    bool negative = false;
    if (text[b] == u'-' || text[b] == u'+') {
        negative = text[b] == u'-';
        ++b;
    }
    if (b == e) return false;
    std::int64_t v = 0;
    for (qsizetype i = b; i < e; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c - u'0');
        // The limit is INT32_MAX + 1, so "-2147483648" is accepted; "+2147483648" passes this
        // check and is rejected by the range check below.
        if (v > std::int64_t(INT32_MAX) + 1) return false;
    }
    if (negative) v = -v;
    if (v > INT32_MAX || v < INT32_MIN) return false;
    if (value) *value = static_cast<int>(v);
    return true;
}

int TStorage::ReadInteger(const QString& key, int def) const {
    QString text;
    int value = 0;
    if (FIni && FIni->ReadValue(mainSection(), key, &text) && TryParseInteger(text, &value)) return value;
    return def;
}

void TStorage::WriteInteger(const QString& key, int value) {
    WriteString(key, QString::number(value));
}

bool TStorage::ReadBoolean(const QString& key, bool def) const {
    QString text;
    int value = 0;
    // Any text that does not parse as an integer, "true" for example, gives the default instead of
    // a Boolean.
    if (FIni && FIni->ReadValue(mainSection(), key, &text) && TryParseInteger(text, &value))
        return value != 0;
    return def;
}

void TStorage::WriteBoolean(const QString& key, bool value) {
    WriteString(key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TStorage::ReadStringList(const QString& key, QStringList& list) const {
    if (!FIni) return;
    list.clear();
    // A missing or unreadable count reads as 0, which leaves the list empty.
    const int count = ReadInteger(key, 0);
    if (count <= 0) return;
    // One pass over the item section: a corrupt count cannot make the read loop for long, and
    // long lists are not searched key by key.
    std::map<int, QString> items;
    for (const auto& [itemKey, value] : FIni->ReadSection(listSection(key))) {
        bool ok = false;
        const int index = itemKey.toInt(&ok);
        // Only the plain form "12" names item 12; the first line of a key is the one read.
        if (ok && index >= 0 && index < count && itemKey == QString::number(index))
            items.try_emplace(index, value);
    }
    for (const auto& [index, value] : items)
        if (!value.isEmpty()) list.append(value);
}

void TStorage::WriteStringList(const QString& key, const QStringList& list) {
    if (!FIni) return;
    // Empty items would be skipped on reading: leaving them out keeps the count equal to what a
    // read gives back.
    QList<std::pair<QString, QString>> items;
    for (const QString& item : list)
        if (!item.isEmpty()) items.append({QString::number(items.size()), item});
    if (items.isEmpty())
        FIni->DeleteKey(mainSection(), key);
    else
        FIni->WriteValue(mainSection(), key, QString::number(items.size()));
    // ReplaceSection erases the old item section even when the list is empty, and the single
    // WriteOut below sends the count and the items out together.
    FIni->ReplaceSection(listSection(key), items);
    WriteOut();
}

void TStorage::DeleteValue(const QString& key) {
    if (!FIni) return;
    FIni->DeleteKey(mainSection(), key);
    WriteOut();
}

TStorage& AppStorage() {
    // A function-local static is built on first call, and its destructor runs Close at program
    // end, which writes any pending changes.
    static TStorage storage;
    return storage;
}

TStorage& MakerStorage() {
    static TStorage storage;
    return storage;
}

void OpenSettingsStores(const QString& appName) {
    const QString base = TSpecialFolders::RoamingAppData() + u'/';
    AppStorage().AssignFile(storeFile(base, appName + QStringLiteral(".ini")));
    // Each store looks for its file on its own, so one can sit directly in base while the other is
    // in the subfolder.
    MakerStorage().AssignFile(storeFile(base, QStringLiteral("korvane.ini")));
}

} // namespace tallyrix
