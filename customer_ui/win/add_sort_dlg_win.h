// CAddSortDlg: asks for the name of a new customer category.
#pragma once

#include "app/win/dialog_win.h"

#include <set>
#include <string>

namespace quillet::customer {

class CAddSortDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 217;
    static constexpr int kNameEdit = 1001;

    CAddSortDlg(std::wstring initial, const std::set<std::wstring>* names)
        : categoryName(std::move(initial)), initial_(categoryName), names_(names) {}
    // 1 with categoryName accepted.
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }

    std::wstring categoryName;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    std::wstring initial_;
    const std::set<std::wstring>* names_;
};

} // namespace quillet::customer
