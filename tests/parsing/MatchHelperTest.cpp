/*
 * Checks TMatchHelper's keyword matching through tables of cases, each row run under a
 * SCOPED_TRACE of its name so that a failure names the row. Match takes a value, a keyword list
 * text, a flag for exact and one for begins-with (both false meaning contains) and an extra
 * keyword; every loop turns the Mode enum into those two flags. MatchList walks a caption list,
 * can skip captions through a negative list and an exclude list, and appends the caption it claims
 * to that exclude list unless dry. Keywords and NormalizedValue are also checked directly.
 */
#include "parsing/MatchHelper.h"

#include <gtest/gtest.h>

// Readable failure output for Qt's text type.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace tallyrix {
namespace {

// Only the comparison kind: the loops pass mode == Exact and mode == StartsWith, so Contains is
// the row with both flags false.
enum Mode { Contains, StartsWith, Exact };

// One Match row: the value, the keyword list text, the mode, the extra keyword passed as the last
// argument, and the expected answer.
struct MatchCase {
    const char* name;
    QString value;
    QString list;
    Mode mode;
    // The rows show it is compared without case but not stripped as the value is. Extra "Posting
    // Date" fails against the value "Posting Date", whose blank is dropped, while extra "Posted"
    // matches "posted".
    QString extra;
    bool expected;
};

TEST(MatchHelperTest, Match) {
    // Both sides are upper-cased and lose blanks and the listed punctuation before comparing, so
    // "Balance ($)" becomes BALANCE and equals the keyword exactly. A single blank between PAYMENT
    // and S is kept (NormalizedValue shows it as an underscore), so PAYMENT SAFEWAY does not
    // contain PAYMENTS; with two blanks the value does. A keyword keeps its dash, so E-BANKING
    // never equals a normalised value. An empty keyword, from a leading or trailing comma or from
    // "", matches only in exact mode, and only a value that normalises to nothing.
    const MatchCase cases[] = {
        {"contains ignores punctuation and blanks", "Debit Purchase - Visa", R"("DEBIT PURCHASE")", Contains,
         "", true},
        {"begins-with", "Debit Purchase - Visa", R"("DEBIT PURCHASE")", StartsWith, "", true},
        {"exact needs the whole value", "Debit Purchase - Visa", R"("DEBIT PURCHASE")", Exact, "", false},
        {"begins-with fails mid-value", "Posting Date", R"("DATE")", StartsWith, "", false},
        {"contains finds mid-value", "Posting Date", R"("DATE")", Contains, "", true},
        {"exact month", "jan", R"("JAN","FEB")", Exact, "", true},
        {"exact second keyword", "feb", R"("JAN","FEB")", Exact, "", true},
        {"exact longer month", "January", R"("JAN","FEB")", Exact, "", false},
        {"payment to S is not PAYMENTS", "PAYMENT SAFEWAY", R"("PAYMENTS")", Contains, "", false},
        {"payment s rule ignores case", "payment safeway", R"("PAYMENTS")", Contains, "", false},
        {"payment s rule after punctuation removal", "Payment: Safeway", R"("PAYMENTS")", Contains, "",
         false},
        {"two blanks escape the payment s rule", "PAYMENT  SAFEWAY", R"("PAYMENTS")", Contains, "", true},
        {"PAYMENTS itself", "PAYMENTS", R"("PAYMENTS")", Contains, "", true},
        {"parentheses and dollar removed", "Balance ($)", R"("BALANCE")", Exact, "", true},
        {"currency signs removed", "\u20AC Amount \u00A3\u00A5\u00C2\u2122\u00AE", R"("AMOUNT")", Exact, "",
         true},
        {"all listed punctuation removed", "a(b)c:d/e$f*g&h\\i|j.k=l-m#n'o`p", R"("ABCDEFGHIJKLMNOP")", Exact,
         "", true},
        {"tab is not a blank", "DEBIT\tPURCHASE", R"("DEBIT PURCHASE")", Contains, "", false},
        {"other punctuation stays", "Amount!", R"("AMOUNT")", Exact, "", false},
        {"non-ASCII upper-cased", "d\u00e9bit", "\"D\u00c9BIT\"", Exact, "", true},
        {"list text upper-cased", "Amount", R"("amount")", Exact, "", true},
        {"unquoted keywords", "amount", "DATE,AMOUNT", Exact, "", true},
        {"blanks in list text ignored", "amount", R"( "DATE" , "AMOUNT" )", Exact, "", true},
        {"quoted keyword keeps its comma", "A,B", R"("A,B","C")", Exact, "", true},
        {"quoted comma does not split", "A", R"("A,B","C")", Exact, "", false},
        {"doubled quote is one quote", "in euro\"s", R"("IN EURO""S")", Exact, "", true},
        {"apostrophe in value removed", "in euro's", R"("IN EURO""S")", Exact, "", false},
        {"dots in list text removed", "Nr Doc", R"("Nr. Doc.")", Exact, "", true},
        {"dots on both sides", "Nr. Doc.", R"("Nr. Doc.")", Exact, "", true},
        {"keyword with removed char never matches", "E-BANKING", R"("E-BANKING")", Contains, "", false},
        {"keyword with removed char, value without", "EBANKING", R"("E-BANKING")", Contains, "", false},
        {"empty list text", "Date", "", Contains, "", false},
        {"empty list text, empty value exact", "", "", Exact, "", false},
        {"empty list with extra value", "x", "", Exact, "X", true},
        {"extra value ignores case", "posted", R"("DATE")", Exact, "Posted", true},
        {"extra value already in list", "date", R"("DATE")", Exact, "date", true},
        {"extra value duplicate does not widen", "x", R"("DATE")", Exact, "date", false},
        {"extra value keeps its blanks", "Posting Date", R"("DATE")", Exact, "Posting Date", false},
        {"extra value in contains mode", "Posting Date", "", Contains, "post", true},
        {"empty keyword matches empty value exact", "", R"(,"DATE")", Exact, "", true},
        {"empty keyword matches punctuation-only value", "($)", R"(,"DATE")", Exact, "", true},
        {"empty keyword never in contains", "", R"(,"DATE")", Contains, "", false},
        {"empty keyword never in begins-with", "x", R"(,"DATE")", StartsWith, "", false},
        {"trailing comma empty keyword", "", R"("DATE",)", Exact, "", true},
        {"quoted empty keyword", "", R"("")", Exact, "", true},
        {"leading empty keyword, later one matches", "Date", R"(,"DATE")", Contains, "", true},
        {"unterminated quote runs to the end", "A,B", R"("A,B)", Exact, "", true},
    };
    // All rows share one EXPECT line, so the trace is what tells the rows apart in a failure.
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TMatchHelper::Match(c.value, c.list, c.mode == Exact, c.mode == StartsWith, c.extra),
                  c.expected);
    }
}

