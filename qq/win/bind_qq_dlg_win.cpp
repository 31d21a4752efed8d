// The binding dialog: shows the title, takes a number of at least five characters.
#include "qq/win/bind_qq_dlg_win.h"

#include "app/win/app_context_win.h"
#include "qq/bind_qq.h"

namespace quillet::win {

// Returns std::nullopt for every message it does not handle itself, and a value for the ones it
// does.
std::optional<LRESULT> CBindQQDlg::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        ::SetDlgItemTextW(hwnd(), kNickEdit, bindNick.c_str());
        // Returning TRUE from WM_INITDIALOG lets the system give focus to the first control.
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            HWND edit = ::GetDlgItem(hwnd(), kNumberEdit);
            const int n = ::GetWindowTextLengthW(edit);
            // One extra element leaves room for the terminating null GetWindowTextW writes; a
            // negative length counts as 0.
            std::wstring typed(static_cast<std::size_t>(n > 0 ? n : 0) + 1, L'\0');
            // Cut to the count actually copied, which drops the null and any slack.
            typed.resize(static_cast<std::size_t>(::GetWindowTextW(edit, typed.data(), n + 1)));
            if (const auto number = acceptQqNumber(typed)) {
                bindQq = *number;
                endDialog(1);
            } else {
                // Only an accepted number ends the dialog; otherwise the box gets focus back so
                // the operator can type again.
                messageBox(hwnd(), kBadQqNumber, MB_ICONINFORMATION);
                ::SetFocus(edit);
            }
            return 0;
        }
        case IDCANCEL:
            // Ends with 2, which Run's contract counts as cancelled.
            endDialog(2);
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return std::nullopt;
}

} // namespace quillet::win
