#include "model/ParsedTransaction.h"

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <vector>

using namespace tallyrix;

namespace {

class ParsedAccountTest : public ::testing::Test {
protected:
    void SetUp() override { ReleaseModelRegistries(); }
    void TearDown() override { ReleaseModelRegistries(); }
};

// A transaction that writes its tag into a log when it is destroyed.
class LoggedTransaction : public TParsedTransaction {
public:
    LoggedTransaction(int tag, std::vector<int>& log) : FTag(tag), FLog(log) {}
    ~LoggedTransaction() override { FLog.push_back(FTag); }

private:
    int FTag;
    std::vector<int>& FLog;
};

std::vector<TParsedTransaction*> Attached(const TParsedAccount* a) {
    return a->Transactions();
}

} // namespace

TEST(AccountTypeTest, TextIsReadByTheFirstMatchingWord) {
    struct Case {
        const char* text;
        int code;
    };
    const Case cases[] = {
        {"Bank of X Visa", 1},
        {"Debit card", 1},
        {"Credit Union", 0},
        {"creditunion", 1},
        {"Checking", 1},
        {"CHEQUING", 1},
        {"Cash rewards Visa", 3},
        {"CreditLine", 7},
        {"Line of credit", 0},
        {"Savings", 8},
        {"Investment", 4},
        {"INVST", 4},
        {"Mastercard", 2},
        {"American Express", 2},
        {"credit card", 2},
        {"CCard", 2},
        {"CREDITCARD", 2},
        {"Visa", 2},
        {"", 0},
        {"Loan", 0},
        {"Asset", 0},
        {"Liability", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TParsedAccount::GetAccountType(QString::fromUtf8(c.text)), c.code);
    }
}

TEST(AccountTypeTest, CodesHaveRawTypeWords) {
    const char* words[] = {"UNKNOWN", "CHEQUING",  "CREDITCARD", "CASH",  "INVESTMENT",
                           "ASSET",   "LIABILITY", "CREDITLINE", "SAVING"};
    for (int code = 0; code < 9; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(TParsedAccount::GetAccountRawType(static_cast<std::uint8_t>(code)),
                  QString::fromLatin1(words[code]));
    }
    EXPECT_EQ(TParsedAccount::GetAccountRawType(9), QStringLiteral("UNKNOWN"));
    EXPECT_EQ(TParsedAccount::GetAccountRawType(255), QStringLiteral("UNKNOWN"));
}

TEST(AccountLabelTest, FirstApplicableRuleDecides) {
    struct Case {
        const char* name;
        const char* accountName;
        const char* id;
        const char* rawType;
        const char* label;
    };
    const Case cases[] = {
        {"name and id", "Checking", "1234", "BANK", "Checking:1234"},
        {"id only", "", "1234", "BANK", "1234"},
        {"name only", "Checking", "", "BANK", "Checking"},
        {"type only", "", "", "BANK", "BANK"},
        {"nothing", "", "", "", "Default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TParsedAccount::GetAccountLabel(QString::fromUtf8(c.accountName), QString::fromUtf8(c.id),
                                                  QString::fromUtf8(c.rawType)),
                  QString::fromUtf8(c.label));
    }
}

TEST_F(ParsedAccountTest, NewAccountStartsEmptyAndIsRegistered) {
    TParsedAccount* a = TParsedAccount::Create(QStringLiteral("jan.csv"));
    EXPECT_EQ(a->FileName(), QStringLiteral("jan.csv"));
    EXPECT_EQ(a->AccountType(), 0);
    EXPECT_EQ(a->MinDate(), 0);
    EXPECT_EQ(a->MaxDate(), 0);
    EXPECT_EQ(a->TransactionCount(), 0);
    EXPECT_EQ(a->AccountLabel(), QStringLiteral("Default"));
    ASSERT_EQ(AccountRegistry::Count(), 1);
    EXPECT_EQ(AccountRegistry::Accounts()[0], a);
}

