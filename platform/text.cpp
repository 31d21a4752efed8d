// UTF-8 helpers shared by both text back ends.
#include "platform/text.h"

namespace quillet {

namespace {
constexpr char32_t kReplacement = 0xFFFD;

// Length of the valid UTF-8 sequence starting at pos, or 0 when it is malformed.
std::size_t sequenceLength(std::string_view s, std::size_t pos, char32_t* out) {
    // The lead byte sets the length and its data bits: 110xxxxx means two bytes, 1110xxxx three
    // and 11110xxx four. A lone continuation byte or 0xF8 and above gives 0.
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
    // A sequence cut short by the end of the text is malformed.
    if (pos + len > s.size()) {
        return 0;
    }
    for (std::size_t k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[pos + k]);
        if ((b & 0xC0) != 0x80) {
            return 0;
        }
        // Each continuation byte adds 6 bits. For E2 82 AC, the lead gives 2, then (2 << 6) | 2 =
        // 0x82, then (0x82 << 6) | 0x2C = 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // min rejects overlong forms: C0 80 decodes to 0, below 0x80. Surrogates and values above
    // U+10FFFF are rejected as well.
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
    // A malformed byte advances pos by one, so decoding picks up again at the next byte and pos
    // always moves forward. The caller must keep pos below the size.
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

// Picks one to four bytes by range. The lead byte carries the top bits and each following byte the
// next 6, so 0x20AC becomes E2 82 AC.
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
    // With 2-byte wchar_t, the text is UTF-16 and goes through toUtf8, which joins surrogate
    // pairs. Otherwise each wchar_t is a whole code point.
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
            // Splits into a surrogate pair. U+1F600 gives v = 0xF600, so high = 0xD800 + 0x3D =
            // 0xD83D and low = 0xDC00 + 0x200 = 0xDE00.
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

// A text made only of blanks gives an empty string; blanks inside the text are kept.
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

} // namespace quillet
