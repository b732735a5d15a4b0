/*
 * Keeps the process-wide translator that picks a language from the user's locale or a stored
 * choice, finds its `.lng` file along a path list (or the built-in `:/lng/` resource) and hands
 * out numbered texts by section. The file is decoded into lines, `ParseSections` groups them under
 * bracketed headers and `Text` or `GetTranslateStrings` look up a section, then `SplitEntry`
 * splits each `number=text` line. The file is read lazily: `FLoadedLanguage` records which
 * language `FLanguageFileContent` belongs to, and clearing it forces a reread. Windows passed to
 * `Translate` are registered, so `SetLanguage` can retranslate them all.
 */
#include "i18n/NorvexTranslator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace tallyrix {

namespace {

// Lines before any bracketed header belong to this section, and `Text` falls back to it when the
// asked section is missing.
const QString kDefaultSection = QStringLiteral("---default---");
const QString kResourceFolder = QStringLiteral(":/lng/");
// Set only inside `Instance()` and cleared by the destructor; `CurrentText` and `Existing` read it
// without ever creating the translator themselves.
TNorvexTranslator* gInstance = nullptr; // the process-wide translator once created

// The start of a translator created by the first text asked for (StartOnFirstText).
struct TPendingStart {
    bool Pending = false;
    QString SettingsFolder;
    QString StoredLanguage;
};
// A function-local static, so the pending start exists before any translator does; a later
// `StartOnFirstText` call overwrites an earlier one.
TPendingStart& PendingStart() {
    static TPendingStart start;
    return start;
}

QString& AppNameSetting() {
    static QString name = QStringLiteral("Tallyrix");
    return name;
}

// ICU and `QString` both hold UTF-16, so the buffer is taken as is, with `length()` counting code
// units.
QString FromIcu(const icu::UnicodeString& text) {
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

// The language's name in the language itself ("Deutsch"), the country's name in the locale's
// language ("Österreich"); empty when the locale data has none.
QString NativeLanguageName(const QString& language) {
    const icu::Locale locale(language.toLatin1().constData());
    icu::UnicodeString name;
    locale.getDisplayLanguage(locale, name);
    const QString text = FromIcu(name);
    // ICU gives back the code itself when its data has no name, so an answer equal to the code
    // counts as no name.
    return text == language ? QString() : text;
}

QString NativeCountryName(const QString& language, const QString& country) {
    const icu::Locale locale(language.toLatin1().constData(), country.toUpper().toLatin1().constData());
    icu::UnicodeString name;
    locale.getDisplayCountry(locale, name);
    const QString text = FromIcu(name);
    return text.compare(country, Qt::CaseInsensitive) == 0 ? QString() : text;
}

QString WithSeparator(const QString& folder) {
    // An empty folder stays empty, which lets `AddPathInFront` ignore it; "data" becomes "data/",
    // while "data/" is kept.
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(QDir::separator())) return folder;
    return folder + u'/';
}

} // namespace

// Example: the bytes of "1=A\r\n2=B\r\n" become "1=A\n2=B\n", split into "1=A", "2=B" and a
// trailing empty line that is dropped.
QStringList DecodeLanguageFileLines(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes); // invalid bytes become replacement characters; the BOM is dropped
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // Only the single empty element left by a final newline is removed; blank lines inside the
    // file stay and are skipped later by `ParseSections`.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

void TNorvexTranslator::SetAppName(const QString& name) {
    AppNameSetting() = name;
}

TNorvexTranslator& TNorvexTranslator::Instance() {
    // A function-local static, so it is built once on the first call; the application folder is
    // added only when a `QCoreApplication` already exists.
    static const std::unique_ptr<TNorvexTranslator> instance = [] {
        auto t = std::make_unique<TNorvexTranslator>(AppNameSetting());
        if (QCoreApplication::instance()) t->FPathList.append(WithSeparator(QCoreApplication::applicationDirPath()));
        t->FLanguage = t->GetDefaultAvailableLanguage();
        gInstance = t.get();
        return t;
    }();
    return *instance;
}

TNorvexTranslator* TNorvexTranslator::Existing() {
    return gInstance;
}

QString TNorvexTranslator::CurrentText(const QString& section, quint16 key, const QString& fallback) {
    TPendingStart& pending = PendingStart();
    // The pending start is cleared before the translator is created, so it runs at most once.
    if (!gInstance && pending.Pending) {
        pending.Pending = false;
        Instance().StartWith(pending.SettingsFolder, pending.StoredLanguage);
    }
    return gInstance ? gInstance->Text(section, key, fallback) : fallback;
}

