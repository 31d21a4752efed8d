// Text conversions behave the same in both builds.
#include "platform/text.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quillet {
namespace {

// 中文 "客服" in UTF-8 and in code page 936.
const std::string kKefuUtf8 = "\xE5\xAE\xA2\xE6\x9C\x8D";
const std::string kKefuGbk = "\xBF\xCD\xB7\xFE";
// U+1F600 (an emoji) and U+20000 (CJK extension B): neither exists in 936.
const std::string kEmojiUtf8 = "\xF0\x9F\x98\x80";
const std::string kExtBUtf8 = "\xF0\xA0\x80\x80";

TEST(TextUtf16, RoundTripsQuotesChineseAndEmoji) {
    const std::string cases[] = {
        "",
        "plain ascii",
        "it's \"quoted\" 'twice'",
        kKefuUtf8 + "\xEF\xBC\x8C" + "OK", // with a full-width comma
        kEmojiUtf8 + " smile " + kExtBUtf8,
    };
    for (const std::string& utf8 : cases) {
        const std::u16string wide = fromUtf8(utf8);
        EXPECT_EQ(toUtf8(wide), utf8) << utf8;
    }
    EXPECT_EQ(fromUtf8(kKefuUtf8), u"\u5BA2\u670D");
    EXPECT_EQ(fromUtf8(kEmojiUtf8), u"\U0001F600");
    EXPECT_EQ(fromUtf8(kEmojiUtf8).size(), 2u); // a surrogate pair
}

TEST(TextUtf16, RejectsMalformedUtf8AsAWhole) {
    const std::string bad[] = {
        "abc\xFF",          // not a lead byte
        "\xE5\xAE",         // truncated sequence
        "\xC0\xAF",         // overlong "/"
        "\xED\xA0\x80",     // encoded surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
    };
    for (const std::string& s : bad) {
        EXPECT_FALSE(isValidUtf8(s));
        EXPECT_EQ(fromUtf8(s), u"") << "a half-converted text must never come back";
    }
}

TEST(TextUtf16, LoneSurrogateBecomesReplacementCharacter) {
    EXPECT_EQ(toUtf8(std::u16string(u"a") + char16_t(0xD800) + u"b"), "a\uFFFDb");
}

TEST(TextGbk, ConvertsChineseBothWays) {
    bool lossless = false;
    EXPECT_EQ(utf8ToGbk(kKefuUtf8 + "A1", &lossless), kKefuGbk + "A1");
    EXPECT_TRUE(lossless);
    bool ok = false;
    EXPECT_EQ(gbkToUtf8(kKefuGbk + "A1", &ok), kKefuUtf8 + "A1");
    EXPECT_TRUE(ok);
    // A character of the GBK extension (U+4E02, bytes 81 40) and the full-width comma.
    EXPECT_EQ(utf8ToGbk("\xE4\xB8\x82\xEF\xBC\x8C"), "\x81\x40\xA3\xAC");
    EXPECT_EQ(gbkToUtf8("\x81\x40\xA3\xAC"), "\xE4\xB8\x82\xEF\xBC\x8C");
}

TEST(TextGbk, CharacterWithoutGbkFormIsDetectable) {
    struct Case {
        std::string utf8;
        std::string gbk;
    };
    const Case cases[] = {
        {kEmojiUtf8, "?"},
        {kKefuUtf8 + kEmojiUtf8 + "x", kKefuGbk + "?x"},
        {kExtBUtf8 + kExtBUtf8, "??"},
    };
    for (const Case& c : cases) {
        bool lossless = true;
        EXPECT_EQ(utf8ToGbk(c.utf8, &lossless), c.gbk);
        EXPECT_FALSE(lossless);
    }
    EXPECT_FALSE(gbkCanEncode(0x1F600));
    EXPECT_FALSE(gbkCanEncode(0x20000));
    EXPECT_TRUE(gbkCanEncode(0x5BA2));
    EXPECT_TRUE(gbkCanEncode(U'<'));
}

// Each code point's form is asked of the system once and then remembered: the answers must
// stay the system's, on later calls and from several threads at once.
TEST(TextGbk, RememberedFormsGiveTheSameBytesEveryTime) {
    std::string text;
    std::string expected;
    for (int round = 0; round < 50; ++round) {
        text += "a\xE4\xB8\xAD\xE2\x82\xAC" + kEmojiUtf8 + kExtBUtf8 + "\xE4\xB8\x82 \xC2\xB7";
        // a 中 € 😀 𠀀 丂 · : 中 is GB2312, € is 936's single byte 0x80, 丂 a GBK extension.
        expected += "a\xD6\xD0\x80??\x81\x40 \xA1\xA4";
    }
    for (int pass = 0; pass < 2; ++pass) {
        bool lossless = true;
        EXPECT_EQ(utf8ToGbk(text, &lossless), expected) << "pass " << pass;
        EXPECT_FALSE(lossless);
    }
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks a stretch of the Basic Multilingual Plane the others also walk.
            for (char32_t cp = 0x4E00 + static_cast<char32_t>(t) * 16; cp < 0x5E00; ++cp) {
                std::string one;
                appendUtf8(one, cp);
                bool lossless = false;
                const std::string gbk = utf8ToGbk(one, &lossless);
                char bytes[4];
                const int n = encodeGbkCodePoint(cp, bytes);
                if (gbk != (n ? std::string(bytes, static_cast<std::size_t>(n)) : "?") ||
                    lossless != (n > 0) || gbkCanEncode(cp) != (n > 0)) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong, 0);
}

TEST(TextGbk, InvalidInputIsReportedNotGuessed) {
    bool ok = true;
    EXPECT_EQ(gbkToUtf8("ab\xBF", &ok), ""); // lead byte without its trail byte
    EXPECT_FALSE(ok);
    bool lossless = true;
    EXPECT_EQ(utf8ToGbk("abc\xFF", &lossless), "");
    EXPECT_FALSE(lossless);
}

TEST(TextGbk, AnsiIsCodePage936WhateverTheLocale) {
    EXPECT_EQ(toAnsi(kKefuUtf8), kKefuGbk);
    EXPECT_EQ(fromAnsi(kKefuGbk), kKefuUtf8);
}

TEST(TextUtf8, WalksCodePoints) {
    const std::string s = "a" + kKefuUtf8 + kEmojiUtf8 + "\xFF";
    std::size_t pos = 0;
    std::u32string seen;
    while (pos < s.size()) {
        seen += nextCodePoint(s, pos);
    }
    EXPECT_EQ(seen, U"a\u5BA2\u670D\U0001F600\uFFFD");
    std::string back;
    for (char32_t cp : U"a\u5BA2\U0001F600") {
        if (cp) {
            appendUtf8(back, cp);
        }
    }
    EXPECT_EQ(back, "a\xE5\xAE\xA2" + kEmojiUtf8);
}

} // namespace
} // namespace quillet
