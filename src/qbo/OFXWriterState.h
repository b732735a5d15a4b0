#pragma once

#include <QByteArray>
#include <QChar>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <functional>
#include <limits>
#include <unordered_map>
#include <vector>

namespace tallyrix {

class TParsedAccount;
class TParsedTransaction;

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

// A set of texts for the FITIDs of a statement, which take one lookup per record written.
//
// Texts of the shape of a generated reference ("R", 17 digits of a timestamp, then a 32-bit number
// without leading zero) whose number is above every such number kept so far (as the process's
// reference counter makes them) are kept as their number in a rising list, with the timestamps in
// a list of runs of equal ones (a timestamp changes once a millisecond, a number every record): a
// million of them cost neither a hash-table lookup each, which misses the processor's caches, nor a
// copy of their text. Every other text goes into an open-addressing table of 32-bit hashes and
// positions in the list of texts, so that a lookup reads a text only when its hash matches and
// growing the table never reads a text again. A text is kept in one place only.
class FitidSet {
public:
    // Adds text; false when it was there already.
    bool insert(QStringView text);
    // The same for text that is a generated reference made of timestamp (its 17 digits) and
    // number (no leading zero): the writer knows both, and need not read them out of the text.
    bool insertGenerated(QStringView text, std::uint64_t timestamp, std::uint32_t number);
    bool contains(QStringView text) const;
    qsizetype size() const { return static_cast<qsizetype>(FEntries.size() + FGeneratedNumbers.size()); }
    // Whether a text of other is in this set too.
    bool overlaps(const FitidSet& other) const;
    // Adds every text of other, none of which may be in this set.
    void absorb(const FitidSet& other);

private:
    // A text of the generated shape as its timestamp and its number.
    struct GeneratedKey {
        std::uint64_t timestamp = 0;
        std::uint32_t number = 0;
    };
    // The timestamp of the generated texts from position first of the list of numbers on.
    struct TimestampRun {
        std::size_t first = 0;
        std::uint64_t timestamp = 0;
    };
    static bool generatedKey(QStringView text, GeneratedKey& key);
    // The text of a generated key: "R", the timestamp in 17 digits, the number; returns its length.
    static constexpr qsizetype kGeneratedTextLength = 1 + 17 + 10;
    static qsizetype generatedText(const GeneratedKey& key, char16_t* text);
    // The generated keys kept in the rising list, in their order.
    template <typename F> void forEachGenerated(F f) const {
        std::size_t run = 0;
        for (std::size_t k = 0; k < FGeneratedNumbers.size(); ++k) {
            while (run + 1 < FGeneratedTimestamps.size() && FGeneratedTimestamps[run + 1].first <= k)
                ++run;
            f(GeneratedKey{FGeneratedTimestamps[run].timestamp, FGeneratedNumbers[k]});
        }
    }
    bool containsGenerated(const GeneratedKey& key) const;
    bool tableContains(QStringView text) const;
    bool tableInsert(QStringView text);

    struct Slot {
        std::uint32_t hash = 0;
        std::uint32_t entry = 0; // position in FEntries + 1; 0: free
    };
    // Where a text's units are kept: the texts are copied one after the other into blocks of
    // their own (a million FITIDs would otherwise be a million small heap strings).
    struct Entry {
        std::uint32_t block = 0;
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };
    QStringView textOf(const Entry& e) const {
        return QStringView(FBlocks[e.block].data() + e.offset, qsizetype(e.length));
    }
    // The position of the slot of text, or of the free slot where it belongs.
    std::size_t slotOf(QStringView text, std::uint32_t hash) const;
    void grow();

