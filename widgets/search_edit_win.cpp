// The search edit box: cue text, the clear button with its two images, the drop-down menu.
#include "widgets/search_edit_win.h"

#include "platform/win/object_window_win.h"
#include "widgets/ui_fonts_win.h"

#include <commctrl.h>

namespace quillet::widgets {
namespace {
// Size of the toolbar that holds the clear button on the right of the control.
constexpr int kButtonWidth = 22;
constexpr int kButtonHeight = 28;

bool registerSearchEditClass(WNDPROC proc) {
    // The procedure is captured only on the first call; later calls return the cached result.
    static const bool registered = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = CSearchEditCtrl::kClassName;
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}
} // namespace

CSearchEditCtrl::~CSearchEditCtrl() {
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::DestroyWindow(hwnd_);
    }
    // The toolbar does not destroy an image list it was given, so the control frees it here.
    if (images_) {
        ImageList_Destroy(images_);
    }
}

HWND CSearchEditCtrl::Create(HWND parent, const RECT& rc, int controlId) {
    if (!registerSearchEditClass(&CSearchEditCtrl::proc)) {
        return nullptr;
    }
    HWND hwnd = ::CreateWindowExW(0, kClassName, L"",
                                  WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                                  rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, parent,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)),
                                  ::GetModuleHandleW(nullptr), this);
    if (!hwnd) {
        return nullptr;
    }
    const HINSTANCE instance = ::GetModuleHandleW(nullptr);
    // The image list and the toolbar first, then the edit with the cue text.
    if (HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(
            instance, MAKEINTRESOURCEW(kBitmapId), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION))) {
        // Two 16x16 images: image 0 is shown while the search text is empty and image 1 otherwise,
        // as updateImage chooses.
        images_ = ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, 2, 0);
        // Magenta pixels become transparent; the image list keeps its own copy, so the bitmap can
        // be deleted right after.
        ImageList_AddMasked(images_, bitmap, RGB(255, 0, 255));
        ::DeleteObject(bitmap);
    }
    toolbar_ = ::CreateWindowExW(
        0, TOOLBARCLASSNAMEW, nullptr,
        WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | CCS_NORESIZE | CCS_NODIVIDER | CCS_NOPARENTALIGN, 0,
        0, kButtonWidth, kButtonHeight, hwnd, nullptr, instance, nullptr);
    if (toolbar_) {
        ::SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
        ::SendMessageW(toolbar_, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
        ::SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images_));
        TBBUTTON button{};
        button.iBitmap = 0;
        button.idCommand = kButtonId;
        button.fsState = TBSTATE_ENABLED;
        // The button gets a drop-down part only when a menu resource id is set.
        button.fsStyle = static_cast<BYTE>(BTNS_BUTTON | (menuId_ ? BTNS_DROPDOWN : 0));
        ::SendMessageW(toolbar_, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
    }
    edit_ = ::CreateWindowExW(0, L"EDIT", cue_.CueText().c_str(),
                              WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 10, 10, hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(1)), instance, nullptr);
    ::SendMessageW(edit_, WM_SETFONT, reinterpret_cast<WPARAM>(normalFont()), FALSE);
    ::SetWindowLongPtrW(edit_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The edit class's own procedure is kept for every message onEditMessage does not consume.
    editDefault_ = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
        edit_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CSearchEditCtrl::editProc)));
    RECT client{};
    ::GetClientRect(hwnd, &client);
    layout(client.right, client.bottom);
    return hwnd;
}

std::wstring CSearchEditCtrl::text() const {
    // A missing edit or an empty text gives an empty string without a buffer.
    const int n = edit_ ? ::GetWindowTextLengthW(edit_) : 0;
    if (n <= 0) {
        return {};
    }
    std::wstring out(static_cast<std::size_t>(n) + 1, L'\0');
    // The buffer has room for the terminator, and the string is then cut to the count actually
    // copied; for "abc", n is 3, the buffer is 4 and the result has 3 characters.
    out.resize(static_cast<std::size_t>(::GetWindowTextW(edit_, out.data(), n + 1)));
    return out;
}

std::wstring CSearchEditCtrl::GetSearchText() const {
    // The shown text is passed through cue_, so what callers get can differ from what the edit
    // shows.
    return cue_.SearchText(text());
}

void CSearchEditCtrl::setText(const std::wstring& value) {
    ::SetWindowTextW(edit_, value.c_str());
}

void CSearchEditCtrl::leaveCue() {
    // The text changes only when cue_ returns a value.
    if (const auto shown = cue_.OnFocus()) {
        setText(*shown);
    }
}

void CSearchEditCtrl::ClearSearch() {
    setText(cue_.Reset());
}

void CSearchEditCtrl::updateImage() {
    // Even when the toolbar is missing, image_ records the wanted image so the next change is
    // compared against it.
    const int wanted = GetSearchText().empty() ? 0 : 1;
    if (wanted != image_ && toolbar_) {
        ::SendMessageW(toolbar_, TB_CHANGEBITMAP, kButtonId, wanted);
    }
    image_ = wanted;
}