TEST_F(ParsedAccountTest, FinalTypePrefersTheMappedTargetType) {
    TParsedAccount* a = TParsedAccount::Create(QString());
    a->SetAccountType(8);
    EXPECT_EQ(a->FinalAccountType(), 8);
    a->SetTargetAccountRawType(QStringLiteral("CREDITCARD"));
    EXPECT_EQ(a->FinalAccountType(), 2);
    a->SetTargetAccountRawType(QStringLiteral("MONEYMRKT"));
    EXPECT_EQ(a->FinalAccountType(), 0);
}

TEST_F(ParsedAccountTest, RowsWithoutAccountColumnsShareTheDefaultAccount) {
    auto* jan = new TParsedTransaction;
    auto* feb = new TParsedTransaction;
    TParsedAccount* a = jan->AssignAccount(QStringLiteral("Default"), QStringLiteral("jan.csv"));
    TParsedAccount* b = feb->AssignAccount(QStringLiteral("Default"), QStringLiteral("feb.csv"));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->FileName(), QStringLiteral("jan.csv"));
    EXPECT_EQ(AccountRegistry::Count(), 1);
    EXPECT_TRUE(jan->isTouched());
    EXPECT_EQ(Attached(a), (std::vector<TParsedTransaction*>{jan, feb}));
    // Assigning the same label again changes nothing.
    EXPECT_EQ(jan->AssignAccount(QStringLiteral("Default"), QString()), a);
    EXPECT_EQ(Attached(a), (std::vector<TParsedTransaction*>{jan, feb}));
}

TEST_F(ParsedAccountTest, LookupFollowsLabelChangesAndCreationOrder) {
    auto assign = [](TParsedTransaction* t, const QString& name, const QString& id) {
        TParsedAccount* a =
            t->AssignAccount(TParsedAccount::GetAccountLabel(name, id, QString()), QStringLiteral("f.csv"));
        a->SetAccountName(name);
        a->SetAccountID(id);
        return a;
    };
    auto* t1 = new TParsedTransaction;
    auto* t2 = new TParsedTransaction;
    auto* t3 = new TParsedTransaction;
    TParsedAccount* checking = assign(t1, QStringLiteral("Checking"), QStringLiteral("1234"));
    TParsedAccount* other = assign(t2, QStringLiteral("Checking"), QStringLiteral("5678"));
    EXPECT_NE(checking, other);
    EXPECT_EQ(checking->AccountLabel(), QStringLiteral("Checking:1234"));
    EXPECT_EQ(assign(t3, QStringLiteral("Checking"), QStringLiteral("1234")), checking);
    EXPECT_EQ(AccountRegistry::FindByLabel(QStringLiteral("checking:1234")), nullptr); // case matters

    // Renaming an account moves it to its new label at once.
    other->SetAccountName(QStringLiteral("Savings"));
    EXPECT_EQ(other->AccountLabel(), QStringLiteral("Savings:5678"));
    EXPECT_EQ(AccountRegistry::FindByLabel(QStringLiteral("Checking:5678")), nullptr);
    EXPECT_EQ(AccountRegistry::FindByLabel(QStringLiteral("Savings:5678")), other);

    // Two accounts with one label: the one created first is found, and the later one once the
    // first changes its label.
    checking->SetAccountName(QStringLiteral("Savings"));
    checking->SetAccountID(QStringLiteral("5678"));
    EXPECT_EQ(AccountRegistry::FindByLabel(QStringLiteral("Savings:5678")), checking);
    checking->SetAccountRawType(QStringLiteral("BANK"));
    EXPECT_EQ(AccountRegistry::FindByLabel(QStringLiteral("Savings:5678")), checking); // type not in label
    checking->SetAccountID(QString());
    EXPECT_EQ(AccountRegistry::FindByLabel(QStringLiteral("Savings:5678")), other);
    EXPECT_EQ(AccountRegistry::FindByLabel(QStringLiteral("Savings")), checking);

    // A destroyed account is no longer found.
    delete other;
    EXPECT_EQ(AccountRegistry::FindByLabel(QStringLiteral("Savings:5678")), nullptr);
    EXPECT_EQ(AccountRegistry::Count(), 1);
}

