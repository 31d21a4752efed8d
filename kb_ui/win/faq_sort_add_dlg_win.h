// CFaqSortAddDlg: asks for a category name, refusing an empty one or one that exists.
#pragma once

#include "app/win/dialog_win.h"
#include "kb_ui/faq_forms.h"

#include <string>

namespace quillet::kb {

class CFaqSortAddDlg : public win::Dialog {
public:
    static constexpr int kTemplate = 231;
    static constexpr int kNameEdit = 1009;

    // The current name (empty for a new category) and the caller's lower-cased names.
    CFaqSortAddDlg(std::wstring current, const CategoryNames& names)
        : current_(std::move(current)), names_(names) {}

    // 1 with Name() accepted, otherwise cancelled.
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }
    const std::wstring& Name() const { return name_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::wstring current_;
    const CategoryNames& names_;
    std::wstring name_;
};

} // namespace quillet::kb
