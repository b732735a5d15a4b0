/*
 * Checks the payee cleanup, the mapping table, the check-number helpers and the word lists of
 * ParserCommons in two ways. The first is tables of named cases. The second compares them with the
 * step-by-step versions in namespace reference on thousands of texts from GeneratedDescriptions,
 * whose fixed seeds give the same texts on every run. Tests that read dates use the fixture, which
 * adds to FixedDateEnvironment the reset of the payee phrase precheck, the one setting a test here
 * switches off. Further tests check that the precheck, the cleanup without the date parser and the
 * grouped symbol scan all answer as the plain path does.
 */
#include "parsing/ParserCommons.h"

#include "FixedDateEnvironment.h"
#include "parsing/DateHelper.h"
#include "parsing/MatchHelper.h"
#include "parsing/TextScan.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace tallyrix {
namespace {

// The payee cleanup reads dates.
class ParserCommonsTest : public FixedDateEnvironment {
protected:
    // Sets the precheck back on before the date environment is restored, so a test that ends with
    // it off leaves no trace for the next test.
    void TearDown() override {
        detail::SetPayeePhrasePrecheck(true);
        FixedDateEnvironment::TearDown();
    }
};

struct TextCase {
    const char* name;
    QString input;
    QString expected;
};

// Compares as std::string, so a failure prints both texts, and the trace adds the row name and its
// input.
template <typename F> void RunCases(const std::vector<TextCase>& cases, F function) {
    for (const TextCase& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " '" + c.input.toStdString() + "'");
        EXPECT_EQ(function(c.input).toStdString(), c.expected.toStdString());
    }
}

// One ApplyMappingTable row: the key=value lines, the text searched, the default from which a
// replacement is built, and the expected result.
struct MappingCase {
    const char* name;
    QStringList table;
    QString text;
    QString defaultValue;
    QString expected;
};

TEST(ParserCommons, ApplyMappingTable) {
    const QString amazon = QStringLiteral("AMAZON MKTP 123");
    // Traced: the key is compared with the text without case. AMAZON* found at 4 in THE AMAZON
    // keeps default.left(4), "the ", and appends the value, giving "the Shop". *THE ends at 3, so
    // the value is followed by default.mid(3), " amazon". A plain key replaces its first
    // occurrence in the default. *MKTP ends at 11 in the marketplace text, past the five
    // characters of "short", so only M is left. The first usable line decides, and a lone * or **
    // decides for any text.
    const std::vector<MappingCase> cases = {
        {"trailing wildcard", {"AMAZON*=Amazon"}, amazon, amazon, "Amazon"},
        {"leading wildcard", {"*MKTP=Marketplace"}, amazon, amazon, "Marketplace 123"},
        {"both wildcards", {"*ZON*=Shop"}, amazon, amazon, "Shop"},
        {"plain key replaces only its part", {"MKTP=Market"}, amazon, amazon, "AMAZON Market 123"},
        {"plain key equal to the text", {"AMAZON MKTP 123=Amazon"}, amazon, amazon, "Amazon"},
        {"plain key replaces the first occurrence only", {"AB=x"}, "AB AB", "AB AB", "x AB"},
        {"star line decides for any text", {"*=Other"}, amazon, amazon, "Other"},
        {"double star line", {"**=Other"}, "anything", "anything", "Other"},
        {"star line stops before a matching line",
         {"NOPE=1", "*=Other", "AMAZON=2"},
         amazon,
         amazon,
         "Other"},
        {"first matching line decides", {"XYZ=1", "MKTP=2", "AMAZON=3"}, amazon, amazon, "AMAZON 2 123"},
        {"empty value ignored", {"AMAZON=", "MKTP=Market"}, amazon, amazon, "AMAZON Market 123"},
        {"empty key ignored", {"=Other", " =Other"}, amazon, amazon, amazon},
        {"line without = ignored", {"AMAZON", "*"}, amazon, amazon, amazon},
        {"value keeps its = and blanks", {"MKTP= a=b "}, amazon, amazon, "AMAZON  a=b  123"},
        {"key trimmed, case ignored",
         {"  mktp \t=Market"},
         "Amazon Mktp 1",
         "Amazon Mktp 1",
         "Amazon Market 1"},
        {"no line matches: default", {"EBAY*=Ebay"}, amazon, "dflt", "dflt"},
        {"empty table: default", {}, amazon, "dflt", "dflt"},
        {"trailing wildcard keeps default before the key",
         {"AMAZON*=Shop"},
         "THE AMAZON",
         "the amazon",
         "the Shop"},
        {"leading wildcard takes default after the key",
         {"*THE=Shop"},
         "THE AMAZON",
         "the amazon",
         "Shop amazon"},
        {"positions past a shorter default", {"*MKTP=M", "X=Y"}, amazon, "short", "M"},
        {"one-to-one upper-casing keeps positions",
         {"X=Y"},
         QStringLiteral("ßtraße X"),
         QStringLiteral("ßtraße X"),
         QStringLiteral("ßtraße Y")},
        {"key with sharp s",
         {QStringLiteral("straße=Road")},
         QStringLiteral("Straße 5"),
         QStringLiteral("Straße 5"),
         "Road 5"},
    };
    for (const MappingCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApplyMappingTable(c.text, c.table, c.defaultValue).toStdString(), c.expected.toStdString());
    }
}

