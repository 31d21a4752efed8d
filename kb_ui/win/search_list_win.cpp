// The quick-reply popup: shows itself where the box says, frames its list, reports activation.
#include "kb_ui/win/search_list_win.h"

#include "kb_ui/quick_search.h"
#include "platform/win/handles_win.h"
#include "platform/win/object_window_win.h"
#include "skin/skin_ids.h"

#include <algorithm>

namespace quillet::kb {
namespace {
constexpr COLORREF kFrameColour = RGB(176, 205, 234);
constexpr int kListId = 1;

// The function-local static runs the lambda only on the first call, so registration is tried once
// per process and its result is returned on every later call. The `proc` of that first call is the
// one registered. A class of the same name that already exists counts as success.
bool registerPopupClass(WNDPROC proc) {
    static const bool registered = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = CSearcListCtrl::kClassName;
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}
} // namespace

// Sets up the list with the search-list skin part, rows of kQuickRowHeight and notifications under
// kListId. The list's window is made later, in Create.
CSearcListCtrl::CSearcListCtrl() {
    list_.SetSkinPart(skin::kProgramClass, skin::kSearchListPart, true, true);
    list_.SetRowMetrics(0, kQuickRowHeight);
    list_.SetNotify(true);
    list_.SetListId(kListId);
}

CSearcListCtrl::~CSearcListCtrl() {
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::DestroyWindow(hwnd_);
    }
}

// receiver_ and edit_ are stored before the window exists. `this` goes as the creation parameter,
// and proc passes hwnd_ and onMessage to objectWindowProc.
HWND CSearcListCtrl::Create(HWND owner, HWND receiver, HWND edit) {
    receiver_ = receiver;
    edit_ = edit;
    if (!registerPopupClass(&CSearcListCtrl::proc)) {
        return nullptr;
    }
    // Made at -1000,-1000 with a 10x10 size and without WS_VISIBLE, so it stays hidden until
    // kQuickPopupShow places it. WS_EX_TOOLWINDOW keeps it off the taskbar.
    HWND hwnd = ::CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, kClassName, L"",
                                  WS_POPUP | WS_CLIPCHILDREN, -1000, -1000, 10, 10, owner, nullptr,
                                  ::GetModuleHandleW(nullptr), this);
    if (!hwnd) {
        return nullptr;
    }
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // The list is inset by kFrameX and kFrameY on every side so the painted frame shows around it.
    // std::max stops right and bottom from falling below left and top. With a 10-pixel client and
    // an inset of 6, right becomes max(6, 4) = 6, which gives an empty rectangle instead of an
    // inverted one.
    const RECT inner{kFrameX, kFrameY, std::max<LONG>(kFrameX, client.right - kFrameX),
                     std::max<LONG>(kFrameY, client.bottom - kFrameY)};
    list_.Create(hwnd, inner, kListId);
    // List notifications come back to this popup, and onMessage turns an activation into
    // kQuickAnswerChosen.
    list_.SetNotifyTarget(hwnd);
    return hwnd;
}

LRESULT CALLBACK CSearcListCtrl::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::objectWindowProc(hwnd, message, wParam, lParam, &CSearcListCtrl::hwnd_,
                                 &CSearcListCtrl::onMessage);
}

// Fills the whole client with the frame colour in a memory DC, then copies it in one BitBlt.
// WS_CLIPCHILDREN keeps the list's area out of the paint, so only the border around the list
// shows.
void CSearcListCtrl::paintFrame(HDC dc) {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    win::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    win::UniqueBitmap bitmap(::CreateCompatibleBitmap(dc, client.right, client.bottom));
    const win::SelectObjectScope selected(memory.get(), bitmap.get());
    win::UniqueBrush brush(::CreateSolidBrush(kFrameColour));
    ::FillRect(memory.get(), &client, brush.get());
    ::BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
}

LRESULT CSearcListCtrl::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Uses placement_ as the screen rectangle, so SetPlacement must come first; with nothing set,
    // the popup gets an empty rectangle at 0,0.
    case kQuickPopupShow: {
        const RECT& r = placement_;
        ::SetWindowPos(hwnd_, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top,
                       SWP_NOACTIVATE | SWP_NOZORDER | SWP_SHOWWINDOW);
        // Only when lParam is 1 does the popup take the foreground; focus then goes to the window
        // passed in wParam.
        if (lParam == 1) {
            ::SetForegroundWindow(hwnd_);
            ::SetFocus(reinterpret_cast<HWND>(wParam));
        }
        return 0;
    }
    case kQuickPopupHide:
        ::ShowWindow(hwnd_, SW_HIDE);
        return 0;
    case WM_ACTIVATE:
        // Losing activation hides the popup only while the box's edit is not visible. The hide is
        // posted, so it runs after the activation change is handled.
        if (LOWORD(wParam) == WA_INACTIVE && !::IsWindowVisible(edit_)) {
            ::PostMessageW(hwnd_, kQuickPopupHide, 0, 0);
        }
        return 0;
    case widgets::kMetaListNotify:
        // The high word of lParam carries the notification code; only activation reaches the
        // receiver, and it is posted.
        if (HIWORD(lParam) == widgets::kNotifyActivate) {
            ::PostMessageW(receiver_, kQuickAnswerChosen, 0, 0);
        }
        return 0;
    case WM_SIZE:
        if (list_.hwnd()) {
            // The new client size comes from lParam and uses the same inset as Create. Clamping at
            // zero avoids a negative size when the popup is smaller than twice the frame.
            const int w = std::max(0, static_cast<int>(LOWORD(lParam)) - 2 * kFrameX);
            const int h = std::max(0, static_cast<int>(HIWORD(lParam)) - 2 * kFrameY);
            ::SetWindowPos(list_.hwnd(), nullptr, kFrameX, kFrameY, w, h,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_ERASEBKGND:
        // Reporting the background as erased leaves WM_PAINT's fill as the only drawing.
        return 1;
    case WM_PAINT: {
        win::PaintDc dc(hwnd_);
        paintFrame(dc.get());
        return 0;
    }
    case WM_NCDESTROY: {
        // The handle is copied before hwnd_ is cleared, because DefWindowProcW still needs it.
        // Clearing the user data and hwnd_ means the destructor does not destroy the window a
        // second time.
        HWND hwnd = hwnd_;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        return ::DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

} // namespace quillet::kb
