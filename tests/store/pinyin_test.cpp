#include "store/pinyin.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace quillet {
namespace {

std::string syllableOf(int code) {
    return pinyinSyllable(code);
}

bool isUpperSyllable(const std::string& s) {
    return !s.empty() && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ") == std::string::npos;
}

// Every code that exists in GB2312 level 1 or 2, in order.
std::vector<int> existingCodes(int first, int last) {
    std::vector<int> out;
    for (int code = first; code <= last; ++code) {
        const int position = code % 100;
        if (position >= 1 && position <= 94)
            out.push_back(code);
    }
    return out;
}

// Hanyu Pinyin order: u-umlaut (V) compares as U first, then after it.
std::pair<std::string, std::string> pinyinOrder(std::string s) {
    std::string base = s;
    for (char& c : base) {
        if (c == 'V')
            c = 'U';
    }
    return {base, s};
}

const std::set<int> kLevel1WithoutSyllable = {1738, 2053, 2101, 2433, 2434, 4808};

// ---------------------------------------------------------------------------
// Conversion

struct ConvertCase {
    const char* name;
    std::string gbk;
    std::string pinyin;
    std::string initials;
};

void PrintTo(const ConvertCase& c, std::ostream* os) {
    *os << c.name;
}

class ConvertTest : public ::testing::TestWithParam<ConvertCase> {};

TEST_P(ConvertTest, GivesPinyinAndInitials) {
    const ConvertCase& c = GetParam();
    PinyinConverter converter;
    EXPECT_EQ(converter.convert(c.gbk), c.pinyin);
    EXPECT_EQ(converter.initials(), c.initials);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, ConvertTest,
    ::testing::Values(ConvertCase{"Empty", "", "", ""},
                      ConvertCase{"AsciiIsLowerCased", "Hello 123", "hello 123", ""},
                      ConvertCase{"FirstCode", "\xB0\xA1", "a", "a"},
                      ConvertCase{"SecondCode", "\xB0\xA2", "a", "a"},
                      ConvertCase{"ThirdCodeStartsAi", "\xB0\xA3", "ai", "a"},
                      ConvertCase{"FullWidthCommaHasNoSyllable", "\xA3\xAC", "?", "?"},
                      ConvertCase{"LevelTwoCharacter", "\xD8\xA1", "chu", "c"},
                      ConvertCase{"TitleWithDigit",
                                  "\xB0\xEF\xD6\xFA"
                                  "1",
                                  "bangzhu1", "bz"},
                      ConvertCase{"MixedText", "Tel:\xB0\xEF\xD6\xFA-A\xB0\xA3", "tel:bangzhu-aai",
                                  "bza"},
                      // GBK-only pair 0x81 0x40: the lead byte goes, 0x40 stays as ASCII.
                      ConvertCase{"GbkLeadByteDropped", "\x81\x40", "@", ""},
                      // After a dropped lead byte the next byte may itself start a pair.
                      ConvertCase{"NextByteJudgedAlone", "\x81\xB0\xA1", "a", "a"},
                      // A GB2312 lead byte with a trail byte of 160 or less is no pair either.
                      ConvertCase{"LowTrailByte",
                                  "\xB0\x40"
                                  "x",
                                  "@x", ""},
                      ConvertCase{"TrailByteA0", "\xB0\xA0\xB0\xA3", "ai", "a"},
                      ConvertCase{"LoneHighByteAtEnd", "ab\xB0", "ab", ""},
                      ConvertCase{"LoneHighByteOnly", "\xD6", "", ""},
                      // Trail 0xFF is position 95, which does not exist.
                      ConvertCase{"PositionAboveRange", "\xB0\xFF", "?", "?"},
                      ConvertCase{"LeadByteFF", "\xFF\xA1", "?", "?"}),
    [](const ::testing::TestParamInfo<ConvertCase>& info) { return std::string(info.param.name); });

TEST(PinyinConverterTest, StartsWithoutInitials) {
    PinyinConverter converter;
    EXPECT_TRUE(converter.initials().empty());
}

TEST(PinyinConverterTest, EachConversionStartsAfresh) {
    PinyinConverter converter;
    converter.convert("\xB0\xEF\xD6\xFA");
    ASSERT_EQ(converter.initials(), "bz");
    EXPECT_EQ(converter.convert("ok"), "ok");
    EXPECT_EQ(converter.initials(), "");
    EXPECT_EQ(converter.convert("\xB0\xA3"), "ai");
    EXPECT_EQ(converter.initials(), "a");
}

// ---------------------------------------------------------------------------
// Syllable table

struct RangeCase {
    int first;
    int last;
    const char* syllable;
};

TEST(PinyinSyllableTest, LevelOneRangesHaveTheirBounds) {
    const RangeCase ranges[] = {
        {1601, 1602, "A"},    {1603, 1615, "AI"},  {1616, 1624, "AN"},  {1625, 1627, "ANG"},
        {1628, 1636, "AO"},   {1637, 1654, "BA"},  {1655, 1662, "BAI"}, {1663, 1677, "BAN"},
        {1678, 1689, "BANG"}, {1690, 1712, "BAO"}, {1713, 1727, "BEI"}, {1833, 1833, "CA"},
        {5252, 5258, "ZAI"},
    };
    for (const RangeCase& r : ranges) {
        SCOPED_TRACE(r.syllable);
        EXPECT_EQ(syllableOf(r.first), r.syllable);
        EXPECT_EQ(syllableOf(r.last), r.syllable);
        if (r.first > 1601) {
            EXPECT_NE(syllableOf(r.first - 1), r.syllable);
        }
        EXPECT_NE(syllableOf(r.last + 1), r.syllable);
    }
    EXPECT_EQ(syllableOf(5589), "ZUO");
    EXPECT_EQ(syllableOf(5590), "?");
}

// A polyphone in level 1 reads as its place in the order demands.
TEST(PinyinSyllableTest, LevelOnePolyphonesFollowTheirPlace) {
    const std::pair<int, const char*> cases[] = {
        {1904, "CHANG"}, // 长, not zhang
        {2007, "CHUAI"}, // 揣, a range of its own between CHU and CHUAN
        {2156, "DI"},    // 地, not de
        {3343, "LIAO"},  // 了, not le
        {3842, "POU"},   // 剖, a range of its own between PO and PU
        {5537, "ZHUO"},  // 着, not zhe
    };
    for (const auto& [code, syllable] : cases)
        EXPECT_EQ(syllableOf(code), syllable) << code;
}

TEST(PinyinSyllableTest, SixLevelOneCodesHaveNoSyllable) {
    for (int code : kLevel1WithoutSyllable) {
        SCOPED_TRACE(code);
        EXPECT_EQ(syllableOf(code), "?");
    }
    // Their neighbours are read normally.
    EXPECT_EQ(syllableOf(1737), "BENG");
    EXPECT_EQ(syllableOf(1739), "BI");
    EXPECT_EQ(syllableOf(2052), "CONG");
    EXPECT_EQ(syllableOf(2054), "CU");
    EXPECT_EQ(syllableOf(2094), "DAI");
    EXPECT_EQ(syllableOf(2102), "DAN");
    EXPECT_EQ(syllableOf(2432), "FU");
    EXPECT_EQ(syllableOf(2435), "GAI");
    EXPECT_EQ(syllableOf(4807), "XIAO");
    EXPECT_EQ(syllableOf(4809), "XIE");
}

// Level 1 must be one run per syllable, in pinyin order, covering every
// existing code but the six above.
TEST(PinyinSyllableTest, LevelOneIsOrderedRuns) {
    std::vector<std::string> runs;
    for (int code : existingCodes(1601, 5589)) {
        const std::string s = syllableOf(code);
        if (s == "?") {
            EXPECT_EQ(kLevel1WithoutSyllable.count(code), 1u) << code;
            continue;
        }
        EXPECT_TRUE(isUpperSyllable(s)) << code << " " << s;
        if (runs.empty() || runs.back() != s) {
            if (!runs.empty()) {
                EXPECT_LT(pinyinOrder(runs.back()), pinyinOrder(s)) << "at " << code;
            }
            runs.push_back(s);
        }
    }
    // 395 syllables: the generator's output, pinned so that a changed table is noticed.
    EXPECT_EQ(runs.size(), 395u);
    EXPECT_EQ(std::set<std::string>(runs.begin(), runs.end()).size(), runs.size());
}

TEST(PinyinSyllableTest, LevelTwoCodes) {
    const std::pair<int, const char*> cases[] = {
        {5601, "CHU"}, {5603, "WU"}, {5604, "GAI"}, {5605, "NIAN"}, {8794, "ZHA"},
    };
    for (const auto& [code, syllable] : cases)
        EXPECT_EQ(syllableOf(code), syllable) << code;

    int withSyllable = 0;
    for (int code = 5601; code <= 8794; ++code) {
        const std::string s = syllableOf(code);
        if (s == "?")
            continue;
        ++withSyllable;
        const int position = code % 100;
        EXPECT_TRUE(position >= 1 && position <= 94) << code;
        EXPECT_TRUE(isUpperSyllable(s)) << code << " " << s;
    }
    EXPECT_EQ(withSyllable, 2825);
}

TEST(PinyinSyllableTest, CodesOutsideTheTablesHaveNone) {
    const int codes[] = {-1,   0,    101,  312,  994,  1600, 1695, 1699, 1700, 2095,
                         5590, 5599, 5600, 5695, 5700, 8795, 8800, 8801, 9494, 100000};
    for (int code : codes)
        EXPECT_EQ(syllableOf(code), "?") << code;
}

// ---------------------------------------------------------------------------
// Check against a second, independent reading source (tests/data, made by
// tools/gen_pinyin_table.py --sample from another package than the table).
// Every sampled syllable is one of the sample's readings for that character,
// polyphones included, so no character needs an exception.

std::filesystem::path sampleFile() {
#ifdef QUILLET_TEST_DATA
    return std::filesystem::path(QUILLET_TEST_DATA) / "pinyin_sample.tsv";
#else
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "data" /
           "pinyin_sample.tsv";
#endif
}

TEST(PinyinSyllableTest, AgreesWithIndependentSample) {
    std::ifstream in(sampleFile());
    ASSERT_TRUE(in) << "cannot open " << sampleFile();
    int rows = 0;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string code, character, readings;
        ASSERT_TRUE(std::getline(fields, code, '\t') && std::getline(fields, character, '\t') &&
                    std::getline(fields, readings))
            << line;
        ++rows;
        const int c = std::stoi(code);
        const std::string s = syllableOf(c);
        if (s == "?") {
            // Level 2 leaves 183 rare characters out (counted above); level 1 only the six.
            if (c < 5601) {
                EXPECT_EQ(kLevel1WithoutSyllable.count(c), 1u) << line;
            }
            continue;
        }
        EXPECT_NE(("," + readings + ",").find("," + s + ","), std::string::npos)
            << line << " but the table has " << s;
    }
    EXPECT_GT(rows, 1000);
}

} // namespace
} // namespace quillet