TEST_F(ParserCommonsTest, RemovePayeePhrases) {
    // The rows follow reference::RemovePayeePhrases. A first word is dropped only when it has at
    // least 8 characters and is a date, so 1/5/18 stays. The last 10 characters go only when a
    // blank stands before them and they are a date, so SHOP 1/5/2018 stays. A text that is only a
    // date has no blank and is kept.
    const std::vector<TextCase> cases = {
        {"phrase removed", "BILL PAYMENT TO ACME", "ACME"},
        {"every occurrence, any case", "direct debit to X Direct Debit to Y", "X  Y"},
        {"joins are not searched again", "BILL BILL PAYMENT TO PAYMENT TO X", "BILL  PAYMENT TO X"},
        {"'at' phrase before the comma phrase", "Debit Card Purchase at Shell", "Shell"},
        {"comma phrase", "DEBIT CARD PURCHASE, AUT 0105 SHELL", "AUT 0105 SHELL"},
        {"caret removed, hash to blank", "ACME^CO #12", "ACMECO  12"},
        {"leading date", "01/05/2018 COFFEE SHOP", "COFFEE SHOP"},
        {"trailing date", "COFFEE SHOP 01/05/2018", "COFFEE SHOP"},
        {"both dates", "01/05/2018 SHOP 01/06/2018", "SHOP"},
        {"leading date of 8 characters", "1/5/2018 COFFEE", "COFFEE"},
        {"first word under 8 characters stays", "1/5/18 COFFEE", "1/5/18 COFFEE"},
        {"trailing date needs 10 characters after a blank", "SHOP 1/5/2018", "SHOP 1/5/2018"},
        {"trailing word that is not a date", "COFFEE SHOP SEATTLE WA", "COFFEE SHOP SEATTLE WA"},
        {"the date alone stays", "01/05/2018", "01/05/2018"},
        {"trim removes control characters", "\tACME\x01", "ACME"},
        {"trim keeps a no-break space", QStringLiteral("ACME\u00A0"), QStringLiteral("ACME\u00A0")},
    };
    RunCases(cases, RemovePayeePhrases);
}

