// The reminder pop-up: handled, remind me later, the customer and a chat with them.
#include "customer_ui/win/notify_remark_dlg_win.h"

#include "customer_ui/customer_forms.h"
#include "customer_ui/win/dialog_helpers_win.h"
#include "customer_ui/win/notify_dlg_win.h"
#include "customer_ui/win/notify_time_dlg_win.h"
#include "customer_ui/win/user_info_dlg_win.h"
#include "platform/text.h"

namespace quillet::customer {

namespace {
enum : int {
    // These are the command id of the "later" button and the ids of the pickers, the customer
    // link, the chat link and the note text.
    kLater = 3,
    kDate = 1004,
    kTime = 1005,
    kCustomer = 1007,
    kChat = 1027,
    kText = 1030,
};
}

// A null entry opens nothing. Rich edit and the common controls are loaded before creation because
// the template holds them. If creation fails, the object is deleted here, since no window exists
// to deliver onFinalMessage. On success the window is registered and shown without taking the
// focus.
CNotifyRemarkDlg* CNotifyRemarkDlg::Open(std::unique_ptr<ReminderEntry> entry) {
    if (!entry) {
        return nullptr;
    }
    win::loadRichEdit();
    win::initCommonControls();
    auto* dialog = new CNotifyRemarkDlg(std::move(entry));
    HWND window = dialog->createModeless(nullptr, kTemplate);
    if (!window) {
        delete dialog;
        return nullptr;
    }
    win::registerWindow(window);
    ::ShowWindow(window, SW_SHOWNOACTIVATE);
    return dialog;
}

void CNotifyRemarkDlg::onInit() {
    HWND dlg = hwnd();
    RECT work{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT r{};
    ::GetWindowRect(dlg, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    ::SetWindowPos(dlg, HWND_TOPMOST, work.right - w - 18, work.bottom - h - 10, 0, 0,
                   SWP_NOSIZE | SWP_NOACTIVATE);
    ::SendDlgItemMessageW(dlg, kText, WM_SETFONT,
                          reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);
    win::setControlText(dlg, kCustomer, utf8ToWide(entry_->qq));
    win::setControlText(dlg, kText, utf8ToWide(entry_->remark));
    // Both pickers get the same reminder time: one is the date control, the other the time
    // control.
    win::setPickerTime(dlg, kDate, entry_->notifyTime);
    win::setPickerTime(dlg, kTime, entry_->notifyTime);
    customerLink_.Attach(::GetDlgItem(dlg, kCustomer));
    win::addToolTip(dlg, kCustomer, L"点击查看用户详情");
    chatLink_.Attach(::GetDlgItem(dlg, kChat));
}

void CNotifyRemarkDlg::close() {
    win::unregisterWindow(hwnd());
    ::DestroyWindow(hwnd());
}

void CNotifyRemarkDlg::finished() {
    finishReminder(quillet::win::app().store, entry_->noteId);
    close();
}

// If the time dialog is cancelled, the pop-up stays open unchanged. Otherwise the reminder moves
// to the chosen time and the pop-up closes.
void CNotifyRemarkDlg::later() {
    CNotifyTimeDlg dialog(entry_->notifyTime);
    if (dialog.Run(hwnd()) != IDOK) {
        return;
    }
    rescheduleReminder(quillet::win::app().store, *entry_, dialog.chosen);
    close();
}

std::optional<LRESULT> CNotifyRemarkDlg::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        onInit();
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            finished();
            return 0;
        case kLater:
            later();
            return 0;
        case IDCANCEL:
            close(); // Esc: the note stays as it is, shown again at the next start
            return 0;
        case kCustomer: {
            // The customer link opens the customer dialog modally, loaded by the reminder's QQ
            // number.
            CUserInfoDlg dialog;
            dialog.initialQq = utf8ToWide(entry_->qq);
            dialog.loadByQq = true;
            dialog.Run(hwnd());
            return 0;
        }
        case kChat:
            win::openQqChat(utf8ToWide(entry_->qq));
            return 0;
        default:
            return std::nullopt;
        }
    case WM_SYSCOMMAND:
        // The low four bits of the command value are masked off before it is compared with
        // SC_CLOSE.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            // The caption's close button only hides the pop-up; it goes at exit.
            if (!animateWindow(hwnd(), 350, AW_CENTER | AW_HIDE)) {
                ::ShowWindow(hwnd(), SW_HIDE);
            }
            return 0;
        }
        return std::nullopt;
    case WM_DESTROY:
        // The window also leaves the registry when it is destroyed without going through close().
        // Returning nullopt lets default processing go on, after which onFinalMessage deletes the
        // object.
        win::unregisterWindow(hwnd());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
