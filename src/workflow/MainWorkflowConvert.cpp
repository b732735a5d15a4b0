// "Convert": the checked rows in the order shown, the output settings handed to the writer, the
// output encoding that holds their letters, and the QBO document assembled account by account and
// written to its file as it is made.

#include "workflow/MainWorkflow.h"

#include "model/ParsedAccount.h"
#include "model/ParsedTransaction.h"
#include "parsing/AmountHelper.h"
#include "platform/FileIO.h"
#include "platform/Prefetch.h"
#include "qbo/OFXParser.h"
#include "qbo/OutputEncoding.h"
#include "workflow/MainMessage.h"

#include <algorithm>

namespace tallyrix {

namespace {

// Account-type groups of the document, in the order they are written.
constexpr std::initializer_list<std::uint8_t> kBankTypes = {1, 8, 7, 3, 5, 6};
constexpr std::initializer_list<std::uint8_t> kCreditCardTypes = {2};
constexpr std::initializer_list<std::uint8_t> kInvestmentTypes = {4};

// The file name of path with the extension replaced (or appended).
QString ChangeFileExt(const QString& path, const QString& extension) {
    const qsizetype slash = path.lastIndexOf(u'/');
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > slash && dot >= 0) return path.left(dot) + extension;
    return path + extension;
}

} // namespace

std::vector<TParsedTransaction*> TMainWorkflow::PrepareTransactionList() const {
    std::vector<TParsedTransaction*> list;
    for (const TGridRow& r : FRows)
        if (r.Checked && r.Transaction) list.push_back(r.Transaction);
    return list;
}

QString TMainWorkflow::ProposeOutputFileName() const {
    const QString text = FFileName;
    QString base;
    if (!text.isEmpty() && text != FileNamePlaceholder()) {
        const QString name = FileNameOf(text);
        const qsizetype dot = name.lastIndexOf(u'.');
        base = dot >= 0 ? name.left(dot) : name;
    }
    if (base.isEmpty()) base = QStringLiteral("file1.qbo");
    QString proposal = ChangeFileExt(base, QStringLiteral(".qbo"));
    if (FileNameOf(text).toUpper() == proposal.toUpper())
        proposal = ChangeFileExt(proposal, QString()) + QStringLiteral("-new.qbo");
    return proposal;
}

void TMainWorkflow::ApplyOutputSettings() {
    TOFXParser::SetLimitMemo(true, 155);
    // The encoding of a save that picks its own is settled by SaveOFXFile.
    TOFXParser::SetEncoding(FOptions.OutputEncoding.isEmpty() ? OutputEncodings().first()
                                                              : FOptions.OutputEncoding);
    double balance = 0;
    if (!FOptions.Balance.trimmed().isEmpty() && !TryParseAmount(FOptions.Balance, balance, false))
        balance = 0;
    TOFXParser::SetBalance(balance);
    TOFXParser::SetDecimalSeparator(QChar(u'.'));
    TOFXParser::SetDefaultCurrency(FOptions.Currency);
    TOFXParser::SetForceCurrency(FOptions.ForceCurrency, FOptions.Currency);
    TOFXParser::SetDefaultBankID(FOptions.BankID);
    TOFXParser::SetNonNumericChecks(true);
    TOFXParser::SetBranchID(FOptions.BranchID);
    TOFXParser::SetDeterministicReference(FOptions.DeterministicReference);
    TOFXParser::MakeSplitTransactionsSeparate(true);
}

void TMainWorkflow::Convert() {
    if (PrepareTransactionList().empty()) return;
    if (FOptions.SaveFolder.isEmpty()) FOptions.SaveFolder = FolderOf(FFileName);
    QString chosen = FView.ChooseOutputFile(FOptions.SaveFolder, ProposeOutputFileName());
    if (chosen.isEmpty()) return;
    chosen = ChangeFileExt(chosen, QStringLiteral(".qbo"));
    FOptions.SavePath = chosen;
    FOptions.SaveFolder = FolderOf(chosen);
    ApplyOutputSettings();
    const bool ok = SaveOFXFile(chosen);
    if (ok && FOptions.OutputEncoding.isEmpty() && FSavedEncoding != OutputEncodings().first()) {
        // The window tells which encoding the file took when it is not the usual one.
        QStringList help = {kEncodingPicked.arg(FSavedEncoding)};
        help += FOutputNotices;
        SetHelpText(help.join(u' '));
    }
    if (ok && FOptions.OpenAfterSave) FView.OpenDocument(chosen);
    TOFXParser::SetDecimalSeparator(QChar()); // the system's separator again
    FAccounts.MemorizeAccountMapping();
}

