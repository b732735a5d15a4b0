#pragma once

// The shared corpus of real statement exports, used by the detection test and by the end-to-end
// test of the program: where it is, and which exports detection is known to read wrongly, with
// the reason.

#include <QDir>
#include <QFileInfo>
#include <QString>

namespace tallyrix::corpus {

// Beside the work tree (a fresh clone has shared/ next to it), or the machine's copy; empty when
// there is none.
inline QString Folder() {
    const QString besideTree = QStringLiteral(TALLYRIX_TEST_DATA "/../../../shared/corpus");
    if (QFileInfo::exists(besideTree + QStringLiteral("/truth"))) return QDir(besideTree).absolutePath();
    const QString machine = QStringLiteral("/work/shared/corpus");
    if (QFileInfo::exists(machine + QStringLiteral("/truth"))) return machine;
    return QString();
}

// Text exports whose layout detection reads wrongly, with the reason; tests report their misses
// instead of failing. The corpus runs on a month-first en-US system (decimal point, comma list
// separator).
struct TExpectedMiss {
    const char* id;
    const char* reason;
};
inline constexpr TExpectedMiss kDetectionMisses[] = {
    {"b2y-be-kbc-card", "'debet' is no debit word; the lone 'credit' column becomes the signed amount"},
    {"b2y-be-kbc",
     "'debet' is no debit word; the lone 'credit' column becomes the amount, 'Bedrag' is never looked up"},
    {"b2y-de-commerzbank", "one row, day-first 02.03.2018 read month-first: nothing proves the order"},
    {"b2y-hu-erste", "Hungarian names unknown; '2019.04.19.' no date; whole amounts ('-350') are no amount "
                     "candidates, so the balance column with two decimals is taken"},
    {"b2y-nl-rabobank", "a row without its opening quote is joined with the next line by the reader"},
    {"b2y-sg-posb", "one row, no header: the debit column is the only amount seen and is read as signed"},
    {"b2y-uk-monzo",
     "the receipt column matches the credit word RECEIPT and, alone, becomes the amount column"},
    {"ofxs-at-ingdiba",
     "'Soll' is a debit word, 'Haben' no credit word: the lone Soll column becomes the amount"},
    {"ofxs-de-ing-diba", "the truth takes the value date; detection takes Buchung, the first date column"},
    {"ofxs-de-sparkasse-1", "two-digit-year day-first date 03.04.18 on the first row stays read month-first"},
    {"ofxs-de-sparkasse-2",
     "a memo cell '2018-03-30T17:47:21 ...' reads as a date with '-', which turns off dots "
     "as date separators, so no dd.mm.yy date reads"},
    {"ofxs-lt-swedbank",
     "'Suma' is unknown; the record-type column ('10', '20') qualifies as amount because a "
     "two-character number counts as having two decimals"},
    {"ofxs-nl-asn",
     "no header, and the balance column comes before the amount: the first two-decimal column wins"},
    {"ofxs-nl-knab",
     "'CreditDebet' is claimed by the credit list (contains CREDIT) instead of serving as the "
     "indicator, so the unsigned amounts stay positive"},
    {"ofxs-revolut-2021",
     "the truth takes Completed Date; detection takes Started Date, the first date column"},
    {"ofxs-revolut-2022-pending",
     "the truth takes Completed Date; detection takes Started Date, the first date "
     "column (pending rows are extra)"},
};

// The reason of a known miss in list, nullptr when id is not listed.
template <typename List> const char* MissReason(const List& list, const QString& id) {
    for (const TExpectedMiss& miss : list)
        if (id == QLatin1String(miss.id)) return miss.reason;
    return nullptr;
}

} // namespace tallyrix::corpus
