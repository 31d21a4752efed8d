// Text conversions for the native build: UTF-16 by hand, code page 936 through iconv.
#include "platform/text.h"

#include <cerrno>
#include <iconv.h>

namespace quillet {

std::string toUtf8(std::u16string_view wide) {
    std::string out;
    // Three bytes per unit covers the worst case: a unit below U+10000 needs at most 3 bytes, and
    // a pair of 2 units needs 4.
    out.reserve(wide.size() * 3);
    for (std::size_t i = 0; i < wide.size(); ++i) {
        char32_t cp = wide[i];
        // A high surrogate followed by a low one is joined into one code point. D83D DE00 gives
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < wide.size() && wide[i + 1] >= 0xDC00 &&
            wide[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (wide[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        appendUtf8(out, cp);
    }
    return out;
}

std::u16string fromUtf8(std::string_view narrow) {
    // Checking the whole text first means invalid input gives an empty result rather than part of
    // a text.
    if (!isValidUtf8(narrow)) {
        return {};
    }
    std::u16string out;
    out.reserve(narrow.size());
    for (std::size_t pos = 0; pos < narrow.size();) {
        const char32_t cp = nextCodePoint(narrow, pos);
        if (cp >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
    }
    return out;
}

namespace {

// One iconv descriptor per direction and thread, opened on first use.
class Converter {
public:
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (cd_ != reinterpret_cast<iconv_t>(-1)) {
            iconv_close(cd_);
        }
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // Converts as much as possible; returns false at the first byte sequence that cannot be
    // converted, with `in` pointing at it.
    bool run(const char*& in, std::size_t& inLeft, std::string& out) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            return false;
        }
        // Resets the shift state, because the thread keeps the descriptor from earlier calls.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        char buffer[1024];
        while (inLeft > 0) {
            char* dst = buffer;
            std::size_t dstLeft = sizeof buffer;
            // E2BIG only means the 1024-byte buffer is full. Its contents are appended and the
            // loop goes on. Any other error stops the loop with `in` at the failing bytes.
            const std::size_t r = iconv(cd_, const_cast<char**>(&in), &inLeft, &dst, &dstLeft);
            out.append(buffer, static_cast<std::size_t>(dst - buffer));
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
                return false;
            }
        }
        char* dst = buffer;
        std::size_t dstLeft = sizeof buffer;
        // The call with no input writes any closing shift sequence into the buffer.
        iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        return true;
    }

private:
    iconv_t cd_;
};

// glibc's CP936 is Microsoft's code page 936 (GBK with the euro sign at 0x80).
constexpr const char* kGbk = "CP936";

Converter& toGbk() {
    // Each thread opens its own descriptor on first use, since iconv keeps conversion state in it.
    // A failed open makes every run return false.
    thread_local Converter c(kGbk, "UTF-8");
    return c;
}
Converter& fromGbk() {
    thread_local Converter c("UTF-8", kGbk);
    return c;
}

} // namespace

// Converts one code point alone and returns its 1 to 4 bytes. It returns 0 when iconv cannot
// convert it or the result is empty or longer than 4 bytes.
int encodeGbkCodePoint(char32_t codePoint, char out[4]) {
    std::string one;
    appendUtf8(one, codePoint);
    std::string converted;
    const char* in = one.data();
    std::size_t left = one.size();
    if (!toGbk().run(in, left, converted) || converted.empty() || converted.size() > 4) {
        return 0;
    }
    converted.copy(out, converted.size());
    return static_cast<int>(converted.size());
}

std::string gbkToUtf8(std::string_view gbk, bool* ok) {
    std::string out;
    // A two-byte GBK character becomes three UTF-8 bytes, hence 1.5 times the input.
    out.reserve(gbk.size() * 3 / 2);
    const char* in = gbk.data();
    std::size_t left = gbk.size();
    const bool converted = fromGbk().run(in, left, out);
    if (ok) {
        *ok = converted;
    }
    // On failure the part already converted is dropped, so the caller gets an empty string.
    return converted ? out : std::string();
}

} // namespace quillet
