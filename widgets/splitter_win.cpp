// The splitter window: lays out its panes, drags and paints its bar.
#include "widgets/splitter_win.h"
#include "platform/win/object_window_win.h"

#include <windowsx.h>

namespace quillet::widgets {
namespace {
bool registerSplitterClass(WNDPROC proc) {
    // Registered once per process; a class that already exists counts as success. CS_DBLCLKS is
    // what makes the window get WM_LBUTTONDBLCLK for resetting the bar.
    static const bool registered = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        // By Windows convention a system colour index + 1 is accepted as the class's background
        // brush.
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = CMySplitterImpl::kClassName;
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

RECT toRect(const Rect& r) {
    return {r.left, r.top, r.right, r.bottom};
}
} // namespace

CMySplitterImpl::~CMySplitterImpl() {
    // hwnd_ is cleared on WM_NCDESTROY; IsWindow also checks that the handle is still a live
    // window.
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::DestroyWindow(hwnd_);
    }
}

HWND CMySplitterImpl::Create(HWND parent, const RECT& rc, int controlId) {
    if (!registerSplitterClass(&CMySplitterImpl::proc)) {
        return nullptr;
    }
    // this goes in as the create parameter for objectWindowProc, which proc hands the hwnd_ member
    // and onMessage.
    return ::CreateWindowExW(0, kClassName, L"",
                             WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, rc.left,
                             rc.top, rc.right - rc.left, rc.bottom - rc.top, parent,
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                             ::GetModuleHandleW(nullptr), this);
}

void CMySplitterImpl::SetPanes(HWND first, HWND second) {
    first_ = first;
    second_ = second;
    // Panes are moved under the splitter only once its window exists. Before Create they stay
    // where they are, and layout does nothing.
    for (HWND pane : {first, second}) {
        if (pane && hwnd_ && ::GetParent(pane) != hwnd_) {
            ::SetParent(pane, hwnd_);
        }
    }
    // A pane set while the first pane is hidden is hidden at once.
    if (first_ && model_.FirstPaneHidden()) {
        ::ShowWindow(first_, SW_HIDE);
    }
    layout();
}

void CMySplitterImpl::SetFirstPaneHidden(bool hidden) {
    if (hidden == model_.FirstPaneHidden()) {
        return;
    }
    // Capture is released before the model changes. The WM_CAPTURECHANGED that follows then ends
    // the drag through onMessage.
    if (hidden && model_.Dragging() && hwnd_ && ::GetCapture() == hwnd_) {
        ::ReleaseCapture();
    }
    model_.SetFirstPaneHidden(hidden);
    if (first_) {
        ::ShowWindow(first_, hidden ? SW_HIDE : SW_SHOWNA);
    }
    layout();
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, TRUE);
    }
}

void CMySplitterImpl::SetSplitterPos(int pixels) {
    model_.SetPosition(pixels);
    // Remembered as the position a double click on the bar returns to.
    initial_ = pixels;
    layout();
}

void CMySplitterImpl::layout() {
    if (!hwnd_) {
        return;
    }
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // Client coordinates start at 0, so right and bottom are the width and height.
    const int w = client.right;
    const int h = client.bottom;
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (first_ && !model_.FirstPaneHidden()) {
        const Rect r = model_.FirstPane(w, h);
        ::SetWindowPos(first_, nullptr, r.left, r.top, r.width(), r.height(), flags);
    }
    if (second_) {
        const Rect r = model_.SecondPane(w, h);
        ::SetWindowPos(second_, nullptr, r.left, r.top, r.width(), r.height(), flags);
    }
    // Only the bar is invalidated; the panes are child windows that repaint themselves.
    const RECT bar = toRect(model_.Bar(w, h));
    ::InvalidateRect(hwnd_, &bar, TRUE);
}

void CMySplitterImpl::paintBar(HDC dc) {
    if (model_.FirstPaneHidden()) {
        return;
    }
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    RECT bar = toRect(model_.Bar(client.right, client.bottom));
    // The etched edge is drawn only when the window has no client edge. BF_ADJUST shrinks bar so
    // the fill covers only its inside.
    if ((::GetWindowLongPtrW(hwnd_, GWL_EXSTYLE) & WS_EX_CLIENTEDGE) == 0) {
        ::DrawEdge(dc, &bar, EDGE_ETCHED,
                   model_.Vertical() ? (BF_LEFT | BF_RIGHT | BF_ADJUST)
                                     : (BF_TOP | BF_BOTTOM | BF_ADJUST));
    }
    ::FillRect(dc, &bar, ::GetSysColorBrush(COLOR_APPWORKSPACE));
}

LRESULT CALLBACK CMySplitterImpl::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::objectWindowProc(hwnd, message, wParam, lParam, &CMySplitterImpl::hwnd_,
                                 &CMySplitterImpl::onMessage);
}

LRESULT CMySplitterImpl::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // These are meaningful only for mouse messages but are read for every message.
    const int x = GET_X_LPARAM(lParam);
    const int y = GET_Y_LPARAM(lParam);
    switch (message) {
    case WM_SIZE:
        layout();
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd_, &ps);
        paintBar(dc);
        ::EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_SETCURSOR: {
        POINT p{};
        ::GetCursorPos(&p);
        ::ScreenToClient(hwnd_, &p);
        // The sizing cursor shows only over the bar; elsewhere the default handler sets the
        // class's arrow.
        if (model_.OnBar(p.x, p.y, client.right, client.bottom)) {
            ::SetCursor(::LoadCursorW(nullptr, model_.Vertical() ? IDC_SIZEWE : IDC_SIZENS));
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONDOWN:
        // Capture keeps the mouse messages coming while the cursor leaves the splitter during a
        // drag.
        if (model_.BeginDrag(x, y, client.right, client.bottom)) {
            ::SetCapture(hwnd_);
        }
        return 0;
    case WM_MOUSEMOVE:
        if (model_.Dragging()) {
            model_.DragTo(x, y, client.right, client.bottom);
            // UpdateWindow repaints the bar at once, so it follows the mouse during the drag.
            layout();
            ::UpdateWindow(hwnd_);
        }
        return 0;
    case WM_LBUTTONUP:
    // Losing capture also ends a drag. ReleaseCapture is called only on button-up, because on
    // WM_CAPTURECHANGED the capture is already gone.
    case WM_CAPTURECHANGED:
        if (model_.Dragging()) {
            model_.EndDrag();
            if (message == WM_LBUTTONUP) {
                ::ReleaseCapture();
            }
        }
        return 0;
    case WM_LBUTTONDBLCLK:
        if (model_.OnBar(x, y, client.right, client.bottom)) {
            // Returns the bar to the position last given to SetSplitterPos (0 if none).
            model_.SetPosition(initial_);
            layout();
        }
        return 0;
    case WM_NCDESTROY: {
        // The handle is saved before hwnd_ is cleared, so DefWindowProcW still gets the right
        // window.
        HWND hwnd = hwnd_;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

} // namespace quillet::widgets
