// The web-page dialog: the control made first (or the default browser instead), the host
// over the client area, size and centring, the Escape hook and the page's requests.
#include "widgets/html_dlg_win.h"

#include "resources/resource.h"
#include "server/web_links.h"
#include "widgets/html_dlg_layout.h"

#include <algorithm>
#include <vector>

namespace quillet::widgets {

// Keeps the header constant and the resource id in step at compile time.
static_assert(CHtmlDlg::kTemplateId == IDD_HTMLDLG, "the template in resources/quillet.rc");

namespace {

// The web-page dialogs open on this thread and the hook that serves them.
struct ThreadHook {
    HHOOK hook = nullptr;
    std::vector<CHtmlDlg*> dialogs;
};
// thread_local, so each thread has its own hook and list; a WH_GETMESSAGE hook set for one thread
// sees only that thread's messages.
thread_local ThreadHook threadHook;

Rect toRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

} // namespace

CHtmlDlg::CHtmlDlg(CHTMLExCtrl::BrowserFactory factory) : factory_(std::move(factory)) {}

CHtmlDlg::~CHtmlDlg() {
    destroy();
    unhook();
}

// Each show starts fresh: the road is reset, a new OLE scope is made and the browser control is
// created by the factory before any window exists. Returns false when there is no factory, the
// factory fails or it yields no object.
bool CHtmlDlg::prepare() {
    road_ = Road::NotShown;
    hostFailed_ = false;
    ole_ = std::make_unique<win::OleScope>();
    control_.reset();
    return factory_ && SUCCEEDED(factory_(control_.put())) && control_;
}

// Releases the control and the OLE scope before handing the address, if any, to openUrl.
CHtmlDlg::Road CHtmlDlg::fallBack() {
    control_.reset();
    ole_.reset();
    if (address_.empty()) {
        road_ = Road::NotShown;
    } else {
        openUrl(address_);
        road_ = Road::InDefaultBrowser;
    }
    return road_;
}

// A call while the window exists opens nothing and returns the current road.
CHtmlDlg::Road CHtmlDlg::showModal(HWND owner, INT_PTR* result) {
    if (hwnd()) {
        return road_;
    }
    if (!prepare()) {
        return fallBack();
    }
    const INT_PTR ended = runModal(owner, kTemplateId);
    control_.reset();
    // A -1 from runModal or a failed host both fall back to the browser, and *result is then left
    // untouched.
    if (ended == -1 || hostFailed_) {
        return fallBack();
    }
    if (result) {
        *result = ended;
    }
    return road_;
}

CHtmlDlg::Road CHtmlDlg::showModeless(HWND owner) {
    if (hwnd()) {
        return road_;
    }
    if (!prepare()) {
        return fallBack();
    }
    const HWND window = createModeless(owner, kTemplateId);
    control_.reset();
    // A failed host leaves the window to be destroyed here, as onInitDialog expects.
    if (!window || hostFailed_) {
        destroy();
        return fallBack();
    }
    ShowWindow(window, SW_SHOW);
    return road_;
}

void CHtmlDlg::setIcons() {
    // The program's icon, when the executable has one (shared: the system keeps it).
    const struct {
        WPARAM kind;
        int width, height;
    } icons[] = {{ICON_BIG, SM_CXICON, SM_CYICON}, {ICON_SMALL, SM_CXSMICON, SM_CYSMICON}};
    for (const auto& icon : icons) {
        // LR_SHARED icons are owned by the system, so they are never destroyed here.
        if (HANDLE image = LoadImageW(win::moduleInstance(), MAKEINTRESOURCEW(IDI_QUILLET),
                                      IMAGE_ICON, GetSystemMetrics(icon.width),
                                      GetSystemMetrics(icon.height), LR_SHARED)) {
            SendMessageW(hwnd(), WM_SETICON, icon.kind, reinterpret_cast<LPARAM>(image));
        }
    }
}

void CHtmlDlg::onInitDialog() {
    hook();
    setIcons();
    RECT client{};
    GetClientRect(hwnd(), &client);
    if (!host_.create(hwnd(), client, control_.get())) {
        // Never shown: a modal dialog ends before it appears, a modeless one is destroyed by
        // its opener.
        hostFailed_ = true;
        if (isModal()) {
            endDialog(IDCANCEL);
        }
        return;
    }
    // Once host_.create has succeeded, the dialog's own reference to the control is dropped.
    control_.reset();
    if (!address_.empty()) {
        host_.navigate(address_);
    }
    ShowWindow(host_.hwnd(), SW_SHOW);
    // A width_ or height_ of 0 makes htmlDialogRect return nothing, so the template's size and
    // position stay.
    resizeAndCentre(width_, height_);
    SetWindowTextW(hwnd(), title_.c_str());
    road_ = Road::InDialog;
}

// Centres over the owner only when it is visible, not minimised and has a non-empty rectangle,
// using the owner's monitor. Otherwise it centres in the work area of the monitor nearest the
// dialog. Nothing moves when the monitor info cannot be read.
void CHtmlDlg::resizeAndCentre(long long width, long long height) {
    const HWND owner = GetWindow(hwnd(), GW_OWNER);
    RECT ownerRect{};
    const bool useOwner = owner && IsWindowVisible(owner) && !IsIconic(owner) &&
                          GetWindowRect(owner, &ownerRect) && ownerRect.right > ownerRect.left &&
                          ownerRect.bottom > ownerRect.top;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(useOwner ? owner : hwnd(), MONITOR_DEFAULTTONEAREST),
                         &monitor)) {
        return;
    }
    const Rect around = toRect(ownerRect);
    const auto placed =
        htmlDialogRect(width, height, useOwner ? &around : nullptr, toRect(monitor.rcWork));
    if (placed) {
        SetWindowPos(hwnd(), nullptr, placed->left, placed->top, placed->width(), placed->height(),
                     SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CHtmlDlg::close(INT_PTR result) {
    if (isModal()) {
        endDialog(result);
    } else {
        DestroyWindow(hwnd());
    }
}

std::optional<LRESULT> CHtmlDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        return TRUE;
    case WM_SIZE:
        if (host_.hwnd()) {
            // Keeps the host over the whole client area; lParam carries the new client width and
            // height.
            MoveWindow(host_.hwnd(), 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
        }
        return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            // Escape reaches here as the IDCANCEL posted by preTranslate.
            close(LOWORD(wParam));
            return 0;
        }
        return std::nullopt;
    case kCloseRequest:
        close(IDOK);
        return 0;
    case kResizeRequest:
        // wParam is made signed so a negative width stays negative and htmlDialogRect rejects it,
        // as it does a negative lParam.
        resizeAndCentre(static_cast<LONG_PTR>(wParam), lParam);
        return 0;
    case WM_DESTROY:
        // Leaving the list on destroy stops the hook from handing messages to a dialog without a
        // window.
        unhook();
        host_.destroy();
        return 0;
    default:
        return std::nullopt;
    }
}

