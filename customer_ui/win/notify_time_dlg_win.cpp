// The re-schedule dialog of a reminder pop-up.
#include "customer_ui/win/notify_time_dlg_win.h"

#include "customer_ui/customer_forms.h"
#include "customer_ui/win/dialog_helpers_win.h"
#include "platform/text.h"

namespace quillet::customer {

std::optional<LRESULT> CNotifyTimeDlg::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        // Label 1032 shows the current reminder time as text, and both pickers start at it. TRUE
        // lets the dialog give focus to its default control.
        win::setControlText(hwnd(), 1032, utf8ToWide(formatDateTime(current_)));
        win::setPickerTime(hwnd(), 1004, current_);
        win::setPickerTime(hwnd(), 1005, current_);
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            // The date of picker 1004 is joined with the time of picker 1005 and must lie at least
            // a second after now. A refusal keeps the dialog open, and chosen is written only when
            // the time is accepted.
            const LocalTime when =
                combineDateTime(win::pickerTime(hwnd(), 1004), win::pickerTime(hwnd(), 1005));
            if (const Message refused = checkReminderTime(when, localNow())) {
                win::showMessage(hwnd(), refused);
                return 0;
            }
            chosen = when;
            endDialog(IDOK);
            return 0;
        }
        case IDCANCEL:
            endDialog(IDCANCEL);
            return 0;
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