void CSearchEditCtrl::layout(int width, int height) {
    // At 200 by 24, the edit is 178 wide, 22 high and starts at y 2, and the toolbar starts at x
    // 179; widths are clamped at zero for narrow controls.
    const int buttonLeft = width - kButtonWidth;
    if (edit_) {
        ::SetWindowPos(edit_, nullptr, 0, 2, buttonLeft > 0 ? buttonLeft : 0,
                       height > 2 ? height - 2 : 0, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (toolbar_) {
        ::SetWindowPos(toolbar_, nullptr, buttonLeft + 1, 1, kButtonWidth, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CSearchEditCtrl::dropDown() {
    if (!menuId_ || !toolbar_) {
        return;
    }
    // The menu is loaded on every drop-down, its first submenu is shown, and it is destroyed
    // afterwards.
    HMENU menu = ::LoadMenuW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(menuId_));
    if (!menu) {
        return;
    }
    RECT button{};
    ::SendMessageW(toolbar_, TB_GETRECT, kButtonId, reinterpret_cast<LPARAM>(&button));
    ::MapWindowPoints(toolbar_, nullptr, reinterpret_cast<POINT*>(&button), 2);
    pressed_ = true;
    ::InvalidateRect(toolbar_, nullptr, TRUE);
    ::TrackPopupMenu(::GetSubMenu(menu, 0), TPM_RIGHTALIGN | TPM_TOPALIGN | TPM_LEFTBUTTON,
                     button.right, button.bottom, 0, ::GetParent(hwnd_), nullptr);
    pressed_ = false;
    ::InvalidateRect(toolbar_, nullptr, TRUE);
    ::DestroyMenu(menu);
}

LRESULT CALLBACK CSearchEditCtrl::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    return win::objectWindowProc(hwnd, message, wParam, lParam, &CSearchEditCtrl::hwnd_,
                                 &CSearchEditCtrl::onMessage);
}

LRESULT CSearchEditCtrl::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        // Edit changes refresh the button image and go to the parent at once as EN_CHANGE from
        // kNotifyId, with lParam zero.
        if (reinterpret_cast<HWND>(lParam) == edit_ && HIWORD(wParam) == EN_CHANGE) {
            updateImage();
            ::SendMessageW(::GetParent(hwnd_), WM_COMMAND, MAKEWPARAM(kNotifyId, EN_CHANGE), 0);
            return 0;
        }
        // A click on the toolbar button clears the search.
        if (LOWORD(wParam) == kButtonId) {
            ClearSearch();
            return 0;
        }
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header && header->hwndFrom == toolbar_ && header->code == TBN_DROPDOWN) {
            dropDown();
            return TBDDRET_DEFAULT;
        }
        break;
    }
    case WM_SIZE:
        layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, ::GetSysColor(cue_.CueMode() ? COLOR_GRAYTEXT : COLOR_WINDOWTEXT));
        ::SetBkColor(dc, ::GetSysColor(COLOR_WINDOW));
        // A system colour brush is shared and must not be deleted.
        return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_WINDOW));
    }
    case WM_NCDESTROY: {
        HWND hwnd = hwnd_;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        // All three handles are dropped; the children are gone by this point.
        hwnd_ = edit_ = toolbar_ = nullptr;
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

LRESULT CALLBACK CSearchEditCtrl::editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CSearchEditCtrl*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Without the object or the saved procedure there is nothing to forward to, so default
    // handling is used.
    if (!self || !self->editDefault_) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return self->onEditMessage(message, wParam, lParam);
    } catch (...) {
        // On an exception the message still reaches the edit's own procedure.
        return ::CallWindowProcW(self->editDefault_, hwnd, message, wParam, lParam);
    }
}

LRESULT CSearchEditCtrl::onEditMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    // Local copies keep the saved procedure and handle usable for the whole message, including the
    // restore in WM_NCDESTROY.
    const WNDPROC base = editDefault_;
    HWND edit = edit_;
    switch (message) {
    case WM_SETFOCUS:
        leaveCue();
        break;
    case WM_KILLFOCUS:
        // On leaving, cue_ may return text, such as the cue, to show in place of what was typed.
        if (const auto shown = cue_.OnBlur(text())) {
            setText(*shown);
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE) {
            ClearSearch();
            return 0;
        }
        break;
    case WM_CHAR:
        // The Escape character is dropped so the edit never sees it; the key-down above already
        // cleared the search.
        if (wParam == 0x1B) {
            return 0;
        }
        // Control characters such as Backspace do not leave the cue.
        if (wParam >= L' ') {
            leaveCue(); // typing after Escape replaces the cue text
        }
        break;
    case WM_PASTE:
        leaveCue();
        break;
    case WM_MOUSEMOVE:
        // The first move after entering sets hover_ and asks for one WM_MOUSELEAVE; the toolbar is
        // repainted on both changes.
        if (!hover_) {
            hover_ = true;
            TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, edit, 0};
            tracking_ = ::TrackMouseEvent(&track) != FALSE;
            ::InvalidateRect(toolbar_, nullptr, TRUE);
        }
        break;
    case WM_MOUSELEAVE:
        hover_ = false;
        tracking_ = false;
        ::InvalidateRect(toolbar_, nullptr, TRUE);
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

} // namespace quillet::widgets
