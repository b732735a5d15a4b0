// The texts of a row that are neither amounts nor names: whether a cell is the caption of a
// balance or turnover line, and how a date cell is read.
#include "rows/CSVRow.h"

#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/TextScan.h"
#include "platform/Clock.h"

#include <QDate>
#include <QRegularExpression>
#include <array>
#include <cstdint>
#include <vector>

namespace tallyrix::detail {

namespace {

// Captions of balance and turnover lines that statements mix into their rows, in upper case. A
// text cell that is one of them, maybe followed by a date, an amount or a few linking words
// ("Ending balance as of 12/31/2020"), marks a line that is no transaction, dated or not.
constexpr const char16_t* kBalanceCaptions[] = {
    u"OPENING BALANCE",
    u"CLOSING BALANCE",
    u"BEGINNING BALANCE",
    u"ENDING BALANCE",
    u"STARTING BALANCE",
    u"START BALANCE",
    u"PREVIOUS BALANCE",
    u"BALANCE BROUGHT FORWARD",
    u"BALANCE CARRIED FORWARD",
    u"BALANCE FORWARD",
    u"BROUGHT FORWARD",
    u"CARRIED FORWARD",
    u"SALDO",
    u"SALDO ANTERIOR",
    u"SALDO INICIAL",
    u"SALDO FINAL",
    u"SALDO INIZIALE",
    u"SALDO FINALE",
    u"SALDO POCZĄTKOWE",
    u"SALDO KOŃCOWE",
    u"ANFANGSSALDO",
    u"ENDSALDO",
    u"SCHLUSSSALDO",
    u"KONTOSTAND",
    u"ALTER KONTOSTAND",
    u"NEUER KONTOSTAND",
    u"SOLDE",
    u"ANCIEN SOLDE",
    u"NOUVEAU SOLDE",
    u"SOLDE INITIAL",
    u"SOLDE FINAL",
    u"SOLDE PRÉCÉDENT",
    u"BEGINSALDO",
    u"EINDSALDO",
    u"OPENINGSALDO",
    u"AFSLUITINGSALDO",
    u"STARTSALDO",
    u"SLUTSALDO",
    u"PRIMOSALDO",
    u"ULTIMOSALDO",
    u"ZŮSTATEK",
    u"POČÁTEČNÍ ZŮSTATEK",
    u"KONEČNÝ ZŮSTATEK",
    u"NYITÓ EGYENLEG",
    u"ZÁRÓ EGYENLEG",
    u"LIKUTIS",
    u"LIKUTIS PRADŽIAI",
    u"LIKUTIS PABAIGAI",
    u"APYVARTA",
    u"TURNOVER",
    u"TOTAL TURNOVER",
    u"UMSATZSUMME",
    // Norwegian, Danish, Swedish, Finnish
    u"INNGÅENDE SALDO",
    u"UTGÅENDE SALDO",
    u"SALDO FRA FORRIGE UTSKRIFT",
    u"SALDO FRA FORRIGE KONTOUTSKRIFT",
    u"OVERFØRT SALDO",
    u"SALDO OVERFØRT",
    u"INGÅENDE SALDO",
    u"INGÅENDE BALANS",
    u"UTGÅENDE BALANS",
    u"ALKUSALDO",
    u"LOPPUSALDO",
    // Estonian, Latvian
    u"ALGSALDO",
    u"LÕPPSALDO",
    u"KÄIVE",
    u"SĀKUMA ATLIKUMS",
    u"BEIGU ATLIKUMS",
    u"ATLIKUMS",
    u"APGROZĪJUMS",
    // Russian, Ukrainian
    u"ОСТАТОК",
    u"ВХОДЯЩИЙ ОСТАТОК",
    u"ИСХОДЯЩИЙ ОСТАТОК",
    u"ОСТАТОК НА НАЧАЛО",
    u"ОСТАТОК НА КОНЕЦ",
    u"САЛЬДО",
    u"ВХОДЯЩЕЕ САЛЬДО",
    u"ИСХОДЯЩЕЕ САЛЬДО",
    u"ИТОГО",
    u"ИТОГО ОБОРОТОВ",
    u"ОБОРОТЫ",
    u"ЗАЛИШОК",
    u"ВХІДНИЙ ЗАЛИШОК",
    u"ВИХІДНИЙ ЗАЛИШОК",
    u"ЗАЛИШОК НА ПОЧАТОК",
    u"ЗАЛИШОК НА КІНЕЦЬ",
    u"РАЗОМ",
    u"ОБОРОТИ",
    // Chinese (simplified, traditional), Japanese, Korean
    u"期初余额",
    u"期末余额",
    u"上期余额",
    u"承前页",
    u"合计",
    u"本页合计",
    u"本期合计",
    u"总计",
    u"小计",
    u"期初餘額",
    u"期末餘額",
    u"合計",
    u"總計",
    u"小計",
    u"前日残高",
    u"前回残高",
    u"繰越残高",
    u"前月繰越",
    u"次月繰越",
    u"기초잔액",
    u"기말잔액",
    u"이월잔액",
    u"합계",
    u"소계",
    u"총계",
    // Greek (with and without accents), Thai
    u"ΑΡΧΙΚΌ ΥΠΌΛΟΙΠΟ",
    u"ΤΕΛΙΚΌ ΥΠΌΛΟΙΠΟ",
    u"ΥΠΌΛΟΙΠΟ ΑΠΌ ΜΕΤΑΦΟΡΆ",
    u"ΣΎΝΟΛΟ",
    u"ΑΡΧΙΚΟ ΥΠΟΛΟΙΠΟ",
    u"ΤΕΛΙΚΟ ΥΠΟΛΟΙΠΟ",
    u"ΥΠΟΛΟΙΠΟ ΑΠΟ ΜΕΤΑΦΟΡΑ",
    u"ΣΥΝΟΛΟ",
    u"ยอดยกมา",
    u"ยอดยกไป",
    u"รวม",
};
// Words that may follow a balance caption ("as of", "per", "am"; Russian and Ukrainian "на",
// "за", "по" and "period", "day", "date" as in "Итого за период", "Остаток на 01.01.2024").
constexpr const char16_t* kBalanceLinkWords[] = {
    u"AS", u"OF", u"AT", u"ON", u"PER", u"AM", u"VOM",    u"ZUM",     u"AU",     u"DU",      u"AL",  u"DEL",
    u"AD", u"KE", u"NA", u"НА", u"ЗА",  u"ПО", u"ПЕРИОД", u"ПЕРИОДА", u"ПЕРІОД", u"ПЕРІОДУ", u"ДНЯ", u"ДАТУ",
};

// What follows a balance caption: nothing, or blanks, digits and marks (a date, an amount) and
// linking words or month names (any letter case), never another word right after the caption.
bool OnlyBalanceSuffix(QStringView rest) {
    if (!rest.isEmpty() && rest.front().isLetterOrNumber() && !rest.front().isDigit()) return false;
    qsizetype i = 0;
    while (i < rest.size()) {
        if (!rest[i].isLetter()) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < rest.size() && rest[j].isLetter())
            ++j;
        const QStringView word = rest.sliced(i, j - i);
        bool allowed = false;
        for (const char16_t* link : kBalanceLinkWords)
            allowed = allowed || word.compare(QStringView(link), Qt::CaseInsensitive) == 0;
        if (!allowed && TDateHelper::LocateMonth(word.toString()) == 0) return false;
        i = j;
    }
    return true;
}

bool g_rowDateMemo = true;

// Memo beginnings of the balance and total lines that statements mix into their rows. Such a row
// is dropped when it has neither date nor amount. Repeated entries are kept as they are.
constexpr const char16_t* kBalanceRowKeywords[] = {
    u"START BALANCE",
    u"CLOSING TOTAL",
    u"TOTAL OF",
    u"SUBTOTAL",
    u"SALDO AWAL",
    u"SALDO AKHIR",
    u"CLOSING BALANCE",
    u"NEW BALANCE",
    u"OPENING BALANCE",
    u"TOTALS YEAR",
    u"BALANCE BROUGHT FORWARD",
    u"Saldo oorgebring",
    u"Average credit balance",
    u"SALDO ANTERIOR",
    u"SALDO INICIAL",
    u"Openingsaldo",
    u"Afsluitingsaldo",
    u"BALANCE FORWARD",
    u"TOTALS",
    u"TOTAL WITHDRAWALS",
    u"TOTAL DEPOSITS",
    u"NET AMOUNT ACTIVITY",
    u"CLOSING TOTALS",
    u"TOTAL CHECKS",
    u"TOTAL CHECKS PAID",
    u"Votre ancien solde",
    u"Votre nouveau solde",
    u"TOTAL PAYMENT ACTIVITY",
    u"TOTAL PURCHASE ACTIVITY",
    u"TOTAL CHECKS PAID",
    u"Total des opérations",
    u"Nouveau solde",
    u"TOTAL TRANSACTIONS THIS",
    u"TOTAL OTHER",
    u"SALDO INIZIALE",
    u"SALDO FINALE",
    u"TOTAL ATM",
    u"Zůstatek",
    u"ALANCE",
    u"MINIMUM DUE",
    u"PLEASE PAY AT LEAST",
    u"OPEN BALANCE",
    u"CLOSE BALANCE",
    u"RESULTS TOTAL",
    u"TOTAL TRANSACTIONS FOR",
    u"TOTAL PURCHASES",
    u"NET AMOUNT OF MONTHLY",
    u"CLOSING BALANCE",
    u"LESSTHAN",
    u"TOTAL DEBITS",
    u"TOTAL CREDITS",
    u"TOTAL INTEREST",
    u"TOTAL DEPOSIT",
    u"TOTAL WITH",
    u"TOTAL CHAR",
    u"TOTAL PAY",
    u"TOTAL EL",
    u"TOTAL ADD",
    u"TOTAL SUB",
    u"TOTAL NEW",
    u"TOTAL CHE",
    u"TOTAL ATM",
    u"TOTAL FEE",
    u"TOTAL DES",
};
static_assert(std::size(kBalanceRowKeywords) == 64);

// The keywords as one keyword-list text for TMatchHelper, built once.
const QString& BalanceRowKeywordList() {
    static const QString list = [] {
        QString s;
        for (const char16_t* keyword : kBalanceRowKeywords) {
            if (!s.isEmpty()) s += u',';
            s += u'"';
            s += QStringView(keyword);
            s += u'"';
        }
        return s;
    }();
    return list;
}

} // namespace