// The rows of a file look their one label up again and again: the answer of the last lookup must
// follow accounts that come, go or change their label in between.
TEST_F(ParsedAccountTest, RepeatedLookupOfOneLabelSeesAccountsComeChangeAndGo) {
    const QString label = QStringLiteral("Default");
    EXPECT_EQ(AccountRegistry::FindByLabel(label), nullptr);
    TParsedAccount* first = TParsedAccount::Create(QStringLiteral("f.csv"));
    EXPECT_EQ(AccountRegistry::FindByLabel(label), first);
    EXPECT_EQ(AccountRegistry::FindByLabel(label), first);

    first->SetAccountName(QStringLiteral("Card"));
    EXPECT_EQ(AccountRegistry::FindByLabel(label), nullptr);
    TParsedAccount* second = TParsedAccount::Create(QStringLiteral("g.csv"));
    EXPECT_EQ(AccountRegistry::FindByLabel(label), second);
    first->SetAccountName(QString());
    EXPECT_EQ(AccountRegistry::FindByLabel(label), first); // created first

    delete first;
    EXPECT_EQ(AccountRegistry::FindByLabel(label), second);
    delete second;
    EXPECT_EQ(AccountRegistry::FindByLabel(label), nullptr);
}

TEST_F(ParsedAccountTest, AttachingRefusesDuplicatesAndKeepsOrderAcrossRemovals) {
    TParsedAccount* a = TParsedAccount::Create(QString());
    TParsedAccount* b = TParsedAccount::Create(QString());
    std::vector<TParsedTransaction*> ts;
    for (int i = 0; i < 10; ++i) {
        ts.push_back(new TParsedTransaction);
        a->AddTransaction(ts.back());
    }
    a->AddTransaction(ts[3]);
    a->AddTransaction(nullptr);
    EXPECT_EQ(a->TransactionCount(), 10);
    EXPECT_EQ(Attached(a), ts);

    // Detach every other one, then a run at the end, and check the order of the rest.
    for (int i : {0, 2, 4, 6}) {
        delete ts[static_cast<size_t>(i)];
        ts[static_cast<size_t>(i)] = nullptr;
    }
    a->RemoveTransaction(ts[9]);
    a->RemoveTransaction(ts[9]); // absent: nothing
    EXPECT_EQ(ts[9]->Account(), nullptr);
    EXPECT_EQ(a->TransactionCount(), 5);
    EXPECT_EQ(Attached(a), (std::vector<TParsedTransaction*>{ts[1], ts[3], ts[5], ts[7], ts[8]}));

    // Re-attaching puts it at the end; attaching to another account leaves the first one's list.
    a->AddTransaction(ts[9]);
    b->AddTransaction(ts[3]);
    EXPECT_EQ(ts[3]->Account(), b);
    EXPECT_EQ(Attached(a), (std::vector<TParsedTransaction*>{ts[1], ts[5], ts[7], ts[8], ts[9]}));
    EXPECT_EQ(Attached(b), (std::vector<TParsedTransaction*>{ts[3]}));
    b->RemoveTransaction(ts[1]); // not b's: nothing
    EXPECT_EQ(ts[1]->Account(), a);
}

TEST_F(ParsedAccountTest, SwitchAccountMovesTheTransaction) {
    TParsedAccount* a = TParsedAccount::Create(QString());
    TParsedAccount* b = TParsedAccount::Create(QString());
    auto* t = new TParsedTransaction;
    t->SetDate(45000.5);

    EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);
    EXPECT_EQ(t->Account(), nullptr);
    EXPECT_EQ(t->SwitchAccount(a), a);
    EXPECT_EQ(a->MaxDate(), 45000.5);
    EXPECT_EQ(t->SwitchAccount(nullptr), nullptr);
    EXPECT_EQ(t->Account(), a);
    EXPECT_EQ(t->SwitchAccount(b), b);
    EXPECT_EQ(t->Account(), b);
    EXPECT_EQ(a->TransactionCount(), 0);
    EXPECT_EQ(Attached(b), (std::vector<TParsedTransaction*>{t}));
    EXPECT_EQ(b->MinDate(), 45000.5);
    // The last transaction left a: its range stays.
    EXPECT_EQ(a->MinDate(), 45000.5);

    TParsedTransaction fresh;
    EXPECT_FALSE(fresh.isTouched());
    fresh.SwitchAccount(b);
    EXPECT_TRUE(fresh.isTouched());
    EXPECT_EQ(b->TransactionCount(), 2);
}