void TNorvexTranslator::StartOnFirstText(const QString& settingsFolder, const QString& storedLanguage) {
    // Once the translator exists the start is applied at once rather than stored.
    if (gInstance) {
        gInstance->StartWith(settingsFolder, storedLanguage);
        return;
    }
    PendingStart() = {true, settingsFolder, storedLanguage};
}

void TNorvexTranslator::StartWith(const QString& settingsFolder, const QString& storedLanguage) {
    // Putting the settings folder in front means a file there wins over one of the same name
    // beside the program.
    if (!settingsFolder.isEmpty()) AddPathInFront(settingsFolder);
    // Skipped when the language is unchanged, because `SetLanguage` retranslates every registered
    // window.
    if (!storedLanguage.isEmpty() && storedLanguage != FLanguage) SetLanguage(storedLanguage);
}

TNorvexTranslator::TNorvexTranslator(const QString& appName) : FCurrentLocale(QLocale::system()), FAppName(appName) {}

TNorvexTranslator::~TNorvexTranslator() {
    // Texts asked for after the end of the process-wide translator are the English ones.
    if (gInstance == this) gInstance = nullptr;
}

// --- Files -------------------------------------------------------------------------------------------

QString TNorvexTranslator::GetResourceLanguageName(const QString& code) {
    // Example: "de-at" becomes "DE_AT", so `GetResourceLanguageFileName` gives "LNG_DE_AT".
    QString name = code.toUpper();
    name.replace(u'-', u'_');
    return name;
}

QString TNorvexTranslator::GetResourceLanguageFileName(const QString& code) const {
    return QStringLiteral("LNG_") + GetResourceLanguageName(code.isEmpty() ? FLanguage : code);
}

bool TNorvexTranslator::IsResourceLanguageFileAvailable(const QString& code) const {
    if (code.isEmpty()) return false;
    return QFile::exists(kResourceFolder + GetResourceLanguageFileName(code));
}

// An empty code means the current language; example with a folder: ("de", "/x") gives "/x/de.lng"
// whether or not that file exists.
QString TNorvexTranslator::GetFileName(const QString& code, const QString& folder) const {
    const QString name = (code.isEmpty() ? FLanguage : code) + QStringLiteral(".lng");
    if (!folder.isEmpty()) return WithSeparator(folder) + name;
    QString candidate;
    for (const QString& path : FPathList) {
        candidate = WithSeparator(path) + name;
        if (QFileInfo(candidate).isFile()) return candidate;
    }
    return candidate;
}

QString TNorvexTranslator::GetPathToWrite() const {
    // Empty when no folder is known, so a caller appending a file name gets a bare, relative name.
    return FPathList.isEmpty() ? QString() : WithSeparator(FPathList.first());
}

void TNorvexTranslator::AddPathInFront(const QString& folder) {
    const QString path = WithSeparator(folder);
    if (path.isEmpty() || FPathList.contains(path)) return;
    FPathList.prepend(path);
}

TTranlationLanguageFileType TNorvexTranslator::GetTranslationType(const QString& code) const {
    const QString c = code.isEmpty() ? FLanguage : code;
    const QString file = GetFileName(c);
    // A file on disk is preferred over the built-in resource of the same language.
    if (!file.isEmpty() && QFileInfo(file).isFile()) return TTranlationLanguageFileType::tlftFile;
    if (IsResourceLanguageFileAvailable(c)) return TTranlationLanguageFileType::tlftResource;
    return TTranlationLanguageFileType::tlftNotAvailable;
}

bool TNorvexTranslator::IsTranslationAvailable(const QString& code) const {
    // "default" stands for the built-in English texts and never has a file.
    if (code.isEmpty() || code == u"default") return false;
    return GetTranslationType(code) != TTranlationLanguageFileType::tlftNotAvailable;
}

bool TNorvexTranslator::ReadLines(const QString& code, QStringList& lines) const {
    lines.clear();
    if (code.isEmpty() || code == u"default") return false;
    const QString file = GetFileName(code);
    QString source;
    // The same order as `GetTranslationType`: disk file first, then resource.
    if (!file.isEmpty() && QFileInfo(file).isFile()) {
        source = file;
    } else if (IsResourceLanguageFileAvailable(code)) {
        source = kResourceFolder + GetResourceLanguageFileName(code);
    } else {
        return false;
    }
    QFile f(source);
    // A file that exists but cannot be opened throws instead of returning false, so callers can
    // tell it from a language that has no file.
    if (!f.open(QIODevice::ReadOnly))
        throw TLanguageFileError(QStringLiteral("Cannot open the language file %1").arg(source).toStdString());
    lines = DecodeLanguageFileLines(f.readAll());
    return true;
}

void TNorvexTranslator::GetLanguageFile(const QString& code, QStringList& lines) const {
    ReadLines(code, lines);
}