bool IsBalanceCaption(const QString& text) {
    if (text.isEmpty() || text.size() > 200) return false;
    // Compared in place, ignoring case: every row's memo, payee and date pass here.
    const QStringView trimmed = textscan::trimLow(text);
    if (trimmed.isEmpty()) return false;
    // The captions as views, grouped by the upper-case letter they begin with: most cells begin
    // with none of them and are done after one look, the rest compare with their letter's few.
    struct TCaptions {
        std::array<std::vector<QStringView>, 128> ascii;
        std::vector<QStringView> other;
        TCaptions() {
            for (const char16_t* caption : kBalanceCaptions)
                (caption[0] < 128 ? ascii[caption[0]] : other).emplace_back(caption);
        }
    };
    static const TCaptions captions;
    const auto upperAscii = [](char16_t u) { return u >= u'a' && u <= u'z' ? char16_t(u - 32) : u; };
    const char16_t front = trimmed.front().unicode();
    const char16_t first = front < 128 ? upperAscii(front) : trimmed.front().toUpper().unicode();
    const std::vector<QStringView>& candidates = first < 128 ? captions.ascii[first] : captions.other;
    // The second and third letters settle most candidates without the full comparison: an ASCII
    // letter of the text differs from the caption's when their upper cases differ, or when the
    // caption's is beyond ASCII and folds to no ASCII letter ("POS" is not "POČÁTEČNÍ").
    const auto differsEarly = [&trimmed, &upperAscii](QStringView c) {
        for (qsizetype k = 1; k < 3 && k < c.size() && k < trimmed.size(); ++k) {
            const char16_t t = trimmed[k].unicode();
            const char16_t u = c[k].unicode();
            if (t >= 128) return false; // a letter beyond ASCII may fold to the caption's
            if (u < 128 ? upperAscii(t) != u : QChar::toCaseFolded(char32_t(u)) >= 128) return true;
        }
        return false;
    };
    for (const QStringView c : candidates) {
        if (c.front() != first || differsEarly(c)) continue;
        if (trimmed.startsWith(c, Qt::CaseInsensitive) && OnlyBalanceSuffix(trimmed.sliced(c.size())))
            return true;
    }
    return false;
}

