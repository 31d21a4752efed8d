// The customer picker: search as the operator types, choose, edit or add a customer.
#include "customer_ui/win/user_list_dlg_win.h"

#include "customer_ui/win/dialog_helpers_win.h"
#include "customer_ui/win/user_info_dlg_win.h"
#include "widgets/meta_list.h"

namespace quillet::customer {

namespace {
// The list has a single group; kAdd and kEdit are button IDs from the dialog template.
constexpr int kGroup = 1;
constexpr int kAdd = 3;
constexpr int kEdit = 4;
} // namespace

// The search box runs along the top, and the list fills from y=34 down to 6 pixels above the OK
// button. A preset QQ number is typed into the box before the first search, so the list opens
// already filtered on it.
void CUserListDlg::onInit() {
    picker_ = std::make_unique<CustomerPicker>(pickedQq, pickedNick);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    const RECT buttons = win::childRect(hwnd(), IDOK);
    search_.SetCueText(L"输入关键字搜索用户");
    search_.Create(hwnd(), {5, 5, client.right - 5, 29}, kSearchId);
    win::setUpCustomerList(list_, kListId);
    list_.Create(hwnd(), {5, 34, client.right - 5, buttons.top - 6}, kListId);
    list_.AddGroup(win::makeGroup(kGroup, L"用户信息"));
    if (!pickedQq.empty() && search_.EditWindow()) {
        ::SetFocus(search_.EditWindow()); // leaves the cue text
        ::SetWindowTextW(search_.EditWindow(), pickedQq.c_str());
    }
    search(false);
}

// force makes the picker forget its state so the unchanged text searches again. When Search
// returns false the list keeps its current rows. Only the first row is added with the flag set.
void CUserListDlg::search(bool force) {
    if (force) {
        picker_->Forget();
    }
    if (!picker_->Search(quillet::win::app().store, search_.GetSearchText())) {
        return;
    }
    list_.Clear();
    list_.AddGroup(win::makeGroup(kGroup, L"用户信息"));
    bool first = true;
    for (const CustomerRow& row : picker_->Rows()) {
        list_.AddItem(kGroup, makeCustomerItem(row), first);
        first = false;
    }
    list_.NotifyOwner(0);
}

// Writes the picked* outputs only when a row is selected; otherwise the dialog stays open with a
// prompt.
void CUserListDlg::choose() {
    auto* item = dynamic_cast<widgets::CUserListItem*>(list_.GetSelectedItem());
    if (!item) {
        quillet::win::messageBox(hwnd(), L"请选择一个QQ用户", MB_OK);
        return;
    }
    pickedQq = item->qq;
    pickedNick = item->nick;
    pickedUserId = item->id;
    endDialog(IDOK);
}

void CUserListDlg::editSelected() {
    auto* item = dynamic_cast<widgets::CUserListItem*>(list_.GetSelectedItem());
    if (!item) {
        return;
    }
    CUserInfoDlg dialog;
    dialog.initialQq = item->qq;
    dialog.initialNick = item->nick;
    dialog.loadByQq = true;
    // Updates the shown item in place from the saved values instead of running a new search.
    if (dialog.Run(hwnd()) == IDOK) {
        item->qq = dialog.savedQq;
        item->nick = dialog.savedNick;
        item->remark = dialog.savedRemark;
        list_.InvalidateItem(*item);
    }
}

// The editor's result is ignored. The search is forced because the search text has not changed.
void CUserListDlg::addCustomer() {
    CUserInfoDlg dialog;
    dialog.Run(hwnd());
    search(true);
}

std::optional<LRESULT> CUserListDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInit();
        // FALSE tells the dialog manager that focus was already set in onInit (on the search box);
        // TRUE lets it choose the focus itself.
        return pickedQq.empty() ? TRUE : FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // EN_CHANGE may arrive under either id, and every change reruns the search.
        case widgets::CSearchEditCtrl::kNotifyId:
        case kSearchId:
            if (HIWORD(wParam) == EN_CHANGE) {
                search(false);
            }
            return 0;
        case IDOK:
            choose();
            return 0;
        case IDCANCEL:
            endDialog(IDCANCEL);
            return 0;
        case kAdd:
            addCustomer();
            return 0;
        case kEdit:
            editSelected();
            return 0;
        default:
            return std::nullopt;
        }
    case widgets::kMetaListNotify:
        if (HIWORD(lParam) == 1) {
            editSelected();
        }
        return 0;
    case WM_DESTROY:
        if (list_.hwnd()) {
            ::DestroyWindow(list_.hwnd());
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