// --- Parsing -----------------------------------------------------------------------------------------

void TNorvexTranslator::SplitEntry(const QString& line, quint16& key, QString& text) {
    const qsizetype eq = line.indexOf(u'=');
    bool ok = false;
    // Without "=", the whole line is read as the number. Example: " 12 = Save " gives key 12 and
    // text "Save"; "70000=x" or "abc=x" gives key 0.
    const uint number = (eq < 0 ? line : line.left(eq)).trimmed().toUInt(&ok);
    key = ok && number <= 0xFFFF ? static_cast<quint16>(number) : 0;
    text = eq < 0 ? QString() : line.mid(eq + 1).trimmed();
}

std::vector<std::pair<QString, QStringList>> TNorvexTranslator::ParseSections(const QStringList& lines) {
    std::vector<std::pair<QString, QStringList>> sections;
    QString current = kDefaultSection;
    bool recorded = false; // whether the current section has been recorded by its first entry
    for (const QString& line : lines) {
        // A "[" anywhere on a line makes it a header; the name runs to the next "]", or to the
        // line's end when there is none.
        const qsizetype open = line.indexOf(u'[');
        if (open >= 0) {
            const qsizetype close = line.indexOf(u']', open + 1);
            current = close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1);
            recorded = false;
            continue;
        }
        if (line.trimmed().isEmpty()) continue;
        // A section is recorded only at its first entry, so a header with no entries leaves
        // nothing, and a name that appears twice yields two entries. Example: "[A] 1=x [B] [A]
        // 2=y" gives A, A.
        if (!recorded) {
            sections.emplace_back(current, QStringList());
            recorded = true;
        }
        sections.back().second.append(line);
    }
    return sections;
}

void TNorvexTranslator::LoadLanguageFile() {
    // Cleared first: if `ReadLines` throws, `FLoadedLanguage` stays empty and the next `Text` call
    // tries to read the file again.
    FLanguageFileContent.clear();
    FLoadedLanguage.clear();
    QStringList lines;
    ReadLines(FLanguage, lines);
    FLanguageFileContent = ParseSections(lines);
    // Set even when no file was found, so a language without a file is not searched for again on
    // every text.
    FLoadedLanguage = FLanguage;
}

QString TNorvexTranslator::Text(const QString& section, quint16 key, const QString& fallback) {
    // "default" or no language means the English texts passed in by the caller.
    if (FLanguage.isEmpty() || FLanguage == u"default") return fallback;
    if (FLoadedLanguage != FLanguage) {
        try {
            LoadLanguageFile();
        } catch (const TLanguageFileError&) {
            // A message is being shown: it is shown in English rather than not at all.
            return fallback;
        }
    }
    // As for a window: the first section of that name, else "---default---".
    const QStringList* lines = nullptr;
    // The section name is matched without letter case, while the default section must match
    // exactly.
    for (const auto& [name, content] : FLanguageFileContent)
        if (!lines && name.compare(section, Qt::CaseInsensitive) == 0) lines = &content;
    for (const auto& [name, content] : FLanguageFileContent)
        if (!lines && name == kDefaultSection) lines = &content;
    if (!lines) return fallback;
    for (const QString& line : *lines) {
        quint16 number = 0;
        QString text;
        SplitEntry(line, number, text);
        // The first line whose number equals `key` decides; an empty translation gives the
        // fallback rather than an empty text.
        if (number == key) return text.isEmpty() ? fallback : text;
    }
    return fallback;
}

bool TNorvexTranslator::GetTranslateStrings(const QString& section, QStringList& lines) {
    // Rereads the file on every call and lets a `TLanguageFileError` reach the caller; it also
    // updates `FLoadedLanguage`, so `Text` then uses this fresh content.
    LoadLanguageFile();
    lines.clear();
    // The first section of that name wins over later duplicates.
    for (const auto& [name, content] : FLanguageFileContent) {
        if (name.compare(section, Qt::CaseInsensitive) == 0) {
            lines = content;
            return true;
        }
    }
    for (const auto& [name, content] : FLanguageFileContent) {
        if (name == kDefaultSection) {
            lines = content;
            return true;
        }
    }
    return false;
}

// --- Windows -----------------------------------------------------------------------------------------

bool TNorvexTranslator::Translate(ITranslatable* window) {
    QStringList lines;
    GetTranslateStrings(window->GetTranslateSectionName(), lines);
    for (const QString& line : lines) {
        quint16 key = 0;
        QString text;
        SplitEntry(line, key, text);
        // Every line goes to the window, including lines whose number could not be read, which
        // arrive as key 0.
        window->Translate(key, text);
    }
    window->PostTranslate();
    // Registering a window only once keeps `SetLanguage` from translating it twice.
    if (!FTranslatedForms.contains(window)) FTranslatedForms.append(window);
    return true;
}

