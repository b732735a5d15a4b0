#pragma once

#include <QHashSeed>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <cstring>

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

    std::size_t operator()(const QString& text) const noexcept { return Of(QStringView(text), FSeed); }
    std::size_t operator()(QStringView text) const noexcept { return Of(text, FSeed); }

    static std::size_t Of(QStringView text, std::size_t seed) noexcept {
        const auto* p = reinterpret_cast<const unsigned char*>(text.utf16());
        std::size_t bytes = static_cast<std::size_t>(text.size()) * 2;
        std::uint64_t h = Mix(std::uint64_t(seed) ^ kOdd1, std::uint64_t(bytes) ^ kOdd2);
        for (; bytes >= 16; bytes -= 16, p += 16)
            h = Mix(Word(p) ^ h ^ kOdd1, Word(p + 8) ^ kOdd2);
        if (bytes > 0) {
            // The tail (at most 14 bytes) in two words, zero past its end; the length mixed in
            // above keeps "a" apart from "a\0".
            unsigned char tail[16] = {};
            std::memcpy(tail, p, bytes);
            h = Mix(Word(tail) ^ h ^ kOdd1, Word(tail + 8) ^ kOdd2);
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
    // Both halves of the 128-bit product folded into one word: every input bit reaches many
    // output bits in one multiplication.
    static std::uint64_t Mix(std::uint64_t a, std::uint64_t b) noexcept {
        const unsigned __int128 product = static_cast<unsigned __int128>(a) * b;
        return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
    }

    std::size_t FSeed;
};

} // namespace tallyrix
