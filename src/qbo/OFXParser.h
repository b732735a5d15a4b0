#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

namespace tallyrix {

class TParsedAccount;
class TParsedTransaction;

// The QBO writer: turns reviewed transactions into an OFX 1.02 SGML document for QuickBooks Web
// Connect, one whole line at a time appended to a list the caller owns. It never touches files;
// EncodeDocument gives the bytes to save.
//
// A document is written in this order: AddOFXHeader; per group of account types (bank types,
// credit card, investment) AddAccountTypeHeader, then for each run of one account's transactions
// AddAccountHeader, AddTransaction for each, AddAccountFooter; then AddAccountTypeFooter (and
// OFXSecurities after the investment group); finally AddOFXFooter.
//
// No instances: the settings are process-wide values that the saving code sets before each save
// and that keep their values afterwards. "Now" comes from TClock. Used from one thread only
// (AddTransactionsBytes runs a second one of its own while it works).
class TOFXParser {
public:
    TOFXParser() = delete;

    // --- Document -------------------------------------------------------------------------------

    // Header block and sign-on block; INTU.BID is written when INTUBID is not blank. Starts a new
    // document: the FITIDs remembered for the previous one are forgotten, and the zone suffix of
    // the document's dates is fixed until AddOFXFooter.
    static void AddOFXHeader(QStringList& OFXLines, const QString& INTUBID);
    // Start and end tag of the message set for the statement kind of A's final account type.
    static void AddAccountTypeHeader(QStringList& OFXLines, const TParsedAccount* A);
    static void AddAccountTypeFooter(QStringList& OFXLines, const TParsedAccount* A);
    // Opening of one statement: status, currency, account aggregate, start of the transaction list.
    static void AddAccountHeader(QStringList& OFXLines, const TParsedAccount* A);
    // End of the transaction list, ledger balance (bank and credit card), end of the statement.
    static void AddAccountFooter(QStringList& OFXLines, const TParsedAccount* A);
    // One transaction record, or one record per non-zero split part of a split parent. Stores the
    // cleaned check number back into T, and fills the date, payee and memo of the parts it writes.
    static void AddTransaction(QStringList& OFXLines, TParsedTransaction* T);
    // The same record as bytes appended to out: what EncodeLines gives for the lines AddTransaction
    // appends (every line followed by CR LF, in the code page of encodingName), without a string
    // per line. For saving large documents.
    static void AddTransactionBytes(QByteArray& out, TParsedTransaction* T, const QString& encodingName);
    // The records of Ts (none null; in order, inside the statement opened last) as AddTransactionBytes
    // appends them one after the other; whenever out holds flushSize bytes it is handed to write
    // and emptied. A long list is formatted in pieces on a second thread as well, and those pieces
    // go to write as they are, after what out held. The same bytes as one by one; only the
    // moments read from the clock for generated references may differ.
    static void AddTransactionsBytes(QByteArray& out, const std::vector<TParsedTransaction*>& Ts,
                                     const QString& encodingName, qsizetype flushSize,
                                     const std::function<void(const QByteArray&)>& write);
    // The (empty) security list that follows the investment message set.
    static void OFXSecurities(QStringList& OFXLines, const QStringList& LSecurities);
    // The closing "</OFX>".
    static void AddOFXFooter(QStringList& OFXLines);
    // What the writer shortened or replaced in the document begun by the last AddOFXHeader to keep
    // it within the limits of OFX 1.02, one sentence per change: an ACCTID over 22 digits (its
    // last 22 kept), a MEMO over 255 characters, a CURDEF that is no currency code (the default
    // currency written instead), a BANKID over 9 characters (its first 9 kept). Empty when
    // nothing was changed.
    static QStringList WriterNotes();

    // The bytes of a finished document: every line followed by CR LF, the last one too, in the
    // code page that the encoding name stands for: "Unicode" UTF-8 with byte-order mark, "Hebrew"
    // Windows-1255, "Japanese" Windows-932, anything else ("Western") Windows-1252, as its header says.
    // A character the code page cannot hold becomes its best-fit replacement or "?".
    static QByteArray EncodeDocument(const QStringList& lines, const QString& encodingName);
    // The same without the byte-order mark: for a document encoded piece by piece.
    static QByteArray EncodeLines(const QStringList& lines, const QString& encodingName);

