// Loading skin.dll from the program's folder and calling the scheme it hands out.
#include "skin/skin_scheme_win.h"

#include <mutex>
#include <string>

namespace quillet::skin {
namespace {

struct LibraryState {
    std::mutex mutex;
    bool tried = false;
    HMODULE module = nullptr;
};

LibraryState& library() {
    static LibraryState state;
    return state;
}

std::wstring skinLibraryPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        // If the path is too long for the buffer, GetModuleFileNameW truncates it and returns the
        // buffer size. So n == size means try again with twice the room: 260, then 520, and so on.
        const DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0) {
            return {};
        }
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    // Everything after the last backslash or slash is dropped, for example a folder path ending in
    // app.exe becomes the folder followed by skin.dll. With no separator, only the bare library
    // name remains.
    const size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return path + kSkinLibraryName;
}

} // namespace

HMODULE skinLibrary() {
    LibraryState& s = library();
    std::lock_guard<std::mutex> lock(s.mutex);
    // tried is set before loading, so a failed load is remembered and not retried until
    // unloadSkinLibrary resets it.
    if (!s.tried) {
        s.tried = true;
        const std::wstring path = skinLibraryPath();
        if (!path.empty()) {
            // LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own dependencies resolve from its
            // folder, since a full path is given.
            s.module = ::LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
    }
    return s.module;
}

void unloadSkinLibrary() {
    LibraryState& s = library();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.module) {
        ::FreeLibrary(s.module);
    }
    // Resetting both lets a later skinLibrary() call load the library again.
    s.module = nullptr;
    s.tried = false;
}

int lookupCurrentScheme(win::ComPtr<ISkinScheme>& holder) {
    // Emptied first, so every return leaves either nothing or a fresh scheme.
    holder.reset();
    const HMODULE module = skinLibrary();
    if (!module) {
        return 1;
    }
    const auto get = reinterpret_cast<GetCurrentSchemeFn>(
        reinterpret_cast<void*>(::GetProcAddress(module, kGetCurrentSchemeExport)));
    if (get) {
        get(holder.put());
    }
    // Returns 0 even when the export is missing or fills nothing; only a failed load returns 1.
    return 0;
}

SkinScheme SkinScheme::current() {
    SkinScheme s;
    lookupCurrentScheme(s.scheme_);
    return s;
}

bool SkinScheme::drawStretched(HDC dc, ElementId e, int x, int y, int width, int height) const {
    return scheme_ && dc &&
           SUCCEEDED(
               scheme_->DrawStretched(dc, e.cls, e.part, e.state, x, y, width, height, SRCCOPY));
}

bool SkinScheme::drawStretched(HDC dc, ElementId e, const RECT& r) const {
    return drawStretched(dc, e, r.left, r.top, r.right - r.left, r.bottom - r.top);
}

bool SkinScheme::drawSection(HDC dc, ElementId e, const RECT& dst, const RECT& src) const {
    return scheme_ && dc &&
           SUCCEEDED(scheme_->DrawSection(dc, e.cls, e.part, e.state, dst.left, dst.top,
                                          dst.right - dst.left, dst.bottom - dst.top, src.left,
                                          src.top, src.right - src.left, src.bottom - src.top));
}

bool SkinScheme::drawNatural(HDC dc, ElementId e, int x, int y) const {
    // The zeros follow the interface's contract for position 7.
    return scheme_ && dc && SUCCEEDED(scheme_->DrawNatural(dc, e.cls, e.part, e.state, x, y, 0, 0));
}

std::optional<COLORREF> SkinScheme::colour(ElementId e, int property) const {
    COLORREF c = 0;
    if (!scheme_ || FAILED(scheme_->GetColour(e.cls, e.part, e.state, property, &c))) {
        return std::nullopt;
    }
    return c;
}

std::optional<SIZE> SkinScheme::imageSize(ElementId e) const {
    RECT r{};
    if (!scheme_ || FAILED(scheme_->GetImageRect(e.cls, e.part, e.state, &r))) {
        return std::nullopt;
    }
    const SIZE size{r.right - r.left, r.bottom - r.top};
    // A zero or negative size counts as no image.
    if (size.cx <= 0 || size.cy <= 0) {
        return std::nullopt;
    }
    return size;
}

} // namespace quillet::skin
