// The quick-reply search box: its edit, cue text, keys, focus, frame and the popup's placing.
#include "kb_ui/win/search_combox_win.h"

#include "kb_ui/quick_search.h"
#include "platform/win/handles_win.h"
#include "platform/win/object_window_win.h"
#include "skin/skin_scheme_win.h"
#include "widgets/ui_fonts_win.h"

#include <cstdio>
#include <ctime>

namespace quillet::kb {
namespace {
// The fill of the box's own client area when a skin is present.
constexpr COLORREF kBoxFill = RGB(234, 243, 247);

// The program's trace line: local time, then the message, to the debugger.
void trace(const wchar_t* text) {
    SYSTEMTIME t{};
    ::GetLocalTime(&t);
    // The timestamp and message are formatted into a fixed buffer before being sent to the
    // debugger.
    wchar_t line[2100];
    std::swprintf(line, 2100, L"%04d-%02d-%02d %02d:%02d:%02d %ls", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, text);
    ::OutputDebugStringW(line);
}

bool registerBoxClass(WNDPROC proc) {
    // The class is registered once per process through a function-local static, so only the first
    // call's proc is used. A class that already exists also counts as success.
    static const bool registered = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = CSearchComboxCtrl::kClassName;
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}
} // namespace

CSearchComboxCtrl::CSearchComboxCtrl(DataStore* store) : store_(store), cue_(kDefaultCueText) {}

// Destroys the window if it is still alive and deletes the brush made for WM_CTLCOLOREDIT.
CSearchComboxCtrl::~CSearchComboxCtrl() {
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::DestroyWindow(hwnd_);
    }
    if (editBrush_) {
        ::DeleteObject(editBrush_);
    }
}

HWND CSearchComboxCtrl::Create(HWND parent, const RECT& rc) {
    if (!registerBoxClass(&CSearchComboxCtrl::proc)) {
        return nullptr;
    }
    parent_ = parent;
    // this is passed as the creation parameter, from which objectWindowProc binds the window to
    // the object and sets hwnd_.
    HWND hwnd = ::CreateWindowExW(0, kClassName, L"",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN,
                                  rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kQuickSearchId)),
                                  ::GetModuleHandleW(nullptr), this);
    if (!hwnd) {
        return nullptr;
    }
    // The edit starts out showing the cue text, which matches cue_ starting in cue mode.
    edit_ = ::CreateWindowExW(0, L"EDIT", cue_.CueText().c_str(),
                              WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | ES_LEFT, 0, 0, 10, 10, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)),
                              ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(widgets::normalFont()), FALSE);
    ::SetWindowLongPtrW(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The original edit procedure is kept. Until it is set, editProc hands messages to
    // DefWindowProcW.
    editDefault_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSearchComboxCtrl::editProc)));
    RECT client{};
    ::GetClientRect(hwnd, &client);
    layout(client.right, client.bottom);
    // The popup is owned by the root window and is given the parent and the edit.
    popup_.Create(::GetAncestor(parent, GA_ROOT), parent, edit_);
    return hwnd;
}

bool CSearchComboxCtrl::HasText() const {
    // Cue text shown in the edit does not count as text.
    return !cue_.CueMode() && edit_ && ::GetWindowTextLengthW(edit_) > 0;
}

// The buffer has room for n characters plus the terminator, and is then cut to the count actually
// copied. For "abc": n is 3, the buffer 4, got 3, giving "abc".
std::wstring CSearchComboxCtrl::editText() const {
    const int n = edit_ ? ::GetWindowTextLengthW(edit_) : 0;
    std::wstring text(static_cast<std::size_t>(std::max(0, n)) + 1, L'\0');
    const int got = n > 0 ? ::GetWindowTextW(edit_, text.data(), n + 1) : 0;
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    return text;
}

std::wstring CSearchComboxCtrl::SearchText() const {
    return cue_.SearchText(editText());
}

void CSearchComboxCtrl::setEditText(const std::wstring& text) {
    ::SetWindowTextW(edit_, text.c_str());
    ::InvalidateRect(edit_, nullptr, TRUE);
}