QString DateWithoutTime(const QString& text) {
    // 2020-03-07T10:15:00Z, 2018-03-30 17:47:21, 2021-09-06 6:11:59.123+02:00
    static const QRegularExpression isoTime(
        QStringLiteral("^(\\d{4}-\\d{1,2}-\\d{1,2})(?:T| "
                       "+)\\d{1,2}:\\d{2}(?::\\d{2}(?:[.,]\\d+)?)?(?:Z|[+-]\\d{2}:?\\d{2})?$"));
    // 20091224120000[0:GMT], 20091224120000.000[-5:EST], 200912241200
    static const QRegularExpression ofxTime(
        QStringLiteral("^(\\d{8})(?:\\d{4}|\\d{6})(?:\\.\\d+)?(?:\\[[^\\]]*\\])?$"));
    // 2019.04.19. (a date closed by a point)
    static const QRegularExpression closingPoint(QStringLiteral("^(\\d{1,4}\\.\\d{1,2}\\.\\d{1,4})\\.$"));
    if (text.size() < 9 || text.size() > 40 || !text.front().isDigit()) return QString();
    for (const QRegularExpression* pattern : {&isoTime, &ofxTime, &closingPoint}) {
        const QRegularExpressionMatch m = pattern->match(text);
        if (m.hasMatch()) return m.captured(1);
    }
    return QString();
}

