#pragma once

// Shared by the writer tests: a fixture with a fixed clock and fresh settings, builders for
// accounts and transactions, and the document assembly that the saving code performs.

#include "model/ParsedTransaction.h"
#include "platform/Clock.h"
#include "platform/Regional.h"
#include "qbo/OFXParser.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <gtest/gtest.h>
#include <initializer_list>
#include <ostream>
#include <vector>

// Readable failure output for Qt's text types.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& list, std::ostream* os) {
    *os << "\n  " << list.join(QStringLiteral("\n  ")).toStdString();
}

namespace tallyrix::ofxtest {

// Local "now" of every test: 5 March 2024 14:07:09.123, at UTC-5.
inline const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9, 123));
constexpr int kOffsetSeconds = -5 * 3600;

inline double Ole(int y, int m, int d, int h = 13, int min = 0, int s = 0) {
    return TClock::ToOle(QDateTime(QDate(y, m, d), QTime(h, min, s)));
}

class WriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ReleaseModelRegistries();
        TOFXParser::ResetSettings();
        TClock::SetNow(kNow);
        TClock::SetUtcOffsetSeconds(kOffsetSeconds);
        FSavedDecimal = TRegional::DecimalSeparator();
        FSavedAnsi = TRegional::AnsiCodePage();
        TRegional::SetDecimalSeparator(QChar(u'.'));
        TRegional::SetAnsiCodePage(1252);
    }
    void TearDown() override {
        ReleaseModelRegistries();
        TOFXParser::ResetSettings();
        TClock::Reset();
        TRegional::SetDecimalSeparator(FSavedDecimal);
        TRegional::SetAnsiCodePage(FSavedAnsi);
    }

    // An account of the registry (destroyed with its transactions by ReleaseModelRegistries).
    static TParsedAccount* Account(const QString& id, std::uint8_t type,
                                   const QString& currency = QString()) {
        TParsedAccount* a = TParsedAccount::Create(QStringLiteral("statement.csv"));
        a->SetAccountID(id);
        a->SetAccountType(type);
        a->SetCurrency(currency);
        return a;
    }

    // A transaction attached to a (owned by it from then on).
    static TParsedTransaction* Row(TParsedAccount* a, double date, double amount, const QString& payee,
                                   const QString& memo = QString(), const QString& check = QString()) {
        auto* t = new TParsedTransaction;
        a->AddTransaction(t);
        t->SetDate(date);
        t->SetAmount(amount);
        t->SetPayee(payee);
        t->SetMemo(memo);
        t->SetCheckNum(check);
        return t;
    }

    // The document the saving code assembles from grid rows: header, the bank group, the credit
    // card group, the investment group followed by the security list, footer.
    static QStringList Document(const std::vector<TParsedTransaction*>& rows,
                                const QString& intuBid = "3000") {
        QStringList lines;
        TOFXParser::AddOFXHeader(lines, intuBid);
        const std::initializer_list<std::uint8_t> groups[] = {{1, 8, 7, 3, 5, 6}, {2}, {4}};
        for (const auto& types : groups) {
            bool typeOpen = false;
            TParsedAccount* current = nullptr;
            for (TParsedTransaction* t : rows) {
                TParsedAccount* a = t->Account();
                const std::uint8_t type = a->FinalAccountType();
                if (std::find(types.begin(), types.end(), type) == types.end()) continue;
                if (!typeOpen) {
                    TOFXParser::AddAccountTypeHeader(lines, a);
                    typeOpen = true;
                }
                if (a != current) {
                    if (current) TOFXParser::AddAccountFooter(lines, current);
                    current = a;
                    TOFXParser::AddAccountHeader(lines, a);
                }
                TOFXParser::AddTransaction(lines, t);
            }
            if (current) TOFXParser::AddAccountFooter(lines, current);
            if (typeOpen) {
                TOFXParser::AddAccountTypeFooter(lines, current);
                if (*types.begin() == 4) TOFXParser::OFXSecurities(lines, {});
            }
        }
        TOFXParser::AddOFXFooter(lines);
        return lines;
    }

private:
    QChar FSavedDecimal;
    int FSavedAnsi = 1252;
};

// The values of the element lines "<TAG>value" of lines, in document order.
inline QStringList Values(const QStringList& lines, const QString& tag) {
    const QString start = QLatin1Char('<') + tag + QLatin1Char('>');
    QStringList out;
    for (const QString& line : lines)
        if (line.startsWith(start)) out.append(line.mid(start.size()));
    return out;
}

} // namespace tallyrix::ofxtest
