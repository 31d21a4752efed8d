// The program's side of the skin: loading skin.dll once, the current scheme, and a C++ view
// of the scheme's operations that does nothing when there is no skin.
#pragma once

#include "platform/win/handles_win.h"
#include "skin/skin_ids.h"
#include "skin/skin_interface_win.h"

#include <optional>

namespace quillet::skin {

// "skin.dll" beside the running executable, loaded on the first call; the same handle on
// every later call, null when it cannot be loaded (also remembered).
HMODULE skinLibrary();
// Frees the library at the end of the run (after every scheme has been released).
void unloadSkinLibrary();

// Fills the holder with the current scheme through the library's GetCurrentScheme. Returns 1
// when the library cannot be loaded, 0 otherwise; the holder stays empty when the export is
// missing or hands out nothing.
int lookupCurrentScheme(win::ComPtr<ISkinScheme>& holder);

// The current scheme, or none; every operation fails quietly (false / nothing) without one.
class SkinScheme {
public:
    SkinScheme() = default;
    static SkinScheme current();

    explicit operator bool() const { return static_cast<bool>(scheme_); }
    ISkinScheme* get() const { return scheme_.get(); }

    // The element's image stretched over the rectangle (SRCCOPY); 0 x 0 = natural size.
    bool drawStretched(HDC dc, ElementId e, int x, int y, int width, int height) const;
    bool drawStretched(HDC dc, ElementId e, const RECT& r) const;
    // A part (src) of the element's image over dst, e.g. one icon of a strip.
    bool drawSection(HDC dc, ElementId e, const RECT& dst, const RECT& src) const;
    bool drawNatural(HDC dc, ElementId e, int x, int y) const;
    // 0x00BBGGRR.
    std::optional<COLORREF> colour(ElementId e, int property) const;
    // The element's natural size.
    std::optional<SIZE> imageSize(ElementId e) const;

private:
    win::ComPtr<ISkinScheme> scheme_;
};

} // namespace quillet::skin
