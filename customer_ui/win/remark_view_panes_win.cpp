// The note manager's panes: categories, customers, notes.
#include "customer_ui/win/remark_view_dlg_win.h"

#include "customer_ui/win/dialog_helpers_win.h"
#include "customer_ui/win/remark_edit_dlg_win.h"
#include "customer_ui/win/user_info_dlg_win.h"
#include "customer_ui/win/user_remark_info_dlg_win.h"
#include "kb_ui/win/faq_sort_add_dlg_win.h"
#include "platform/text.h"
#include "qq/win/bind_qq_dlg_win.h"
#include "skin/skin_ids.h"
#include "store/data_store.h"

namespace quillet::customer {

namespace {
constexpr int kGroup = 1;
constexpr int kButtonsHeight = 22;

void fillBelowButtons(HWND pane, HWND child) {
    RECT r{};
    ::GetClientRect(pane, &r);
    if (child) {
        ::SetWindowPos(child, nullptr, 0, kButtonsHeight, r.right,
                       std::max(0L, r.bottom - kButtonsHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}
} // namespace

// ---------------------------------------------------------------- categories
void CLeftUserSortDlg::Load() {
    list_.Clear();
    lowerNames_.clear();
    names_.clear();
    list_.AddGroup(win::makeGroup(kGroup, L"用户分类"));
    auto recent = std::make_unique<widgets::CFaqSortItem>();
    recent->id = -1;
    recent->name = L"【最近备注历史】";
    list_.AddItem(kGroup, std::move(recent));
    for (const CustomerCategory& c : loadCustomerCategories(quillet::win::app().store)) {
        auto item = std::make_unique<widgets::CFaqSortItem>();
        item->id = c.id;
        item->name = c.name;
        list_.AddItem(kGroup, std::move(item));
        lowerNames_[kb::lowerName(c.name)] = c.id;
        names_[c.id] = c.name;
    }
    const widgets::MetaListGroup* group = list_.FindGroup(kGroup);
    if (group && group->items.size() > 1) {
        list_.SetSelection(0, 1, false);
    }
}

int CLeftUserSortDlg::CurrentCategory() const {
    const widgets::CMetaListItem* item = list_.GetSelectedItem();
    return item ? item->id : -1;
}

void CLeftUserSortDlg::add() {
    kb::CFaqSortAddDlg dialog(L"", lowerNames_);
    if (dialog.Run(hwnd()) != IDOK) {
        return;
    }
    DataStore* store = quillet::win::app().store;
    const int id = store ? store->addCustomerCategory(wideToUtf8(dialog.Name())) : -1;
    if (id == -1) {
        return;
    }
    auto item = std::make_unique<widgets::CFaqSortItem>();
    item->id = id;
    item->name = dialog.Name();
    list_.AddItem(kGroup, std::move(item));
    lowerNames_[kb::lowerName(dialog.Name())] = id;
    names_[id] = dialog.Name();
}

void CLeftUserSortDlg::rename() {
    auto* item = dynamic_cast<widgets::CFaqSortItem*>(list_.GetSelectedItem());
    if (!item || item->id == -1) {
        quillet::win::messageBox(hwnd(), L"请选择一个要修改的分类", MB_ICONERROR);
        return;
    }
    kb::CFaqSortAddDlg dialog(item->name, lowerNames_);
    if (dialog.Run(hwnd()) != IDOK || dialog.Name() == item->name) {
        return;
    }
    if (renameCustomerCategory(quillet::win::app().store, item->id, dialog.Name()) != 1) {
        quillet::win::messageBox(hwnd(), L"修改分类失败", MB_ICONERROR);
        return;
    }
    lowerNames_.erase(kb::lowerName(item->name));
    lowerNames_[kb::lowerName(dialog.Name())] = item->id;
    names_[item->id] = dialog.Name();
    item->name = dialog.Name();
    list_.InvalidateItem(*item);
}

void CLeftUserSortDlg::remove() {
    auto* item = dynamic_cast<widgets::CFaqSortItem*>(list_.GetSelectedItem());
    if (!item || item->id == -1) {
        quillet::win::messageBox(hwnd(), L"请选择一个要删除的分类", MB_ICONERROR);
        return;
    }
    if (item->id == 1) {
        quillet::win::messageBox(hwnd(), L"默认分类，不能删除", MB_ICONERROR);
        return;
    }
    if (!win::askYesNo(hwnd(),
                       L"确定要删除选中分类吗？删除后该分类下所有用户信息将被移入默认分类")) {
        return;
    }
    const int id = item->id;
    lowerNames_.erase(kb::lowerName(item->name));
    names_.erase(id);
    list_.DeleteSelectedItem();
    if (DataStore* store = quillet::win::app().store) {
        store->deleteCustomerCategory(id);
    }
    if (const widgets::CMetaListItem* now = list_.GetSelectedItem()) {
        ::PostMessageW(frame_.hwnd(), CRemarkViewDlg::kCategoryChosen, static_cast<WPARAM>(now->id),
                       0);
    }
}

void CLeftUserSortDlg::layout() {
    fillBelowButtons(hwnd(), list_.hwnd());
}

std::optional<LRESULT> CLeftUserSortDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        list_.SetSkinPart(skin::kProgramClass, skin::kCategoryListPart, true, false);
        list_.SetRowMetrics(24, 26);
        list_.SetNotify(true);
        list_.SetListId(kListId);
        list_.Create(hwnd(), {0, kButtonsHeight, 150, 300}, kListId);
        return FALSE;
    case WM_SIZE:
        layout();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1002:
            add();
            return 0;
        case 1008:
            remove();
            return 0;
        case 1009:
            rename();
            return 0;
        case IDOK:
        case IDCANCEL:
            ::PostMessageW(frame_.hwnd(), WM_COMMAND, LOWORD(wParam), 0);
            return 0;
        default:
            return std::nullopt;
        }
    case widgets::kMetaListNotify:
        if (HIWORD(lParam) == 0) {
            if (const widgets::CMetaListItem* item = list_.GetSelectedItem()) {
                ::PostMessageW(frame_.hwnd(), CRemarkViewDlg::kCategoryChosen,
                               static_cast<WPARAM>(item->id), 0);
            }
        } else if (HIWORD(lParam) == 1 && static_cast<int>(wParam) != -1) {
            rename();
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- notes
void CRightUserRemarkListDlg::ShowNotes(const std::string& sql, int mode) {
    const std::vector<NoteRow> rows = queryNotes(quillet::win::app().store, sql);
    list_.Clear();
    list_.AddGroup(win::makeGroup(kGroup, noteHeader(mode, rows.size())));
    bool first = true;
    for (const NoteRow& row : rows) {
        auto item = makeNoteItem(row);
        item->showCustomer = mode == 1;
        list_.AddItem(kGroup, std::move(item), first);
        first = false;
    }
}

void CRightUserRemarkListDlg::Empty() {
    list_.Clear();
    list_.AddGroup(win::makeGroup(kGroup, noteHeader(0, 0)));
}

void CRightUserRemarkListDlg::EditSelected() {
    auto* item = dynamic_cast<widgets::CRemarkListItem*>(list_.GetSelectedItem());
    if (!item) {
        quillet::win::messageBox(hwnd(), L"请选择要修改的备注信息", MB_ICONERROR);
        return;
    }
    CRemarkEditDlg editor(item);
    if (editor.Run(::GetAncestor(hwnd(), GA_ROOT)) != IDOK) {
        return;
    }
    if (editor.deleted) {
        list_.DeleteSelectedItem();
    } else {
        list_.InvalidateItem(*item);
    }
}

void CRightUserRemarkListDlg::DeleteSelected() {
    const widgets::CMetaListItem* item = list_.GetSelectedItem();
    if (!item) {
        quillet::win::messageBox(hwnd(), L"请选择要删除的备注信息", MB_ICONERROR);
        return;
    }
    if (!win::askYesNo(hwnd(), L"确定要删除选中备注吗？")) {
        return;
    }
    deleteNote(quillet::win::app().store, item->id);
    list_.DeleteSelectedItem();
}

std::optional<LRESULT> CRightUserRemarkListDlg::onMessage(UINT message, WPARAM, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        win::setUpNoteList(list_, kListId);
        list_.Create(hwnd(), {0, 0, 300, 200}, kListId);
        Empty();
        return FALSE;
    case WM_SIZE:
        if (list_.hwnd()) {
            ::SetWindowPos(list_.hwnd(), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case widgets::kMetaListNotify:
        if (HIWORD(lParam) == 1) {
            EditSelected();
        }
        return 0;
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- customers
void CRightUserListDlg::onInit() {
    HWND lv = list();
    ListView_SetExtendedListViewStyle(lv, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    const wchar_t* headings[] = {L"QQ号码", L"昵称", L"公司名", L"手机", L"邮箱", L"备注"};
    for (int i = 0; i < 6; ++i) {
        LVCOLUMNW column{};
        column.mask = LVCF_TEXT | LVCF_WIDTH;
        column.pszText = const_cast<wchar_t*>(headings[i]);
        column.cx = 100;
        ListView_InsertColumn(lv, i, &column);
    }
}

void CRightUserListDlg::layout() {
    HWND lv = list();
    fillBelowButtons(hwnd(), lv);
    RECT r{};
    ::GetClientRect(lv, &r);
    ListView_SetColumnWidth(lv, 5, std::max(60L, r.right - 350));
}

int CRightUserListDlg::RowCount() const {
    return ListView_GetItemCount(list());
}

int CRightUserListDlg::SelectedRow() const {
    return ListView_GetNextItem(list(), -1, LVNI_SELECTED);
}

std::wstring CRightUserListDlg::Cell(int row, int column) const {
    wchar_t text[1024] = L"";
    ListView_GetItemText(list(), row, column, text, 1024);
    return text;
}

int CRightUserListDlg::UserIdAt(int row) const {
    LVITEMW item{};
    item.mask = LVIF_PARAM;
    item.iItem = row;
    return ListView_GetItem(list(), &item) ? static_cast<int>(item.lParam) : -1;
}

void CRightUserListDlg::setCells(int row, const std::wstring cells[6]) {
    for (int i = 1; i < 6; ++i) {
        ListView_SetItemText(list(), row, i, const_cast<wchar_t*>(cells[i].c_str()));
    }
}

void CRightUserListDlg::insertRow(int at, const CustomerRow& row) {
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = at;
    item.pszText = const_cast<wchar_t*>(row.qq.c_str());
    item.lParam = row.userId;
    const int index = ListView_InsertItem(list(), &item);
    const std::wstring cells[6] = {row.qq,     row.nick,  row.company,
                                   row.mobile, row.email, row.remark};
    setCells(index, cells);
}

void CRightUserListDlg::ShowCustomers(const std::string& sql) {
    HWND lv = list();
    const std::vector<CustomerRow> rows = queryCustomers(quillet::win::app().store, sql);
    // One repaint for the whole fill, and room made once.
    ::SendMessageW(lv, WM_SETREDRAW, FALSE, 0);
    ListView_DeleteAllItems(lv);
    ListView_SetItemCount(lv, static_cast<int>(rows.size()));
    int i = 0;
    for (const CustomerRow& row : rows) {
        insertRow(i, row);
        ++i;
    }
    ::SendMessageW(lv, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(lv, nullptr, TRUE);
    if (rows.empty()) {
        frame_.Notes().Empty();
        return;
    }
    ListView_SetItemState(lv, 0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    showNotesOf(0);
}

void CRightUserListDlg::showNotesOf(int row) {
    frame_.Notes().ShowNotes(managerNotesSql(UserIdAt(row)), 0);
}

void CRightUserListDlg::addCustomer() {
    CUserInfoDlg dialog;
    if (dialog.Run(::GetAncestor(hwnd(), GA_ROOT)) != IDOK) {
        return;
    }
    if (dialog.savedCateId == frame_.Left().CurrentCategory()) {
        const std::vector<CustomerRow> rows = queryCustomers(
            quillet::win::app().store, " select * from T_Corvel_Customer_Info where qq = " +
                                           sqlQuote(wideToUtf8(dialog.savedQq)));
        for (const CustomerRow& row : rows) {
            insertRow(0, row);
        }
    }
}

void CRightUserListDlg::editCustomer() {
    const int row = SelectedRow();
    if (row < 0) {
        quillet::win::messageBox(hwnd(), L"请选择要修改的用户", MB_ICONERROR);
        return;
    }
    CUserInfoDlg dialog;
    dialog.initialQq = Cell(row, 0);
    dialog.initialNick = Cell(row, 1);
    dialog.loadByQq = true;
    if (dialog.Run(::GetAncestor(hwnd(), GA_ROOT)) != IDOK) {
        return;
    }
    ListView_SetItemText(list(), row, 0, const_cast<wchar_t*>(dialog.savedQq.c_str()));
    const std::wstring cells[6] = {dialog.savedQq,     dialog.savedNick,  dialog.savedCompany,
                                   dialog.savedMobile, dialog.savedEmail, dialog.savedRemark};
    setCells(row, cells);
}

void CRightUserListDlg::deleteCustomer() {
    const int row = SelectedRow();
    if (row < 0) {
        quillet::win::messageBox(hwnd(), L"请选择要修改的用户", MB_ICONERROR);
        return;
    }
    if (!win::askYesNo(
            hwnd(),
            L"确定要删除选中客户信息吗？\n删除后该客户下所有备注信息将被清空，且不可恢复!")) {
        return;
    }
    if (DataStore* store = quillet::win::app().store) {
        store->deleteCustomer(UserIdAt(row));
    }
    frame_.Notes().Empty();
    ListView_DeleteItem(list(), row);
}

void CRightUserListDlg::addNote() {
    HWND root = ::GetAncestor(hwnd(), GA_ROOT);
    const int row = SelectedRow();
    if (row >= 0) {
        win::loadRichEdit();
        CUserRemarkInfoDlg dialog;
        dialog.customerUserId = UserIdAt(row);
        dialog.Run(root);
        showNotesOf(row);
        return;
    }
    quillet::win::CBindQQDlg bind;
    if (bind.Run(root) != IDOK) {
        return;
    }
    win::loadRichEdit();
    CUserRemarkInfoDlg dialog;
    dialog.customerNick = bind.bindNick;
    dialog.customerQq = bind.bindQq;
    dialog.Run(root);
}

void CRightUserListDlg::chat() {
    const int row = SelectedRow();
    if (row < 0) {
        quillet::win::messageBox(hwnd(), L"请选择要聊天的QQ用户", MB_ICONERROR);
        return;
    }
    win::openQqChat(Cell(row, 0));
}

std::optional<LRESULT> CRightUserListDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInit();
        return FALSE;
    case WM_SIZE:
        layout();
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->idFrom != static_cast<UINT_PTR>(kList)) {
            return std::nullopt;
        }
        if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            if ((change->uChanged & LVIF_STATE) && (change->uNewState & LVIS_FOCUSED) &&
                !(change->uOldState & LVIS_FOCUSED)) {
                showNotesOf(change->iItem);
            }
        } else if (header->code == NM_DBLCLK) {
            editCustomer();
        }
        return 0;
    }
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case 1021:
            addCustomer();
            return 0;
        case 1022:
            editCustomer();
            return 0;
        case 1023:
            deleteCustomer();
            return 0;
        case 1018:
            addNote();
            return 0;
        case 1019:
            frame_.Notes().EditSelected();
            return 0;
        case 1020:
            frame_.Notes().DeleteSelected();
            return 0;
        case 1024:
            chat();
            return 0;
        case IDOK:
        case IDCANCEL:
            ::PostMessageW(frame_.hwnd(), WM_COMMAND, LOWORD(wParam), 0);
            return 0;
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