TEST_F(ParserCommonsTest, CleanPayee) {
    // Worked run: in ACME 123 STORE the first word stays, and the run 123 reaches a blank with
    // length 3 and is deleted. The doubled blank it leaves is collapsed, giving ACME STORE. ACME
    // 12 STORE keeps its run of 2, while ACME STORE 12 loses it, because a run in the last word
    // goes whatever its length. When a stage empties the text, the text from the stage before
    // comes back, so kind words alone are returned whole.
    const std::vector<TextCase> cases = {
        // Typical descriptions.
        {"card purchase with authorisation",
         "DEBIT CARD PURCHASE, AUT 010518 VISA DDA PUR AT STARBUCKS 123456 "
         "SEATTLE WA",
         "STARBUCKS SEATTLE WA"},
        {"POS purchase", "POS PURCHASE 1234 WALMART STORE #5678", "WALMART STORE"},
        {"ACH debit with phone number", "ACH DEBIT STREAMCO.COM 800-555-0100", "STREAMCO.COM"},
        {"checkcard", "CHECKCARD 0105 SHELL OIL 57442", "SHELL OIL"},
        {"payment phrase", "DIRECT DEBIT PAYMENT TO BRITISH GAS", "BRITISH GAS"},
        {"masked account", "ONLINE TRANSFER TO SAVINGS XXXXXX1234", "SAVINGS"},
        {"leading date", "01/05/2018 COFFEE SHOP", "COFFEE SHOP"},
        {"trailing date", "COFFEE SHOP 01/05/2018", "COFFEE SHOP"},
        {"number becomes the first word", "VISA DEBIT PURCHASE CARD 1234 AMAZON MKTP", "1234 AMAZON MKTP"},
        {"ampersand name", "AT&T PAYMENT", "AT&T PAYMENT"},
        {"symbols normalised", QStringLiteral("ACME\u2022STORE"), "ACME-STORE"},
        {"star removed", "SQ *COFFEE 12345", "SQ COFFEE"},

        // What a noise word takes with it.
        {"reference characters", "DEPOSIT #12-34/5:6.7,8 ACME", "ACME"},
        {"A of a time", "MOBILE PURCHASE 1030A STORE", "STORE"},
        {"A right after the word is not a time marker", "DEPOSITA 5 SHOP", "DEPOSITA 5 SHOP"},
        {"lone A after a blank is a word", "POS PURCHASE 12 A SHOP", "A SHOP"},
        {"AM is not a time marker", "MOBILE PURCHASE 1030AM STORE", "AM STORE"},
        {"letter between blank and digit", "POS PURCHASE 12 X34 STORE", "STORE"},
        {"letter right after the word is not taken", "SHOP AT X1 MALL", "SHOP AT X1 MALL"},
        {"two letters before the digit stop", "POS PURCHASE XY34 STORE", "XY34 STORE"},
        {"trailing AT taken", "ACME POS PURCHASE 1234 AT SHOP", "ACME SHOP"},
        {"lower-case at left to the leading AT rule", "POS PURCHASE 1234 at SHOP", "SHOP"},
        {"word followed by a letter stays", "DEPOSITORY 55", "DEPOSITORY"},
        {"month inside a word stays", "MAYFAIR STORE", "MAYFAIR STORE"},
        {"word at the end stays", "COFFEE REF", "COFFEE REF"},
        {"only the first occurrence is tried", "DEPOSITORY DEPOSIT 555 X", "DEPOSITORY DEPOSIT X"},

        // Fallbacks.
        {"nothing left after phrases: input back", "BILL PAYMENT TO", "BILL PAYMENT TO"},
        {"caret only: input back", "^", "^"},
        {"noise word and reference only", "DEPOSIT 12345", "DEPOSIT"},
        {"kind words only", "ACH DEBIT", "ACH DEBIT"},
        {"everything removed from a card purchase", "Card Purchase", "Card Purchase"},
        {"tidy leaves nothing", ",,,", ",,,"},
        {"dashes only", "---", "---"},
        {"loan payment", "LOAN PAYMENT NO 12345", "NO"},

        // Phrases made or unmade by a removal, overlapping phrases.
        {"kind phrase formed when the star goes", "ACH *DEBIT SHELL", "SHELL"},
        {"PURCHASE formed when the star goes", "POS PUR*CHASE 1234 WALMART", "POS WALMART"},
        {"noise word formed when the caret goes", "CAR^D PURCHASE X", "X"},
        {"payment phrase formed by a later removal is not searched again", "BILL PAY^MENT TO ACME",
         "TO ACME"},
        {"noise word formed when a noise word and its reference go", "MACHDEPOSIT 5 ID 77 SHOP", "SHOP"},
        {"overlapping occurrences removed left to right", "XXXXXXXXXX 12 SHOP", "XX 12 SHOP"},
        {"adjacent occurrences", "CARDCARD SHOP", "SHOP"},

        // Kind words and PURCHASE.
        {"PURCHASES kept", "PURCHASES RETURN", "PURCHASES RETURN"},
        {"PURCHASE removed", "GAS PURCHASE MOBIL", "GAS MOBIL"},
        {"PURCHASE before S reads as PURCHASES", "GAS PURCHASE SHELL", "GAS PURCHASE SHELL"},
        {"direction words", "WIRE OUTWARD ACME )))", "WIRE ACME"},
        {"leading AT", "AT HOME DEPOT", "HOME DEPOT"},
        {"leading comma", ",ACME 5", "ACME"},

        // Number runs after the first word.
        {"short run before a breaker kept", "ACME 12 STORE", "ACME 12 STORE"},
        {"short run at the end deleted", "ACME STORE 12", "ACME STORE"},
        {"long run before a breaker deleted", "ACME 123 STORE", "ACME STORE"},
        {"dashes and slashes in a run", "ACME 12-34/56 STORE", "ACME STORE"},
        {"letters end the run, deleted at the breaker", "STORE 123ABC X", "STORE ABC X"},
        {"digits after a letter stay", "STORE A123 X", "STORE A123 X"},
        {"comma breaks runs and words", "ACME,123,X", "ACME X"},
        {"first word untouched", "12345 ACME", "12345 ACME"},

        // Final tidying.
        {"leading dashes", "--ACME", "ACME"},
        {"one trailing dash", "ACME--", "ACME-"},
        {"double blanks", "ACME   STORE", "ACME STORE"},
    };
    RunCases(cases, CleanPayee);
}

TEST(ParserCommons, ExtractCheckNumber) {
    // Traced: in CHECK NO. 1234 the number word and the dot become blanks, CHECK is found, and the
    // first word after it, 1234, is returned. Check words are tried in CheckWords order, each
    // searched only after the previous find. So CHK 12 CHECK 34 gives 34, and in CHK 5 CHECK X the
    // earlier CHK is no longer seen. The number must be non-zero, made of ASCII digits after an
    // optional sign, and fit 32 bits, which 2147483647 does and 2147483648 does not.
    const std::vector<TextCase> cases = {
        {"plain", "CHECK 1234", "1234"},
        {"NO.", "CHECK NO. 1234", "1234"},
        {"hash", "CHEQUE #567", "567"},
        {"colon, leading zeros kept", "CHQ:  00789 X", "00789"},
        {"deposit for a check", "DEPOSIT FOR CHECK 12", ""},
        {"deposit for a cheque, lower case", "deposit for cheque 12", ""},
        {"zero", "CHK 0", ""},
        {"word after the check word", "CHECK ABC 55", ""},
        {"no check word", "PAYMENT", ""},
        {"empty", "", ""},
        {"case and NUMBER", "Check Number: 1001", "1001"},
        {"NBR", "CHECK NBR 77", "77"},
        {"NO inside a word", "NOVEMBER CHECK 5", "5"},
        {"dash splits the number", "CHECK 12-34", "12"},
        {"no blank after the word", "CHQ5", "5"},
        {"checkcard", "CHECKCARD 1234", ""},
        {"word order: CHECK before CHK", "CHK 12 CHECK 34", "34"},
        {"later word searches the rest", "CHECK X CHK 5", "5"},
        {"the rest hides an earlier word", "CHK 5 CHECK X", ""},
        {"largest 32-bit number", "CHECK 2147483647", "2147483647"},
        {"past 32 bits", "CHECK 2147483648", ""},
        {"sign kept", "CHECK +12", "+12"},
        {"letters after the digits", "CHECK 12A", ""},
    };
    RunCases(cases, ExtractCheckNumber);
}

