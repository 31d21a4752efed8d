// CUserListDlg: a searchable picker that returns one customer.
#pragma once

#include "app/win/dialog_win.h"
#include "customer_ui/customer_forms.h"
#include "widgets/meta_list_box_win.h"
#include "widgets/search_edit_win.h"

#include <memory>
#include <string>

namespace quillet::customer {

// A modal dialog whose public picked* fields are both its input and its output.
class CUserListDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 207;
    // Child ids belong to each dialog, so this can share its value with the note lists of the
    // other dialogs.
    static constexpr int kListId = 1040;
    static constexpr int kSearchId = 1041;

    // 1 with the picked customer.
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }

    // Set before Run to prefill the search; overwritten by choose() only when OK picks a row.
    std::wstring pickedQq;
    std::wstring pickedNick;
    // Stays -1 unless a row is chosen.
    int pickedUserId = -1;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInit();
    void search(bool force);
    void choose();
    void editSelected();
    void addCustomer();

    // Created in onInit, so search() must not run before WM_INITDIALOG.
    std::unique_ptr<CustomerPicker> picker_;
    widgets::CSearchEditCtrl search_;
    widgets::CMetaListBox list_;
};

} // namespace quillet::customer
