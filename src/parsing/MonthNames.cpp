/*
 * Rewrites foreign month names and abbreviations in a text as English ones. The table is turned
 * once into upper-cased entries with letter masks. MonthWordPossible uses those masks to rule out
 * texts quickly. MonthToEnglish keeps a small cache of recent results in front of
 * monthToEnglishUncached, which applies the entries in table order to one upper-cased copy of the
 * text.
 */
#include "parsing/DateHelper.h"

#include "parsing/TextScan.h"

#include <vector>

// Foreign month names in English: the word table and MonthToEnglish.

namespace tallyrix {

using namespace textscan;

namespace {

// Foreign month names and abbreviations, replaced in this order (first occurrence, any case).
struct MonthWord {
    const char16_t* from;
    const char16_t* to;
    // Compared against the upper-cased text, so it must be written in upper case; nullptr means
    // the entry always applies.
    const char16_t* unlessContains; // skip when the text holds this (upper case)
};

// Order matters: each entry replaces only its first match in the text as earlier entries left it.
// A word listed twice, such as "abril" or "agosto", can therefore replace a second occurrence.
const MonthWord kMonthWords[] = {
    // Afrikaans
    {u"Januarie", u"January", nullptr},
    {u"Februarie", u"February", nullptr},
    {u"Maart", u"March", nullptr},
    {u"Mei", u"May", nullptr},
    {u"Junie", u"June", nullptr},
    {u"Julie", u"July", nullptr},
    {u"Augustus", u"August", nullptr},
    {u"Desember", u"December", nullptr},
    // Portuguese
    {u"janeiro", u"January", nullptr},
    {u"fevereiro", u"February", nullptr},
    {u"mar\u00e7o", u"March", nullptr},
    {u"abril", u"April", nullptr},
    {u"maio", u"May", nullptr},
    {u"junho", u"June", nullptr},
    {u"julho", u"July", nullptr},
    {u"agosto", u"August", nullptr},
    {u"setembro", u"September", nullptr},
    {u"outubro", u"October", nullptr},
    {u"novembro", u"November", nullptr},
    {u"dezembro", u"December", nullptr},
    // Spanish
    {u"enero", u"January", nullptr},
    {u"febrero", u"February", nullptr},
    {u"marzo", u"March", nullptr},
    {u"abril", u"April", nullptr},
    {u"mayo", u"May", nullptr},
    {u"junio", u"June", nullptr},
    {u"julio", u"July", nullptr},
    {u"agosto", u"August", nullptr},
    {u"septiembre", u"September", nullptr},
    {u"octubre", u"October", nullptr},
    {u"noviembre", u"November", nullptr},
    {u"diciembre", u"December", nullptr},
    // French
    {u"janvier", u"January", nullptr},
    {u"f\u00e9vrier", u"February", nullptr},
    {u"mars", u"March", nullptr},
    {u"avril", u"April", nullptr},
    {u"mai", u"May", nullptr},
    {u"juin", u"June", nullptr},
    {u"juillet", u"July", nullptr},
    {u"ao\u00fbt", u"August", nullptr},
    {u"septembre", u"September", nullptr},
    {u"octobre", u"October", nullptr},
    {u"novembre", u"November", nullptr},
    {u"d\u00e9cembre", u"December", nullptr},
    // Abbreviations, some as they look after a wrong code page
    {u"f\u017dvr", u"Feb", nullptr},
    {u"f\u00e9v", u"Feb", nullptr},
    {u"fev", u"Feb", nullptr},
    {u"avr", u"Apr", nullptr},
    {u"ao\u00fb", u"Aug", nullptr},
    {u"ao\u017et", u"Aug", nullptr},
    {u"aou", u"Aug", nullptr},
    {u"ago", u"Aug", nullptr},
    {u"d\u00e9c", u"Dec", nullptr},
    {u"d\u017dc", u"Dec", nullptr},
    {u"dic", u"Dec", nullptr},
    {u"juin", u"Jun", nullptr},
    {u"juil", u"Jul", nullptr},
    {u"abr", u"apr", nullptr},
    {u"marzo", u"mar", nullptr},
    // German
    {u"Januar", u"January", u"JANUARY"},
    {u"Februar", u"February", u"FEBRUARY"},
    {u"M\u00e4rz", u"March", nullptr},
    {u"MYE", u"May", nullptr},
    {u"Juni", u"June", nullptr},
    {u"Juli", u"July", nullptr},
    {u"Oktober", u"October", nullptr},
    {u"Dezember", u"December", nullptr},
};

// A table entry with its upper-cased forms and the mask of its upper-cased source, all computed
// once.
struct PreparedMonthWord {
    QString fromUpper;
    QString to;
    QString toUpper;
    QString unlessContains;
    std::uint64_t mask;
};

// Built on the first call and then shared by every caller for the rest of the run.
const std::vector<PreparedMonthWord>& monthWords() {
    static const std::vector<PreparedMonthWord> words = [] {
        std::vector<PreparedMonthWord> v;
        for (const MonthWord& m : kMonthWords) {
            PreparedMonthWord p;
            p.fromUpper = upperSimple(QString::fromUtf16(m.from));
            p.to = QString::fromUtf16(m.to);
            p.toUpper = upperSimple(p.to);
            if (m.unlessContains) p.unlessContains = QString::fromUtf16(m.unlessContains);
            p.mask = maskOf(p.fromUpper);
            v.push_back(std::move(p));
        }
        return v;
    }();
    return words;
}

} // namespace

bool detail::MonthWordPossible(std::uint64_t mask) {
    // Every word holds an ASCII letter.
    if ((mask & ((1ull << 26) - 1)) == 0) return false;
    // A word can only occur when every bit of its mask is also set in the text's mask.
    for (const PreparedMonthWord& m : monthWords())
        if ((m.mask & ~mask) == 0) return true;
    return false;
}

namespace {
QString monthToEnglishUncached(const QString& s);
} // namespace

// The same few month texts come back for every row of a file: the last results are remembered.
QString TDateHelper::MonthToEnglish(const QString& s) {
    struct Entry {
        QString in, out;
    };
    // Shared by all calls: a ring of 16 slots where the oldest result is overwritten. Unused slots
    // are null, so an empty input never matches them.
    static std::array<Entry, 16> recent;
    static std::size_t next = 0;
    // With the pre-check off, the cache is neither read nor filled.
    if (g_precheck) {
        for (const Entry& e : recent)
            if (e.in.size() == s.size() && !e.in.isNull() && e.in == s) return e.out;
    }
    QString out = monthToEnglishUncached(s);
    if (g_precheck) {
        recent[next] = Entry{s, out};
        next = (next + 1) % recent.size();
    }
    return out;
}

namespace {
QString monthToEnglishUncached(const QString& s) {
    std::uint64_t mask = maskOf(s);
    // No entry can match, so the input is returned unchanged.
    if (g_precheck && !detail::MonthWordPossible(mask)) return s;
    QString folded = upperSimple(s);
    QString text = s;
    for (const PreparedMonthWord& m : monthWords()) {
        // The mask is recomputed after each replacement, so this skip always reflects the text as
        // earlier entries left it.
        if (g_precheck && (m.mask & ~mask) != 0) continue;
        const qsizetype i = folded.indexOf(m.fromUpper);
        if (i < 0) continue;
        // For example, in "January 5" the upper-cased text "JANUARY 5" holds "JANUAR", but
        // "JANUARY" is present, so the entry is skipped rather than producing "Januaryy 5".
        if (!m.unlessContains.isEmpty() && folded.contains(m.unlessContains)) continue;
        // The position found in folded is used in text. Both strings get replacements at the same
        // index, so their positions stay aligned as long as upper-casing keeps the length.
        text.replace(i, m.fromUpper.size(), m.to);
        folded.replace(i, m.fromUpper.size(), m.toUpper);
        mask = maskOf(folded);
    }
    return text;
}
} // namespace

} // namespace tallyrix