TEST(ParserCommons, CleanCheckNumber) {
    // Stars go, and the text is trimmed, before the trailing blank-T test; the marks ^ < > | • go
    // after it. So 12 *T becomes 12 T and loses its T, while 1 ^T still ends in ^T at the test and
    // keeps its T.
    const std::vector<TextCase> cases = {
        {"stars and blanks", " *123* ", "123"},
        {"blank T", "123 T", "123"},
        {"blank t", "123 t", "123"},
        {"marks", QStringLiteral("12^<3>|\u2022"), "123"},
        {"stars go before the T test", "12 *T", "12"},
        {"marks go after the T test", "1 ^T", "1 T"},
        {"T without a blank stays", "T12", "T12"},
        {"empty", "", ""},
    };
    RunCases(cases, CleanCheckNumber);
}

// Pins the size, the order and chosen entries of the noise list, because the cleanup tries the
// words in list order and each removal changes what later words find. The address check shows that
// every call returns the same list.
TEST(ParserCommons, WordLists) {
    const QStringList& noise = PayeeNoiseWords();
    ASSERT_EQ(noise.size(), 84);
    EXPECT_EQ(noise.first().toStdString(), "REF NO");
    EXPECT_EQ(noise.at(63).toStdString(), "AT ");
    EXPECT_EQ(noise.at(82).toStdString(), "?MCC=");
    EXPECT_EQ(noise.last().toStdString(), "REF");
    EXPECT_EQ(&noise, &PayeeNoiseWords());
    EXPECT_EQ(CheckWords().join(u'|').toStdString(), "CHECK|CHEQUE|CHQ|CHK");
}