void CSearchComboxCtrl::ShowResults(int rowCount, bool takeForeground) {
    // Does nothing while the edit is hidden or the popup has no window.
    if (!edit_ || !::IsWindowVisible(edit_) || !popup_.hwnd()) {
        return;
    }
    const int rows = rememberRowCount(rowCount);
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    ::MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    RECT work{};
    // The popup is fitted to the work area of the box's nearest monitor, falling back to the
    // system work area if that lookup fails.
    if (::GetMonitorInfoW(::MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor)) {
        work = monitor.rcWork;
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    }
    const Rect r = quickPopupRect({client.left, client.top, client.right, client.bottom}, rows,
                                  {work.left, work.top, work.right, work.bottom});
    wchar_t line[64];
    std::swprintf(line, 64, L"left %d, top %d\r\n", r.left, r.top);
    trace(line);
    popup_.SetPlacement({r.left, r.top, r.right, r.bottom});
    trace(L"ShowPopup\r\n");
    ::PostMessageW(popup_.hwnd(), kQuickPopupShow, reinterpret_cast<WPARAM>(edit_),
                   takeForeground ? 1 : 0);
}

void CSearchComboxCtrl::search() {
    const std::wstring text = editText();
    // Empty text hides the popup instead of searching.
    if (text.empty()) {
        ::PostMessageW(popup_.hwnd(), kQuickPopupHide, 0, 0);
        return;
    }
    const int rows = fillQuickResults(popup_.List(), store_, text);
    ShowResults(rows, true);
}

void CSearchComboxCtrl::onTextChanged() {
    ::PostMessageW(parent_, WM_COMMAND, MAKEWPARAM(kQuickSearchId, EN_CHANGE), 0);
    if (!cue_.CueMode()) {
        search();
    }
}

void CSearchComboxCtrl::leaveCue() {
    // cue_ returns text only when the box leaves cue mode; otherwise the edit is left as it is.
    if (const auto shown = cue_.OnFocus()) {
        setEditText(*shown);
    }
}

void CSearchComboxCtrl::layout(int width, int height) {
    if (!edit_) {
        return;
    }
    // The edit is at most 21 tall and two less than the box, centred vertically. Height 25 gives h
    // 21 at y 2; height 10 gives h 8 at y 1.
    const int h = std::max(0, std::min(21, height - 2));
    ::SetWindowPos(edit_, nullptr, 1, (height - h) / 2, std::max(0, width - 2), h,
                   SWP_NOZORDER | SWP_NOACTIVATE);
}

bool CSearchComboxCtrl::paint(HDC dc) {
    const skin::SkinScheme scheme = skin::SkinScheme::current();
    // Without a skin this returns false, so WM_ERASEBKGND falls through to the default erase with
    // the class brush.
    if (!scheme) {
        return false;
    }
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    if (client.right <= 0 || client.bottom <= 0) {
        return true;
    }
    win::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    win::UniqueBitmap bitmap(::CreateCompatibleBitmap(dc, client.right, client.bottom));
    const win::SelectObjectScope selected(memory.get(), bitmap.get());
    win::UniqueBrush fill(::CreateSolidBrush(kBoxFill));
    ::FillRect(memory.get(), &client, fill.get());
    if (const auto outer = scheme.colour(skin::kEditFrame, skin::kBorderColour)) {
        win::UniqueBrush brush(::CreateSolidBrush(*outer));
        ::FrameRect(memory.get(), &client, brush.get());
    }
    RECT inner = client;
    ::InflateRect(&inner, -1, -1);
    if (const auto colour = scheme.colour(skin::kEditFrame, skin::kInnerBorderColour)) {
        win::UniqueBrush brush(::CreateSolidBrush(*colour));
        ::FrameRect(memory.get(), &inner, brush.get());
    }
    ::BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    return true;
}

LRESULT CALLBACK CSearchComboxCtrl::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // objectWindowProc routes each message to the bound object's onMessage through hwnd_.
    return win::objectWindowProc(hwnd, message, wParam, lParam, &CSearchComboxCtrl::hwnd_,
                                 &CSearchComboxCtrl::onMessage);
}

