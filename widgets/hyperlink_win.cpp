// The link control: its own painting, hover state, hand cursor and click.
#include "widgets/hyperlink_win.h"

#include "platform/win/handles_win.h"

#include <algorithm>
#include <string>
#include <windowsx.h>

namespace quillet::widgets {

// Built on the first call only: the system message font, or the default GUI font when the metrics
// cannot be read, with underline, shared by every link.
HFONT linkFont() {
    static const HFONT font = [] {
        NONCLIENTMETRICSW metrics{};
        metrics.cbSize = sizeof metrics;
        LOGFONTW lf{};
        if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
            lf = metrics.lfMessageFont;
        } else {
            ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
        }
        lf.lfUnderline = TRUE;
        return ::CreateFontIndirectW(&lf);
    }();
    return font;
}

CMyHyperLink::~CMyHyperLink() {
    // Restores the original procedure and removes the property only while the window still exists;
    // after WM_NCDESTROY hwnd_ and base_ are null, so nothing is done.
    if (hwnd_ && base_ && ::IsWindow(hwnd_)) {
        ::SetWindowLongPtrW(hwnd_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base_));
        ::RemovePropW(hwnd_, L"QuilletLink");
    }
}

bool CMyHyperLink::Attach(HWND control) {
    // Refuses a null control, and a second attach while already attached.
    if (!control || hwnd_) {
        return false;
    }
    // The property must exist before subclassing, because proc finds the object only through it.
    hwnd_ = control;
    ::SetPropW(control, L"QuilletLink", this);
    // A static only reports clicks with SS_NOTIFY; the link handles them itself.
    ::SetWindowLongPtrW(control, GWL_STYLE, ::GetWindowLongPtrW(control, GWL_STYLE) | SS_NOTIFY);
    // SetWindowLongPtrW returns the previous procedure; every message the link does not handle is
    // forwarded to it.
    base_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        control, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMyHyperLink::proc)));
    ::SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(linkFont()), TRUE);
    return true;
}

LRESULT CALLBACK CMyHyperLink::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // The object is found through the window property set in Attach.
    auto* self = static_cast<CMyHyperLink*>(::GetPropW(hwnd, L"QuilletLink"));
    if (!self || !self->base_) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // An exception must not leave through the system callback; the message then goes to the
    // original procedure.
    try {
        return self->onMessage(message, wParam, lParam);
    } catch (...) {
        return ::CallWindowProcW(self->base_, hwnd, message, wParam, lParam);
    }
}

// Measures the text from the client's top-left corner: DT_CALCRECT moves right to the end of the
// text. With a 300-pixel client and 120 pixels of text the result is {0, 0, 120, client.bottom};
// text wider than the client is clamped to client.right, and bottom spans the full height.
RECT CMyHyperLink::textRect(HDC dc) const {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    const int n = ::GetWindowTextLengthW(hwnd_);
    // The buffer is one longer for the terminator GetWindowTextW writes, and is trimmed
    // afterwards.
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    ::GetWindowTextW(hwnd_, text.data(), n + 1);
    text.resize(static_cast<std::size_t>(n));
    RECT r = client;
    const win::SelectObjectScope font(dc, linkFont());
    ::DrawTextW(dc, text.c_str(), n, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    r.right = std::min(r.right, client.right);
    r.bottom = client.bottom;
    return r;
}

void CMyHyperLink::paint(HDC dc) {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // The parent answers WM_CTLCOLORSTATIC with its brush; a null answer falls back to the
    // button-face colour.
    HWND parent = ::GetParent(hwnd_);
    // The parent's background behind the text.
    const HBRUSH brush = reinterpret_cast<HBRUSH>(::SendMessageW(
        parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd_)));
    ::FillRect(dc, &client, brush ? brush : ::GetSysColorBrush(COLOR_BTNFACE));
    const int n = ::GetWindowTextLengthW(hwnd_);
    std::wstring text(static_cast<std::size_t>(n) + 1, L'\0');
    ::GetWindowTextW(hwnd_, text.data(), n + 1);
    // The font stays selected while drawing and is restored when the scope ends.
    const win::SelectObjectScope font(dc, linkFont());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, hover_ ? kHoverColour : kTextColour);
    ::DrawTextW(dc, text.c_str(), n, &client, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
}

void CMyHyperLink::setHover(bool hover) {
    // Repaints only on a change, so mouse moves that keep the same state draw nothing.
    if (hover_ != hover) {
        hover_ = hover;
        ::InvalidateRect(hwnd_, nullptr, TRUE);
    }
}

LRESULT CMyHyperLink::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Copied because WM_NCDESTROY clears both members before forwarding the message.
    const WNDPROC base = base_;
    HWND hwnd = hwnd_;
    switch (message) {
    case WM_PAINT: {
        win::PaintDc dc(hwnd);
        paint(dc.get());
        return 0;
    }
    case WM_ERASEBKGND:
        // paint fills the whole client area itself, so background erasing is skipped.
        return 1;
    case WM_MOUSEMOVE: {
        // TrackMouseEvent asks for a single WM_MOUSELEAVE; tracking_ stops further requests until
        // that leave message resets it.
        if (!tracking_) {
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd, 0};
            tracking_ = ::TrackMouseEvent(&track) != FALSE;
        }
        win::WindowDc dc(hwnd);
        const RECT text = textRect(dc.get());
        const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        // Hover is set only while the pointer is over the text, not over the blank part of the
        // control.
        setHover(::PtInRect(&text, p) != FALSE);
        return 0;
    }
    case WM_MOUSELEAVE:
        tracking_ = false;
        setHover(false);
        return 0;
    case WM_SETCURSOR:
        ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
    case WM_LBUTTONUP: {
        // A button release anywhere in the control reaches the parent as BN_CLICKED with the
        // control's id, as a button's click would.
        const int id = ::GetDlgCtrlID(hwnd);
        ::SendMessageW(::GetParent(hwnd), WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
        ::RemovePropW(hwnd, L"QuilletLink");
        // Cleared so that the destructor does not touch the destroyed window.
        hwnd_ = nullptr;
        base_ = nullptr;
        return ::CallWindowProcW(base, hwnd, message, wParam, lParam);
    default:
        break;
    }
    return ::CallWindowProcW(base, hwnd, message, wParam, lParam);
}

} // namespace quillet::widgets