TMainWorkflow::TEncodingFit TMainWorkflow::FitOutputEncoding() const {
    TEncodingFit fit;
    fit.Encoding = FOptions.OutputEncoding;
    fit.Automatic = fit.Encoding.isEmpty();
    // Unicode holds every letter: nothing to look at.
    if (fit.Encoding == QLatin1String("Unicode")) return fit;
    const bool splitSeparate = TOFXParser::SplitTransactionsSeparate();
    // Rows are written when their account's final type belongs to a group (not 0); that type is
    // worked out from the account's text once per run of its rows.
    const TParsedAccount* typed = nullptr;
    std::uint8_t typedType = 0;
    unsigned needs = 0;
    // Rows whose transaction is asked for ahead, and (half as far) whose payee and memo texts are.
    constexpr std::size_t kAhead = 16;
    for (std::size_t i = 0, count = FRows.size(); i < count; ++i) {
        if (i + kAhead < count) PrefetchForRead(FRows[i + kAhead].Transaction, sizeof(TParsedTransaction));
        if (i + kAhead / 2 < count) {
            if (const TParsedTransaction* next = FRows[i + kAhead / 2].Transaction) {
                PrefetchForRead(next->MappedPayee().constData());
                PrefetchForRead(next->Memo().constData());
            }
        }
        const TGridRow& r = FRows[i];
        if (!r.Checked || !r.Transaction) continue;
        const TParsedAccount* A = r.Transaction->Account();
        if (!A) continue;
        if (A != typed) {
            typed = A;
            typedType = A->FinalAccountType();
        }
        if (typedType == 0) continue;
        const unsigned row = TOutputEncoding::RecordNeeds(*r.Transaction, splitSeparate);
        if (row == 0) continue;
        needs |= row;
        if (!fit.Automatic && TOutputEncoding::Loses(row, fit.Encoding)) {
            if (fit.LosingCount++ < kNamedRows) fit.LosingRows.push_back(static_cast<int>(i + 1));
        }
    }
    // The encoding picked holds every letter of the rows, so none of them loses any.
    if (fit.Automatic) fit.Encoding = TOutputEncoding::Choose(needs);
    return fit;
}

QString TMainWorkflow::LostLettersMessage(const TEncodingFit& fit) {
    if (fit.LosingCount == 0) return QString();
    QStringList rows;
    for (const int row : fit.LosingRows)
        rows.append(QString::number(row));
    if (fit.LosingCount > static_cast<qsizetype>(fit.LosingRows.size()))
        rows.append(kMoreRows.arg(fit.LosingCount - static_cast<qsizetype>(fit.LosingRows.size())));
    QString list = rows.takeLast();
    if (!rows.isEmpty()) list = kListEnd.arg(rows.join(QStringLiteral(", ")), list);
    return (fit.LosingCount == 1 ? kRowLosesLetters : kRowsLoseLetters).arg(list, fit.Encoding);
}

bool TMainWorkflow::SaveOFXFile(const QString& aFileName) {
    const TEncodingFit fit = FitOutputEncoding();
    FSavedEncoding = fit.Encoding;
    FOutputNotices.clear();
    TOFXParser::SetEncoding(FSavedEncoding);
    // The document is encoded and handed to the file while it is assembled (see
    // PrepareOFXAccountType), so that a large statement never holds all its lines, nor all its
    // bytes, at once; the old file stays as it was until the last byte is on the disk.
    TAtomicFileWriter writer(aFileName);
    writer.Write(TOFXParser::EncodeDocument(QStringList(), FSavedEncoding));
    FOutput = &writer;
    QStringList lines;
    TOFXParser::AddOFXHeader(lines, FOptions.INTUBID);
    // The rows are gone through once more for each other group only when there is a row of it.
    bool otherTypes = false;
    PrepareOFXAccountType(lines, kBankTypes, &otherTypes);
    if (otherTypes) {
        PrepareOFXAccountType(lines, kCreditCardTypes);
        PrepareOFXAccountType(lines, kInvestmentTypes);
    }
    TOFXParser::AddOFXFooter(lines);
    writer.Write(TOFXParser::EncodeLines(lines, FSavedEncoding));
    FOutput = nullptr;
    lines.clear();
    if (!writer.Commit()) {
        FView.ShowMessage(kCannotSave, TMessageIcon::Plain);
        return false;
    }
    const QString lost = LostLettersMessage(fit);
    if (!lost.isEmpty()) FOutputNotices.append(lost);
    const QStringList notes = TOFXParser::WriterNotes();
    if (!notes.isEmpty()) FOutputNotices.append(QStringLiteral("Changed to fit OFX: ") + notes.join(u' '));
    if (!FOutputNotices.isEmpty()) {
        FHelpText = FOutputNotices.join(u' ');
        FView.ShowOutputNotices(FOutputNotices);
    }
    return true;
}