// Captions in scripts other than Latin: Cyrillic and Greek letters compare without case, Greek
// without accents; CJK and Thai (no letter case, no blanks between words) keep every character,
// lose the full-width marks and the ideographic space, and show why a short word is looked for as
// the whole caption or its beginning rather than inside another.
TEST(MatchHelperTest, OtherScripts) {
    // Traced rows: Д/К loses its slash as a Latin caption would and equals ДК. Ποσό equals ΠΟΣΟ
    // once case and accents are gone. 入金・出金 loses its middle dot and then equals 入金出金, but it does
    // not contain 入出金, because the removal only closes the gap. 最終更新日付 contains 日付 but does not
    // begin with it.
    const MatchCase cases[] = {
        {"Cyrillic without case", "сумма", R"("СУММА")", Exact, "", true},
        {"Cyrillic inside a caption", "Сумма в валюте счета", R"("Сумма")", Contains, "", true},
        {"Cyrillic D/K loses its slash", "Д/К", R"("ДК")", Exact, "", true},
        {"Cyrillic and Latin look-alikes differ", "CYMMA", R"("СУММА")", Exact, "", false},
        {"Ukrainian letters", "Залишок", R"("ЗАЛИШОК")", Exact, "", true},
        {"Greek accents", "Ποσό", R"("ΠΟΣΟ")", Exact, "", true},
        {"Greek keyword with accents", "ΥΠΟΛΟΙΠΟ", R"("Υπόλοιπο")", Exact, "", true},
        {"Greek final sigma", "Χρέωση/Πίστωση", R"("ΧΡΕΩΣΗΠΙΣΤΩΣΗ")", Exact, "", true},
        {"Greek dialytika", "ΐ", R"("Ι")", Exact, "", true},
        {"Greek abbreviation", "Ημ/νία", R"("ΗΜΝΙΑ")", Exact, "", true},
        {"full-width parentheses", "お支払金額（円）", R"("お支払金額円")", Exact, "", true},
        {"full-width colon and yen", "金额：￥", R"("金额")", Exact, "", true},
        {"ideographic space", "交易\u3000日期", R"("交易日期")", Exact, "", true},
        {"katakana middle dot", "入金・出金", R"("入出金")", Contains, "", false},
        {"katakana middle dot removed", "入金・出金", R"("入金出金")", Exact, "", true},
        {"a CJK word as the beginning", "日付（取引日）", R"("日付")", StartsWith, "", true},
        {"a CJK word inside another caption", "最終更新日付", R"("日付")", StartsWith, "", false},
        {"contains would find it there", "最終更新日付", R"("日付")", Contains, "", true},
        {"simplified and traditional differ", "余額", R"("余额")", Exact, "", false},
        {"Thai beginning", "วันที่ทำรายการ", R"("วันที่")", StartsWith, "", true},
        {"Korean inside", "거래금액", R"("금액")", Contains, "", true},
        {"Korean whole only", "거래금액", R"("금액")", Exact, "", false},
    };
    for (const MatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TMatchHelper::Match(c.value, c.list, c.mode == Exact, c.mode == StartsWith, c.extra),
                  c.expected);
    }
}

