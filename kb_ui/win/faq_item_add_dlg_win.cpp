// The answer dialog: fills its category list, checks OK, adds a category through its link.
#include "kb_ui/win/faq_item_add_dlg_win.h"

#include "app/win/app_context_win.h"
#include "kb_ui/win/dialog_text_win.h"
#include "kb_ui/win/faq_sort_add_dlg_win.h"

namespace quillet::kb {

void CFaqItemAddDlg::onInitDialog() {
    // The form is loaded before the combo, since the combo is filled from its categories.
    form_.Load(store_, cateId_);
    HWND combo = ::GetDlgItem(hwnd(), kCategoryList);
    for (const FaqItemForm::Category& c : form_.Categories()) {
        // Each entry carries its category id as item data; the form's Selected index picks the
        // initial entry.
        const LRESULT index =
            ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(c.name.c_str()));
        ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), c.id);
    }
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(form_.Selected()), 0);
    ::SetDlgItemTextW(hwnd(), kQuestionEdit, question_.c_str());
    ::SetDlgItemTextW(hwnd(), kAnswerEdit, answer_.c_str());
    ::CheckDlgButton(hwnd(), kOneClickBox, importantType_ == 1 ? BST_CHECKED : BST_UNCHECKED);
    link_.Attach(::GetDlgItem(hwnd(), kAddCategoryLink));
}

void CFaqItemAddDlg::addCategory() {
    // The name dialog starts empty and is given the form's existing names.
    CFaqSortAddDlg names(L"", form_.Names());
    if (names.Run(hwnd()) != IDOK) {
        return;
    }
    // When the store refuses, the combo stays as it was.
    if (!form_.AddCategory(store_, names.Name())) {
        return; // the store has said why
    }
    // The new category is the last one in the form; it is added to the combo and selected.
    const FaqItemForm::Category& added = form_.Categories().back();
    HWND combo = ::GetDlgItem(hwnd(), kCategoryList);
    const LRESULT index =
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(added.name.c_str()));
    ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), added.id);
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void CFaqItemAddDlg::onOk() {
    HWND combo = ::GetDlgItem(hwnd(), kCategoryList);
    // The form is told the combo's index before Accept; CB_GETCURSEL gives -1 when nothing is
    // selected.
    form_.Select(static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0)));
    const bool oneClick = ::IsDlgButtonChecked(hwnd(), kOneClickBox) == BST_CHECKED;
    // Accept returns error text or null; the combo's own text is passed as well. An error keeps
    // the dialog open.
    if (const wchar_t* error =
            form_.Accept(dialogText(hwnd(), kQuestionEdit), dialogText(hwnd(), kAnswerEdit),
                         dialogText(hwnd(), kCategoryList), oneClick)) {
        win::messageBox(hwnd(), error, MB_ICONERROR);
        return;
    }
    // The dialog closes with IDOK only after Accept has succeeded.
    endDialog(IDOK);
}

std::optional<LRESULT> CFaqItemAddDlg::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            onOk();
            return 0;
        case IDCANCEL:
            endDialog(IDCANCEL);
            return 0;
        case kAddCategoryLink:
            addCategory();
            return 0;
        default:
            break;
        }
        break;
    default:
        break;
    }
    // Every message not handled above returns nullopt and gets default processing.
    return std::nullopt;
}

} // namespace quillet::kb