TEST_F(ParsedAccountTest, DestroyingTransactionsAndAccountsKeepsOwnershipStraight) {
    std::vector<int> log;
    TParsedAccount* a = TParsedAccount::Create(QString());
    TParsedAccount* b = TParsedAccount::Create(QString());
    for (int i = 1; i <= 4; ++i)
        a->AddTransaction(new LoggedTransaction(i, log));
    auto* withParts = new LoggedTransaction(5, log);
    withParts->AddSplitTransaction(new LoggedTransaction(51, log));
    withParts->AddSplitTransaction(new LoggedTransaction(52, log));
    a->AddTransaction(withParts);
    b->AddTransaction(new LoggedTransaction(9, log));

    // A destroyed transaction leaves its account.
    delete a->Transactions()[1];
    EXPECT_EQ(log, (std::vector<int>{2}));
    EXPECT_EQ(a->TransactionCount(), 4);

    // An account destroys what is still attached, last first (parts with their parent).
    log.clear();
    delete a;
    EXPECT_EQ(log, (std::vector<int>{5, 51, 52, 4, 3, 1}));
    ASSERT_EQ(AccountRegistry::Count(), 1);
    EXPECT_EQ(AccountRegistry::Accounts()[0], b);

    // Program end: every account, last first, with its transactions.
    log.clear();
    TParsedAccount* c = TParsedAccount::Create(QString());
    c->AddTransaction(new LoggedTransaction(10, log));
    ReleaseModelRegistries();
    EXPECT_EQ(log, (std::vector<int>{10, 9}));
    EXPECT_EQ(AccountRegistry::Count(), 0);
}

TEST_F(ParsedAccountTest, DateRangeFollowsAddsRemovalsAndAssignments) {
    TParsedAccount* a = TParsedAccount::Create(QString());
    auto make = [&](double date) {
        auto* t = new TParsedTransaction;
        t->SetDate(date);
        a->AddTransaction(t);
        return t;
    };
    TParsedTransaction* mid = make(45010);
    TParsedTransaction* early = make(45000);
    TParsedTransaction* late = make(45020);
    EXPECT_EQ(a->MinDate(), 45000);
    EXPECT_EQ(a->MaxDate(), 45020);

    // Moving a date widens the range but never narrows it.
    early->SetDate(45005);
    EXPECT_EQ(a->MinDate(), 45000);
    late->SetDate(45030);
    EXPECT_EQ(a->MaxDate(), 45030);

    // Removing one of several recomputes from the rest.
    delete late;
    EXPECT_EQ(a->MinDate(), 45005);
    EXPECT_EQ(a->MaxDate(), 45010);

    // A zero date counts only while the minimum is still 0.
    TParsedTransaction* undated = make(0);
    EXPECT_EQ(a->MinDate(), 45005);
    EXPECT_EQ(a->MaxDate(), 45010);

    // Removing the last ones keeps the range the removal before them left.
    delete early; // recomputes over mid and undated
    delete mid;   // recomputes over undated only: 0, 0
    EXPECT_EQ(a->MinDate(), 0);
    EXPECT_EQ(a->MaxDate(), 0);
    TParsedTransaction* only = make(45100);
    EXPECT_EQ(a->MinDate(), 45100);
    delete undated;
    delete only;
    EXPECT_EQ(a->MinDate(), 45100);
    EXPECT_EQ(a->MaxDate(), 45100);

    // An explicit refresh over an empty list clears the range.
    a->RefreshMinMaxDate();
    EXPECT_EQ(a->MinDate(), 0);
}