void TMainWorkflow::PrepareOFXAccountType(QStringList& OFXLines, std::initializer_list<std::uint8_t> ATypes,
                                          bool* otherTypes) const {
    bool typeOpen = false;
    const TParsedAccount* current = nullptr;
    const auto inGroup = [&](std::uint8_t t) {
        return std::find(ATypes.begin(), ATypes.end(), t) != ATypes.end();
    };
    // While a file is saved, the records go to it as bytes (AddTransactionsBytes) behind the lines
    // written before them; the lines of statement openings and closings stay in OFXLines until
    // the next record, and the caller writes what is left in it after the last one. The records
    // of one statement are gathered and written together, so that a long statement can be
    // formatted on two threads.
    QByteArray bytes;
    constexpr qsizetype kFlushSize = 1 << 18;
    if (FOutput) bytes.reserve(kFlushSize + 4096);
    std::vector<TParsedTransaction*> records;
    if (FOutput) records.reserve(FRows.size());
    const auto writeRecords = [&] {
        if (records.empty()) return;
        TOFXParser::AddTransactionsBytes(bytes, records, FSavedEncoding, kFlushSize,
                                         [this](const QByteArray& block) { FOutput->Write(block); });
        records.clear();
    };
    // The final type of an account is worked out from its text: once per run of its rows.
    const TParsedAccount* typed = nullptr;
    std::uint8_t typedType = 0;
    constexpr std::size_t kAhead = 16; // rows whose transaction is asked for ahead
    for (std::size_t i = 0, count = FRows.size(); i < count; ++i) {
        if (i + kAhead < count) PrefetchForRead(FRows[i + kAhead].Transaction);
        const TGridRow& r = FRows[i];
        if (!r.Checked || !r.Transaction) continue;
        const TParsedAccount* A = r.Transaction->Account();
        if (!A) continue;
        if (A != typed) {
            typed = A;
            typedType = A->FinalAccountType();
        }
        if (!inGroup(typedType)) {
            if (otherTypes) *otherTypes = true;
            continue;
        }
        if (!typeOpen) {
            TOFXParser::AddAccountTypeHeader(OFXLines, A);
            typeOpen = true;
        }
        if (A != current) {
            writeRecords();
            if (current) TOFXParser::AddAccountFooter(OFXLines, current);
            current = A;
            TOFXParser::AddAccountHeader(OFXLines, A);
        }
        if (!FOutput) {
            TOFXParser::AddTransaction(OFXLines, r.Transaction);
            continue;
        }
        if (!OFXLines.isEmpty()) {
            bytes += TOFXParser::EncodeLines(OFXLines, FSavedEncoding);
            OFXLines.clear();
        }
        records.push_back(r.Transaction);
    }
    writeRecords();
    if (!bytes.isEmpty()) FOutput->Write(bytes);
    if (current) TOFXParser::AddAccountFooter(OFXLines, current);
    if (typeOpen) {
        TOFXParser::AddAccountTypeFooter(OFXLines, current);
        // The security list belongs after the investment message set only.
        if (inGroup(4)) TOFXParser::OFXSecurities(OFXLines, QStringList());
    }
}

void TMainWorkflow::INTUBIDEdited(const QString& text) {
    const QString value = text.trimmed();
    if (value.isEmpty() || FOptions.INTUBIDList.contains(value)) return;
    FOptions.INTUBIDList.prepend(value);
    while (FOptions.INTUBIDList.size() > 10)
        FOptions.INTUBIDList.removeLast();
}

} // namespace tallyrix
