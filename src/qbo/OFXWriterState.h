#pragma once

#include <QChar>
#include <QHash>
#include <QSet>
#include <QString>
#include <cstdint>
#include <unordered_map>

namespace tallyrix {

class TParsedAccount;

namespace ofxwriter {

// Process-wide state of the QBO writer, shared by its source files; not for other callers.

inline const QString kWestern = QStringLiteral("Western");
inline const QString kInitialCurrency = QStringLiteral("USD");
inline const QString kInitialBankID = QStringLiteral("122000661");
inline const QString kInitialAccountID = QStringLiteral("10000001");
inline const QString kInitialAccountType = QStringLiteral("CHECKING");
constexpr int kInitialMemoLimit = 155;

// The writer settings with their values at program start.
struct WriterSettings {
    QString encoding = kWestern;
    QString defaultCurrency = kInitialCurrency;
    bool forceCurrency = false;
    QString defaultBankID = kInitialBankID;
    QString branchID;
    QString defaultAccountID = kInitialAccountID;
    QString defaultAccountType = kInitialAccountType;
    double balance = 0;
    bool balanceGiven = false;
    int memoLimit = kInitialMemoLimit;
    bool deterministicReference = false;
    bool nonNumericChecks = true;
    bool splitSeparate = true;
    QChar decimalSeparator; // null: the platform's separator at the moment of writing
};

enum class StatementKind { Bank, CreditCard, Investment };

// The FITIDs written for one account in the current document, so that none repeats.
struct AccountFitids {
    QSet<QString> used;
    QHash<QString, int> nextSuffix; // per FITID met again: the number its next repetition gets
};

// What the writer remembers while one document is written; AddOFXHeader starts it afresh.
struct DocumentState {
    std::unordered_map<const TParsedAccount*, AccountFitids> fitids;
    const TParsedAccount* statementAccount = nullptr; // of the statement opened last
    bool statementOpen = false;
    StatementKind statementKind = StatementKind::Bank;
    // Zone suffix of every date of the document, fixed when it starts (empty between documents):
    // the dates of one file carry one offset, and the clock is asked once, not once per row.
    QString zoneSuffix;
};

WriterSettings& Settings();
DocumentState& Document();
// Unique references generated in this process; never reset.
std::uint32_t& ReferenceCounter();

} // namespace ofxwriter
} // namespace tallyrix
