// UTF-8 helpers shared by both text back ends, and the UTF-8 to 936 conversion over the back
// end's answer for each code point.
#include "platform/text.h"

#include <atomic>
#include <cstdint>

namespace quillet {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Length of the valid UTF-8 sequence starting at pos, or 0 when it is malformed.
std::size_t sequenceLength(std::string_view s, std::size_t pos, char32_t* out) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        *out = b0;
        return 1;
    }
    std::size_t len;
    char32_t cp;
    char32_t min;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, cp = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, cp = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, cp = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (pos + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return 0;
    }
    *out = cp;
    return len;
}
} // namespace

char32_t nextCodePoint(std::string_view utf8, std::size_t& pos) {
    char32_t cp = kReplacement;
    const std::size_t len = sequenceLength(utf8, pos, &cp);
    pos += len ? len : 1;
    return len ? cp : kReplacement;
}

bool isValidUtf8(std::string_view narrow) {
    char32_t cp;
    for (std::size_t pos = 0; pos < narrow.size();) {
        const std::size_t len = sequenceLength(narrow, pos, &cp);
        if (len == 0) {
            return false;
        }
        pos += len;
    }
    return true;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string wideToUtf8(std::wstring_view wide) {
    if constexpr (sizeof(wchar_t) == 2) {
        return toUtf8(
            std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
    } else {
        std::string out;
        out.reserve(wide.size());
        for (const wchar_t c : wide) {
            const auto cp = static_cast<char32_t>(c);
            appendUtf8(out, (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ? U'\uFFFD' : cp);
        }
        return out;
    }
}

std::wstring utf8ToWide(std::string_view utf8) {
    std::wstring out;
    out.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const char32_t cp = nextCodePoint(utf8, pos);
        if constexpr (sizeof(wchar_t) == 2) {
            if (cp >= 0x10000) {
                const char32_t v = cp - 0x10000;
                out.push_back(static_cast<wchar_t>(0xD800 + (v >> 10)));
                out.push_back(static_cast<wchar_t>(0xDC00 + (v & 0x3FF)));
                continue;
            }
        }
        out.push_back(static_cast<wchar_t>(cp));
    }
    return out;
}

std::wstring trimBlanks(std::wstring_view text) {
    const auto blank = [](wchar_t c) {
        return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == 0x3000;
    };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && blank(text[begin])) {
        ++begin;
    }
    while (end > begin && blank(text[end - 1])) {
        --end;
    }
    return std::wstring(text.substr(begin, end - begin));
}

// ---------------------------------------------------------------- UTF-8 to code page 936

namespace {

// What the back end said about each code point of the Basic Multilingual Plane, filled on
// first use (threads that race store the same answer): 0 not asked yet, kNoForm when 936 has
// none, kAskEachTime for an answer that does not fit, else the bytes (one byte below 0x100).
constexpr std::uint16_t kNoForm = 0xFFFF;
constexpr std::uint16_t kAskEachTime = 0xFFFE;
std::atomic<std::uint16_t> gBmpForms[0x10000];
// The same for the other planes, where 936 holds nothing: 0 not asked, 1 no form, 2 ask.
std::atomic<std::uint8_t> gHighPlanes[0x110000 - 0x10000];

// Appends the 936 form of a code point at or above 0x80; false when it has none.
bool appendGbk(std::string& out, char32_t cp) {
    char bytes[4];
    if (cp < 0x10000) {
        std::uint16_t form = gBmpForms[cp].load(std::memory_order_relaxed);
        if (form == 0) {
            const int n = encodeGbkCodePoint(cp, bytes);
            const auto b0 = static_cast<unsigned char>(bytes[0]);
            const auto b1 = static_cast<unsigned char>(bytes[1]);
            form = n == 0              ? kNoForm
                   : n == 1 && b0 != 0 ? static_cast<std::uint16_t>(b0)
                   : n == 2 && b0 >= 0x80 && (b0 << 8 | b1) < kAskEachTime
                       ? static_cast<std::uint16_t>(b0 << 8 | b1)
                       : kAskEachTime;
            gBmpForms[cp].store(form, std::memory_order_relaxed);
        }
        if (form == kNoForm) {
            return false;
        }
        if (form < 0x100) {
            out += static_cast<char>(form);
            return true;
        }
        if (form != kAskEachTime) {
            out += static_cast<char>(form >> 8);
            out += static_cast<char>(form & 0xFF);
            return true;
        }
    } else if (gHighPlanes[cp - 0x10000].load(std::memory_order_relaxed) == 1) {
        return false;
    }
    const int n = encodeGbkCodePoint(cp, bytes);
    if (cp >= 0x10000) {
        gHighPlanes[cp - 0x10000].store(n == 0 ? 1 : 2, std::memory_order_relaxed);
    }
    out.append(bytes, static_cast<std::size_t>(n));
    return n > 0;
}

} // namespace

std::string utf8ToGbk(std::string_view utf8, bool* lossless) {
    bool complete = true;
    std::string out;
    out.reserve(utf8.size());
    const std::size_t n = utf8.size();
    for (std::size_t pos = 0; pos < n;) {
        // A run of ASCII is the same in 936.
        std::size_t end = pos;
        while (end < n && static_cast<unsigned char>(utf8[end]) < 0x80) {
            ++end;
        }
        out.append(utf8.data() + pos, end - pos);
        pos = end;
        if (pos == n) {
            break;
        }
        char32_t cp = 0;
        const std::size_t len = sequenceLength(utf8, pos, &cp);
        if (len == 0) {
            if (lossless) {
                *lossless = false;
            }
            return {};
        }
        pos += len;
        if (!appendGbk(out, cp)) {
            out += '?'; // no 936 form: one "?" per character
            complete = false;
        }
    }
    if (lossless) {
        *lossless = complete;
    }
    return out;
}

bool gbkCanEncode(char32_t codePoint) {
    if (codePoint < 0x80) {
        return true;
    }
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        return false;
    }
    std::string ignored;
    return appendGbk(ignored, codePoint);
}

} // namespace quillet
