// The confirmation flash: centred over its opener's rectangle, gone after a tenth of a second.
#include "customer_ui/win/notify_dlg_win.h"

#include "platform/win/handles_win.h"
#include "skin/skin_ids.h"
#include "skin/skin_scheme_win.h"

namespace quillet::customer {

// The lookup runs once, through the static. The result is false when the function is missing or
// the call itself fails.
bool animateWindow(HWND window, DWORD milliseconds, DWORD flags) {
    using Animate = BOOL(WINAPI*)(HWND, DWORD, DWORD);
    static const auto animate = reinterpret_cast<Animate>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"USER32.DLL"), "AnimateWindow")));
    return animate && animate(window, milliseconds, flags);
}

std::optional<LRESULT> CNotifyDlg::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ::SetWindowPos(hwnd(), HWND_TOPMOST, over_.left + (over_.right - over_.left - kWidth) / 2,
                       over_.top + (over_.bottom - over_.top - kHeight) / 2, kWidth, kHeight,
                       SWP_NOACTIVATE);
        ::SetTimer(hwnd(), 1, 100, nullptr);
        return FALSE;
    case WM_TIMER:
        if (wParam == 1) {
            ::KillTimer(hwnd(), 1);
            animateWindow(hwnd(), 250, AW_BLEND | AW_HIDE);
            endDialog(IDOK);
        }
        return 0;
    case WM_ERASEBKGND: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        RECT client{};
        ::GetClientRect(hwnd(), &client);
        ::FillRect(dc, &client, static_cast<HBRUSH>(::GetStockObject(WHITE_BRUSH)));
        const skin::SkinScheme scheme = skin::SkinScheme::current();
        // The background is filled white first, so the fallback text drawn when the scheme has no
        // picture sits on white. Returning 1 tells the system the background is erased.
        if (!scheme.drawNatural(dc, skin::kNoteFlashPicture, 51, 9)) {
            ::SetBkMode(dc, TRANSPARENT);
            ::DrawTextW(dc, L"添加成功", -1, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        return 1;
    }
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
