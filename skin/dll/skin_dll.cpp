// skin.dll: the export GetCurrentScheme and the scheme object that draws our pictures.
#include "skin/dll/gdi_picture.h"
#include "skin/skin_interface_win.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <new>
#include <tuple>

namespace quillet::skin::dll {
namespace {

// GetName copies this display name into the caller's buffer, cut to the buffer's capacity.
constexpr const wchar_t* kSchemeName = L"Quillet 静蓝";
// Pictures kept for later draws; the cache starts over when it grows past this.
constexpr size_t kCacheLimit = 96;

// Runs an operation of the table; nothing thrown leaves the library.
template <typename F> HRESULT guarded(F&& f) noexcept {
    // Every operation that can allocate or draw runs its body through this wrapper, so the lambda
    // must return an HRESULT: std::bad_alloc becomes E_OUTOFMEMORY and any other exception becomes
    // E_FAIL.
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

// The one instance from theScheme() serves every caller. Each drawing or bitmap operation first
// checks its arguments, then takes mutex_ and gets a picture from cache_ through picture(), which
// makes it with makeGdiPicture on first use, and finally copies it with blit.
class ProceduralScheme final : public ISkinScheme {
public:
    // The scheme lives as long as the library; the count is kept for callers that look at it.
    HRESULT __stdcall QueryInterface(REFIID iid, void** out) override {
        if (!out) {
            return E_POINTER;
        }
        // Only IUnknown is answered here; any other iid clears *out and returns E_NOINTERFACE.
        if (iid == IID_IUnknown) {
            *out = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG __stdcall AddRef() override { return ++refs_; }
    // The count is only kept: reaching 0 frees nothing, because the object is a function-local
    // static that lives until the library unloads.
    ULONG __stdcall Release() override { return --refs_; }

    HRESULT __stdcall GetName(wchar_t* buffer, int capacity) override {
        if (!buffer || capacity <= 0) {
            return E_POINTER;
        }
        // wcsncpy copies at most capacity - 1 characters, and the next line always terminates the
        // string; with capacity 1 the caller gets an empty string.
        wcsncpy(buffer, kSchemeName, static_cast<size_t>(capacity) - 1);
        buffer[capacity - 1] = L'\0';
        return S_OK;
    }

    HRESULT __stdcall DrawStretched(HDC dc, int cls, int part, int state, int x, int y, int width,
                                    int height, DWORD rop) override {
        return guarded([&] {
            const ElementId id{cls, part, state};
            const std::optional<ElementInfo> info = elementInfo(id);
            // A width or height of 0 is allowed here and means the natural size; only negative
            // sizes are rejected.
            if (!info || !dc || width < 0 || height < 0) {
                return E_INVALIDARG;
            }
            // For example, width 0 with a natural width of 24 gives w = 24.
            const int w = width > 0 ? width : info->width;
            const int h = height > 0 ? height : info->height;
            // The lock covers both the lookup and the blit, because the returned pointer points
            // into cache_, which another thread's picture() or Refresh() could clear.
            std::lock_guard<std::mutex> lock(mutex_);
            const GdiPicture* p = picture(id, w, h);
            if (!p) {
                return E_INVALIDARG;
            }
            // A scalable element is made at w x h, so blit copies it 1:1 with BitBlt. A
            // non-scalable one comes back at its natural size and is stretched onto the w x h
            // target.
            return blit(dc, *p, {x, y, x + w, y + h}, {0, 0, p->width, p->height}, rop);
        });
    }

    HRESULT __stdcall DrawTiled(HDC dc, int cls, int part, int state, int x, int y, int width,
                                int height) override {
        return guarded([&] {
            const ElementId id{cls, part, state};
            const std::optional<ElementInfo> info = elementInfo(id);
            if (!info || !dc || width <= 0 || height <= 0) {
                return E_INVALIDARG;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // Made at the natural width and the requested height, so each tile only needs
            // horizontal cropping.
            const GdiPicture* p = picture(id, info->width, height);
            if (!p) {
                return E_INVALIDARG;
            }
            // For width 50 and a 16-px picture, tiles start at x, x+16, x+32 and x+48, and the
            // last one is cropped to w = 2 by taking only the left 2 columns of the source.
            for (int left = x; left < x + width; left += p->width) {
                const int w = std::min(p->width, x + width - left);
                const HRESULT hr =
                    blit(dc, *p, {left, y, left + w, y + height}, {0, 0, w, p->height}, SRCCOPY);
                if (FAILED(hr)) {
                    return hr;
                }
            }
            return S_OK;
        });
    }

    HRESULT __stdcall DrawSection(HDC dc, int cls, int part, int state, int x, int y, int width,
                                  int height, int srcX, int srcY, int srcWidth,
                                  int srcHeight) override {
        return guarded([&] {
            const ElementId id{cls, part, state};
            // The source rectangle must be non-empty and start at or after (0, 0). Its right and
            // bottom edges can only be checked once the picture exists.
            if (!elementInfo(id) || !dc || width <= 0 || height <= 0 || srcWidth <= 0 ||
                srcHeight <= 0 || srcX < 0 || srcY < 0) {
                return E_INVALIDARG;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            // Section coordinates refer to the natural image, so the picture is always taken at
            // its natural size here.
            const GdiPicture* p = picture(id, 0, 0);
            if (!p || srcX + srcWidth > p->width || srcY + srcHeight > p->height) {
                return E_INVALIDARG;
            }
            return blit(dc, *p, {x, y, x + width, y + height},
                        {srcX, srcY, srcX + srcWidth, srcY + srcHeight}, SRCCOPY);
        });
    }

    // The width and height parameters are ignored; the picture's own size is used.
    HRESULT __stdcall DrawNatural(HDC dc, int cls, int part, int state, int x, int y, int,
                                  int) override {
        return guarded([&] {
            const ElementId id{cls, part, state};
            if (!elementInfo(id) || !dc) {
                return E_INVALIDARG;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            const GdiPicture* p = picture(id, 0, 0);
            if (!p) {
                return E_INVALIDARG;
            }
            return blit(dc, *p, {x, y, x + p->width, y + p->height}, {0, 0, p->width, p->height},
                        SRCCOPY);
        });
    }

    HRESULT __stdcall HasElement(int cls, int part, int state) override {
        return elementInfo({cls, part, state}) ? S_OK : S_FALSE;
    }

    HRESULT __stdcall GetMetric(int cls, int part, int state, int property, int* value) override {
        if (!value) {
            return E_POINTER;
        }
        const std::optional<int> v = elementMetric({cls, part, state}, property);
        if (!v) {
            return E_INVALIDARG;
        }
        *value = *v;
        return S_OK;
    }

    HRESULT __stdcall GetFont(int cls, int part, int state, LOGFONTW* font) override {
        if (!font) {
            return E_POINTER;
        }
        if (!elementInfo({cls, part, state})) {
            return E_INVALIDARG;
        }
        // Every known element gets the same font, the system message font. cbSize must be set
        // before SystemParametersInfoW fills the structure.
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        if (!::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            return E_FAIL;
        }
        *font = metrics.lfMessageFont;
        return S_OK;
    }

    HRESULT __stdcall IsTranslucent(int cls, int part, int state) override {
        const std::optional<ElementInfo> info = elementInfo({cls, part, state});
        if (!info) {
            return E_INVALIDARG;
        }
        // Answered from the element's info, without making a picture.
        return info->translucent ? S_OK : S_FALSE;
    }

    HRESULT __stdcall Refresh() override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Every cached picture is dropped; the next draw makes it again.
        cache_.clear();
        return S_OK;
    }

    HRESULT __stdcall CreateElementBitmap(int cls, int part, int state, int width, int height,
                                          HBITMAP* bitmap) override {
        if (!bitmap) {
            return E_POINTER;
        }
        *bitmap = nullptr;
        return guarded([&] {
            // An unknown element is rejected by picture() returning null, since there is no
            // separate elementInfo check here.
            if (width < 0 || height < 0) {
                return E_INVALIDARG;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            const GdiPicture* p = picture({cls, part, state}, width, height);
            if (!p) {
                return E_INVALIDARG;
            }
            *bitmap = copyPicture(*p);
            return *bitmap ? S_OK : E_FAIL;
        });
    }

    HRESULT __stdcall GetColour(int cls, int part, int state, int property,
                                COLORREF* colour) override {
        if (!colour) {
            return E_POINTER;
        }
        const std::optional<std::uint32_t> c = elementColour({cls, part, state}, property);
        if (!c) {
            return E_INVALIDARG;
        }
        *colour = *c;
        return S_OK;
    }

    HRESULT __stdcall GetImageRect(int cls, int part, int state, RECT* rect) override {
        if (!rect) {
            return E_POINTER;
        }
        const std::optional<ElementInfo> info = elementInfo({cls, part, state});
        if (!info) {
            return E_INVALIDARG;
        }
        *rect = {0, 0, info->width, info->height};
        return S_OK;
    }

private:
    using Key = std::tuple<int, int, int, int, int>;

    // The picture at that size (0 = natural; elements that do not scale always come at their
    // natural size), made on first use. The caller holds the lock.
    const GdiPicture* picture(ElementId id, int width, int height) {
        const std::optional<ElementInfo> info = elementInfo(id);
        if (!info) {
            return nullptr;
        }
        // A non-scalable element, or a zero in either dimension, falls back to the natural size.
        // For example, a 24x24 scalable element asked for 0 x 30 is made at 24x24.
        if (!info->scalable || width <= 0 || height <= 0) {
            width = info->width;
            height = info->height;
        }
        // The key holds the resolved size, so asking for 0 x 0 and asking for the natural size
        // share one entry.
        const Key key{id.cls, id.part, id.state, width, height};
        if (const auto it = cache_.find(key); it != cache_.end()) {
            return &it->second;
        }
        std::optional<GdiPicture> made = makeGdiPicture(id, width, height);
        if (!made) {
            return nullptr;
        }
        // The whole cache is cleared rather than one entry evicted. This is only allowed because
        // no earlier pointer is used after the next picture() call under the lock.
        if (cache_.size() >= kCacheLimit) {
            cache_.clear();
        }
        // std::map nodes do not move on insertion, so the returned pointer stays valid until the
        // cache is cleared.
        return &cache_.emplace(key, std::move(*made)).first->second;
    }

    // Copies src of the picture onto dst of the device context: opaque pictures with the
    // raster operation (halftone when stretched), translucent ones blended by their alpha.
    static HRESULT blit(HDC dc, const GdiPicture& p, const RECT& dst, const RECT& src, DWORD rop) {
        // A memory DC compatible with the target holds the picture's bitmap. SelectObjectScope is
        // destroyed first, so the old bitmap is reselected before the DC is deleted.
        win::UniqueMemoryDc source(::CreateCompatibleDC(dc));
        if (!source) {
            return E_FAIL;
        }
        const win::SelectObjectScope select(source.get(), p.bitmap.get());
        const int dw = dst.right - dst.left;
        const int dh = dst.bottom - dst.top;
        const int sw = src.right - src.left;
        const int sh = src.bottom - src.top;
        BOOL ok = FALSE;
        if (p.translucent) {
            // A constant alpha of 255 with AC_SRC_ALPHA blends by each pixel's premultiplied
            // alpha; the raster operation does not apply on this path.
            const BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
            ok = ::AlphaBlend(dc, dst.left, dst.top, dw, dh, source.get(), src.left, src.top, sw,
                              sh, blend);
        } else if (dw == sw && dh == sh) {
            ok = ::BitBlt(dc, dst.left, dst.top, dw, dh, source.get(), src.left, src.top, rop);
        } else {
            // HALFTONE stretching needs the brush origin set after the mode changes; both the
            // origin and the mode are restored afterwards.
            const int oldMode = ::SetStretchBltMode(dc, HALFTONE);
            POINT oldOrigin{};
            ::SetBrushOrgEx(dc, 0, 0, &oldOrigin);
            ok = ::StretchBlt(dc, dst.left, dst.top, dw, dh, source.get(), src.left, src.top, sw,
                              sh, rop);
            ::SetBrushOrgEx(dc, oldOrigin.x, oldOrigin.y, nullptr);
            ::SetStretchBltMode(dc, oldMode);
        }
        return ok ? S_OK : E_FAIL;
    }

    std::atomic<ULONG> refs_{0};
    std::mutex mutex_;
    std::map<Key, GdiPicture> cache_;
};

ProceduralScheme& theScheme() {
    // The object is built on the first call (function-local static initialisation is thread-safe)
    // and destroyed when the library unloads.
    static ProceduralScheme scheme;
    return scheme;
}

} // namespace
} // namespace quillet::skin::dll

// The one export: an added reference to the current scheme in *holder.
extern "C" __declspec(dllexport) HRESULT
    __stdcall GetCurrentScheme(quillet::skin::ISkinScheme** holder) {
    if (!holder) {
        return E_POINTER;
    }
    *holder = nullptr;
    try {
        quillet::skin::dll::ProceduralScheme& scheme = quillet::skin::dll::theScheme();
        // The reference is added before the pointer is published, as the interface's callers
        // expect to release it.
        scheme.AddRef();
        *holder = &scheme;
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}
