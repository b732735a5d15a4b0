/*
 * Backs the translation editor. It builds language lists from all known locales, loads a target
 * language file into editable rows that pair each entry with the text of a reference language, and
 * takes edits. It then writes the rows back through `QSaveFile` and can offer to upload the saved
 * file. The editor's own texts come from section "TfmSelfTranslate", numbers 32001 to 32014. Edits
 * set `FDirty`, and while it is set, changing the language choice no longer reloads the rows.
 */
#include "i18n/SelfTranslate.h"

#include "i18n/NorvexTranslator.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <algorithm>

namespace tallyrix {

namespace {

std::vector<TLanguageItem> LanguageList(const TNorvexTranslator& translator, bool onlyAvailable) {
    std::vector<TLanguageItem> items;
    QSet<QString> captions;
    for (const QLocale& locale : TNorvexTranslator::KnownLocales()) {
        // Each locale gives a caption without and with its country. Many locales share a caption
        // such as "de - Deutsch", so repeats are skipped, and only captions that are kept are
        // recorded.
        for (const bool withCountry : {false, true}) {
            const TMyLocaleInfo info = TNorvexTranslator::GetMyLocaleInfo(locale, withCountry);
            if (captions.contains(info.Caption)) continue;
            if (onlyAvailable && !translator.IsTranslationAvailable(info.CountryLanguage)) continue;
            captions.insert(info.Caption);
            items.push_back({info.Caption, info.CountryLanguage});
        }
    }
    std::stable_sort(items.begin(), items.end(), [](const TLanguageItem& a, const TLanguageItem& b) {
        return QString::localeAwareCompare(a.Caption, b.Caption) < 0;
    });
    return items;
}

} // namespace

// --- Texts ---------------------------------------------------------------------------------------------

void TSelfTranslateTexts::Set(quint16 key, const QString& value) {
    QString* const targets[] = {&Caption,   &CreateNew,          &EditExisting, &BasedOn,    &TranslationLabel,
                                &SaveDialogTitle, &Load,         &Original,     &Translation, &Save,
                                &CannotSave, &ReceivedResponse,  &SendFailed,   &SendQuestion};
    // Numbers outside the table are ignored. Example: 32001 sets `Caption`, 32014 sets
    // `SendQuestion`, and 32015 changes nothing.
    if (key < 32001 || key > 32014) return;
    *targets[key - 32001] = value;
}

TSelfTranslateTexts TSelfTranslateTexts::FromTranslator(TNorvexTranslator& translator) {
    TSelfTranslateTexts texts;
    QStringList lines;
    translator.GetTranslateStrings(QStringLiteral("TfmSelfTranslate"), lines);
    for (const QString& line : lines) {
        quint16 key = 0;
        QString text;
        TNorvexTranslator::SplitEntry(line, key, text);
        texts.Set(key, text);
    }
    return texts;
}

// --- Editor ----------------------------------------------------------------------------------------------

TSelfTranslate::TSelfTranslate(TNorvexTranslator& translator, ISelfTranslateView& view, const QString& appName,
                               const QString& appVer, const QString& urlHome)
    : FTranslator(translator), FView(view), FAppName(appName), FAppVer(appVer), FUrlHome(urlHome) {}

std::vector<TLanguageItem> TSelfTranslate::ExistingLanguages(const TNorvexTranslator& translator) {
    return LanguageList(translator, true);
}

std::vector<TLanguageItem> TSelfTranslate::AllLanguages(const TNorvexTranslator& translator) {
    return LanguageList(translator, false);
}

void TSelfTranslate::SetCreateNew(bool on) {
    if (FCreateNew == on) return;
    FCreateNew = on;
    // While edits are unsaved, the rows are not replaced by a reload.
    if (!FDirty) LoadTexts();
}

void TSelfTranslate::SetNewLanguage(const QString& code) {
    FNewLanguage = code;
    if (!FDirty) LoadTexts();
}

void TSelfTranslate::SetExistingLanguage(const QString& code) {
    FExistingLanguage = code;
    if (!FDirty) LoadTexts();
}

void TSelfTranslate::LoadTexts() {
    const QString reference = ReferenceLanguage();
    const QString target = TargetLanguage();
    const bool referenceAvailable = FTranslator.IsTranslationAvailable(reference);
    QStringList referenceLines;
    if (referenceAvailable) FTranslator.GetLanguageFile(reference, referenceLines);
    QStringList lines;
    if (FTranslator.IsTranslationAvailable(target)) FTranslator.GetLanguageFile(target, lines);
    // When the target has no file or an empty one, the reference file becomes the starting rows.
    // With no reference either, the rows already shown stay.
    if (lines.isEmpty()) {
        if (!referenceAvailable) return; // the grid keeps its rows
        lines = referenceLines;
    }

    // The reference texts by the text before "=" (the first entry of a number wins).
    QHash<QString, QString> originals;
    for (const QString& line : referenceLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        const QString prefix = line.left(eq).trimmed();
        // The key is the trimmed text before "=", and the first entry wins. Example: " 5 = Open"
        // is stored under "5" as "Open".
        if (!originals.contains(prefix)) originals.insert(prefix, line.mid(eq + 1).trimmed());
    }

    FRows.clear();
    FRows.reserve(lines.size());
    for (const QString& line : lines) {
        TTranslateRow row;
        row.Line = line;
        const qsizetype eq = line.indexOf(u'=');
        // Lines without "=" (section headers, blank lines) are kept as fixed rows, so the saved
        // file keeps its layout.
        if (eq >= 0) {
            row.Editable = true;
            row.Prefix = line.left(eq);
            row.Translation = line.mid(eq + 1).trimmed();
            const QString original = originals.value(row.Prefix.trimmed());
            // When the reference has no such entry or an empty one, the original column shows the
            // current translation.
            row.Original = original.isEmpty() ? row.Translation : original;
        }
        FRows.push_back(row);
    }
}

bool TSelfTranslate::SetTranslation(int row, const QString& text) {
    // An out-of-range or fixed row gives false. `FDirty` is set only when the text really changes.
    if (row < 0 || row >= static_cast<int>(FRows.size()) || !FRows[row].Editable) return false;
    // A line break would end the entry in the file: the text stays on one line.
    QString clean = text;
    clean.replace(u'\r', u' ').replace(u'\n', u' ');
    if (FRows[row].Translation != clean) {
        FRows[row].Translation = clean;
        FDirty = true;
    }
    return true;
}

QStringList TSelfTranslate::Lines() const {
    QStringList lines;
    lines.reserve(static_cast<qsizetype>(FRows.size()));
    for (const TTranslateRow& row : FRows)
        lines.append(row.Text());
    return lines;
}

bool TSelfTranslate::WriteLanguageFile(const QString& fileName, const QStringList& lines) {
    if (fileName.isEmpty()) return false;
    // Starts with the UTF-8 byte-order mark and ends each line with CR LF;
    // `DecodeLanguageFileLines` drops the mark and accepts CR LF on reading.
    QByteArray bytes("\xEF\xBB\xBF");
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) return false;
    // On a short write, `cancelWriting` discards the temporary file, so an existing file at that
    // name stays untouched; `commit` replaces it only after a full write.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool TSelfTranslate::Save(QString* savedFile) {
    const QStringList lines = Lines();
    QString fileName = FTranslator.GetPathToWrite() + TargetLanguage() + QStringLiteral(".lng");
    // With no rows, nothing is written and the user is asked for a file name straight away. A
    // failed write shows `CannotSave` and then asks, offering the name tried. An empty name ends
    // the loop with false.
    for (;;) {
        if (!lines.isEmpty()) {
            if (WriteLanguageFile(fileName, lines)) break;
            FView.ShowError(FTexts.CannotSave);
        }
        fileName = FView.ChooseSaveFile(FTexts.SaveDialogTitle, fileName);
        if (fileName.isEmpty()) return false;
    }
    if (savedFile) *savedFile = fileName;
    // The upload question is asked only when the saved file can be found on disk.
    if (QFileInfo(fileName).isFile() && FView.AskYesNo(FTexts.SendQuestion))
        TTranslationUpload::SendLanguageFile(TargetLanguage(), fileName, FAppName, FAppVer, FUrlHome, FView, FTexts);
    return true;
}

} // namespace tallyrix
