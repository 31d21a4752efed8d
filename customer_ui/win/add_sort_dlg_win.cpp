// The new customer category dialog.
#include "customer_ui/win/add_sort_dlg_win.h"

#include "customer_ui/win/dialog_helpers_win.h"

namespace quillet::customer {

// On OK the typed text is checked against the name the dialog opened with and the known names. A
// refusal shows its message, puts the focus back in the edit box and keeps the dialog open. An
// acceptance stores the checked name, which may differ from the typed text, in categoryName and
// closes with IDOK.
std::optional<LRESULT> CAddSortDlg::onMessage(UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_INITDIALOG) {
        win::setControlText(hwnd(), kNameEdit, categoryName);
        ::SetFocus(::GetDlgItem(hwnd(), kNameEdit));
        // Returning FALSE keeps the dialog from moving focus to its first control, so the SetFocus
        // above stands.
        return FALSE;
    }
    if (message != WM_COMMAND) {
        return std::nullopt;
    }
    switch (LOWORD(wParam)) {
    case IDOK: {
        // With no name set given, this static empty set stands in, so only the name rules
        // themselves can refuse.
        static const std::set<std::wstring> none;
        const CategoryNameCheck check = checkNewCategoryName(win::controlText(hwnd(), kNameEdit),
                                                             initial_, names_ ? *names_ : none);
        if (!check.accepted) {
            win::showMessage(hwnd(), check.message);
            ::SetFocus(::GetDlgItem(hwnd(), kNameEdit));
            return 0;
        }
        categoryName = check.name;
        endDialog(IDOK);
        return 0;
    }
    case IDCANCEL:
        endDialog(IDCANCEL);
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
