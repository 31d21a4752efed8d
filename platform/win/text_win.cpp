// Text conversions for Windows: the system's converters, always with code page 936 named
// explicitly so that the result never depends on the machine's ANSI code page.
#include "platform/text.h"

#include <windows.h>

namespace quillet {

namespace {
constexpr UINT kGbkPage = 936;

const wchar_t* wptr(std::u16string_view s) {
    return reinterpret_cast<const wchar_t*>(s.data());
}

std::string narrowFromWide(UINT page, std::u16string_view wide, bool* usedDefault) {
    if (wide.empty()) {
        return {};
    }
    BOOL defaulted = FALSE;
    const bool utf8 = page == CP_UTF8;
    const DWORD flags = utf8 ? 0 : WC_NO_BEST_FIT_CHARS;
    const int n = static_cast<int>(wide.size());
    const int len = WideCharToMultiByte(page, flags, wptr(wide), n, nullptr, 0, nullptr,
                                        utf8 ? nullptr : &defaulted);
    if (len <= 0) {
        if (usedDefault) {
            *usedDefault = true;
        }
        return {};
    }
    std::string out(static_cast<std::size_t>(len), '\0');
    WideCharToMultiByte(page, flags, wptr(wide), n, out.data(), len, nullptr,
                        utf8 ? nullptr : &defaulted);
    if (usedDefault) {
        *usedDefault = defaulted != FALSE;
    }
    return out;
}

bool wideFromNarrow(UINT page, std::string_view narrow, std::u16string& out) {
    out.clear();
    if (narrow.empty()) {
        return true;
    }
    const int n = static_cast<int>(narrow.size());
    const int len = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, narrow.data(), n, nullptr, 0);
    if (len <= 0) {
        return false;
    }
    out.resize(static_cast<std::size_t>(len));
    const int written = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, narrow.data(), n,
                                            reinterpret_cast<wchar_t*>(out.data()), len);
    if (written != len) {
        out.clear();
        return false;
    }
    return true;
}

std::u16string utf16Of(char32_t cp) {
    std::u16string s;
    if (cp >= 0x10000) {
        s += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        s += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        s += static_cast<char16_t>(cp);
    }
    return s;
}
} // namespace

std::string toUtf8(std::u16string_view wide) {
    return narrowFromWide(CP_UTF8, wide, nullptr);
}

std::u16string fromUtf8(std::string_view narrow) {
    std::u16string out;
    if (!isValidUtf8(narrow) || !wideFromNarrow(CP_UTF8, narrow, out)) {
        return {};
    }
    return out;
}

int encodeGbkCodePoint(char32_t codePoint, char out[4]) {
    bool defaulted = true;
    const std::string bytes = narrowFromWide(kGbkPage, utf16Of(codePoint), &defaulted);
    if (defaulted || bytes.empty() || bytes.size() > 4) {
        return 0;
    }
    bytes.copy(out, bytes.size());
    return static_cast<int>(bytes.size());
}

std::string gbkToUtf8(std::string_view gbk, bool* ok) {
    std::u16string wide;
    const bool converted = wideFromNarrow(kGbkPage, gbk, wide);
    if (ok) {
        *ok = converted;
    }
    return converted ? toUtf8(wide) : std::string();
}

} // namespace quillet
