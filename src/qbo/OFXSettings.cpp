/*
 * Keeps the QBO writer's settings, its per-document state and reference counter, and the set of
 * FITIDs already used. Settings() is one object shared by all threads. Document() and
 * ReferenceCounter() are shared too, unless the calling thread holds a live LocalDocument, which
 * points them at its own objects. FitidSet stores texts shaped as "R", 17 timestamp digits and a
 * number compactly, as a strictly increasing number list with timestamp runs. Every other text,
 * and any such text that comes out of order, goes into an open-addressing hash table whose
 * characters sit in append-only blocks. The TOFXParser statics only read and write Settings() and
 * Document().
 */
#include "qbo/OFXParser.h"

#include "qbo/OFXText.h"
#include "qbo/OFXWriterState.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace tallyrix {

using namespace ofxwriter;

namespace ofxwriter {

namespace {
// Per-thread redirection; null means the shared static objects below are used.
thread_local DocumentState* tLocalDocument = nullptr;
thread_local std::uint32_t* tLocalCounter = nullptr;
} // namespace

WriterSettings& Settings() {
    static WriterSettings s;
    return s;
}

// Returns the calling thread's own document while a LocalDocument is live on that thread, else the
// shared one.
DocumentState& Document() {
    if (DocumentState* local = tLocalDocument) return *local;
    static DocumentState d;
    return d;
}

std::uint32_t& ReferenceCounter() {
    if (std::uint32_t* local = tLocalCounter) return *local;
    static std::uint32_t counter = 0;
    return counter;
}

// The caller keeps document and counter alive for the life of this object; the destructor restores
// the shared objects, not those of an enclosing LocalDocument.
LocalDocument::LocalDocument(DocumentState& document, std::uint32_t& counter) {
    tLocalDocument = &document;
    tLocalCounter = &counter;
}

LocalDocument::~LocalDocument() {
    tLocalDocument = nullptr;
    tLocalCounter = nullptr;
}

// Duplicates are dropped, so each note appears once, in the order it was first added.
void AddNote(const QString& note) {
    QStringList& notes = Document().notes;
    if (!notes.contains(note)) notes.append(note);
}

// --- FITID set ----------------------------------------------------------------------------------

namespace {

// A 32-bit hash of the UTF-16 units of a text, four units at a time.
std::uint32_t textHash(QStringView text) {
    const char16_t* p = text.utf16();
    qsizetype n = text.size();
    // Seeding with the length separates texts that differ only by trailing zero units, which the
    // zero-padded tail below would otherwise merge.
    std::uint64_t h = 0x9E3779B97F4A7C15ull * static_cast<std::uint64_t>(n + 1);
    for (; n >= 4; p += 4, n -= 4) {
        std::uint64_t word;
        std::memcpy(&word, p, sizeof word);
        h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
        h ^= h >> 31;
    }
    if (n > 0) {
        std::uint64_t word = 0;
        // The 1 to 3 leftover units are zero-padded into one word.
        std::memcpy(&word, p, static_cast<std::size_t>(n) * sizeof(char16_t));
        h = (h ^ word) * 0x94D049BB133111EBull;
    }
    h ^= h >> 32;
    h *= 0xD6E8FEB86659FD93ull;
    h ^= h >> 32;
    return static_cast<std::uint32_t>(h);
}

} // namespace

// Linear probing over a power-of-two table (see grow); returns the slot holding text or the first
// empty slot on its path. The loop ends only because tableInsert keeps at least half the slots
// empty.
std::size_t FitidSet::slotOf(QStringView text, std::uint32_t hash) const {
    const std::size_t mask = FSlots.size() - 1;
    for (std::size_t k = hash & mask;; k = (k + 1) & mask) {
        const Slot& slot = FSlots[k];
        // Slot entries are 1-based indices into FEntries, with 0 meaning empty; the stored hash is
        // compared first to skip most text comparisons.
        if (slot.entry == 0 || (slot.hash == hash && textOf(FEntries[slot.entry - 1]) == text)) return k;
    }
}

bool FitidSet::generatedKey(QStringView text, GeneratedKey& key) {
    constexpr qsizetype kTimestampEnd = 18; // "R" and 17 digits
    // Accepts 19 to 28 units: "R", 17 timestamp digits, then 1 to 10 number digits with no leading
    // zero, so the number is at least 1 and rebuilding the text gives it back exactly.
    if (text.size() <= kTimestampEnd || text.size() > kTimestampEnd + 10 || text[0] != QLatin1Char('R') ||
        text[kTimestampEnd] == QLatin1Char('0'))
        return false;
    std::uint64_t timestamp = 0, number = 0;
    for (qsizetype k = 1; k < text.size(); ++k) {
        const char16_t u = text[k].unicode();
        if (u < u'0' || u > u'9') return false;
        std::uint64_t& value = k < kTimestampEnd ? timestamp : number;
        value = value * 10 + (u - u'0');
    }
    // A 10-digit number above 4294967295 is rejected, so such a text is kept in the table.
    if (number > UINT32_MAX) return false;
    key = {timestamp, static_cast<std::uint32_t>(number)};
    return true;
}

// Inverse of generatedKey: timestamp 5, number 307 gives "R00000000000000005307", 21 units. The
// timestamp is zero-padded to 17 digits, while the number is written without padding.
qsizetype FitidSet::generatedText(const GeneratedKey& key, char16_t* text) {
    constexpr qsizetype kTimestampEnd = 18;
    text[0] = u'R';
    std::uint64_t timestamp = key.timestamp;
    for (qsizetype k = kTimestampEnd - 1; k >= 1; --k, timestamp /= 10)
        text[k] = static_cast<char16_t>(u'0' + timestamp % 10);
    char16_t digits[10];
    qsizetype n = 0;
    for (std::uint32_t number = key.number; number != 0; number /= 10)
        digits[n++] = static_cast<char16_t>(u'0' + number % 10);
    for (qsizetype k = 0; k < n; ++k)
        text[kTimestampEnd + k] = digits[n - 1 - k];
    return kTimestampEnd + n;
}

bool FitidSet::overlaps(const FitidSet& other) const {
    for (const Entry& e : other.FEntries)
        if (contains(other.textOf(e))) return true;
    // A text of the generated shape goes to the table only when its number is at most the last of
    // the list (absorbing keeps that): numbers of the other's list above this one's last are here
    // neither in the list nor in the table.
    if (other.FGeneratedNumbers.empty() || FGeneratedNumbers.empty() ||
        FGeneratedNumbers.back() < other.FGeneratedNumbers.front())
        return false;
    // Each generated key of other may sit in this list or, if it came out of order, in the table;
    // once found, the rest of the calls do nothing.
    bool found = false;
    other.forEachGenerated([&](const GeneratedKey& key) {
        if (found) return;
        char16_t text[kGeneratedTextLength];
        found = containsGenerated(key) || tableContains(QStringView(text, generatedText(key, text)));
    });
    return found;
}

void FitidSet::absorb(const FitidSet& other) {
    for (const Entry& e : other.FEntries)
        tableInsert(other.textOf(e));
    if (other.FGeneratedNumbers.empty()) return;
    // Both lists are strictly increasing, so appending keeps that. Runs are shifted by the old
    // length, and a run with the same timestamp as the last one merges into it. For example, [3,7]
    // with run {0,T1} absorbing [9,12] with runs {0,T1},{1,T2} gives runs {0,T1},{3,T2}.
    if (FGeneratedNumbers.empty() || FGeneratedNumbers.back() < other.FGeneratedNumbers.front()) {
        // The usual case: the other set's references were generated after these.
        const std::size_t offset = FGeneratedNumbers.size();
        FGeneratedNumbers.insert(FGeneratedNumbers.end(), other.FGeneratedNumbers.begin(),
                                 other.FGeneratedNumbers.end());
        for (const TimestampRun& run : other.FGeneratedTimestamps)
            if (FGeneratedTimestamps.empty() || FGeneratedTimestamps.back().timestamp != run.timestamp)
                FGeneratedTimestamps.push_back({offset + run.first, run.timestamp});
        return;
    }
    // Overlapping numbers: each key goes through insert, which places it in the list or the table.
    other.forEachGenerated([&](const GeneratedKey& key) {
        char16_t text[kGeneratedTextLength];
        insert(QStringView(text, generatedText(key, text)));
    });
}

bool FitidSet::containsGenerated(const GeneratedKey& key) const {
    // Binary search is valid because insertGenerated appends only strictly larger numbers.
    const auto it = std::lower_bound(FGeneratedNumbers.begin(), FGeneratedNumbers.end(), key.number);
    if (it == FGeneratedNumbers.end() || *it != key.number) return false;
    const std::size_t position = static_cast<std::size_t>(it - FGeneratedNumbers.begin());
    // The last run that starts at or before position.
    const auto run = std::upper_bound(FGeneratedTimestamps.begin(), FGeneratedTimestamps.end(), position,
                                      [](std::size_t p, const TimestampRun& r) { return p < r.first; });
    // The first run always starts at 0 when the list is non-empty, so prev is valid. The same
    // number under another timestamp is not found here; contains then tries the table.
    return std::prev(run)->timestamp == key.timestamp;
}

bool FitidSet::insertGenerated(QStringView text, std::uint64_t timestamp, std::uint32_t number) {
    Q_ASSERT([&] {
        GeneratedKey key;
        return generatedKey(text, key) && key.timestamp == timestamp && key.number == number;
    }());
    // A number above every number of the list is new: the table holds a text of this shape only
    // when the list held a number at least as large when it came.
    if (FGeneratedNumbers.empty() || number > FGeneratedNumbers.back()) {
        if (FGeneratedTimestamps.empty() || FGeneratedTimestamps.back().timestamp != timestamp)
            FGeneratedTimestamps.push_back({FGeneratedNumbers.size(), timestamp});
        FGeneratedNumbers.push_back(number);
        return true;
    }
    // A number at or below the last goes to the table unless this exact key is already in the
    // list.
    if (containsGenerated({timestamp, number})) return false;
    return tableInsert(text);
}

bool FitidSet::insert(QStringView text) {
    GeneratedKey key;
    if (generatedKey(text, key)) return insertGenerated(text, key.timestamp, key.number);
    return tableInsert(text);
}

bool FitidSet::contains(QStringView text) const {
    GeneratedKey key;
    if (generatedKey(text, key) && containsGenerated(key)) return true;
    return tableContains(text);
}

bool FitidSet::tableContains(QStringView text) const {
    // With no entries FSlots may be empty, and slotOf would then have no slot to stop at.
    return !FEntries.empty() && FSlots[slotOf(text, textHash(text))].entry != 0;
}

bool FitidSet::tableInsert(QStringView text) {
    // Keeps entries at or below half the slots: the first insert grows 0 to 64, and the 33rd grows
    // 64 to 128. The growth happens even if text turns out to be present.
    if ((FEntries.size() + 1) * 2 > FSlots.size()) grow();
    const std::uint32_t hash = textHash(text);
    Slot& slot = FSlots[slotOf(text, hash)];
    if (slot.entry != 0) return false;
    // A block holds 64 K units (or one longer text); a full block is never grown, so the views
    // into it stay valid.
    constexpr std::size_t kBlock = 1 << 16;
    const std::size_t length = static_cast<std::size_t>(text.size());
    if (FBlocks.empty() || FBlocks.back().capacity() - FBlocks.back().size() < length) {
        FBlocks.emplace_back();
        FBlocks.back().reserve(std::max(kBlock, length));
    }
    std::vector<char16_t>& block = FBlocks.back();
    const Entry entry{static_cast<std::uint32_t>(FBlocks.size() - 1),
                      static_cast<std::uint32_t>(block.size()), static_cast<std::uint32_t>(length)};
    block.insert(block.end(), text.utf16(), text.utf16() + length);
    FEntries.push_back(entry);
    // The 1-based index makes 0 mean an empty slot.
    slot = {hash, static_cast<std::uint32_t>(FEntries.size())};
    return true;
}

void FitidSet::grow() {
    // Re-places each slot by its stored hash; entries are unique, so no texts are compared, and
    // FEntries and the blocks stay as they are.
    std::vector<Slot> slots(std::max<std::size_t>(64, FSlots.size() * 2));
    const std::size_t mask = slots.size() - 1;
    for (const Slot& slot : FSlots) {
        if (slot.entry == 0) continue;
        std::size_t k = slot.hash & mask;
        while (slots[k].entry != 0)
            k = (k + 1) & mask;
        slots[k] = slot;
    }
    FSlots.swap(slots);
}

} // namespace ofxwriter