// The counted range must read exactly like an account that recomputes over its list on every
// removal. The reference below is that account, written out step by step.
TEST_F(ParsedAccountTest, CountedDateRangeMatchesImmediateRecomputation) {
    struct RefAccount {
        std::vector<int> list; // transaction numbers in order
        double min = 0;
        double max = 0;
    };
    struct RefTransaction {
        int account = -1;
        double date = 0;
    };
    auto widen = [](RefAccount& a, double d) {
        if (a.min == 0 || (d != 0 && a.min > d)) a.min = d;
        if (d > a.max) a.max = d;
    };

    std::mt19937 rng(20240611);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        ReleaseModelRegistries();
        const int accountCount = 1 + round % 3;
        std::vector<TParsedAccount*> accounts;
        std::vector<RefAccount> ref(static_cast<size_t>(accountCount));
        for (int i = 0; i < accountCount; ++i)
            accounts.push_back(TParsedAccount::Create(QString()));
        std::vector<TParsedTransaction*> ts;
        std::vector<RefTransaction> refT;

        auto refRemove = [&](int ti) {
            RefTransaction& rt = refT[static_cast<size_t>(ti)];
            if (rt.account < 0) return;
            RefAccount& ra = ref[static_cast<size_t>(rt.account)];
            std::erase(ra.list, ti);
            rt.account = -1;
            if (!ra.list.empty()) {
                ra.min = 0;
                ra.max = 0;
                for (int other : ra.list)
                    widen(ra, refT[static_cast<size_t>(other)].date);
            }
        };
        auto refAdd = [&](int ti, int ai) {
            RefTransaction& rt = refT[static_cast<size_t>(ti)];
            if (rt.account == ai) return;
            refRemove(ti);
            rt.account = ai;
            ref[static_cast<size_t>(ai)].list.push_back(ti);
            widen(ref[static_cast<size_t>(ai)], rt.date);
        };

        const int steps = 40 + static_cast<int>(rng() % 200);
        for (int step = 0; step < steps; ++step) {
            const int op = static_cast<int>(rng() % 100);
            const int ai = static_cast<int>(rng() % static_cast<unsigned>(accountCount));
            const double date = (rng() % 4 == 0) ? 0.0 : 45000.0 + static_cast<double>(rng() % 30);
            if (op < 30 || ts.empty()) {
                // A new transaction, dated before or after attaching.
                ts.push_back(new TParsedTransaction);
                refT.push_back({});
                const int ti = static_cast<int>(ts.size()) - 1;
                const bool dateFirst = rng() % 2 == 0;
                if (dateFirst) {
                    ts.back()->SetDate(date);
                    refT.back().date = date;
                }
                ts.back()->SwitchAccount(accounts[static_cast<size_t>(ai)]);
                refAdd(ti, ai);
                if (!dateFirst) {
                    ts.back()->SetDate(date);
                    refT.back().date = date;
                    widen(ref[static_cast<size_t>(ai)], date);
                }
                continue;
            }
            const int ti = static_cast<int>(rng() % ts.size());
            TParsedTransaction* t = ts[static_cast<size_t>(ti)];
            if (!t) continue;
            if (op < 55) { // detach, by destruction or by explicit removal
                if (rng() % 2 == 0) {
                    delete t;
                    ts[static_cast<size_t>(ti)] = nullptr;
                } else if (t->Account()) {
                    t->Account()->RemoveTransaction(t);
                }
                refRemove(ti);
            } else if (op < 80) { // assign a date
                t->SetDate(date);
                refT[static_cast<size_t>(ti)].date = date;
                if (refT[static_cast<size_t>(ti)].account >= 0)
                    widen(ref[static_cast<size_t>(refT[static_cast<size_t>(ti)].account)], date);
            } else if (op < 92) { // move (or re-attach) to an account
                t->SwitchAccount(accounts[static_cast<size_t>(ai)]);
                refAdd(ti, ai);
            } else { // look at the ranges now and then, which settles pending recomputations
                for (int i = 0; i < accountCount; ++i) {
                    ASSERT_EQ(accounts[static_cast<size_t>(i)]->MinDate(), ref[static_cast<size_t>(i)].min)
                        << "step " << step;
                    ASSERT_EQ(accounts[static_cast<size_t>(i)]->MaxDate(), ref[static_cast<size_t>(i)].max)
                        << "step " << step;
                }
            }
        }
        for (int i = 0; i < accountCount; ++i) {
            const auto& list = accounts[static_cast<size_t>(i)]->Transactions();
            ASSERT_EQ(list.size(), ref[static_cast<size_t>(i)].list.size());
            for (size_t k = 0; k < list.size(); ++k)
                EXPECT_EQ(list[k], ts[static_cast<size_t>(ref[static_cast<size_t>(i)].list[k])]);
            EXPECT_EQ(accounts[static_cast<size_t>(i)]->MinDate(), ref[static_cast<size_t>(i)].min);
            EXPECT_EQ(accounts[static_cast<size_t>(i)]->MaxDate(), ref[static_cast<size_t>(i)].max);
        }
        for (size_t i = 0; i < ts.size(); ++i) {
            if (ts[i] && refT[i].account < 0)
                delete ts[i]; // detached ones are ours; attached ones go with their account
        }
    }
}

