// The about box, shaped by the skin's picture when there is a skin.
#include "app/win/about_dlg_win.h"

#include "platform/process.h"
#include "platform/version.h"
#include "platform/win/handles_win.h"
#include "server/server_contact.h"
#include "server/web_links.h"
#include "skin/skin_scheme_win.h"

#include <windowsx.h>

namespace quillet::win {

namespace {
// Pixels of this magenta in the skin picture become transparent through the layered window's
// colour key.
constexpr COLORREF kColourKey = RGB(255, 0, 255);
constexpr RECT kVersionRect{115, 99, 320, 150};
constexpr int kCopyrightOffset = 26;
constexpr RECT kLinkRect{116, 145, 360, 180};
} // namespace

void AboutDialog::onInitDialog() {
    std::string version;
    // The version comes from the version block of this module's own file.
    fileVersionString(modulePath(), version);
    version_ = widen(version);

    const skin::SkinScheme scheme = skin::SkinScheme::current();
    const auto size = scheme ? scheme.imageSize(skin::kAboutImage) : std::nullopt;
    // Without a scheme, or with an image of no positive width or height, skinned_ stays false and
    // paint and erase messages take the default handling.
    if (!size || size->cx <= 0 || size->cy <= 0) {
        return; // the plain template, as it is
    }
    skinned_ = true;
    // The picture is the window: no caption or frame, no controls of the template.
    for (HWND child = GetWindow(hwnd(), GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        ShowWindow(child, SW_HIDE);
    }
    // Replacing the style removes caption and frame, so the window can be exactly the picture's
    // size.
    SetWindowLongPtrW(hwnd(), GWL_STYLE, WS_POPUP | WS_VISIBLE);
    // No frame either (the template's modal frame would stay as a grey square around the
    // rounded card, with the keyed corners showing through inside it).
    const LONG_PTR frames =
        WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_STATICEDGE;
    SetWindowLongPtrW(hwnd(), GWL_EXSTYLE,
                      (GetWindowLongPtrW(hwnd(), GWL_EXSTYLE) & ~frames) | WS_EX_LAYERED);
    // With a zero alpha argument, LWA_COLORKEY makes only the key colour transparent; the rest
    // stays opaque.
    SetLayeredWindowAttributes(hwnd(), kColourKey, 0, LWA_COLORKEY);
    // Centred on the primary screen: a 1920-pixel-wide screen and a 400-pixel-wide picture give x
    // 760.
    const int x = (GetSystemMetrics(SM_CXSCREEN) - size->cx) / 2;
    const int y = (GetSystemMetrics(SM_CYSCREEN) - size->cy) / 2;
    // SWP_FRAMECHANGED makes the changed styles take effect; the size becomes the picture's size.
    SetWindowPos(hwnd(), nullptr, x, y, size->cx, size->cy, SWP_NOZORDER | SWP_FRAMECHANGED);

    host_.Bind(hwnd());
    // A click on the link goes through this opener to openUrl.
    host_.SetLinkOpener([](const std::wstring& url) { openUrl(url); });
    const std::wstring site = widen(webBaseUrl());
    // The site address serves as both the shown text and the link target.
    host_.AddText(kLinkId, kLinkRect, {widgets::TextSegment{site, site, {}}});
    host_.Layout(size->cx, size->cy);
}

void AboutDialog::paint(HDC dc) {
    const skin::SkinScheme scheme = skin::SkinScheme::current();
    // The picture fills the window from its top-left corner, under the text and the link.
    scheme.drawNatural(dc, skin::kAboutImage, 0, 0);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(0, 0, 0));
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
    // The text uses the system message font from the non-client metrics.
    UniqueFont font(CreateFontIndirectW(&metrics.lfMessageFont));
    SelectObjectScope selected(dc, font.get());
    RECT version = kVersionRect;
    // "Ver" would say "version" a second time after 版本.
    const std::wstring versionLine = L"版本： " + version_;
    DrawTextW(dc, versionLine.c_str(), -1, &version, DT_LEFT | DT_TOP | DT_SINGLELINE);
    RECT copyright = kVersionRect;
    OffsetRect(&copyright, 0, kCopyrightOffset);
    DrawTextW(dc, L"© 2026 Quillet 版权所有", -1, &copyright, DT_LEFT | DT_TOP | DT_SINGLELINE);
    // The link host draws last, above the picture.
    host_.Paint(dc);
}

std::optional<LRESULT> AboutDialog::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        // TRUE lets the dialog manager set the default focus.
        return TRUE;
    case WM_PAINT:
        if (!skinned_) {
            // The plain template paints itself by default.
            return std::nullopt;
        }
        {
            // The paint DC lives only inside this block, so painting ends before the result is
            // returned.
            PaintDc dc(hwnd());
            paint(dc.get());
        }
        return 0;
    case WM_ERASEBKGND:
        // Returning 1 skips erasing, since the painted picture covers the whole window.
        return skinned_ ? std::optional<LRESULT>(1) : std::nullopt;
    case WM_MOUSEMOVE:
        // Mouse moves and leaves go to the link host.
        host_.OnMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        host_.OnMouseLeave();
        return 0;
    case WM_SETCURSOR:
        // When the link host claims the cursor, TRUE stops the default cursor from replacing it.
        if (host_.OnSetCursor()) {
            return TRUE;
        }
        return std::nullopt;
    case WM_LBUTTONDOWN:
        // A negative hit test means no item of the host is under the point.
        if (host_.HitTest(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)) < 0) {
            // Posting rather than closing at once lets this click message finish first.
            PostMessageW(hwnd(), WM_CLOSE, 0, 0); // a click outside the link closes the box
        } else {
            host_.OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        }
        return 0;
    case WM_LBUTTONUP:
        host_.OnLButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_RBUTTONUP:
        // A right click anywhere also closes the box.
        PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // Enter and Esc end the box with IDOK or IDCANCEL as the result.
            endDialog(LOWORD(wParam));
            return 0;
        }
        return std::nullopt; // the link opens its page itself
    case WM_CLOSE:
        // Closing ends the dialog with IDCANCEL.
        endDialog(IDCANCEL);
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::win
