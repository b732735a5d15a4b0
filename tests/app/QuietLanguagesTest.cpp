// Exports in other languages and scripts, end to end: the quiet conversion detects their columns,
// reads their dates, amounts and debit/credit marks, leaves out their balance and total rows, and
// the QBO file it writes (in UTF-8, so that the names keep their script) is read back by libofx's
// ofxdump and python3-ofxparse.
#include "QuietTestSupport.h"

namespace tallyrix {
namespace {

using namespace quiettest;

// Each case converts one fixture in a fresh sandbox, then requires an empty standard error, a
// passing `tallyrix --check`, and the same transaction lines from both ofxparse and ofxdump. An
// ASSERT failing inside the loop returns from the whole test, so the cases after it are not run.
TEST(QuietLanguages, ExportsConvertWithTheirDatesAmountsAndSigns) {
    struct Case {
        const char* name;
        const char* fixture;
        // Lines in the form Summary builds, "ACCTID yyyyMMdd amount name | memo". Their order does
        // not matter because both sides are sorted before they are compared.
        QStringList expected;
    };
    const Case cases[] = {
        {"Chinese: one amount column with a 借/贷 flag, a 合计 total line",
         "languages/zh_debit_credit_flag.csv",
         {"10000001 20240301 8500.00 华信科技有限公司 | 工资",
          "10000001 20240303 -236.50 华联超市 | 超市购物", "10000001 20240305 -1000.00 张三 | 转账"}},
        {"Japanese: paid-out and paid-in columns, a 前月繰越 row",
         "languages/ja_paid_out_paid_in.csv",
         {"10000001 20240405 -3980.00 カード アマゾン | カード アマゾン",
          "10000001 20240410 250000.00 給与 ミドリ商事 | 給与 ミドリ商事",
          "10000001 20240425 -8250.00 電気料金 | 電気料金"}},
        {"Korean: withdrawal and deposit columns holding 0 on the other side",
         "languages/ko_out_in.csv",
         {"10000001 20240502 3200000.00 급여 | 급여", "10000001 20240503 -45000.00 카드결제 | 카드결제",
          "10000001 20240517 -500000.00 이체 김철수 | 이체 김철수"}},
        {"Russian: amount with Д/К, an opening balance and an Итого line",
         "languages/ru_amount_dk.csv",
         {"10000001 20240603 -1250.50 ООО Ромашка | Оплата по счету 15",
          "10000001 20240615 45000.00 ООО Вектор | Заработная плата",
          "10000001 20240620 -150.00 Комиссия банка | Комиссия банка"}},
        {"Norwegian: out and in columns, the balance from the previous statement",
         "languages/no_out_in.csv",
         {"10000001 20240705 -312.40 Varekjøp REMA | Varekjøp REMA 1000",
          "10000001 20240715 32000.00 Lønn | Lønn", "10000001 20240720 -12500.00 Husleie | Husleie"}},
        {"Finnish: signed amounts, payee and message",
         "languages/fi_signed.csv",
         {"10000001 20240805 -45.90 K-Market Kamppi | K-Market Kamppi",
          "10000001 20240814 2450.00 Yritys Oy | Elokuun palkka",
          "10000001 20240820 -120.00 Elisa Oyj | Elisa Oyj"}},
        {"English: an indicator caption naming both directions beside a type column of bank codes",
         "indicator_both_directions.csv",
         {"10000001 20240502 -4.50 Coffee Corner | Coffee Corner",
          "10000001 20240503 1200.00 Payroll Initech | Payroll Initech",
          "10000001 20240504 -100.00 Cash Withdrawal | Cash Withdrawal"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TQuietSandbox box;
        ASSERT_TRUE(box.IsValid());
        // The application store asks for Unicode output, so the document is written in UTF-8 and
        // the Chinese, Japanese, Korean and Cyrillic names reach the readers in their own script.
        box.WriteSetting(QStringLiteral("ofxoutputencoding"), QStringLiteral("Unicode"));
        const QString output = box.WorkPath(QStringLiteral("out.qbo"));
        const ProcessRun run = box.Run({Fixture(QString::fromUtf8(c.fixture)), output});
        ASSERT_TRUE(run.finished) << run.Describe();
        EXPECT_EQ(run.exitCode, 0) << run.Describe();
        // Compared as text rather than tested for emptiness, so any message the program printed
        // shows in the failure. A warning fails the case even when every amount is right.
        EXPECT_EQ(run.err.toStdString(), "");
        EXPECT_TRUE(PassesCheck(output));
        QList<ReadStatement> parsed, dumped;
        // The comparison below needs the parsed list, so a failure to read here ends the test.
        ASSERT_TRUE(ReadWithOfxparse(output, parsed));
        EXPECT_EQ(Std(Summary(parsed)), Std(Sorted(c.expected))) << "read by ofxparse";
        ASSERT_TRUE(ReadWithOfxdump(output, dumped));
        // ofxdump prints its dates in the UTC zone that ReaderEnvironment sets, and DumpDay turns
        // them into the same yyyyMMdd days that ofxparse gives.
        EXPECT_EQ(Std(Summary(dumped)), Std(Sorted(c.expected))) << "read by ofxdump";
    }
}

} // namespace
} // namespace tallyrix
