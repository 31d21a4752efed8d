#include "store/pinyin.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A few lines of operator notes in GBK: mostly Chinese, with order numbers,
// times, full-width punctuation and one GBK-only character (0x86 0xB4).
// (您好，您的订单 SO-20240315-0087 已发货 ... 周一至周日 9:00-21:00）。)
constexpr const char kNotes[] =
    "\xC4\xFA\xBA\xC3\xA3\xAC\xC4\xFA\xB5\xC4\xB6\xA9\xB5\xA5 SO-20240315-0087 "
    "\xD2\xD1\xB7\xA2\xBB\xF5\xA3\xAC\xD4\xA4\xBC\xC6 3 \xCC\xEC\xC4\xDA\xCB\xCD\xB4\xEF\xA1\xA3\n"
    "\xC8\xE7\xD0\xE8\xD0\xDE\xB8\xC4\xCA\xD5\xBB\xF5\xB5\xD8\xD6\xB7\xA3\xAC\xC7\xEB\xD4\xDA\"\xCE"
    "\xD2\xB5\xC4\xB6\xA9\xB5\xA5\"\xD2\xB3\xC3\xE6\xB2\xD9\xD7\xF7\xA3\xAC\xBB\xF2\xBB\xD8\xB8\xB4"
    "\xB1\xBE\xCF\xFB\xCF\xA2\xA1\xA3\n"
    "\xBF\xCD\xBB\xA7\xB7\xB4\xD3\xB3 App "
    "\xB5\xC7\xC2\xBC\xCA\xA7\xB0\xDC\xA3\xA8\xB4\xED\xCE\xF3\xC2\xEB "
    "E1023\xA3\xA9\xA3\xAC\xD2\xD1\xD7\xAA\xBC\xBC\xCA\xF5\xB2\xBF\xB4\xA6\xC0\xED\xA1\xA3\n"
    "\xCD\xCB\xBF\xEE\xBD\xF0\xB6\xEE 128.50 \xD4\xAA\xBD\xAB\xD4\xDA 1-3 "
    "\xB8\xF6\xB9\xA4\xD7\xF7\xC8\xD5\xC4\xDA\xD4\xAD\xC2\xB7\xCD\xCB\xBB\xD8\xA3\xAC\xC7\xEB\xD7"
    "\xA2\xD2\xE2\xB2\xE9\xCA\xD5\xA1\xA3\n"
    "\xB8\xD0\xD0\xBB\xC4\xFA\xB6\xD4\x86\xB4\xD4\xBD\xBF\xC6\xBC\xBC\xB5\xC4\xD6\xA7\xB3\xD6\xA3"
    "\xA1\xBF\xCD\xB7\xFE\xC8\xC8\xCF\xDF\xA3\xBA"
    "400-820-1234\xA3\xA8\xD6\xDC\xD2\xBB\xD6\xC1\xD6\xDC\xC8\xD5 9:00-21:00\xA3\xA9\xA1\xA3\n";

// About 4 KB of the notes above, repeated.
std::string mixedText() {
    std::string text;
    while (text.size() < 4096)
        text += kNotes;
    return text;
}

// About 4 KB of Chinese only, every GB2312 level-1 and level-2 area in turn.
std::string chineseText() {
    std::string text;
    for (int i = 0; text.size() < 4096; ++i) {
        const int area = 16 + (i * 7) % 72; // areas 16..87
        const int position = 1 + (i * 13) % 89;
        text += static_cast<char>(area + 160);
        text += static_cast<char>(position + 160);
    }
    return text;
}

void convertText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        quillet::PinyinConverter converter;
        std::string pinyin = converter.convert(text);
        benchmark::DoNotOptimize(pinyin.data());
        benchmark::DoNotOptimize(converter.initials().data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(text.size()));
}

void BM_PinyinConvertNotes(benchmark::State& state) {
    convertText(state, mixedText());
}
BENCHMARK(BM_PinyinConvertNotes);

void BM_PinyinConvertChinese(benchmark::State& state) {
    convertText(state, chineseText());
}
BENCHMARK(BM_PinyinConvertChinese);

} // namespace
