// The translation manager: language files on disk and built in, the file format, the start-up
// language, re-translation of registered windows, and the built-in files' completeness.

#include "i18n/NorvexTranslator.h"
#include "update/UpdateTexts.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace tallyrix {
namespace {

// The language codes expected as built-in files. The completeness tests walk this list, and the
// translation check skips the codes starting with "en".
const QStringList kBuiltIn = {"de", "en", "en-ca", "es", "fr", "it", "pl", "pt", "ru", "uk"};

// Records what the translator hands it.
class TRecordingWindow : public ITranslatable {
public:
    // Each Translate call is kept as "key|text" in call order and each PostTranslate is counted,
    // so a test sees what one translation pass delivered. The section name chooses which part of
    // the file applies.
    explicit TRecordingWindow(QString section) : FSection(std::move(section)) {}
    void Translate(quint16 iKey, const QString& value) override { Texts.append(QStringLiteral("%1|%2").arg(iKey).arg(value)); }
    QString GetTranslateSectionName() const override { return FSection; }
    void PostTranslate() override { ++Passes; }
    QStringList Texts;
    int Passes = 0;

private:
    QString FSection;
};

class TranslatorTest : public ::testing::Test {
protected:
    // As in the editor tests, each test gets its own empty folder on the translator's search path,
    // so files written here are found by code.
    void SetUp() override {
        ASSERT_TRUE(FDir.isValid());
        FTranslator.PathList().append(FDir.path() + u'/');
    }
    void Write(const QString& name, const QByteArray& bytes) {
        QFile f(FDir.path() + u'/' + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QTemporaryDir FDir;
    TNorvexTranslator FTranslator{QStringLiteral("Tallyrix")};
};

// SplitEntry splits at the first "=" and trims both halves. The key is 0 when the left half is no
// number ("Browse") or does not fit 16 bits (70000 > 65535), while the text is still kept. A line
// without "=" gives key 0 and empty text.
TEST_F(TranslatorTest, EntriesSplitIntoNumberAndTrimmedText) {
    struct Case {
        const char* line;
        quint16 key;
        const char* text;
    } cases[] = {
        {"10003=Browse", 10003, "Browse"},
        {"10003 = Browse", 10003, "Browse"},
        {"  10003\t=  Browse  ", 10003, "Browse"},
        {"Browse=Durchsuchen", 0, "Durchsuchen"},
        {"no equals sign", 0, ""},
        {"10028=a=b %d", 10028, "a=b %d"},
        {"70000=too big", 0, "too big"},
    };
    for (const Case& c : cases) {
        // Starting at 1 shows that SplitEntry sets the key to 0 itself rather than leaving it
        // unchanged.
        quint16 key = 1;
        QString text;
        TNorvexTranslator::SplitEntry(QString::fromUtf8(c.line), key, text);
        EXPECT_EQ(key, c.key) << c.line;
        EXPECT_EQ(text, QString::fromUtf8(c.text)) << c.line;
    }
}

// Lines before any header form the "---default---" section. Words after "]" are dropped and blank
// lines are skipped. A header with no entries before the next header ("[Empty]") is not recorded,
// and a header without "]" still names a section, which leaves four sections here.
TEST_F(TranslatorTest, SectionsFollowTheFileRules) {
    const QStringList lines = {
        "1=before any section",      "[TfmMain] trailing words", "10003=First",  "",
        "[Empty]",                   "[TfmMain]",                "10003=Second", "[Unclosed",
        "5=x",
    };
    const auto sections = TNorvexTranslator::ParseSections(lines);
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[0].first, "---default---");
    EXPECT_EQ(sections[1].first, "TfmMain");
    EXPECT_EQ(sections[1].second, QStringList{"10003=First"});
    EXPECT_EQ(sections[2].first, "TfmMain"); // recorded twice; the first one is used
    EXPECT_EQ(sections[3].first, "Unclosed");
}

// The file has a byte order mark and CR LF endings. Section names match the window ignoring case,
// and of two sections with one name only the first is used, so only "Eins" arrives, followed by
// one PostTranslate.
TEST_F(TranslatorTest, FirstDuplicateSectionWinsAndCaseIsIgnored) {
    Write("xx.lng", "\xEF\xBB\xBF[tfmmain]\r\n10003 = Eins\r\n[TfmMain]\r\n10003=Zwei\r\n");
    FTranslator.SetLanguage("xx");
    TRecordingWindow window("TfmMain");
    FTranslator.Translate(&window);
    EXPECT_EQ(window.Texts, QStringList{"10003|Eins"});
    EXPECT_EQ(window.Passes, 1);
}

// With no header, every entry sits in the default section, and each window receives all of them in
// file order.
TEST_F(TranslatorTest, FileWithoutSectionsIsOfferedToEveryWindow) {
    Write("xx.lng", "10003=Browse here\n5=five\n");
    FTranslator.SetLanguage("xx");
    TRecordingWindow main("TfmMain"), editor("TfmSelfTranslate");
    FTranslator.Translate(&main);
    FTranslator.Translate(&editor);
    EXPECT_EQ(main.Texts, (QStringList{"10003|Browse here", "5|five"}));
    EXPECT_EQ(editor.Texts, main.Texts);
}

// No section for the window means no Translate call, but PostTranslate still runs once.
TEST_F(TranslatorTest, MissingSectionLeavesTextsButStillPostTranslates) {
    Write("xx.lng", "[Other]\n1=x\n");
    FTranslator.SetLanguage("xx");
    TRecordingWindow window("TfmMain");
    FTranslator.Translate(&window);
    EXPECT_TRUE(window.Texts.isEmpty());
    EXPECT_EQ(window.Passes, 1);
}

// The type follows what exists: resource for a built-in code, not available for an unknown one,
// and file as soon as a file of that name lies on the search path. That file's text then replaces
// the built-in one.
TEST_F(TranslatorTest, FileOnDiskWinsOverBuiltInCopy) {
    EXPECT_EQ(FTranslator.GetTranslationType("de"), TTranlationLanguageFileType::tlftResource);
    EXPECT_EQ(FTranslator.GetTranslationType("xx"), TTranlationLanguageFileType::tlftNotAvailable);
    Write("de.lng", "[TfmMain]\n10003=Von der Platte\n");
    EXPECT_EQ(FTranslator.GetTranslationType("de"), TTranlationLanguageFileType::tlftFile);
    FTranslator.SetLanguage("de");
    TRecordingWindow window("TfmMain");
    FTranslator.Translate(&window);
    EXPECT_EQ(window.Texts, QStringList{"10003|Von der Platte"});
}

// AddPathInFront ignores a folder already listed, so the list holds the settings folder and the
// fixture folder. The front folder, with a slash appended, is where files are written.
TEST_F(TranslatorTest, SearchPathPrefersTheFolderInFront) {
    QTemporaryDir settings;
    Write("de.lng", "[TfmMain]\n10003=program folder\n");
    FTranslator.AddPathInFront(settings.path());
    FTranslator.AddPathInFront(settings.path()); // only once
    EXPECT_EQ(FTranslator.PathList().size(), 2);
    EXPECT_EQ(FTranslator.GetPathToWrite(), settings.path() + u'/');
    // Lookup takes the first folder in the list that has the file; here only the fixture folder
    // does.
    EXPECT_EQ(FTranslator.GetFileName("de"), FDir.path() + "/de.lng");
    QFile f(settings.path() + "/de.lng");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[TfmMain]\n10003=settings folder\n");
    f.close();
    EXPECT_EQ(FTranslator.GetFileName("de"), settings.path() + "/de.lng");
    // When the file is nowhere, the name in the last folder of the list is returned.
    EXPECT_EQ(FTranslator.GetFileName("fr"), FDir.path() + "/fr.lng"); // the last one tried
    EXPECT_EQ(FTranslator.GetFileName("fr", "/some/where"), "/some/where/fr.lng");
}

// Translate also registers the window, once only, and SetLanguage then translates every registered
// window. Main receives "main aa" twice from the two direct calls and "main bb" from the change.
TEST_F(TranslatorTest, LanguageChangeTranslatesRegisteredWindowsInOrder) {
    Write("aa.lng", "[TfmMain]\n1=main aa\n[TfmSelfTranslate]\n1=editor aa\n");
    Write("bb.lng", "[TfmMain]\n1=main bb\n[TfmSelfTranslate]\n1=editor bb\n");
    FTranslator.SetLanguage("aa");
    TRecordingWindow main("TfmMain"), editor("TfmSelfTranslate");
    FTranslator.Translate(&main);
    FTranslator.Translate(&editor);
    FTranslator.Translate(&main); // registered once
    FTranslator.SetLanguage("bb");
    EXPECT_EQ(main.Texts, (QStringList{"1|main aa", "1|main aa", "1|main bb"}));
    EXPECT_EQ(editor.Texts, (QStringList{"1|editor aa", "1|editor bb"}));
    FTranslator.RemoveForm(&editor);
    FTranslator.SetLanguage("default"); // no file: open windows keep their texts
    EXPECT_EQ(main.Texts.size(), 3);
    // Passes count every pass, even one without texts. Main has 4 (two direct calls, "bb" and
    // "default"), and the removed editor has 2.
    EXPECT_EQ(main.Passes, 4);
    EXPECT_EQ(editor.Passes, 2);
}

// An invalid byte becomes U+FFFD, and the text around it is kept.
TEST_F(TranslatorTest, InvalidUtf8BecomesReplacementCharacters) {
    Write("xx.lng", "[TfmMain]\n10003=a\xFF" "b\n");
    FTranslator.SetLanguage("xx");
    TRecordingWindow window("TfmMain");
    FTranslator.Translate(&window);
    EXPECT_EQ(window.Texts, QStringList{QStringLiteral("10003|a\uFFFDb")});
}

// The texts code asks for by key (messages, not windows): the current language's entry, else the
// English text it passes; the file is read once per language and again after the language is set.
TEST_F(TranslatorTest, TextOfAKeyFollowsTheLanguageWithTheEnglishFallback) {
    // Entry 1 is in the default section, 10027 and an empty 10028 are in TfmMain, and 10063 is
    // only in a second section whose name differs just in case.
    Write("zz.lng", "1=before any section\n[TfmMain]\n10027=Geladen\n10028=\n[tfmmain]\n10063=ignored\n");
    const auto text = [&](const char* section, quint16 key) {
        return FTranslator.Text(QString::fromLatin1(section), key, QStringLiteral("English"));
    };
    EXPECT_EQ(text("TfmMain", 10027), "English"); // "default"
    FTranslator.SetLanguage("zz");
    EXPECT_EQ(text("TfmMain", 10027), "Geladen");
    EXPECT_EQ(text("TFMMAIN", 10027), "Geladen");
    EXPECT_EQ(text("TfmMain", 10028), "English"); // empty in the file
    EXPECT_EQ(text("TfmMain", 10063), "English"); // only in the second section of that name
    EXPECT_EQ(text("TfmMain", 10049), "English"); // not in the file
    // A section that is not in the file falls back to the default section's entries, and to the
    // English text when the key is not there either.
    EXPECT_EQ(text("TfmNowhere", 1), "before any section");
    EXPECT_EQ(text("TfmNowhere", 2), "English");

    // Rewriting the file alone changes nothing, since the entries were read for the language.
    // Setting the language again reads the file anew.
    Write("zz.lng", "[TfmMain]\n10027=Neu geladen\n");
    EXPECT_EQ(text("TfmMain", 10027), "Geladen"); // read once for the language
    FTranslator.SetLanguage("zz");                // as after the translation editor saved it
    EXPECT_EQ(text("TfmMain", 10027), "Neu geladen");
    FTranslator.SetLanguage("qq"); // no file anywhere
    EXPECT_EQ(text("TfmMain", 10027), "English");
    // German comes from the built-in file, both for window sections and for the update check's
    // keys.
    FTranslator.SetLanguage("de");
    EXPECT_EQ(text("TfmMain", 10063), "In diese Datei kann nicht gespeichert werden");
    EXPECT_EQ(text("TfmUpdateCheck", 64001), "Das Programm ist auf dem neuesten Stand");
}

// The available language tries the language-country code before the language alone, and gives
// "default" when neither has a file or built-in copy. GetDefaultLanguage and GetDefaultCountry
// give the lower-case codes whether or not a file exists.
TEST_F(TranslatorTest, StartUpLanguageFromTheUserLocale) {
    struct Case {
        const char* locale;
        const char* language;
    } cases[] = {
        {"de_AT", "de"},      // de-at has no file, de has
        {"en_CA", "en-ca"},   // the country file first
        {"en_US", "en"},
        {"uk_UA", "uk"},
        {"ja_JP", "default"}, // no translation at all
    };
    for (const Case& c : cases) {
        FTranslator.SetCurrentLocale(QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(FTranslator.GetDefaultAvailableLanguage(), QString::fromLatin1(c.language)) << c.locale;
    }
    FTranslator.SetCurrentLocale(QLocale("de_AT"));
    EXPECT_EQ(FTranslator.GetDefaultLanguage(), "de-at");
    EXPECT_EQ(FTranslator.GetDefaultCountry(), "at");
    FTranslator.SetCurrentLocale(QLocale("fr_CA"));
    EXPECT_EQ(FTranslator.GetDefaultCountry(), "ca");
}

TEST_F(TranslatorTest, LocaleCaptionsUseNativeNames) {
    // The caption is "code - native language name", with " ( native country name )" added when the
    // country is asked for. Without the country, CountryLanguage is the language alone.
    const TMyLocaleInfo withCountry = TNorvexTranslator::GetMyLocaleInfo(QLocale("de_AT"), true);
    EXPECT_EQ(withCountry.Language, "de");
    EXPECT_EQ(withCountry.Country, "at");
    EXPECT_EQ(withCountry.CountryLanguage, "de-at");
    EXPECT_EQ(withCountry.Caption, QStringLiteral("de - Deutsch ( Österreich )"));
    const TMyLocaleInfo neutral = TNorvexTranslator::GetMyLocaleInfo(QLocale("ru_RU"), false);
    EXPECT_EQ(neutral.CountryLanguage, "ru");
    EXPECT_EQ(neutral.Caption, QStringLiteral("ru - русский"));
    EXPECT_EQ(TNorvexTranslator::GetMyLocaleInfo(QLocale("de_AT"), false).Caption, QStringLiteral("de - Deutsch"));
    EXPECT_EQ(TNorvexTranslator::GetMyLocaleInfo(QLocale("en_US"), false).Caption, QStringLiteral("en - English"));
    // Resource names are the code in upper case with "-" turned into "_", and the file name adds
    // the "LNG_" prefix.
    EXPECT_EQ(TNorvexTranslator::GetResourceLanguageName("en-ca"), "EN_CA");
    EXPECT_EQ(FTranslator.GetResourceLanguageFileName("en-ca"), "LNG_EN_CA");
}

// --- The built-in language files ---------------------------------------------------------------------

// section -> key -> text of one built-in file, read as the translator reads it.
QMap<QString, QMap<int, QString>> BuiltInEntries(TNorvexTranslator& translator, const QString& code) {
    QStringList lines;
    translator.GetLanguageFile(code, lines);
    QMap<QString, QMap<int, QString>> entries;
    for (const auto& [section, content] : TNorvexTranslator::ParseSections(lines)) {
        for (const QString& line : content) {
            quint16 key = 0;
            QString text;
            TNorvexTranslator::SplitEntry(line, key, text);
            EXPECT_NE(key, 0) << code.toStdString() << ": " << line.toStdString();
            EXPECT_FALSE(entries[section].contains(key)) << code.toStdString() << " repeats " << key;
            entries[section][key] = text;
        }
    }
    return entries;
}

// Sorting makes the comparison ignore order but not count: "%d of %s, %d" gives %d, %d, %s.
QStringList Placeholders(const QString& text) {
    QStringList found;
    for (const QRegularExpressionMatch& m : QRegularExpression("%[sd]").globalMatch(text))
        found.append(m.captured());
    found.sort();
    return found;
}

// Every built-in file must hold each English key of each English section, non-empty, with the same
// placeholders and no extra keys. The ASSERT stops at the first missing key so later failures do
// not bury it, and sections that English lacks are not checked.
TEST_F(TranslatorTest, EveryBuiltInFileHasEveryEnglishKeyWithItsPlaceholders) {
    const auto english = BuiltInEntries(FTranslator, "en");
    for (const char* section : {"TfmMain", "TfmSelfTranslate", "TfmSelfUpdate", "TfmUpdateCheck", "credits"})
        EXPECT_FALSE(english.value(section).isEmpty()) << section;
    EXPECT_EQ(english["TfmMain"][10084], "Open after conversion");
    EXPECT_EQ(english["TfmSelfUpdate"][12002], "New version %s is available!");
    for (const QString& code : kBuiltIn) {
        ASSERT_TRUE(FTranslator.IsResourceLanguageFileAvailable(code)) << code.toStdString();
        const auto file = BuiltInEntries(FTranslator, code);
        for (auto section = english.begin(); section != english.end(); ++section) {
            for (auto entry = section->begin(); entry != section->end(); ++entry) {
                const std::string where = code.toStdString() + " [" + section.key().toStdString() + "] " +
                                          std::to_string(entry.key());
                ASSERT_TRUE(file.value(section.key()).contains(entry.key())) << where << " missing";
                const QString text = file[section.key()][entry.key()];
                EXPECT_FALSE(text.isEmpty()) << where;
                EXPECT_EQ(Placeholders(text), Placeholders(entry.value())) << where;
            }
            EXPECT_EQ(file.value(section.key()).size(), section->size()) << code.toStdString() << " extra keys";
        }
    }
}

// The update window and the update check take their texts by these keys: the English file holds
// each of them, in the same section and with the same text, and nothing else in those sections.
TEST_F(TranslatorTest, UpdateTextKeysAreTheEnglishFilesKeys) {
    const auto english = BuiltInEntries(FTranslator, "en");
    int count = 0;
    const TUpdateText* table = TUpdateTexts::Table(&count);
    QMap<QString, QList<int>> keys;
    for (int i = 0; i < count; ++i) {
        const QString section = QString::fromLatin1(table[i].Section);
        keys[section].append(table[i].Key);
        EXPECT_EQ(english.value(section).value(table[i].Key), QString::fromUtf8(table[i].Default))
            << section.toStdString() << " " << table[i].Key;
    }
    // QMap keys come sorted, so the table may use exactly these two sections and no others.
    EXPECT_EQ(keys.keys(), QStringList({"TfmSelfUpdate", "TfmUpdateCheck"}));
    // The English keys come out in ascending order, while the table's come in table order, so the
    // table must list each section's keys in ascending order.
    for (const QString& section : keys.keys())
        EXPECT_EQ(english.value(section).keys(), keys[section]) << section.toStdString();
}

// A key missing from a file reads as empty text here and so differs from English; it is the
// completeness test that catches such keys.
TEST_F(TranslatorTest, BuiltInTranslationsAreTranslated) {
    // A handful of texts that must differ from English in every other language.
    const auto english = BuiltInEntries(FTranslator, "en");
    for (const QString& code : kBuiltIn) {
        if (code.startsWith("en")) continue;
        const auto file = BuiltInEntries(FTranslator, code);
        for (int key : {10003, 10015, 10036, 10084, 10436, 10461})
            EXPECT_NE(file["TfmMain"][key], english["TfmMain"][key]) << code.toStdString() << " " << key;
        EXPECT_NE(file["TfmSelfTranslate"][32014], english["TfmSelfTranslate"][32014]) << code.toStdString();
        for (int key : {10414, 10476, 10477, 10480})
            EXPECT_NE(file["TfmMain"][key], english["TfmMain"][key]) << code.toStdString() << " " << key;
        EXPECT_NE(file["TfmSelfUpdate"][12006], english["TfmSelfUpdate"][12006]) << code.toStdString();
    }
}

} // namespace
} // namespace tallyrix