// The payee cleanup written out step by step with plain text operations, each phrase searched in
// the whole text, the upper-cased copy made again for every search: slow and plain, the reference
// the cleanup is compared with.
namespace reference {

// RemoveEvery and CleanPayee use positions found in the upper-cased copy on the original text,
// which relies on this upper-casing keeping the length.
QString Upper(const QString& s) {
    return textscan::upperSimple(QStringView(s));
}

// The case rows show it strips tabs and other control characters but keeps a no-break space.
QString Trim(const QString& s) {
    return textscan::trimLow(s).toString();
}

// Only 0 to 9; QChar::isDigit would also accept digits of other scripts.
bool IsAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// s without any occurrence of phrase, ignoring case; occurrences are found left to right in s as it
// was, so a phrase that the removal forms is not removed.
QString RemoveEvery(const QString& s, const QString& phrase) {
    const QString upper = Upper(s);
    const QString p = Upper(phrase);
    QString out;
    qsizetype last = 0;
    // Each search starts where the last occurrence ended, so occurrences do not overlap: removing
    // XXXX from ten X takes positions 0 and 4 and leaves XX.
    for (qsizetype i = upper.indexOf(p); i >= 0; i = upper.indexOf(p, last)) {
        out += s.mid(last, i - last);
        last = i + p.size();
    }
    return out + s.mid(last);
}

QString RemovePayeePhrases(const QString& s) {
    QString r = s;
    // Order matters where phrases share words: "Debit Card Purchase at" is removed before "Debit
    // Card Purchase,", so its "at" goes with it.
    for (const char* phrase :
         {"On-line Banking bill payment to", "DIRECT DEBIT PAYMENT TO", "BILL PAYMENT TO",
          "TRANSFER REFERENCE", "CARD PAYMENT TO", "BILL PAYMENT VIA FASTER PAYMENT TO", "Direct Debit to",
          "Credit Payment to", "Debit Card Purchase at", "Debit Card Purchase,", "Online Bill Payment,", "^"})
        r = RemoveEvery(r, QString::fromLatin1(phrase));
    // # becomes a blank rather than vanishing, so the text on either side stays two words.
    r = Trim(r.replace(u'#', u' '));
    const qsizetype blank = r.indexOf(u' ');
    // blank >= 8 means a first word of at least 8 characters, which 1/5/2018 has.
    if (blank >= 8 && TDateHelper::IsDate(r.left(blank))) r = r.mid(blank + 1);
    // size >= 12 makes r[size - 11] exist with at least one character before that blank. For
    // COFFEE SHOP 01/05/2018, of size 22, r[11] is the blank, and chop(11) leaves COFFEE SHOP.
    if (r.size() >= 12 && r[r.size() - 11] == u' ' && TDateHelper::IsDate(r.right(10))) r.chop(11);
    return Trim(r);
}

// The end of the reference after a noise word that ends at start.
qsizetype ReferenceEnd(const QString& r, qsizetype start) {
    qsizetype j = start;
    for (; j < r.size(); ++j) {
        const QChar c = r[j];
        // Blanks, # , - . / : and ASCII digits always belong to the reference.
        if (QStringView(u" #,-./:").contains(c) || IsAsciiDigit(c)) continue;
        // If nothing was consumed, a noise word followed directly by a letter takes nothing, and
        // the caller leaves that word in place.
        if (j == start) break;
        const bool afterBlank = r[j - 1] == u' ';
        const bool beforeBlank = j + 1 < r.size() && r[j + 1] == u' ';
        // Trace of 1030A STORE: the A follows a digit and precedes a blank, so it counts as a time
        // marker and is taken. In 1030AM the A is followed by M, not a blank, and the scan stops
        // there.
        if (QStringView(u"APap").contains(c) && !afterBlank && beforeBlank) continue;
        // A letter after a blank and before a digit, as the X in 12 X34, starts another reference
        // piece. In 12 A SHOP the A is followed by a blank, so the scan ends at it.
        if (c.isLetter() && afterBlank && j + 1 < r.size() && IsAsciiDigit(r[j + 1])) continue;
        break;
    }
    return j;
}

// Deletes the runs of digits, "-" and "/" after the first word.
QString RemoveNumberRuns(QString r) {
    const auto isBreaker = [](QChar c) { return c == u' ' || c == u','; };
    qsizetype i = 0;
    // The first word, up to the first blank or comma, is never touched, and a text without a
    // breaker comes back as it is.
    while (i < r.size() && !isBreaker(r[i]))
        ++i;
    if (i == r.size()) return r;
    qsizetype runStart = -1;
    qsizetype runLength = 0;
    // collecting stays true from a breaker until the first character that is not a digit, - or /.
    // Digits after that point in the same word no longer count, so in A123 the run stays empty.
    bool collecting = true;
    for (++i; i < r.size(); ++i) {
        const QChar c = r[i];
        if (isBreaker(c)) {
            // A run of at least 3 is deleted at the breaker that ends its word; shorter runs stay.
            if (runLength >= 3) {
                r.remove(runStart, runLength);
                // The removal shifts the breaker left by runLength, and moving i with it keeps the
                // scan on that breaker.
                i -= runLength;
            }
            runStart = -1;
            runLength = 0;
            collecting = true;
        } else if (c == u'-' || c == u'/' || IsAsciiDigit(c)) {
            if (collecting && runStart < 0) runStart = i;
            if (collecting) ++runLength;
        } else {
            collecting = false;
        }
    }
    // A run in the last word goes at any length, even when letters followed it: STORE 12AB becomes
    // STORE AB.
    if (runLength > 0) r.remove(runStart, runLength);
    return r;
}

QString CleanPayee(const QString& s) {
    QString r = RemovePayeePhrases(NormalizeSymbols(s));
    // If nothing is left after the phrase stage, the input is returned unchanged, as the rows BILL
    // PAYMENT TO and ^ show.
    if (r.isEmpty()) return s;
    // This is the fallback for the noise stage. A text beginning LOAN PAYMENT NO falls back to the
    // input instead of to the phrase result.
    QString fallback = Upper(s).startsWith(u"LOAN PAYMENT NO") ? s : r;

    // Each word is tried only at its first occurrence in the text as it now stands. A word found
    // inside a longer word, with a letter after it, takes nothing, and a later standalone
    // occurrence is not tried.
    for (const QString& word : PayeeNoiseWords()) {
        const qsizetype pos = Upper(r).indexOf(word);
        if (pos < 0) continue;
        const qsizetype start = pos + word.size();
        qsizetype end = ReferenceEnd(r, start);
        if (end == start) continue;
        // An upper-case AT and its blank right after the reference go with it. A lower-case at is
        // left to the leading-AT step further down.
        if (r.mid(end, 3) == u"AT ") end += 3;
        // The span is replaced by one blank rather than removed, so the words on both sides stay
        // apart.
        r.replace(pos, end - pos, u' ');
    }
    r = Trim(r);
    // An emptied text falls back, and the fallback then moves to this stage's result, so each
    // later stage falls back only as far as the stage before it.
    if (r.isEmpty()) r = fallback;
    fallback = r;

    // The star comes first so that its removal can form phrases that later entries remove: ACH
    // *DEBIT SHELL becomes ACH DEBIT SHELL and then SHELL. Longer phrases precede the shorter ones
    // they contain, such as CARD PURCHASE RETURN before CARD PURCHASE, so the longer one is taken
    // whole.
    for (const char* phrase : {"*",
                               "VISA DDA REF AUT",
                               "VISA DDA PUR AUT",
                               "VISA DDA PUR",
                               "DDA PURCHASE AUT",
                               "DDA WITHDRAW AUT",
                               "DDA WITHDRAW",
                               "DDA PURCHASE",
                               "CCD DEBIT",
                               "WITHDRAWAL DEBIT CARD VISA CHECK",
                               "RECURRING WITHDRAWAL",
                               "CCD DEPOSIT",
                               "CCD DEBIT",
                               "ACH DEBIT",
                               "ACH CREDIT",
                               "POS DEBIT",
                               "ACH ELECTRONIC DEBIT",
                               "ACH ELECTRONIC CREDIT",
                               "Bill Payment",
                               "Incoming wire Transfer",
                               "Incoming Wire Transactions",
                               "Wire From",
                               "ELECTRONIC PMT-WEB",
                               "eTransfer Debit",
                               "Store Purchase",
                               "DEBIT CARD PURCHASE",
                               "CARD PURCHASE RETURN",
                               "CARD PURCHASE",
                               "DEBIT PIN PURCHASE",
                               "ACH PMT",
                               "Pending DEBIT PURCHASE",
                               "DIRECT DEBIT",
                               "PENDING AUTHORIZATION",
                               "PENDING DEBIT PIN PURCHASE",
                               "PENDING PIN PURCHASE",
                               "PENDING MOBILE WALLET AUTHORIZATION",
                               "ACB CREDIT",
                               "IBANK PAYMENT TO ABSA BANK",
                               "LOAN PAYMENT",
                               "CREDIT TRANSFER",
                               "PAYMENT RECEIVED",
                               "PAYMENT FROM",
                               "PAYMENT TO",
                               "CHECKCARD",
                               "CKCD",
                               "XXXX",
                               "DEBIT",
                               "CARD"})
        r = RemoveEvery(r, QString::fromLatin1(phrase));
    // Match in contains mode drops blanks, so GAS PURCHASE SHELL reads as GASPURCHASESHELL,
    // contains PURCHASES and keeps its PURCHASE.
    if (!TMatchHelper::Match(r, QStringLiteral("\"PURCHASES\""), false, false, QString()))
        r = RemoveEvery(r, QStringLiteral("PURCHASE"));
    for (const char* word : {"OUTWARD", "INWARD", "RECEIVED", ")))"})
        r = RemoveEvery(r, QString::fromLatin1(word));
    r = Trim(r);
    if (r.isEmpty()) r = fallback;
    fallback = r;

    // Final tidy, traced on --ACME: there is no leading AT, no comma and no run after the first
    // word, the leading dashes go, and ACME is left. ACME-- keeps one dash, because only one
    // trailing dash is chopped.
    if (Upper(r).startsWith(u"AT ")) r.remove(0, 3);
    if (r.startsWith(u',')) r.remove(0, 1);
    r = Trim(RemoveNumberRuns(r).replace(u',', u' '));
    while (r.startsWith(u'-'))
        r.remove(0, 1);
    // The replacement repeats until no double blank is left, because one pass turns three blanks
    // into two.
    while (r.contains(u"  "))
        r.replace(QStringLiteral("  "), QStringLiteral(" "));
    r = Trim(r);
    if (r.endsWith(u'-')) r.chop(1);
    r = Trim(r);
    return r.isEmpty() ? fallback : r;
}

// The check number as plain text operations: a new upper-cased text, every number word replaced
// with QString::replace, the marks one by one, the found number tidied by CleanCheckNumber.
QString ExtractCheckNumber(const QString& s) {
    QString t = Upper(s);
    // The test is on the upper-cased text, so DEPOSIT FOR CHECK 12 in any case gives no number.
    if (t.contains(QStringLiteral(" FOR CHE"))) return QString();
    // NUMBER comes before NUM and NO, so the long word is replaced whole. NO is replaced inside
    // words too, which changes NOVEMBER but not a check word after it.
    for (const char* word : {"NUMBER", "NBR", "NUM", "NO"})
        t.replace(QString::fromLatin1(word), QStringLiteral(" "));
    for (const QChar mark : QStringLiteral(".,#:-/"))
        t.replace(mark, u' ');
    qsizetype from = 0;
    for (const QString& word : CheckWords()) {
        const qsizetype pos = t.indexOf(word, from);
        if (pos < 0) continue;
        // from moves past each check word found, so later words are searched only in the rest. In
        // CHK 5 CHECK X, CHECK is found, X is no number, and CHK is then searched only after CHECK
        // and is not found.
        from = pos + word.size();
        const QString first = Trim(t.mid(from)).section(u' ', 0, 0);
        bool ok = false;
        const int value = first.toInt(&ok);
        // sign is 0 or 1, the number of leading sign characters skipped before the digit test.
        const qsizetype sign = !first.isEmpty() && (first[0] == u'+' || first[0] == u'-');
        const bool digits = first.size() > sign && std::all_of(first.begin() + sign, first.end(), IsAsciiDigit);
        // toInt's ok flag rejects values beyond 32 bits, digits requires at least one ASCII digit
        // after the sign and nothing else, and zero counts as no number.
        if (ok && digits && value != 0) return CleanCheckNumber(first);
    }
    return QString();
}

} // namespace reference

