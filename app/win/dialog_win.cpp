// Dialog base: attaching the object, dispatching messages, keeping exceptions inside.
#include "app/win/dialog_win.h"

namespace quillet::win {

HINSTANCE moduleInstance() {
    // A null module name gives the executable's own handle, where the dialog templates are loaded
    // from.
    return GetModuleHandleW(nullptr);
}

Dialog::~Dialog() {
    // The window is ended or destroyed before the object goes, so no message reaches a dead
    // object.
    destroy();
}

void Dialog::destroy() {
    if (hwnd_ && IsWindow(hwnd_)) {
        // Modal boxes end through EndDialog; only modeless ones are destroyed directly.
        if (modal_) {
            EndDialog(hwnd_, IDCANCEL);
        } else {
            DestroyWindow(hwnd_);
        }
    }
}

HWND Dialog::createModeless(HWND owner, int templateId) {
    // Set before creation so destroy later picks DestroyWindow.
    modal_ = false;
    // The object travels as the WM_INITDIALOG parameter, where dialogProc attaches it.
    return CreateDialogParamW(moduleInstance(), MAKEINTRESOURCEW(templateId), owner, dialogProc,
                              reinterpret_cast<LPARAM>(this));
}

INT_PTR Dialog::runModal(HWND owner, int templateId) {
    modal_ = true;
    // Blocks until endDialog or destroy ends the box; the result is what runModal returns.
    return DialogBoxParamW(moduleInstance(), MAKEINTRESOURCEW(templateId), owner, dialogProc,
                           reinterpret_cast<LPARAM>(this));
}

void Dialog::endDialog(INT_PTR result) {
    // After WM_NCDESTROY hwnd_ is null, so a late call does nothing.
    if (hwnd_) {
        EndDialog(hwnd_, result);
    }
}

namespace {
// Messages whose result a dialog procedure returns directly rather than in DWLP_MSGRESULT.
bool returnsDirectly(UINT message) {
    // These messages' results are the dialog procedure's return value itself, by the Win32 dialog
    // rules.
    switch (message) {
    case WM_INITDIALOG:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
        return true;
    default:
        return false;
    }
}
} // namespace

INT_PTR CALLBACK Dialog::dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    Dialog* self = nullptr;
    // Messages before WM_INITDIALOG find no pointer yet and are left unhandled below.
    if (message == WM_INITDIALOG) {
        self = reinterpret_cast<Dialog*>(lParam);
        self->hwnd_ = hwnd;
        // Stored so every later message can find the object.
        SetWindowLongPtrW(hwnd, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
    } else {
        self = reinterpret_cast<Dialog*>(GetWindowLongPtrW(hwnd, DWLP_USER));
    }
    if (!self) {
        return FALSE;
    }
    std::optional<LRESULT> result;
    try {
        result = self->onMessage(message, wParam, lParam);
    } catch (...) {
        // Nothing may leave a window procedure; the message counts as not handled.
        result.reset();
    }
    // Detaching here keeps later messages from reaching the object, and clears hwnd_ before
    // onFinalMessage runs.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(hwnd, DWLP_USER, 0);
        self->hwnd_ = nullptr;
        try {
            self->onFinalMessage();
        } catch (...) {
        }
        return FALSE;
    }
    if (!result) {
        // For WM_INITDIALOG, TRUE asks the system to set the default focus.
        return message == WM_INITDIALOG ? TRUE : FALSE;
    }
    if (returnsDirectly(message)) {
        return static_cast<INT_PTR>(*result);
    }
    // Other handled results go into DWLP_MSGRESULT, and TRUE tells the dialog manager the message
    // was handled.
    SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, *result);
    return TRUE;
}

} // namespace quillet::win
