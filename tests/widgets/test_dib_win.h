// Test helper: a 32-bit memory bitmap to draw into and read pixels back from.
#pragma once

#include "platform/win/handles_win.h"

#include <windows.h>

#include <cmath>
#include <cstdint>
#include <cstring>

namespace quillet::test {

// A 32-bit DIB section selected into its own memory DC: GDI draws through dc(), while at() reads
// the same pixels straight from memory.
class Dib {
public:
    Dib(int width, int height, COLORREF fill) : width_(width), height_(height) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        // A negative height makes the bitmap top-down, so row y starts at y * width_, which is how
        // at() indexes it.
        info.bmiHeader.biHeight = -height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        bitmap_.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits_, nullptr, 0));
        dc_.reset(::CreateCompatibleDC(nullptr));
        // The previous object is kept so that the destructor can select it back before the bitmap
        // is deleted.
        old_ = ::SelectObject(dc_.get(), bitmap_.get());
        this->fill(fill);
    }
    ~Dib() { ::SelectObject(dc_.get(), old_); }
    Dib(const Dib&) = delete;
    Dib& operator=(const Dib&) = delete;

    HDC dc() const { return dc_.get(); }
    void fill(COLORREF c) {
        ::GdiFlush();
        // The GdiFlush above lets batched GDI drawing finish before the memory is written
        // directly.
        for (int i = 0; i < width_ * height_; ++i) {
            static_cast<std::uint32_t*>(bits_)[i] = toPixel(c);
        }
    }
    // The pixel as 0x00BBGGRR.
    COLORREF at(int x, int y) const {
        ::GdiFlush();
        const std::uint32_t p = static_cast<const std::uint32_t*>(bits_)[y * width_ + x];
        // Read as a 32-bit value, a pixel is 0xAARRGGBB, so red sits in bits 16–23; RGB rebuilds
        // the COLORREF without the alpha byte.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // Pixels of the rectangle that differ from c.
    int countDifferent(const RECT& r, COLORREF c) const {
        int n = 0;
        // The rectangle must lie inside the bitmap, since at() indexes memory without checks.
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                n += at(x, y) != c;
            }
        }
        return n;
    }
    // Pixels of the rectangle darker than the level (0-255, by the green channel's weight).
    int countDark(const RECT& r, int level) const {
        int n = 0;
        for (int y = r.top; y < r.bottom; ++y) {
            for (int x = r.left; x < r.right; ++x) {
                const COLORREF c = at(x, y);
                // Luma weighting: the panel colour (176, 205, 234) gives 52.6 + 120.3 + 26.7 ≈
                // 199.6.
                const double l = 0.299 * GetRValue(c) + 0.587 * GetGValue(c) + 0.114 * GetBValue(c);
                n += l < level;
            }
        }
        return n;
    }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    static std::uint32_t toPixel(COLORREF c) {
        return 0xFF000000u | (static_cast<std::uint32_t>(GetRValue(c)) << 16) |
               (static_cast<std::uint32_t>(GetGValue(c)) << 8) | GetBValue(c);
    }

    int width_;
    int height_;
    void* bits_ = nullptr;
    win::UniqueBitmap bitmap_;
    win::UniqueMemoryDc dc_;
    HGDIOBJ old_ = nullptr;
};

} // namespace quillet::test