// Descriptions assembled from the words the cleanup reacts to, in random letter case, with
// references, times, dates and characters beyond ASCII (letters that upper-case into ASCII, a
// surrogate pair, the symbols NormalizeSymbols replaces); pieces that the cleanup removes are put
// inside words and phrases, so that their removal joins new neighbours and forms new phrases.
QStringList GeneratedDescriptions(int count, quint32 seed) {
    QStringList fragments = PayeeNoiseWords();
    fragments += QStringList{"BILL PAYMENT TO",
                             "On-line Banking bill payment to",
                             "Debit Card Purchase,",
                             "Debit Card Purchase at",
                             "ACH DEBIT",
                             "CCD DEBIT",
                             "Bill Payment",
                             "LOAN PAYMENT",
                             "PAYMENT TO",
                             "PURCHASE",
                             "PURCHASES",
                             "CARD",
                             "CKCD",
                             "OUTWARD",
                             ")))",
                             "*",
                             "^",
                             "#",
                             ",",
                             "-",
                             "/",
                             ":",
                             ".",
                             "AT",
                             "A",
                             "P",
                             "1030A",
                             "12",
                             "123456",
                             "X34",
                             "01/05/2018",
                             "12/31/2018",
                             "STARBUCKS",
                             "SEATTLE",
                             "AMAZON",
                             "xxxx",
                             QStringLiteral("DEPOSıT"),
                             QStringLiteral("Caſh"),
                             QStringLiteral("Café"),
                             QStringLiteral("ÉTOILE"),
                             QStringLiteral("Straße"),
                             QStringLiteral("\U0001F600"),
                             QStringLiteral("\u2022"),
                             QStringLiteral("\u00B7"),
                             QStringLiteral("\u2018"),
                             "\t",
                             "LOAN PAYMENT NO"};
    const QStringList cuts = {"*",    "^",   "#",  ")))",          "OUTWARD", "PURCHASE",
                              "CARD", "AT ", "XX", "Bill Payment", " "};
    QRandomGenerator random(seed);
    QStringList texts;
    for (int i = 0; i < count; ++i) {
        QString text;
        const int parts = 1 + int(random.bounded(8));
        for (int p = 0; p < parts; ++p) {
            QString f = fragments.at(random.bounded(int(fragments.size())));
            switch (random.bounded(4)) {
            case 0:
                f = f.toLower();
                break;
            case 1: {
                const int k = int(random.bounded(int(f.size())));
                f[k] = f[k].toLower();
                break;
            }
            default:
                break;
            }
            text += f;
            if (random.bounded(4)) text += u' ';
        }
        for (int c = int(random.bounded(4)); c > 0; --c)
            text.insert(random.bounded(int(text.size()) + 1), cuts.at(random.bounded(int(cuts.size()))));
        texts.append(text);
    }
    return texts;
}

