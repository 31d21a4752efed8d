// Turns skin pictures into DIB sections and lays their text over them with GDI.
#include "skin/dll/gdi_picture.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>

namespace quillet::skin::dll {
namespace {

// A negative height makes the DIB top-down, so its row 0 is the canvas's top row and a single
// memcpy matches row for row. bits receives the section's pixel memory, which belongs to the
// returned bitmap.
HBITMAP createDib(int width, int height, void** bits) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, bits, nullptr, 0);
}

// Returning 0 stops the enumeration at the first family found. The flag is reached through the
// LPARAM pointer.
int CALLBACK noteFamily(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
    *reinterpret_cast<bool*>(found) = true;
    return 0;
}

bool fontInstalled(const wchar_t* face) {
    LOGFONTW lf{};
    lf.lfCharSet = DEFAULT_CHARSET;
    // Copying at most LF_FACESIZE-1 characters leaves the last one zero from lf{}, so the name
    // stays terminated.
    wcsncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    bool found = false;
    const win::WindowDc screen(nullptr);
    ::EnumFontFamiliesExW(screen.get(), &lf, noteFamily, reinterpret_cast<LPARAM>(&found), 0);
    return found;
}

// The first installed face of the list; the last one when none is.
std::wstring pickFace(std::initializer_list<const wchar_t*> faces) {
    const wchar_t* chosen = L"";
    for (const wchar_t* f : faces) {
        chosen = f;
        if (fontInstalled(f)) {
            break;
        }
    }
    return chosen;
}

// Each face is chosen once, on first use, so fonts installed later are not seen by this process.
const std::wstring& faceFor(TextFace face) {
    static const std::wstring display =
        pickFace({L"Segoe UI", L"Microsoft YaHei UI", L"Microsoft YaHei", L"Tahoma"});
    static const std::wstring ui =
        pickFace({L"Microsoft YaHei UI", L"Microsoft YaHei", L"SimHei", L"Tahoma"});
    return face == TextFace::Display ? display : ui;
}

} // namespace

// Runs with an empty box or empty text are skipped, and so is any run whose DIB or DC cannot be
// created; nothing reports these failures.
void drawTextRuns(Canvas& canvas, const std::vector<TextRun>& runs) {
    for (const TextRun& run : runs) {
        const int w = run.right - run.left;
        const int h = run.bottom - run.top;
        if (w <= 0 || h <= 0 || run.text.empty()) {
            continue;
        }
        // White text on black gives the glyphs' coverage, which is then blended in colour.
        void* bits = nullptr;
        win::UniqueBitmap mask(createDib(w, h, &bits));
        win::UniqueMemoryDc dc(::CreateCompatibleDC(nullptr));
        if (!mask || !dc || !bits) {
            continue;
        }
        // Starting from black means every pixel the text leaves untouched reads as coverage 0.
        std::memset(bits, 0, static_cast<size_t>(w) * h * 4);
        win::UniqueFont font(::CreateFontW(-run.pixelHeight, 0, 0, 0, run.weight, FALSE, FALSE,
                                           FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                                           DEFAULT_PITCH | FF_SWISS, faceFor(run.face).c_str()));
        {
            // Both scopes restore the DC's previous objects when this block ends. GdiFlush makes
            // sure GDI has finished writing before the bits are read directly.
            const win::SelectObjectScope keepBitmap(dc.get(), mask.get());
            const win::SelectObjectScope keepFont(dc.get(), font.get());
            ::SetBkMode(dc.get(), TRANSPARENT);
            ::SetTextColor(dc.get(), RGB(255, 255, 255));
            RECT box{0, 0, w, h};
            // DT_END_ELLIPSIS shortens a line that is wider than the box and ends it with an
            // ellipsis.
            UINT flags = DT_SINGLELINE | DT_NOPREFIX | DT_TOP | DT_END_ELLIPSIS;
            flags |= run.align == TextAlign::Centre  ? DT_CENTER
                     : run.align == TextAlign::Right ? DT_RIGHT
                                                     : DT_LEFT;
            ::DrawTextW(dc.get(), run.text.c_str(), static_cast<int>(run.text.size()), &box, flags);
            ::GdiFlush();
        }
        const auto* px = static_cast<const std::uint32_t*>(bits);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::uint32_t p = px[static_cast<size_t>(y) * w + x];
                // Coverage is the brightest channel. For example, a pixel of 0x00808080 gives 128,
                // or about 0.502.
                const std::uint32_t level =
                    std::max({(p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu});
                if (level) {
                    canvas.blend(run.left + x, run.top + y, run.colour, level / 255.0f);
                }
            }
        }
    }
}

std::optional<GdiPicture> makeGdiPicture(ElementId id, int width, int height) {
    const std::optional<ElementInfo> info = elementInfo(id);
    std::optional<Picture> picture = renderElement(id, width, height);
    if (!info || !picture) {
        return std::nullopt;
    }
    // The text is blended into the canvas before the copy, so the bitmap already contains it.
    drawTextRuns(picture->canvas, picture->text);
    const Canvas& c = picture->canvas;
    void* bits = nullptr;
    GdiPicture out;
    out.bitmap.reset(createDib(c.width(), c.height(), &bits));
    if (!out.bitmap || !bits) {
        return std::nullopt;
    }
    // Both buffers are top-down and 32-bit with the same size, so width x height x 4 bytes are
    // copied in one go.
    std::memcpy(bits, c.pixels().data(), c.pixels().size() * sizeof(std::uint32_t));
    out.width = c.width();
    out.height = c.height();
    out.translucent = info->translucent;
    return out;
}

// Gives nullptr when the source is not a DIB section. GdiFlush runs before the source bits are
// read, so pending GDI drawing into them is finished.
HBITMAP copyPicture(const GdiPicture& picture) {
    DIBSECTION section{};
    if (::GetObjectW(picture.bitmap.get(), sizeof section, &section) != sizeof section ||
        !section.dsBm.bmBits) {
        return nullptr;
    }
    void* bits = nullptr;
    HBITMAP copy = createDib(picture.width, picture.height, &bits);
    if (copy && bits) {
        ::GdiFlush();
        std::memcpy(bits, section.dsBm.bmBits,
                    static_cast<size_t>(picture.width) * picture.height * 4);
    }
    return copy;
}

} // namespace quillet::skin::dll