bool ReadDateText(const QString& text, double& date, const QString& format) {
    if (TDateHelper::ConvertDate(text, date, format, 0)) return true;
    // Date-times of exports and OFX, and dates closed by a point, read by their date part.
    const QString day = DateWithoutTime(text);
    return !day.isEmpty() && TDateHelper::ConvertDate(day, date, format, 0);
}

TRowDate ReadRowDate(const QString& text, const QString& format, double& date) {
    date = 0;
    if (!ReadDateText(text, date, format)) return TRowDate::NotADate;
    if (date != 0) return TRowDate::Date;
    // 29 February of a year without it: the same text with that day written 28, found by trying
    // each "29" of the text in turn and keeping the reading that gives 28 February.
    for (qsizetype at = text.indexOf(u"29"); at >= 0; at = text.indexOf(u"29", at + 1)) {
        QString candidate = text;
        candidate[at + 1] = u'8';
        double d = 0;
        if (!TDateHelper::ConvertDate(candidate, d, format, 0) || d == 0) continue;
        const QDate day = TClock::FromOle(d).date();
        if (day.month() == 2 && day.day() == 28) {
            date = d;
            return TRowDate::Date;
        }
    }
    return TRowDate::Unplaced;
}

void SetRowDateMemo(bool enabled) {
    g_rowDateMemo = enabled;
}

TRowDate TRowDateReader::Read(const QString& text, const QString& format, double& date) {
    if (!g_rowDateMemo) return ReadRowDate(text, format, date);
    TDateReadingState state = DateReadingState();
    if (FKnown && text == FText && format == FFormat && state == FState) {
        if (FConfirms) TDateHelper::SetConfirmedDateFormat(FConfirmed);
        date = FDate;
        return FResult;
    }
    const std::uint64_t confirmations = DateConfirmationCount();
    FResult = ReadRowDate(text, format, date);
    FDate = date;
    FConfirms = DateConfirmationCount() != confirmations;
    FConfirmed = FConfirms ? TDateHelper::ConfirmedDateFormat() : QString();
    FText = text;
    FFormat = format;
    FState = std::move(state);
    FKnown = true;
    return FResult;
}

bool IsBalanceRow(const QString& rawMemo) {
    return TMatchHelper::Match(rawMemo, BalanceRowKeywordList(), false, true, QString());
}

} // namespace tallyrix::detail