// The check number is worked out in place in one buffer; texts full of check words, number words,
// marks, signs, blanks and letters beyond ASCII must give what the plain text operations give.
TEST(ParserCommons, ExtractCheckNumberAgreesWithReference) {
    const QStringList fragments = {"CHECK", "Cheque", "chq", "CHK", "CHECKCARD", "NUMBER", "NBR", "NUM",
                                   "NO", "No.", "NOVEMBER", " FOR ", "for che", ".", ",", "#", ":", "-",
                                   "/", " ", "  ", "\t", "+", "0", "007", "1234", "2147483647",
                                   "2147483648", "12A", "X", "*", QStringLiteral("\u00e9"),
                                   QStringLiteral("\u0131"), QStringLiteral("N\u00ba"), "DEPOSIT"};
    // With a fixed seed, a failure prints a text that reproduces on every run.
    QRandomGenerator random(20261214);
    int found = 0;
    for (int i = 0; i < 40000; ++i) {
        QString text;
        // The fragments are joined without blanks, so check words, number words and marks form
        // inside one another.
        for (int p = 1 + int(random.bounded(7)); p > 0; --p)
            text += fragments.at(random.bounded(int(fragments.size())));
        const QString expected = reference::ExtractCheckNumber(text);
        ASSERT_EQ(ExtractCheckNumber(text).toStdString(), expected.toStdString()) << text.toStdString();
        found += !expected.isEmpty();
    }
    // More than 500 non-empty answers are required, so agreement cannot come from empty results
    // alone.
    EXPECT_GT(found, 500);
}

// The phrase index lets the cleanup skip phrases that cannot occur; searching every phrase must
// give the same results.
TEST_F(ParserCommonsTest, PrecheckChangesNothing) {
    int changed = 0;
    for (const QString& text : GeneratedDescriptions(20000, 20240615)) {
        // The precheck is switched for each text, so both paths see the same input; TearDown
        // switches it back on after the last text.
        detail::SetPayeePhrasePrecheck(true);
        const QString fast = CleanPayee(text);
        const QString fastPhrases = RemovePayeePhrases(text);
        detail::SetPayeePhrasePrecheck(false);
        const QString slow = CleanPayee(text);
        const QString slowPhrases = RemovePayeePhrases(text);
        ASSERT_EQ(fast.toStdString(), slow.toStdString()) << text.toStdString();
        ASSERT_EQ(fastPhrases.toStdString(), slowPhrases.toStdString()) << text.toStdString();
        ASSERT_FALSE(fast.isEmpty()) << text.toStdString();
        if (fast != text.trimmed()) ++changed;
    }
    // The inputs must exercise the removals, not pass through untouched.
    EXPECT_GT(changed, 15000);
}

