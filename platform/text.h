// Text conversions between UTF-8 (the core), UTF-16 (Windows) and code page 936 (GBK).
#pragma once

#include <string>
#include <string_view>

namespace quillet {

// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string toUtf8(std::u16string_view wide);

// UTF-8 to UTF-16. Returns an empty string when the input is not valid UTF-8,
// so a caller never works on half a text.
std::u16string fromUtf8(std::string_view narrow);

// Whether the bytes form valid UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view narrow);

// UTF-8 to code page 936. A character that 936 cannot hold becomes "?" and, when
// `lossless` is given, sets it to false, so callers that must not lose text can tell.
// Invalid UTF-8 gives an empty string and lossless = false.
std::string utf8ToGbk(std::string_view utf8, bool* lossless = nullptr);

// Code page 936 to UTF-8. Bytes that are not valid 936 give an empty string and ok = false.
std::string gbkToUtf8(std::string_view gbk, bool* ok = nullptr);

// Whether one Unicode code point can be written in code page 936.
bool gbkCanEncode(char32_t codePoint);

// The narrow text of the program's ANSI code page. Operators run code page 936, and the
// program always converts with 936 explicitly, whatever the machine's locale says.
inline std::string toAnsi(std::string_view utf8, bool* lossless = nullptr) {
    return utf8ToGbk(utf8, lossless);
}
inline std::string fromAnsi(std::string_view ansi, bool* ok = nullptr) {
    return gbkToUtf8(ansi, ok);
}

// Decodes the code point at `pos` of a valid UTF-8 text and advances `pos` past it.
// Returns U+FFFD and advances one byte on a malformed sequence.
char32_t nextCodePoint(std::string_view utf8, std::size_t& pos);

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t codePoint);

// The platform's wide text (UTF-16 on Windows, UTF-32 elsewhere) and UTF-8, both ways.
// Malformed input becomes U+FFFD rather than being dropped.
std::string wideToUtf8(std::wstring_view wide);
std::wstring utf8ToWide(std::string_view utf8);

// Blanks at both ends removed: space, tab, line breaks and the ideographic space U+3000.
std::wstring trimBlanks(std::wstring_view text);

} // namespace quillet