void TNorvexTranslator::RemoveForm(ITranslatable* window) {
    FTranslatedForms.removeAll(window);
}

void TNorvexTranslator::SetLanguage(const QString& code) {
    FLanguage = code;
    // Also for the same code: the translation editor may have rewritten its file.
    FLoadedLanguage.clear();
    // A copy: a window may go away while the others are translated.
    const QList<ITranslatable*> windows = FTranslatedForms;
    for (ITranslatable* w : windows)
        if (FTranslatedForms.contains(w)) Translate(w);
}

// --- Locales -----------------------------------------------------------------------------------------

namespace {

// The ISO 639 and ISO 3166 codes of a locale, lower case ("de", "at"; the country may be empty).
void LocaleCodes(const QLocale& locale, QString& language, QString& country) {
    // "de_AT" or "sr_Latn_RS": the language code is the first part, the country the last.
    language = locale.language() == QLocale::C ? QStringLiteral("c") : locale.name().section(u'_', 0, 0).toLower();
    // Example: "sr_Latn_RS" gives language "sr" and country "rs"; a locale without a territory
    // leaves the country empty.
    country.clear();
    if (locale.territory() != QLocale::AnyTerritory) country = QLocale::territoryToCode(locale.territory()).toLower();
}

} // namespace

QString TNorvexTranslator::GetLanguageForLocale(const QLocale& locale, bool withCountry) {
    // The codes only: the native names would load locale data the start-up does not need.
    QString language, country;
    LocaleCodes(locale, language, country);
    // Example: de_AT with the country gives "de-at"; without it, or when the locale has no
    // country, "de".
    return withCountry && !country.isEmpty() ? language + u'-' + country : language;
}

QString TNorvexTranslator::GetDefaultAvailableLanguage() const {
    // Both locales are the same here, since `GetInstallerLocale` returns `FCurrentLocale`. For
    // each, "de-at" is tried before "de"; "default" is returned when neither has a file.
    for (const QLocale& locale : {GetInstallerLocale(), FCurrentLocale}) {
        const QString withCountry = GetLanguageForLocale(locale, true);
        if (IsTranslationAvailable(withCountry)) return withCountry;
        const QString language = GetLanguageForLocale(locale, false);
        if (IsTranslationAvailable(language)) return language;
    }
    return QStringLiteral("default");
}

QString TNorvexTranslator::GetDefaultLanguage() const {
    return GetLanguageForLocale(FCurrentLocale, true);
}

QString TNorvexTranslator::GetDefaultCountry() const {
    // The lower-case country code, empty for a locale without a territory.
    return GetMyLocaleInfo(FCurrentLocale, true).Country;
}

TMyLocaleInfo TNorvexTranslator::GetMyLocaleInfo(const QLocale& locale, bool captionWithCountry) {
    TMyLocaleInfo info;
    LocaleCodes(locale, info.Language, info.Country);
    // The names from the language alone: a regional variant ("Österreichisches Deutsch") would list
    // one language under several names.
    QString nativeLanguage = NativeLanguageName(info.Language);
    // When ICU has no name, the code itself is shown, for example "xx - xx".
    if (nativeLanguage.isEmpty()) nativeLanguage = info.Language;
    QString nativeCountry = info.Country.isEmpty() ? QString() : NativeCountryName(info.Language, info.Country);
    if (nativeCountry.isEmpty()) nativeCountry = info.Country;
    // Example: de_AT with the country gives `CountryLanguage` "de-at" and the caption "de -
    // Deutsch ( Österreich )". Without the country, or with none, it gives "de" and "de -
    // Deutsch".
    if (captionWithCountry && !info.Country.isEmpty()) {
        info.CountryLanguage = info.Language + u'-' + info.Country;
        info.Caption = QStringLiteral("%1 - %2 ( %3 )").arg(info.Language, nativeLanguage, nativeCountry);
    } else {
        info.CountryLanguage = info.Language;
        info.Caption = QStringLiteral("%1 - %2").arg(info.Language, nativeLanguage);
    }
    return info;
}

QList<QLocale> TNorvexTranslator::KnownLocales() {
    // Built once and cached. The C locale is removed, since `LocaleCodes` would turn it into the
    // code "c".
    static const QList<QLocale> locales = [] {
        QList<QLocale> all = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
        all.erase(std::remove_if(all.begin(), all.end(),
                                 [](const QLocale& l) { return l.language() == QLocale::C; }),
                  all.end());
        return all;
    }();
    return locales;
}

} // namespace tallyrix
