#pragma once

// The translation manager: chooses the language, finds its file (on disk or built in) and hands
// every translatable window its numbered texts from its section of the language file.

#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <stdexcept>
#include <utility>
#include <vector>

namespace tallyrix {

// Every translatable window implements this.
class ITranslatable {
public:
    virtual ~ITranslatable() = default;
    // Sets the text numbered iKey; numbers the window does not use are ignored.
    virtual void Translate(quint16 iKey, const QString& value) = 0;
    // The window's section in the language file.
    virtual QString GetTranslateSectionName() const = 0;
    // Called once after all texts of a pass were set (layout that depends on the texts).
    virtual void PostTranslate() = 0;
};

struct TMyLocaleInfo {
    quint32 LocaleID = 0;
    QString Language;        // ISO 639, lower case
    QString Country;         // ISO 3166, lower case
    QString CountryLanguage; // the language code: "de" or "de-at"
    QString Caption;         // "de - Deutsch" or "de - Deutsch ( Österreich )"
};

enum class TTranlationLanguageFileType { tlftFile, tlftResource, tlftNotAvailable };

// A language file that exists but cannot be read.
class TLanguageFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TNorvexTranslator {
public:
    // The process-wide translator, created on first use: the program's folder in the path list
    // and the start-up language chosen.
    static TNorvexTranslator& Instance();
    // The process-wide translator when it was created, else null (nothing chose a language yet).
    static TNorvexTranslator* Existing();
    // The text numbered key in section of the current language, or fallback when no translator
    // exists, the language has no file, the file cannot be read or holds no such entry. Creates
    // the translator only when StartOnFirstText asked for it: code without a window keeps its
    // English texts until a language is chosen.
    static QString CurrentText(const QString& section, quint16 key, const QString& fallback);
    // For a run without a window: the translator is created and started (StartWith) when the
    // first text is asked for, so a run that shows no message never chooses a language.
    static void StartOnFirstText(const QString& settingsFolder, const QString& storedLanguage);
    // The product's internal name, set before the first use.
    static void SetAppName(const QString& name);

    explicit TNorvexTranslator(const QString& appName);
    ~TNorvexTranslator();

    // Translates window now and registers it. Always true.
    bool Translate(ITranslatable* window);
    // Forgets a window (called when it is destroyed).
    void RemoveForm(ITranslatable* window);

    const QString& Language() const { return FLanguage; }
    // Stores code (unchecked) and translates every registered window in registration order.
    void SetLanguage(const QString& code);

    void LoadLanguageFile();
    // The text numbered key in section (the first such entry of the first section of that name),
    // fallback when there is none or the file cannot be read. The file is read once per language
    // (again after the language was set or a window was translated).
    QString Text(const QString& section, quint16 key, const QString& fallback);
    // The start-up language of a run: folder (the settings folder) searched first, and the stored
    // choice, when there is one, over the locale's language.
    void StartWith(const QString& settingsFolder, const QString& storedLanguage);
    // The lines of section (letter case ignored), else of "---default---", else none (false).
    bool GetTranslateStrings(const QString& section, QStringList& lines);
    // The raw lines of that language's file; lines is cleared.
    void GetLanguageFile(const QString& code, QStringList& lines) const;
    bool IsTranslationAvailable(const QString& code) const;
    TTranlationLanguageFileType GetTranslationType(const QString& code = QString()) const;
    QString GetResourceLanguageFileName(const QString& code = QString()) const;
    static QString GetResourceLanguageName(const QString& code);
    bool IsResourceLanguageFileAvailable(const QString& code) const;
    // With folder: folder + code + ".lng". Without: the first existing file along the path list
    // (the last one tried when none exists).
    QString GetFileName(const QString& code = QString(), const QString& folder = QString()) const;
    // Where new language files are saved: the first folder of the path list.
    QString GetPathToWrite() const;

    // This platform has no installer choice: the user's locale.
    QLocale GetInstallerLocale() const { return FCurrentLocale; }
    static QString GetLanguageForLocale(const QLocale& locale, bool withCountry);
    QString GetDefaultAvailableLanguage() const;
    QString GetDefaultLanguage() const;
    QString GetDefaultCountry() const;
    static TMyLocaleInfo GetMyLocaleInfo(const QLocale& locale, bool captionWithCountry);
    // The locales this system knows, in a fixed order.
    static QList<QLocale> KnownLocales();

    // The locale that stands for the user's locale (the system's unless a test sets another).
    const QLocale& CurrentLocale() const { return FCurrentLocale; }
    void SetCurrentLocale(const QLocale& locale) { FCurrentLocale = locale; }

    QStringList& PathList() { return FPathList; }
    // Puts folder (with a trailing separator) in front of the path list unless it is in it.
    void AddPathInFront(const QString& folder);

    // The parsed sections of the current file, in file order (duplicates kept).
    const std::vector<std::pair<QString, QStringList>>& Sections() const { return FLanguageFileContent; }
    // One entry line split into its number (0 when not a number) and its text.
    static void SplitEntry(const QString& line, quint16& key, QString& text);
    // Parses language-file lines into sections.
    static std::vector<std::pair<QString, QStringList>> ParseSections(const QStringList& lines);

private:
    bool ReadLines(const QString& code, QStringList& lines) const;

    QString FLanguage = QStringLiteral("default");
    QLocale FCurrentLocale;
    QString FAppName;
    QList<ITranslatable*> FTranslatedForms;
    std::vector<std::pair<QString, QStringList>> FLanguageFileContent;
    // The language FLanguageFileContent was read for; empty when it is to be read again.
    QString FLoadedLanguage;
    QStringList FPathList;
};

// Text lines of UTF-8 bytes (a byte-order mark dropped, CR LF or LF), invalid bytes replaced.
QStringList DecodeLanguageFileLines(const QByteArray& bytes);

} // namespace tallyrix
