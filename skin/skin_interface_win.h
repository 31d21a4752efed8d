// The skin scheme object's table of operations, shared by skin.dll and the program.
#pragma once

#include <windows.h>
// (needs the declarations of windows.h)
#include <unknwn.h>

#include "skin/skin_ids.h"

namespace quillet::skin {

// The scheme that skin.dll hands out through its export GetCurrentScheme. Positions in the
// table of operations count from 0; the program relies on 4, 6, 7, 14 and 15, the rest are
// ours. Every operation returns S_OK on success and a failure code (E_INVALIDARG for an
// element, property or size the scheme does not know, E_POINTER for a missing out
// argument, E_FAIL when drawing failed); an unknown element never touches the device context.
class ISkinScheme : public IUnknown { // 0 QueryInterface, 1 AddRef, 2 Release
public:
    // 3: the scheme's display name, cut to fit and always terminated.
    virtual HRESULT __stdcall GetName(wchar_t* buffer, int capacity) = 0;
    // 4: the element's image stretched over (x, y, width, height); 0 for width and height
    // draws the image at its natural size. The raster operation is SRCCOPY.
    virtual HRESULT __stdcall DrawStretched(HDC dc, int cls, int part, int state, int x, int y,
                                            int width, int height, DWORD rop) = 0;
    // 5: the element's image repeated across (x, y, width, height) at its natural width.
    virtual HRESULT __stdcall DrawTiled(HDC dc, int cls, int part, int state, int x, int y,
                                        int width, int height) = 0;
    // 6: the section (srcX, srcY, srcWidth, srcHeight) of the element's natural image,
    // stretched over (x, y, width, height).
    virtual HRESULT __stdcall DrawSection(HDC dc, int cls, int part, int state, int x, int y,
                                          int width, int height, int srcX, int srcY, int srcWidth,
                                          int srcHeight) = 0;
    // 7: the image at its natural size at (x, y); width and height are passed as 0.
    virtual HRESULT __stdcall DrawNatural(HDC dc, int cls, int part, int state, int x, int y,
                                          int width, int height) = 0;
    // 8: S_OK when the scheme has an image for the element, S_FALSE when not.
    virtual HRESULT __stdcall HasElement(int cls, int part, int state) = 0;
    // 9: an integer property (ours: 3901 corner radius, 3902 icon size of a strip).
    virtual HRESULT __stdcall GetMetric(int cls, int part, int state, int property, int* value) = 0;
    // 10: the font the scheme suggests for text on the element.
    virtual HRESULT __stdcall GetFont(int cls, int part, int state, LOGFONTW* font) = 0;
    // 11: whether the element's image has see-through pixels (S_OK) or is opaque (S_FALSE).
    virtual HRESULT __stdcall IsTranslucent(int cls, int part, int state) = 0;
    // 12: forgets every image drawn so far (after a display change).
    virtual HRESULT __stdcall Refresh() = 0;
    // 13: a new 32-bit top-down bitmap (premultiplied alpha) of the element at the given size
    // (0, 0 = natural size); the caller deletes it.
    virtual HRESULT __stdcall CreateElementBitmap(int cls, int part, int state, int width,
                                                  int height, HBITMAP* bitmap) = 0;
    // 14: a colour property (0x00BBGGRR): 3801 border, 3803 text, 3817 inner border.
    virtual HRESULT __stdcall GetColour(int cls, int part, int state, int property,
                                        COLORREF* colour) = 0;
    // 15: the element's natural size as (0, 0, width, height).
    virtual HRESULT __stdcall GetImageRect(int cls, int part, int state, RECT* rect) = 0;
};

// The export: fills *holder with an added reference to the current scheme.
using GetCurrentSchemeFn = HRESULT(__stdcall*)(ISkinScheme** holder);
constexpr const char* kGetCurrentSchemeExport = "GetCurrentScheme";
constexpr const wchar_t* kSkinLibraryName = L"skin.dll";

} // namespace quillet::skin