void CHtmlDlg::onFinalMessage() {
    control_.reset();
    ole_.reset();
}

// ---------------------------------------------------------------- the message hook

void CHtmlDlg::hook() {
    auto& dialogs = threadHook.dialogs;
    // A second registration does nothing; the hook is installed for the first dialog on the thread
    // and then shared by all of them.
    if (std::find(dialogs.begin(), dialogs.end(), this) != dialogs.end()) {
        return;
    }
    if (!threadHook.hook) {
        threadHook.hook =
            SetWindowsHookExW(WH_GETMESSAGE, &CHtmlDlg::messageHook, nullptr, GetCurrentThreadId());
    }
    dialogs.push_back(this);
}

void CHtmlDlg::unhook() {
    auto& dialogs = threadHook.dialogs;
    dialogs.erase(std::remove(dialogs.begin(), dialogs.end(), this), dialogs.end());
    // The last dialog to leave removes the hook. The destructor calls this as well, so a dialog
    // never left in the list.
    if (dialogs.empty() && threadHook.hook) {
        UnhookWindowsHookEx(threadHook.hook);
        threadHook.hook = nullptr;
    }
}

bool CHtmlDlg::preTranslate(MSG& msg) {
    // Handles only messages for the dialog or one of its descendants; any other message goes to
    // the next dialog.
    if (!hwnd() || !msg.hwnd || (msg.hwnd != hwnd() && !IsChild(hwnd(), msg.hwnd))) {
        return false;
    }
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        PostMessageW(hwnd(), WM_COMMAND, IDCANCEL, 0);
        return true;
    }
    // Other keys go to the browser host for its own accelerators.
    return host_.translateAccelerator(msg);
}

LRESULT CALLBACK CHtmlDlg::messageHook(int code, WPARAM wParam, LPARAM lParam) {
    // Acts only on messages being removed from the queue, so a message that is peeked and left in
    // the queue is not handled twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && lParam) {
        MSG& msg = *reinterpret_cast<MSG*>(lParam);
        try {
            // Loops over a copy so that changes to the list cannot invalidate the loop, and the
            // catch stops exceptions from escaping into the system's hook call.
            const std::vector<CHtmlDlg*> open = threadHook.dialogs;
            for (CHtmlDlg* dialog : open) {
                if (dialog->preTranslate(msg)) {
                    msg.message = WM_NULL; // used: nobody else sees it
                    break;
                }
            }
        } catch (...) {
        }
    }
    // The chain is always called, with a used message already turned into WM_NULL.
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

} // namespace quillet::widgets