    std::vector<Slot> FSlots; // a power of two long, at most half full
    std::vector<Entry> FEntries;
    std::vector<std::vector<char16_t>> FBlocks;   // each filled up to its capacity, never moved
    std::vector<std::uint32_t> FGeneratedNumbers; // rising
    std::vector<TimestampRun> FGeneratedTimestamps;
};

// The FITIDs written for one account in the current document, so that none repeats.
struct AccountFitids {
    FitidSet used;
    QHash<QString, int> nextSuffix; // per FITID met again: the number its next repetition gets
};

// What the writer remembers while one document is written; AddOFXHeader starts it afresh.
struct DocumentState {
    std::unordered_map<const TParsedAccount*, AccountFitids> fitids;
    // The FITIDs of the account whose record was written last: runs of records of one account
    // look the account up once.
    const TParsedAccount* fitidAccount = nullptr;
    AccountFitids* accountFitids = nullptr;
    const TParsedAccount* statementAccount = nullptr; // of the statement opened last
    bool statementOpen = false;
    StatementKind statementKind = StatementKind::Bank;
    // Zone suffix of every date of the document, fixed when it starts (empty between documents):
    // the dates of one file carry one offset, and the clock is asked once, not once per row.
    QString zoneSuffix;
    // The DTPOSTED line written last and the date it shows (only for a date of its own, not for
    // "now"): rows of one day share one line instead of formatting it again.
    double postedDate = 0;
    QString postedLine;
    // The timestamp digits of the generated reference written last and the moment they show (UTC
    // milliseconds and offset): records written within one millisecond share them.
    qint64 stampMilliseconds = std::numeric_limits<qint64>::min();
    int stampOffset = 0;
    QChar stampDigits[17];
    std::uint64_t stampValue = 0; // the number the digits show
    // Generated references written so far: the clock is read for the first of a document and
    // then once every kReferencesPerClockRead (OFXTransactions.cpp).
    std::uint32_t stampUses = 0;
    // What the writer shortened or replaced to stay within OFX limits, one text per change (an
    // account number or a setting is named once however often it is written), in writing order.
    QStringList notes;
    qsizetype memosCut = 0; // MEMO values cut to kMemoLength
};

// The longest values OFX 1.02 allows for the elements whose length the writer controls.
constexpr qsizetype kNameLength = 32;
constexpr qsizetype kMemoLength = 255;
constexpr qsizetype kCheckNumLength = 12;
constexpr qsizetype kFitidLength = 255;
constexpr qsizetype kAcctIdLength = 22;
constexpr qsizetype kBankIdLength = 9;

// Account type codes that the writer treats apart.
constexpr std::uint8_t kCreditCardType = 2;
constexpr std::uint8_t kInvestmentType = 4;

// Adds note to the document's notes unless it is there already.
void AddNote(const QString& note);

WriterSettings& Settings();
// The document being written and the counter of generated references: the process's own, or
// those of a LocalDocument in scope on the calling thread.
DocumentState& Document();
// Unique references generated in this process; never reset.
std::uint32_t& ReferenceCounter();

// While one is in scope, the records its thread writes go against a document state and a
// reference counter of their own (a piece of a long statement formatted beside the main thread,
// merged into the document afterwards). Not nested.
class LocalDocument {
public:
    LocalDocument(DocumentState& document, std::uint32_t& counter);
    ~LocalDocument();
    LocalDocument(const LocalDocument&) = delete;
    LocalDocument& operator=(const LocalDocument&) = delete;
};

// The record of one transaction (t not null, with its split parts) appended as lines, or as bytes
// in the code page given (OFXTransactions.cpp).
void WriteTransactionLines(QStringList& lines, TParsedTransaction* t);
void WriteTransactionBytes(QByteArray& bytes, TParsedTransaction* t, int codePage);
// The records of ts one after the other as WriteTransactionBytes appends them to out, out handed
// to emit (and emptied) whenever it holds flushSize bytes; a long run is formatted on two threads,
// its pieces handed to emit as they come (OFXTransactions.cpp).
void WriteTransactionRun(QByteArray& out, const std::vector<TParsedTransaction*>& ts, int codePage,
                         qsizetype flushSize, const std::function<void(const QByteArray&)>& emit);

namespace detail {
// Records per piece of a long run (0: the usual number), and the pieces formatted beside that
// were taken or had to be written again, counted over the process.
void SetRecordsPerPieceForTests(std::size_t records);
std::size_t PiecesTakenForTests();
std::size_t PiecesRedoneForTests();
} // namespace detail

} // namespace ofxwriter
} // namespace tallyrix
