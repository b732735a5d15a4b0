#pragma once

// The translation editor's logic: the two language lists, the rows of the text grid, the edited
// flag, saving a language file and sending it to the maker. The window (ui/) only shows it.

#include <QString>
#include <QStringList>
#include <vector>

namespace tallyrix {

class TNorvexTranslator;

// One entry of a language list.
struct TLanguageItem {
    QString Caption;
    QString Language;
};

// One row of the text grid: a section line (not editable, written back as it came) or an entry
// whose translation can be edited.
struct TTranslateRow {
    QString Line;        // the line as read
    QString Prefix;      // entries: the text before the first "="
    QString Original;    // entries: the reference language's text (or the row's own)
    QString Translation; // entries: the editable text
    bool Editable = false;
    QString Text() const { return Editable ? Prefix + u'=' + Translation : Line; }
};

// What the editor asks of a person.
class ISelfTranslateView {
public:
    virtual ~ISelfTranslateView() = default;
    virtual void ShowError(const QString& text) = 0;
    virtual void ShowInformation(const QString& text) = 0;
    virtual bool AskYesNo(const QString& text) = 0;
    // The save dialog (asks before overwriting); empty when cancelled.
    virtual QString ChooseSaveFile(const QString& title, const QString& proposal) = 0;
};

// The editor's texts, replaced by the language file's section "TfmSelfTranslate".
struct TSelfTranslateTexts {
    QString Caption = QStringLiteral("Translate yourself! (Thank you in advance!)");
    QString CreateNew = QStringLiteral("Create New Translation");
    QString EditExisting = QStringLiteral("Edit Existing Translation");
    QString BasedOn = QStringLiteral("Based on:");
    QString TranslationLabel = QStringLiteral("Translation:");
    QString SaveDialogTitle = QStringLiteral("Save the language file");
    QString Load = QStringLiteral("Load");
    QString Original = QStringLiteral("Original");
    QString Translation = QStringLiteral("Translation");
    QString Save = QStringLiteral("Save");
    QString CannotSave = QStringLiteral("Could not save the language file. Please select another location");
    QString ReceivedResponse = QStringLiteral("Received response:");
    QString SendFailed = QStringLiteral("Unable to send the file.\nPlease send us the file by email (%s)");
    QString SendQuestion =
        QStringLiteral("Would you like to send the language file to us to be included on the official release?");
    // Sets the text of one key of the section; unknown keys are ignored.
    void Set(quint16 key, const QString& value);
    // The texts of the current language.
    static TSelfTranslateTexts FromTranslator(TNorvexTranslator& translator);
};

class TSelfTranslate {
public:
    TSelfTranslate(TNorvexTranslator& translator, ISelfTranslateView& view, const QString& appName,
                   const QString& appVer, const QString& urlHome);

    // Languages that have a file, and every language of the system; sorted by caption.
    static std::vector<TLanguageItem> ExistingLanguages(const TNorvexTranslator& translator);
    static std::vector<TLanguageItem> AllLanguages(const TNorvexTranslator& translator);

    bool CreateNew() const { return FCreateNew; }
    void SetCreateNew(bool on);
    const QString& NewLanguage() const { return FNewLanguage; }
    const QString& ExistingLanguage() const { return FExistingLanguage; }
    // A list's selection changed: reloads the texts unless a text was edited.
    void SetNewLanguage(const QString& code);
    void SetExistingLanguage(const QString& code);
    // The language being made or edited, and the one shown as "Original".
    QString TargetLanguage() const { return FCreateNew ? FNewLanguage : FExistingLanguage; }
    QString ReferenceLanguage() const { return FExistingLanguage; }

    // Loads the grid from the target (or reference) language; the edited flag stays.
    void LoadTexts();
    const std::vector<TTranslateRow>& Rows() const { return FRows; }
    // Edits an entry's translation; false for a section line or a row outside the grid.
    bool SetTranslation(int row, const QString& text);
    bool Dirty() const { return FDirty; }
    QStringList Lines() const;

    TSelfTranslateTexts& Texts() { return FTexts; }

    // Saves into the translator's preferred folder, asking for another file while writing fails;
    // then offers to send it. True when a file was written (its name in savedFile).
    bool Save(QString* savedFile = nullptr);

    // Lines as UTF-8 with a byte-order mark, CR LF after every line. False when it cannot be
    // written (nothing left half-written under that name).
    static bool WriteLanguageFile(const QString& fileName, const QStringList& lines);

private:
    TNorvexTranslator& FTranslator;
    ISelfTranslateView& FView;
    QString FAppName, FAppVer, FUrlHome;
    bool FCreateNew = true;
    bool FDirty = false;
    QString FNewLanguage, FExistingLanguage;
    std::vector<TTranslateRow> FRows;
    TSelfTranslateTexts FTexts;
};

// Sending a language file to the maker: a multipart form POST (type, version, language, file).
class TTranslationUpload {
public:
    // The upload address: the setting when one is set, else the home address + "lib/translate.php".
    static QString Endpoint(const QString& urlHome);
    static void SetEndpoint(const QString& url);
    // The address shown when sending fails.
    static QString SupportEmail();
    static void SetSupportEmail(const QString& address);
    // Waits at most this long for the server (milliseconds).
    static void SetTimeout(int milliseconds);

    // The request body and its content type, fields in order: type, version, language, file.
    static QByteArray BuildBody(const QString& appName, const QString& appVer, const QString& language,
                                const QString& fileName, const QByteArray& content, const QByteArray& boundary,
                                QByteArray* contentType);
    // Sends the file, shows the answer or the failure, true when the server took it.
    static bool SendLanguageFile(const QString& language, const QString& fileName, const QString& appName,
                                 const QString& appVer, const QString& urlHome, ISelfTranslateView& view,
                                 const TSelfTranslateTexts& texts);
};

} // namespace tallyrix