// --- Settings -----------------------------------------------------------------------------------

void TOFXParser::SetEncoding(const QString& encoding) {
    Settings().encoding = encoding;
}
QString TOFXParser::Encoding() {
    return Settings().encoding;
}
void TOFXParser::SetDefaultCurrency(const QString& s) {
    Settings().defaultCurrency = s;
}
QString TOFXParser::GetDefaultCurrency() {
    return Settings().defaultCurrency;
}
void TOFXParser::SetForceCurrency(bool Force, const QString& Currency) {
    // Also overwrites defaultCurrency, so a later SetDefaultCurrency changes the forced currency.
    Settings().forceCurrency = Force;
    Settings().defaultCurrency = Currency;
}
bool TOFXParser::ForceCurrency() {
    return Settings().forceCurrency;
}
void TOFXParser::SetDefaultBankID(const QString& s) {
    // Leading and trailing characters up to the space are dropped; a blank result falls back to
    // kInitialBankID.
    const QString id = ofxtext::TrimControls(s);
    Settings().defaultBankID = id.isEmpty() ? kInitialBankID : id;
}
QString TOFXParser::GetDefaultBankID() {
    return Settings().defaultBankID;
}
void TOFXParser::SetBranchID(const QString& value) {
    Settings().branchID = ofxtext::TrimControls(value);
}
QString TOFXParser::BranchID() {
    return Settings().branchID;
}
QString TOFXParser::GetDefaultAccountID() {
    return Settings().defaultAccountID;
}
QString TOFXParser::GetDefaultAccountType() {
    return Settings().defaultAccountType;
}
void TOFXParser::SetBalance(double value) {
    Settings().balance = value;
    // Only ResetSettings clears balanceGiven again.
    Settings().balanceGiven = true;
}
double TOFXParser::Balance() {
    return Settings().balance;
}
bool TOFXParser::BalanceGiven() {
    return Settings().balanceGiven;
}
void TOFXParser::SetLimitMemo(bool value, int limit) {
    // The flag is carried by the callers' signature only; the limit alone decides.
    Q_UNUSED(value);
    Settings().memoLimit = limit;
}
int TOFXParser::LimitMemo() {
    return Settings().memoLimit;
}
void TOFXParser::SetDeterministicReference(bool value) {
    Settings().deterministicReference = value;
}
bool TOFXParser::DeterministicReference() {
    return Settings().deterministicReference;
}
void TOFXParser::SetNonNumericChecks(bool value) {
    Settings().nonNumericChecks = value;
}
bool TOFXParser::NonNumericChecks() {
    return Settings().nonNumericChecks;
}
void TOFXParser::MakeSplitTransactionsSeparate(bool value) {
    Settings().splitSeparate = value;
}
bool TOFXParser::SplitTransactionsSeparate() {
    return Settings().splitSeparate;
}
void TOFXParser::SetDecimalSeparator(QChar separator) {
    Settings().decimalSeparator = separator;
}
QChar TOFXParser::DecimalSeparator() {
    return Settings().decimalSeparator;
}
std::uint32_t TOFXParser::ReferenceCounter() {
    // The calling thread's counter: a LocalDocument's when one is live.
    return ofxwriter::ReferenceCounter();
}

QStringList TOFXParser::WriterNotes() {
    const DocumentState& doc = Document();
    QStringList notes = doc.notes;
    // Works on a copy, so the document's notes keep no summary line; memosCut 3 appends "3 memos
    // were longer than ...".
    if (doc.memosCut == 1)
        notes.append(QStringLiteral("1 memo was longer than the %1 characters OFX allows and was cut.")
                         .arg(kMemoLength));
    else if (doc.memosCut > 1)
        notes.append(QStringLiteral("%1 memos were longer than the %2 characters OFX allows and were cut.")
                         .arg(doc.memosCut)
                         .arg(kMemoLength));
    return notes;
}

void TOFXParser::ResetSettings() {
    // Resets whichever document Document() returns at this moment, the thread's local one if live;
    // the reference counter is left as it is.
    Settings() = WriterSettings{};
    Document() = DocumentState{};
}

} // namespace tallyrix
