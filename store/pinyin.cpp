#include "store/pinyin.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quillet {
namespace {

#include "store/pinyin_table.inc"

constexpr int kLevel1First = 1601;
constexpr int kLevel1Last = 5589;
constexpr int kLevel2First = 5601;
constexpr int kLevel2Last = 8794;
constexpr int kLevel2FirstArea = 56;
constexpr int kPositions = 94;

static_assert(std::size(kLevel1RangeEnd) == std::size(kLevel1RangeSyllable),
              "level-1 table out of step");
static_assert(kLevel1RangeEnd[std::size(kLevel1RangeEnd) - 1] == kLevel1Last,
              "level-1 ranges must end at 5589");
static_assert(std::size(kLevel2Syllable) == (kLevel2Last / 100 - kLevel2FirstArea + 1) * kPositions,
              "level-2 table must hold every position of areas 56-87");

constexpr int kLevel1Codes = (kLevel1Last / 100 - kLevel1First / 100 + 1) * kPositions;

// The level-1 ranges unrolled into one syllable number per area-position code, so that a
// character costs one lookup.
struct Level1Table {
    std::uint16_t syllable[kLevel1Codes] = {};
    constexpr Level1Table() {
        std::size_t range = 0;
        for (int i = 0; i < kLevel1Codes; ++i) {
            const int code = (kLevel1First / 100 + i / kPositions) * 100 + i % kPositions + 1;
            if (code > kLevel1Last) {
                break;
            }
            while (kLevel1RangeEnd[range] < code) {
                ++range;
            }
            syllable[i] = static_cast<std::uint16_t>(kLevel1RangeSyllable[range]);
        }
    }
};
const Level1Table& level1Table() {
    static const Level1Table table;
    return table;
}

constexpr char lowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

const char* pinyinSyllable(int code) {
    const int position = code % 100;
    if (position < 1 || position > kPositions)
        return kSyllables[0];
    if (code >= kLevel1First && code <= kLevel1Last) {
        // Ranges are sorted by their last code: the first range ending at or after the code
        // holds it (unrolled into the table).
        return kSyllables[level1Table().syllable[(code / 100 - kLevel1First / 100) * kPositions +
                                                 position - 1]];
    }
    if (code >= kLevel2First && code <= kLevel2Last) {
        const int index = (code / 100 - kLevel2FirstArea) * kPositions + position - 1;
        return kSyllables[kLevel2Syllable[index]];
    }
    return kSyllables[0];
}

std::string PinyinConverter::convert(std::string_view gbk) {
    // A pair of bytes gives at most six letters (CHUANG), any other byte at
    // most one, so three bytes out per byte in is enough.
    std::string result(gbk.size() * 3, '\0');
    initials_.assign(gbk.size() / 2, '\0');
    char* out = result.data();
    char* initial = initials_.data();

    const std::size_t n = gbk.size();
    std::size_t i = 0;
    while (i < n) {
        const auto c = static_cast<unsigned char>(gbk[i]);
        if (c < 128) {
            *out++ = lowerAscii(static_cast<char>(c));
            ++i;
            continue;
        }
        const unsigned t = i + 1 < n ? static_cast<unsigned char>(gbk[i + 1]) : 0;
        if (c > 160 && t > 160) {
            const char* syllable = pinyinSyllable(static_cast<int>(c * 100 + t) - 16160);
            // Syllables hold only A-Z or "?", which setting bit 5 leaves alone.
            *initial++ = static_cast<char>(*syllable | 0x20);
            for (; *syllable; ++syllable)
                *out++ = static_cast<char>(*syllable | 0x20);
            i += 2;
        } else {
            // Not a GB2312 pair (GBK extension or a broken tail): drop the
            // lead byte and judge the next byte on its own.
            ++i;
        }
    }
    result.resize(static_cast<std::size_t>(out - result.data()));
    initials_.resize(static_cast<std::size_t>(initial - initials_.data()));
    return result;
}

} // namespace quillet