LRESULT CSearchComboxCtrl::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Only EN_CHANGE from its own edit starts a search.
        if (reinterpret_cast<HWND>(lParam) == edit_ && HIWORD(wParam) == EN_CHANGE) {
            onTextChanged();
            return 0;
        }
        break;
    case WM_SIZE:
        layout(LOWORD(lParam), HIWORD(lParam));
        ::InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        if (paint(reinterpret_cast<HDC>(wParam))) {
            return 1;
        }
        break;
    case WM_SETFOCUS:
        ::SetFocus(edit_);
        return 0;
    case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, cue_.CueMode() ? ::GetSysColor(COLOR_GRAYTEXT)
                                          : ::GetSysColor(COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        if (!editBrush_) {
            editBrush_ = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
        }
        return reinterpret_cast<LRESULT>(editBrush_);
    }
    case WM_DESTROY:
        // The popup is destroyed together with the box.
        if (popup_.hwnd()) {
            ::DestroyWindow(popup_.hwnd());
        }
        break;
    case WM_NCDESTROY: {
        // USERDATA and both handles are cleared so later calls and the destructor do not touch the
        // gone window. The saved handle is used because hwnd_ is now null.
        HWND hwnd = hwnd_;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        hwnd_ = nullptr;
        edit_ = nullptr;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK CSearchComboxCtrl::editProc(HWND hwnd, UINT message, WPARAM wParam,
                                             LPARAM lParam) {
    auto* self = reinterpret_cast<CSearchComboxCtrl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Before setup, or after the edit's WM_NCDESTROY cleared USERDATA, messages go to
    // DefWindowProcW.
    if (!self || !self->editDefault_) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // No exception may leave the window procedure; on one, the message goes to the original edit
    // procedure instead.
    try {
        return self->onEditMessage(message, wParam, lParam);
    } catch (...) {
        return ::CallWindowProcW(self->editDefault_, hwnd, message, wParam, lParam);
    }
}

LRESULT CSearchComboxCtrl::onEditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Copied first so the WM_NCDESTROY branch still has them while it unhooks.
    const WNDPROC base = editDefault_;
    HWND edit = edit_;
    switch (message) {
    case WM_GETDLGCODE:
        // DLGC_WANTALLKEYS makes the dialog manager pass Enter, Esc and the arrows to the edit
        // rather than acting on them.
        return ::CallWindowProcW(base, edit, message, wParam, lParam) | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        switch (wParam) {
        // Up and Down move the popup's selection, not the caret.
        case VK_UP:
            popup_.List().MoveSelection(-1);
            return 0;
        case VK_DOWN:
            popup_.List().MoveSelection(1);
            return 0;
        case VK_RETURN:
            ::PostMessageW(parent_, kQuickAnswerChosen, 0, 0);
            return 0;
        case VK_ESCAPE:
            // Esc puts in whatever text cue_.Reset returns.
            setEditText(cue_.Reset());
            return 0;
        default:
            break;
        }
        break;
    case WM_CHAR:
        if (wParam == L'\r' || wParam == L'\n' || wParam == 0x1B) {
            return 0; // no beep
        }
        // Control characters below space do not leave cue mode.
        if (wParam >= L' ') {
            leaveCue(); // typing after Escape replaces the cue text
        }
        break;
    case WM_PASTE:
        leaveCue();
        break;
    case WM_SETFOCUS:
        leaveCue();
        break;
    case WM_KILLFOCUS:
        // On losing focus, cue_ may return text to show; otherwise the edit keeps what was typed.
        if (const auto shown = cue_.OnBlur(editText())) {
            setEditText(*shown);
        }
        break;
    case WM_LBUTTONDOWN:
        // A click on real text runs the search again and reopens the popup.
        if (!cue_.CueMode()) {
            search();
        }
        break;
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(base));
        ::SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
        return ::CallWindowProcW(base, edit, message, wParam, lParam);
    default:
        break;
    }
    return ::CallWindowProcW(base, edit, message, wParam, lParam);
}

} // namespace quillet::kb
