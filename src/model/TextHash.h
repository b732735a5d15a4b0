#pragma once

#include <QHashSeed>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tallyrix {

// A hash of a text's UTF-16 units for the tables that every row of a large statement passes
// through (payees while they are cleaned, pooled and collected, texts while a column is sorted).
// Qt's own string hash costs several times as much on some processors once the surrounding code
// has run (seen at a million rows: 80-250 ns a text against 10-30 ns in a loop of its own); this
// one is plain integer arithmetic, sixteen bytes a step. Seeded with the process's hash seed, so
// that equal texts meet in one table but outside input cannot plan its collisions.
class TTextHash {
public:
    // Texts and views of texts hash alike, so tables keyed by QString can be searched with a view.
    using is_transparent = void;

    TTextHash() : FSeed(QHashSeed::globalSeed()) {}
    explicit TTextHash(std::size_t seed) : FSeed(seed) {}

    // Deliberately not noexcept: the standard library then keeps each entry's hash beside it (it
    // must not hash again while it rehashes), and a lookup compares texts only when their hashes
    // agree instead of hashing the text of every entry it passes in a bucket to find the bucket's
    // end (seen costing 60 ns a lookup in a table of 1,500 payees).
    std::size_t operator()(const QString& text) const { return Of(QStringView(text), FSeed); }
    std::size_t operator()(QStringView text) const { return Of(text, FSeed); }

    static std::size_t Of(QStringView text, std::size_t seed) noexcept {
        const auto* p = reinterpret_cast<const unsigned char*>(text.utf16());
        std::size_t bytes = static_cast<std::size_t>(text.size()) * 2;
        std::uint64_t h = Mix(std::uint64_t(seed) ^ kOdd1, std::uint64_t(bytes) ^ kOdd2);
        for (; bytes >= 16; bytes -= 16, p += 16)
            h = Mix(Word(p) ^ h ^ kOdd1, Word(p + 8) ^ kOdd2);
        if (bytes > 0) {
            // The tail (2 to 14 bytes) in two loads that may overlap each other or the bytes
            // mixed in before, never reaching past the text; the length mixed in above keeps "a"
            // apart from "a\0". (Copying the tail into a zeroed buffer first made the processor
            // wait for the copy before it could load the words back.)
            const unsigned char* end = p + bytes;
            std::uint64_t first, last;
            if (text.size() >= 8) {
                first = Word(end - 16);
                last = Word(end - 8);
            } else if (bytes >= 8) {
                first = Word(p);
                last = Word(end - 8);
            } else if (bytes >= 4) {
                first = Half(p);
                last = Half(end - 4);
            } else {
                first = last = std::uint64_t(p[0]) | std::uint64_t(p[1]) << 8;
            }
            h = Mix(first ^ h ^ kOdd1, last ^ kOdd2);
        }
        return static_cast<std::size_t>(Mix(h ^ kOdd2, kOdd1));
    }

private:
    static constexpr std::uint64_t kOdd1 = 0x9E3779B97F4A7C15ull; // odd constants with mixed bits
    static constexpr std::uint64_t kOdd2 = 0xD6E8FEB86659FD93ull;

    static std::uint64_t Word(const unsigned char* p) noexcept {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    static std::uint64_t Half(const unsigned char* p) noexcept {
        std::uint32_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    // Both halves of the 128-bit product folded into one word: every input bit reaches many
    // output bits in one multiplication.
    static std::uint64_t Mix(std::uint64_t a, std::uint64_t b) noexcept {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }

    std::size_t FSeed;
};

static_assert(!std::is_nothrow_invocable_v<const TTextHash&, const QString&>,
              "tables of texts keep each entry's hash only for a hasher that may throw");

} // namespace tallyrix
