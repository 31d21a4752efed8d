// The category name dialog: its OK runs the name check and says why a name is refused.
#include "kb_ui/win/faq_sort_add_dlg_win.h"

#include "app/win/app_context_win.h"
#include "kb_ui/win/dialog_text_win.h"

namespace quillet::kb {

std::optional<LRESULT> CFaqSortAddDlg::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    // Returning TRUE lets the system put the focus on the dialog's first control.
    case WM_INITDIALOG:
        ::SetDlgItemTextW(hwnd(), kNameEdit, current_.c_str());
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK: {
            const NameCheck check =
                checkCategoryName(dialogText(hwnd(), kNameEdit), current_, names_);
            // A refused name keeps the dialog open: the error is shown, focus returns to the edit,
            // and the operator can retry or cancel.
            if (!check.accepted) {
                win::messageBox(hwnd(), check.error, MB_ICONERROR);
                ::SetFocus(::GetDlgItem(hwnd(), kNameEdit));
                return 0;
            }
            // Name() returns the name as the check gave it back, not the raw edit text.
            name_ = check.name;
            endDialog(IDOK);
            return 0;
        }
        case IDCANCEL:
            endDialog(IDCANCEL);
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

} // namespace quillet::kb
