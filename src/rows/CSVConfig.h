#pragma once

#include <QByteArrayView>
#include <QChar>
#include <QString>
#include <QStringList>

#include <vector>

namespace tallyrix {

// How to read one statement table: where it starts, whether that line is a header, the field
// separator, and for every transaction field the name of the source column that feeds it (see
// GetColumnNames; an empty name means not mapped). A plain value, copied whole.
struct TCSVConfig {
    QString CDateFormat; // "m/d/y", "d/m/y" or "y/m/d"
    QString DateField;
    QString MemoField;
    QString CheckField;
    QString AmountField;
    QString AmountInField;
    QString AmountOutField;
    QString ReferenceField;
    QString Reference2Field;
    QString AccountField;
    QString AccountIDField;
    QString AccountTypeField;
    QString AddressField;
    QString CategoryField;
    QString TagField;
    QString ClassField;
    QString IIFTypeField;
    QString Memo2Field;
    QString ClearedField;
    QString ReimbursedField;
    QString InvestmentActionField;
    QString SecurityNameField;
    QString PriceField;
    QString QuantityField;
    QString CommissionField;
    QString AmountTransferredField;
    QString CurrencyField;
    QString BankIDField;
    QString ColumnTypeField;
    bool CHasHeader = false;
    QChar CFieldSeparator;
    int StartLine = 0;
    bool ReadyWithoutReview = false;
    // The money columns are in a currency written in whole units: a point or comma before groups
    // of three digits groups thousands ('1,980' is 1980). Decided by detection from the file's own
    // evidence; profiles do not store it.
    bool WholeUnitAmounts = false;
    QString Split1Field;
    QString Split2Field;
    QString Split3Field;
    QString Split4Field;
    QString Split5Field;
    QString Split6Field;
    QString Split7Field;
    QString Split8Field;
    QString BalanceField;
    QString NameField;
    QString NameTypeField;
    QString EntryField;
    QString AdjustmentField;
    QString BillableField;
    QString DescriptionField;
    QString NotesField;
    QString OutputAccountQIFType;
    QString OutputAccountOFXType;
    QString OutputAccountName;
    QString OutputAccountID;
    QString OutputCurrency;
    QString ParentAccountNameField;
    QString ParentAccountIDField;
    QString ParentAccountTypeField;
    QString ParentClassField;
    QString InvItemFIeld;
    QString TickerField;

    // The split column of 1-based index k (1 to 8); null for any other k.
    QString* SplitField(int k);
    const QString* SplitField(int k) const;

    bool operator==(const TCSVConfig&) const = default;
};

// Every column and output field empty, a header on line 1, the system list separator, the current
// date format of the date parser, not ready without review.
void ResetCSVConfig(TCSVConfig& config);
// target := defaults, then StartLine, CFieldSeparator, CHasHeader and CDateFormat of source.
void ClearCSVConfigFields(const TCSVConfig& source, TCSVConfig& target);

// The profile key that stores a text field of the record ("DATE", "AMOUNT", "IN", ...); empty for
// a field no profile stores.
QString ProfileKeyOf(QString TCSVConfig::*field);

// A column field of the record with its profile key.
struct TProfileField {
    QLatin1String Key;
    QString TCSVConfig::*Field;
};
// The column fields (not the output settings) in the order profiles write them.
const std::vector<TProfileField>& ProfileColumnFields();
// Fills config from the KEY=value lines of a profile (already decoded).
void ReadCSVConfig(const QStringList& lines, TCSVConfig& config);
// Replaces lines with the profile lines of config, in the fixed key order.
void WriteCSVConfig(const TCSVConfig& config, QStringList& lines);
// The column names of a source (header texts, or "Field" + 1-based position; widened by the line
// after the start line only; made unique by appending the 0-based position). False, with no
// names, when the source has fewer lines than StartLine.
bool GetColumnNames(const QStringList& sourceLines, QStringList& names, const TCSVConfig& config);

// Profile files (KEY=value lines, extension ".csvmap").
// Reads a profile file: byte-order mark (UTF-8, UTF-16 LE/BE), else the system ANSI code page;
// lines end at CR, LF or CR LF. False when the file cannot be read (lines then empty).
bool ReadProfileFile(const QString& fileName, QStringList& lines);
// The decoding step of ReadProfileFile on bytes already read: replaces lines with the decoded lines.
void DecodeProfileLines(QByteArrayView bytes, QStringList& lines);
// Writes lines in the system ANSI code page without byte-order mark, each ending in CR LF, through
// a temporary file renamed over the old one; lines the code page cannot hold exactly make it a
// UTF-8 file with a byte-order mark instead. False when it could not be written.
bool WriteProfileFile(const QString& fileName, const QStringList& lines);
// The folder "CSV Mappings" beside the maker store's file (see OpenSettingsStores).
QString ProfilesFolder();
// Creates the profiles folder with any missing parents; false when that fails.
bool EnsureProfilesFolder();
// Names (file names without ".csvmap") of the profiles in folder, sorted.
QStringList ListProfileNames(const QString& folder);
// The file of a profile name in folder.
QString ProfileFileName(const QString& folder, const QString& profileName);
// "Mapping" + the first number from 1 up for which folder holds no such profile.
QString ProposeProfileName(const QString& folder);

// True when the mapping names a date column or an amount column (one amount, money in or money
// out): without either no row can be read as a transaction.
bool MapsDateOrAmount(const TCSVConfig& config);

} // namespace tallyrix
