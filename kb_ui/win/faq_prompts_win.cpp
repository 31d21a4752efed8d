// Message boxes and the name and answer dialogs for the knowledge panes.
#include "kb_ui/win/faq_prompts_win.h"

#include "app/win/app_context_win.h"
#include "kb_ui/win/faq_item_add_dlg_win.h"
#include "kb_ui/win/faq_sort_add_dlg_win.h"

namespace quillet::kb {

// Only Error and Information add an icon; any other MessageIcon value shows a plain OK box.
void WinFaqPrompts::Message(const wchar_t* text, MessageIcon icon) {
    UINT flags = MB_OK;
    if (icon == MessageIcon::Error) {
        flags |= MB_ICONERROR;
    } else if (icon == MessageIcon::Information) {
        flags |= MB_ICONINFORMATION;
    }
    win::messageBox(owner_, text, flags);
}

// True only when the operator picks Yes; No or closing the box gives false.
bool WinFaqPrompts::Confirm(const wchar_t* text) {
    return win::messageBox(owner_, text, MB_YESNO) == IDYES;
}

// Cancel or close gives nullopt; otherwise the name comes from the dialog, which already ran it
// through the name check.
std::optional<std::wstring> WinFaqPrompts::CategoryName(const std::wstring& current,
                                                        const CategoryNames& names) {
    CFaqSortAddDlg dialog(current, names);
    if (dialog.Run(owner_) != IDOK) {
        return std::nullopt;
    }
    return dialog.Name();
}

// The dialog opens with initial's fields, but the result is built from its Form(), so a category
// or one-click change made in the dialog is what comes back.
std::optional<FaqPrompts::Answer> WinFaqPrompts::AnswerDialog(const Answer& initial) {
    CFaqItemAddDlg dialog(store_, initial.cateId, initial.question, initial.answer,
                          initial.importantType);
    if (dialog.Run(owner_) != IDOK) {
        return std::nullopt;
    }
    const FaqItemForm& form = dialog.Form();
    return Answer{form.cateId, form.question, form.answer, form.importantType};
}

HWND createChildControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                        const RECT& rc, int id) {
    HWND control = ::CreateWindowExW(0, className, text, WS_CHILD | WS_VISIBLE | style, rc.left,
                                     rc.top, rc.right - rc.left, rc.bottom - rc.top, parent,
                                     reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                     win::moduleInstance(), nullptr);
    // Walks up from parent to the first window that answers WM_GETFONT, since a pane built in code
    // may have no font while its dialog does. If no ancestor has one, the control keeps its class
    // default.
    HWND fontSource = parent;
    while (fontSource && !::SendMessageW(fontSource, WM_GETFONT, 0, 0)) {
        fontSource = ::GetParent(fontSource);
    }
    if (control && fontSource) {
        ::SendMessageW(control, WM_SETFONT, ::SendMessageW(fontSource, WM_GETFONT, 0, 0), FALSE);
    }
    return control;
}

} // namespace quillet::kb