    // --- Elements -------------------------------------------------------------------------------

    // Appends OFXTag (e.g. "<TRNAMT>") followed by value, or nothing when value is blank. The
    // value loses its leading and trailing blanks and control characters; inside it, "<" and ">"
    // are deleted, control characters become spaces and "&" is written as "&amp;", so that no
    // value breaks the SGML line or starts markup. CloseThisTag appends the end tag on the line.
    static void AddOFXTag(QStringList& OFXLines, const QString& OFXTag, const QString& value,
                          bool CloseThisTag = false);
    // The element line of a transaction field: as AddOFXTag, without end tag.
    static void TransactionItemToOFX(QStringList& OFXLines, const QString& OFXType, const QString& OFXValue);

    // Date text "yyyyMMddHHmmss.000[offset]": the local date and time of d, then OFXZoneSuffix.
    // d = 0 and dates that cannot be written give now. A non-empty ADateFormat (a QDateTime
    // pattern) replaces the date part.
    static QString OFXDateToStr(double d, const QString& ADateFormat = QString());
    // The zone suffix of the date text, e.g. "[-5]": the whole hours of the local UTC offset
    // (truncated toward zero, at most 12) in effect when the document being written was started
    // by AddOFXHeader; outside a document (after AddOFXFooter), the offset now.
    static QString OFXZoneSuffix();
    // Amount text with two decimals (half away from zero), no grouping and the decimal separator
    // in force for the save (see SetDecimalSeparator).
    static QString OFXAmountToStr(double amount);

    // Under the encoding "Western": s reduced to 7-bit ASCII by best fit (é -> e, unknown -> "?"),
    // every control character made a space. Under any other encoding: s unchanged.
    static QString NormalizeASCII(const QString& s);
    // The digits 0 to 9 of s, in order.
    static QString CleanAccountID(const QString& s);
    // OFX account-type word of a raw account-type text: CHECKING, CREDITCARD, INVESTMENT,
    // CREDITLINE or SAVINGS (CHECKING for everything else).
    static QString OFXAccountType(const QString& RawAccountType);
    // Replaces list with the currency codes the user can pick.
    static void FillCurrencies(QStringList& list);

    // --- Settings -------------------------------------------------------------------------------

    static void SetEncoding(const QString& encoding);
    static QString Encoding();
    static void SetDefaultCurrency(const QString& s);
    static QString GetDefaultCurrency();
    static void SetForceCurrency(bool Force, const QString& Currency);
    static bool ForceCurrency();
    // Stored trimmed; blank stores "122000661".
    static void SetDefaultBankID(const QString& s);
    static QString GetDefaultBankID();
    static void SetBranchID(const QString& value);
    static QString BranchID();
    static QString GetDefaultAccountID();
    static QString GetDefaultAccountType();
    // The closing balance to write instead of the accounts' own (when not 0).
    static void SetBalance(double value);
    static double Balance();
    static bool BalanceGiven();
    static void SetLimitMemo(bool value, int limit);
    static int LimitMemo();
    static void SetDeterministicReference(bool value);
    static bool DeterministicReference();
    static void SetNonNumericChecks(bool value);
    static bool NonNumericChecks();
    static void MakeSplitTransactionsSeparate(bool value);
    static bool SplitTransactionsSeparate();
    // Decimal separator of the amounts. A null QChar (the initial value) means the platform's
    // separator as it is at the moment of writing.
    static void SetDecimalSeparator(QChar separator);
    static QChar DecimalSeparator();
    // How many unique references the process has generated so far.
    static std::uint32_t ReferenceCounter();

    // Test hook: every setting back to its initial value, and the per-document state cleared. The
    // reference counter is process-wide and keeps counting.
    static void ResetSettings();
};

} // namespace tallyrix
