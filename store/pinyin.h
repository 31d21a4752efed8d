// Pinyin index: turns GBK text (code page 936) into toneless pinyin and
// initials, so items can be found by typing pinyin.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// Syllable of a GB2312 area-position code (area*100+position), "?" when none.
// The syllable is upper case and without tone; u-umlaut is written V (LV, NVE).
const char* pinyinSyllable(int code);

// Converts one text. Create one on the stack for each text.
class PinyinConverter {
public:
    // Full pinyin of the text, lower case. ASCII passes through (lower-cased);
    // a GB2312 character becomes its syllable ("?" when it has none); any
    // other byte of 128 or more is dropped. Afterwards initials() holds the
    // first letter of each syllable.
    std::string convert(std::string_view gbk);

    // Initials of the last conversion; empty before the first one.
    const std::string& initials() const { return initials_; }

private:
    std::string initials_;
};

} // namespace quillet