TEST(MatchHelperTest, KeywordListIsParsedOncePerTextAndStaysCorrect) {
    // The same list content in different string objects, and different lists at the same call
    // site, must each give their own answer.
    const QString a = QStringLiteral(R"("JAN","FEB")");
    // detach gives b its own copy of a's characters, so the two lists are equal in content but
    // share no data.
    QString b = a;
    b.detach();
    const QString c = QStringLiteral(R"("MAR")");
    // Three rounds, so that calls after the first, which can reuse what earlier calls left, are
    // checked too. Within a round c follows a and b, and "jan" must fail against it.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(TMatchHelper::Match("jan", a, true, false, {}));
        EXPECT_TRUE(TMatchHelper::Match("feb", b, true, false, {}));
        EXPECT_FALSE(TMatchHelper::Match("jan", c, true, false, {}));
        EXPECT_TRUE(TMatchHelper::Match("mar", c, true, false, {}));
    }
    // One object gets new content on each pass, and each month must match its own list as the text
    // now stands.
    QString built;
    for (const char* m : {"APR", "MAY", "JUN"}) {
        built = QStringLiteral("\"%1\"").arg(QLatin1String(m));
        EXPECT_TRUE(TMatchHelper::Match(QLatin1String(m), built, true, false, {})) << m;
    }
    // Traced: "a b" loses its blank and becomes AB. In "d""e"x. the doubled quote becomes one
    // quote, the x. after the closing quote stays with the keyword, the dot goes and the result is
    // D"EX. The trailing comma yields a last, empty keyword.
    EXPECT_EQ(TMatchHelper::Keywords(R"( "a b" , "d""e"x. ,)"), QStringList({"AB", "D\"EX", ""}))
        << "text after a closing quote stays with its keyword";
    // Upper-casing gives PAYMENT SAM - #12. The blank between PAYMENT and S is kept as an
    // underscore, and the other blanks, the dash and the # go, so the result is PAYMENT_SAM12.
    // This kept blank is why PAYMENT SAFEWAY does not contain PAYMENTS.
    EXPECT_EQ(TMatchHelper::NormalizedValue("Payment Sam - #12"), "PAYMENT_SAM12");
}

// One MatchList row. withExclude decides whether an exclude list is passed at all; exclude is its
// content before the call and excludeAfter its expected content after. negative is a keyword list
// whose matches skip a caption, negativeStart makes that test begins-with, and dry leaves the
// exclude list untouched. expected is the claimed index or -1. extra defaults to empty, so most
// rows omit it.
struct MatchListCase {
    const char* name;
    QStringList list;
    QString keywords;
    Mode mode;
    bool withExclude;
    QStringList exclude;
    QString negative;
    bool negativeStart;
    bool dry;
    int expected;
    QStringList excludeAfter;
    QString extra = {};
};