// The cleanup edits one working copy in place; the reference builds a new text at every step.
TEST_F(ParserCommonsTest, CleanPayeeAgreesWithReference) {
    int removedPhrases = 0;
    for (const QString& text : GeneratedDescriptions(30000, 7)) {
        const QString phrases = RemovePayeePhrases(text);
        // The phrase stage is compared first, so a difference there is reported before the
        // difference in the whole cleanup.
        ASSERT_EQ(phrases.toStdString(), reference::RemovePayeePhrases(text).toStdString())
            << text.toStdString();
        ASSERT_EQ(CleanPayee(text).toStdString(), reference::CleanPayee(text).toStdString())
            << text.toStdString();
        if (phrases != text.trimmed()) ++removedPhrases;
    }
    // More than a third of the 30000 texts must lose a phrase.
    EXPECT_GT(removedPhrases, 10000);
}

// The cleanup without the date parser (for a second thread) answers as the cleanup does, declines
// exactly where a word holding a digit would have to be asked about, and leaves the date parser's
// state alone.
TEST_F(ParserCommonsTest, CleanPayeeWithoutDateParserAgreesOrDeclines) {
    QStringList texts = GeneratedDescriptions(20000, 99);
    // Words the date rules ask about: dates (one with a day above 12, which confirms a date order
    // when the parser is asked), a long first word and trailing text without digits.
    texts += {"25/05/2018 COFFEE SHOP", "COFFEE SHOP 25/05/2018", "01/05/2018 COFFEE SHOP",
              "RECURRING TRANSFER TO SAVINGS", "POS PURCHASE 5956 STARBUCKS SEATTLE WA",
              "ACH CREDIT VENMO CASHOUT 4901163934", "TRANSFER 0000000000", "PAYMENT REF 2018-05-25"};
    // Read before any call, so an unchanged count afterwards shows the path without the parser
    // asked it nothing.
    const std::uint64_t confirmations = detail::DateConfirmationCount();
    std::vector<std::pair<QString, QString>> answered;
    QStringList declined;
    for (const QString& text : texts) {
        QString payee;
        // false means declined: the answer would need the date parser.
        if (CleanPayeeWithoutDateParser(text, payee))
            answered.emplace_back(text, payee);
        else
            declined.append(text);
    }
    EXPECT_EQ(detail::DateConfirmationCount(), confirmations);
    // Every answer given must equal the full cleanup's answer for the same text.
    for (const auto& [text, payee] : answered)
        ASSERT_EQ(payee.toStdString(), CleanPayee(text).toStdString()) << text.toStdString();

    // Each of these holds a date where the date rules look, the first word or the last ten
    // characters, so each must be declined.
    for (const char* text : {"25/05/2018 COFFEE SHOP", "COFFEE SHOP 25/05/2018", "PAYMENT REF 2018-05-25"})
        EXPECT_TRUE(declined.contains(QString::fromUtf8(text))) << text;
    // A bare number of ten digits (a reference) is no date, known without the parser.
    for (const char* text : {"RECURRING TRANSFER TO SAVINGS", "POS PURCHASE 5956 STARBUCKS SEATTLE WA",
                             "TRANSFER 0000000000", "ACH CREDIT VENMO CASHOUT 4901163934"})
        EXPECT_FALSE(declined.contains(QString::fromUtf8(text))) << text;
    // Most descriptions need no question.
    EXPECT_GT(answered.size(), texts.size() * 3 / 4);
    // Asked, the parser records the date order that a day above 12 proves.
    EXPECT_EQ(CleanPayee(QStringLiteral("COFFEE SHOP 25/05/2018")), QStringLiteral("COFFEE SHOP"));
    // A rise here shows that the unchanged count earlier was not for want of counting.
    EXPECT_GT(detail::DateConfirmationCount(), confirmations);
}

// The symbol scan passes over four units at a time: a symbol, or a unit that merely shares a byte
// with one, at every position of a group and in the tail must be seen as the plain loop sees it.
TEST_F(ParserCommonsTest, NormalizeSymbolsFindsSymbolsAtEveryPosition) {
    // The plain loop compares each unit with the three symbols on its own.
    const auto reference = [](const QString& s) {
        QString out = s;
        for (QChar& c : out) {
            if (c == QChar(0x00B7) || c == QChar(0x2022)) c = u'-';
            if (c == QChar(0x2018)) c = u'\'';
        }
        return out;
    };
    // Units next to the symbols' values: below and above the middle dot, a high byte with the
    // dot's low byte, and the low bytes of the other two symbols alone.
    const char16_t units[] = {0x00B7, 0x2022, 0x2018, 0x00B6, 0x00B8, 0x01B7, 0xFFB7, 0x0022, 0x0018, 0x00FF};
    int replaced = 0;
    for (const char16_t unit : units) {
        for (int length = 1; length <= 19; ++length) { // past two groups of eight units
            // Every length from 1 to 19 with the unit at every position gives 1 + 2 + … + 19 = 190
            // texts per unit.
            for (int at = 0; at < length; ++at) {
                QString text(length, u'a');
                text[at] = QChar(unit);
                const QString normalized = NormalizeSymbols(text);
                ASSERT_EQ(normalized, reference(text)) << int(unit) << " at " << at << " of " << length;
                // Only the three symbols may change a text; a near-miss unit that changed one
                // would push the count past 570.
                if (normalized != text) ++replaced;
            }
        }
    }
    EXPECT_EQ(replaced, 3 * 190); // the three symbols, at each of the 190 positions
}

} // namespace
} // namespace tallyrix