// Removing and adding in turn on one account (a transaction dropped after it joined, then the next
// one joining) stays linear: 200,000 rounds would take minutes if each removal rescanned the list.
TEST_F(ParsedAccountTest, AlternatingRemovalsAndAddsStayLinear) {
    TParsedAccount* a = TParsedAccount::Create(QStringLiteral("big.csv"));
    std::vector<std::unique_ptr<TParsedTransaction>> kept;
    kept.reserve(200000);
    for (int i = 0; i < 200000; ++i) {
        auto t = std::make_unique<TParsedTransaction>();
        t->SetDate(40000 + i % 1000);
        t->SwitchAccount(a);
        auto dropped = std::make_unique<TParsedTransaction>();
        dropped->SetDate(30000);
        dropped->SwitchAccount(a);
        dropped.reset(); // leaves the account again
        kept.push_back(std::move(t));
    }
    EXPECT_EQ(a->TransactionCount(), 200000);
    EXPECT_EQ(a->MinDate(), 40000);
    EXPECT_EQ(a->MaxDate(), 40999);
}

TEST_F(ParsedAccountTest, ExpectedRowsAreMadeRoomForOnceInTheAccountThatGrows) {
    const QString file = QStringLiteral("a.csv");
    std::vector<std::unique_ptr<TParsedTransaction>> rows;
    const auto add = [&](const QString& label) {
        rows.push_back(std::make_unique<TParsedTransaction>());
        TParsedAccount* account = rows.back()->AssignAccount(label, file);
        if (label != QStringLiteral("Default")) account->SetAccountName(label); // as the row parser does
        return account;
    };
    {
        const TExpectedTransactions expected(6000);
        TParsedAccount* main = nullptr;
        TParsedAccount* other = nullptr;
        for (int i = 0; i < 6000; ++i) {
            // One row in three goes to a second account.
            TParsedAccount* a = add(i % 3 == 2 ? QStringLiteral("Other") : QStringLiteral("Default"));
            (i % 3 == 2 ? other : main) = a;
        }
        ASSERT_EQ(main->TransactionCount(), 4000);
        ASSERT_EQ(other->TransactionCount(), 2000);
        // The first list past a thousand entries took room for the rest of the file at once: the
        // 6,000 rows less those already read elsewhere. The other grew as usual.
        EXPECT_GE(main->Transactions().capacity(), 5000u);
        EXPECT_LE(main->Transactions().capacity(), 6000u - 500u);
        EXPECT_LT(other->Transactions().capacity(), 4096u + 1u);
    }
    // Gone with the statement: a later list grows as usual.
    TParsedAccount* later = nullptr;
    for (int i = 0; i < 3000; ++i)
        later = add(QStringLiteral("Later"));
    EXPECT_LT(later->Transactions().capacity(), 6000u);
    EXPECT_EQ(later->TransactionCount(), 3000);
}