TEST(MatchHelperTest, MatchList) {
    const QStringList captions = {"Date", "Posting Date", "Amount"};
    const QString date = R"("DATE")";
    // Traced: with DATE excluded, exact mode finds no other caption equal to DATE and gives -1.
    // Contains mode moves on to Posting Date, returns 1 and appends POSTING DATE, which is
    // upper-cased but otherwise as written. Checking #2 is judged as Checking because the text
    // after the first # is an integer. Ref #A1 and A #1 #2 are judged whole, as REFA1 and A12, and
    // a number beyond 32 bits is no integer. An empty caption can match through an empty keyword
    // but is not added to the list.
    const MatchListCase cases[] = {
        {"excluded caption in exact mode",
         captions,
         date,
         Exact,
         true,
         {"DATE"},
         "",
         false,
         false,
         -1,
         {"DATE"}},
        {"contains claims the next caption",
         captions,
         date,
         Contains,
         true,
         {"DATE"},
         "",
         false,
         false,
         1,
         {"DATE", "POSTING DATE"}},
        {"dry leaves the exclude list",
         captions,
         date,
         Contains,
         true,
         {"DATE"},
         "",
         false,
         true,
         1,
         {"DATE"}},
        {"exclude list ignores case", captions, date, Exact, true, {"date"}, "", false, false, -1, {"date"}},
        {"no exclude list", {"Posting Date", "Date"}, date, Contains, false, {}, "", false, false, 0, {}},
        {"negative match skips before the keyword test",
         {"Posting Date", "Date"},
         date,
         Contains,
         false,
         {},
         R"("POSTING")",
         false,
         false,
         1,
         {}},
        {"negative contains skips every caption",
         {"Posting Date", "Date"},
         date,
         Contains,
         false,
         {},
         date,
         false,
         false,
         -1,
         {}},
        {"negative begins-with skips only the start",
         {"Posting Date", "Date"},
         date,
         Contains,
         false,
         {},
         date,
         true,
         false,
         0,
         {}},
        {"negative applies to the normalised caption",
         {"Post-Date", "Date"},
         date,
         Contains,
         false,
         {},
         R"("POSTDATE")",
         false,
         false,
         1,
         {}},
        {"first match is final",
         {"Amount", "Date", "Trans Date"},
         date,
         Contains,
         true,
         {},
         "",
         false,
         false,
         1,
         {"DATE"}},
        {"claimed caption is upper-cased whole",
         {"Checking #2"},
         R"("CHECKING")",
         Exact,
         true,
         {},
         "",
         false,
         false,
         0,
         {"CHECKING #2"}},
        {"number after # is dropped",
         {"Checking #2"},
         R"("CHECKING")",
         Exact,
         false,
         {},
         "",
         false,
         false,
         0,
         {}},
        {"blanks around the number",
         {"Checking # 12 "},
         R"("CHECKING")",
         Exact,
         false,
         {},
         "",
         false,
         false,
         0,
         {}},
        {"text after # is tested whole", {"Ref #A1"}, R"("REF")", Exact, false, {}, "", false, false, -1, {}},
        {"text after # in contains mode",
         {"Ref #A1"},
         R"("REF")",
         Contains,
         false,
         {},
         "",
         false,
         false,
         0,
         {}},
        {"whole caption with #A1", {"Ref #A1"}, R"("REFA1")", Exact, false, {}, "", false, false, 0, {}},
        {"number beyond 32 bits is not an integer",
         {"Account #99999999999"},
         R"("ACCOUNT")",
         Exact,
         false,
         {},
         "",
         false,
         false,
         -1,
         {}},
        {"only the first # counts", {"A #1 #2"}, R"("A")", Exact, false, {}, "", false, false, -1, {}},
        {"empty caption is not claimed",
         {"", "Date"},
         R"(,"DATE")",
         Exact,
         true,
         {},
         "",
         false,
         false,
         0,
         {}},
        {"extra value reaches the list",
         {"Amount", "Valor"},
         date,
         Exact,
         true,
         {},
         "",
         false,
         false,
         1,
         {"VALOR"},
         "valor"},
        {"nothing matches", captions, R"("PAYEE")", Contains, true, {"X"}, "", false, false, -1, {"X"}},
    };
    // Each row gets a fresh copy, so the const table stays unchanged and each row starts from its
    // own list. When no list is passed, the copy keeps the row's empty list, which is what
    // excludeAfter expects.
    for (const MatchListCase& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList exclude = c.exclude;
        const int result =
            TMatchHelper::MatchList(c.list, c.keywords, c.mode == Exact, c.mode == StartsWith, c.extra,
                                    c.withExclude ? &exclude : nullptr, c.negative, c.negativeStart, c.dry);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(exclude, c.excludeAfter);
    }
}

// Trace: the first call takes Transaction Date (0) and records it. The second finds it listed,
// passes over it and takes Posting Date (1). The third finds both taken and returns -1.
TEST(MatchHelperTest, MatchListClaimsEachCaptionOnce) {
    // Two fields with overlapping keywords take different columns through the shared exclude list.
    const QStringList captions = {"Transaction Date", "Posting Date"};
    QStringList claimed;
    EXPECT_EQ(TMatchHelper::MatchList(captions, R"("DATE")", false, false, {}, &claimed, {}, false, false),
              0);
    EXPECT_EQ(TMatchHelper::MatchList(captions, R"("DATE")", false, false, {}, &claimed, {}, false, false),
              1);
    EXPECT_EQ(TMatchHelper::MatchList(captions, R"("DATE")", false, false, {}, &claimed, {}, false, false),
              -1);
    EXPECT_EQ(claimed, QStringList({"TRANSACTION DATE", "POSTING DATE"}));
}

} // namespace
} // namespace tallyrix
