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

#include <algorithm>

namespace quillet::customer {

namespace {
// The only group id used by every meta list here, and the height of the button strip along the top
// of the category and customer panes.
constexpr int kGroup = 1;
constexpr int kButtonsHeight = 22;

// Gives the child the pane's full client width below the button strip. For example, a pane 300
// tall places the list at y 22 with height 278; the height is clamped at 0 for very short panes.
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
    // Rebuilds the list and both name maps from the store on every call; stale entries are dropped
    // first.
    list_.Clear();
    lowerNames_.clear();
    names_.clear();
    list_.AddGroup(win::makeGroup(kGroup, L"用户分类"));
    // A pseudo-category with id -1 always comes first. It is kept out of both maps, and rename and
    // remove refuse it.
    auto recent = std::make_unique<widgets::CFaqSortItem>();
    recent->id = -1;
    recent->name = L"【最近备注历史】";
    list_.AddItem(kGroup, std::move(recent));
    for (const CustomerCategory& c : loadCustomerCategories(quillet::win::app().store)) {
        auto item = std::make_unique<widgets::CFaqSortItem>();
        item->id = c.id;
        item->name = c.name;
        list_.AddItem(kGroup, std::move(item));
        // Keyed by the lowered name; if two stored categories lower to the same key, the later
        // one's id wins.
        lowerNames_[kb::lowerName(c.name)] = c.id;
        names_[c.id] = c.name;
    }
    const widgets::MetaListGroup* group = list_.FindGroup(kGroup);
    // Item 1 is the first stored category after the recent-notes entry, so a selection is made
    // only when one exists.
    if (group && group->items.size() > 1) {
        list_.SetSelection(0, 1, false);
    }
}

int CLeftUserSortDlg::CurrentCategory() const {
    const widgets::CMetaListItem* item = list_.GetSelectedItem();
    // Returns -1 both when nothing is selected and for the recent-notes entry.
    return item ? item->id : -1;
}

void CLeftUserSortDlg::add() {
    kb::CFaqSortAddDlg dialog(L"", lowerNames_);
    if (dialog.Run(hwnd()) != IDOK) {
        return;
    }
    DataStore* store = quillet::win::app().store;
    // -1 covers both a missing store and a failed insert; in either case the list and the maps
    // stay unchanged.
    const int id = store ? store->addCustomerCategory(wideToUtf8(dialog.Name())) : -1;
    if (id == -1) {
        return;
    }
    auto item = std::make_unique<widgets::CFaqSortItem>();
    item->id = id;
    item->name = dialog.Name();
    // The new category is appended without being selected, so the right pane keeps what it shows.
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
    // Cancelling, or keeping the same name, does nothing.
    if (dialog.Run(hwnd()) != IDOK || dialog.Name() == item->name) {
        return;
    }
    // Anything other than 1 counts as failure, and the maps and the item are then left alone.
    if (renameCustomerCategory(quillet::win::app().store, item->id, dialog.Name()) != 1) {
        quillet::win::messageBox(hwnd(), L"修改分类失败", MB_ICONERROR);
        return;
    }
    // The old key is erased before the item's name changes, because it is computed from that name.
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
    // The category with id 1 cannot be deleted.
    if (item->id == 1) {
        quillet::win::messageBox(hwnd(), L"默认分类，不能删除", MB_ICONERROR);
        return;
    }
    if (!win::askYesNo(hwnd(),
                       L"确定要删除选中分类吗？删除后该分类下所有用户信息将被移入默认分类")) {
        return;
    }
    // The id and name are read before the item leaves the list.
    const int id = item->id;
    lowerNames_.erase(kb::lowerName(item->name));
    names_.erase(id);
    list_.DeleteSelectedItem();
    // The store is updated after the list, and only when a store exists.
    if (DataStore* store = quillet::win::app().store) {
        store->deleteCustomerCategory(id);
    }
    // Whatever the list selects after the deletion is announced to the frame so that the right
    // pane follows it; with no selection the right pane keeps its old contents.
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
        // A starting rectangle only; WM_SIZE refits the list below the buttons.
        list_.Create(hwnd(), {0, kButtonsHeight, 150, 300}, kListId);
        // FALSE: focus is not set by the dialog manager.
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
        // Posted to the frame, which closes the whole manager.
        case IDCANCEL:
            ::PostMessageW(frame_.hwnd(), WM_COMMAND, LOWORD(wParam), 0);
            return 0;
        default:
            return std::nullopt;
        }
    case widgets::kMetaListNotify:
        // Code 0 reports a new selection, which is forwarded to the frame; code 1 opens rename,
        // except when wParam is -1.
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
    // Each call rebuilds the list with one group whose header comes from the mode and the row
    // count.
    const std::vector<NoteRow> rows = queryNotes(quillet::win::app().store, sql);
    list_.Clear();
    list_.AddGroup(win::makeGroup(kGroup, noteHeader(mode, rows.size())));
    bool first = true;
    for (const NoteRow& row : rows) {
        auto item = makeNoteItem(row);
        // Mode 1 is used for category and recent views, where the notes come from several
        // customers.
        item->showCustomer = mode == 1;
        // The third argument is true only for the first row.
        list_.AddItem(kGroup, std::move(item), first);
        first = false;
    }
}

void CRightUserRemarkListDlg::Empty() {
    list_.Clear();
    // The header for mode 0 with a count of zero.
    list_.AddGroup(win::makeGroup(kGroup, noteHeader(0, 0)));
}

void CRightUserRemarkListDlg::EditSelected() {
    // The note dialog is owned by the top-level frame, not by this pane. False here means no note
    // was selected.
    if (!EditSelectedNote(list_, ::GetAncestor(hwnd(), GA_ROOT))) {
        quillet::win::messageBox(hwnd(), L"请选择要修改的备注信息", MB_ICONERROR);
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
    // The store is updated first, then the item is removed; the list item goes away whatever
    // deleteNote reports.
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
            // Code 1 opens the editor on the selected note.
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
    // The list view holds no rows itself: cells come from source_ through the display-info,
    // find-item and cache-hint notifications handled in onMessage.
    ListView_SetExtendedListViewStyle(lv, LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
    // Column order must match the cells array in Cell().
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
    // The last column takes the width left after about 350 pixels, but never less than 60: a
    // client width of 700 gives 350, and 380 gives 60.
    ListView_SetColumnWidth(lv, 5, std::max(60L, r.right - 350));
}

int CRightUserListDlg::RowCount() const {
    return source_.Count();
}

int CRightUserListDlg::SelectedRow() const {
    const int row = ListView_GetNextItem(list(), -1, LVNI_SELECTED);
    // A selection outside the source's rows is reported as none.
    return row >= 0 && row < RowCount() ? row : -1;
}

std::wstring CRightUserListDlg::Cell(int row, int column) const {
    if (row < 0 || row >= RowCount()) {
        return {};
    }
    const CustomerRow& c = source_.Row(quillet::win::app().store, row);
    // Columns 0 to 5 follow the heading order; any other column yields an empty string.
    const std::wstring* cells[6] = {&c.qq, &c.nick, &c.company, &c.mobile, &c.email, &c.remark};
    return column >= 0 && column < 6 ? *cells[column] : std::wstring();
}

int CRightUserListDlg::UserIdAt(int row) const {
    return source_.UserIdAt(row);
}

void CRightUserListDlg::fillCell(NMLVDISPINFOW& info) const {
    // Nothing to do when no text is requested or there is no buffer.
    if (!(info.item.mask & LVIF_TEXT) || !info.item.pszText || info.item.cchTextMax <= 0) {
        return;
    }
    const std::wstring text = Cell(info.item.iItem, info.item.iSubItem);
    // One slot is kept for the terminator: with cchTextMax 4, "12345" is shown as "123".
    const std::size_t room = static_cast<std::size_t>(info.item.cchTextMax) - 1;
    const std::size_t n = std::min(text.size(), room);
    text.copy(info.item.pszText, n);
    info.item.pszText[n] = L'\0';
}

void CRightUserListDlg::resetRows(int select) {
    HWND lv = list();
    // While this is set, LVN_ITEMCHANGED does not load notes, so clearing and restoring the
    // selection does not query the store.
    resetting_ = true;
    ListView_SetItemState(lv, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
    // LVSICF_NOSCROLL keeps the current scroll position when the count changes.
    ListView_SetItemCountEx(lv, RowCount(), LVSICF_NOSCROLL);
    if (select >= 0 && select < RowCount()) {
        ListView_SetItemState(lv, select, LVIS_SELECTED | LVIS_FOCUSED,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    resetting_ = false;
    ::InvalidateRect(lv, nullptr, TRUE);
}

void CRightUserListDlg::ShowCustomers(const std::string& sql) {
    source_.Fill(quillet::win::app().store, sql);
    // resetRows suppresses the focus notification, so the first row's notes are loaded explicitly
    // below.
    resetRows(RowCount() == 0 ? -1 : 0);
    if (RowCount() == 0) {
        frame_.Notes().Empty();
        return;
    }
    ListView_EnsureVisible(list(), 0, FALSE);
    showNotesOf(0);
}

void CRightUserListDlg::showNotesOf(int row) {
    // Mode 0 is the single-customer view, so note items do not repeat the customer.
    frame_.Notes().ShowNotes(managerNotesSql(UserIdAt(row)), 0);
}

void CRightUserListDlg::addCustomer() {
    CUserInfoDlg dialog;
    if (dialog.Run(::GetAncestor(hwnd(), GA_ROOT)) != IDOK) {
        return;
    }
    // A new customer is listed only when it was saved into the category now shown; otherwise the
    // list is left as it is.
    if (dialog.savedCateId == frame_.Left().CurrentCategory()) {
        const std::vector<CustomerRow> rows = queryCustomers(
            quillet::win::app().store, " select * from T_Corvel_Customer_Info where qq = " +
                                           sqlQuote(wideToUtf8(dialog.savedQq)));
        if (!rows.empty()) {
            const int selected = SelectedRow();
            source_.InsertTop(rows);
            // The old selection moves down by the number of inserted rows: with row 3 selected and
            // one row added, row 4 is selected. The notes pane is not reloaded.
            resetRows(selected < 0 ? -1 : selected + static_cast<int>(rows.size()));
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
    // The row is checked again after the modal dialog returns, before the cached row is read.
    if (row >= RowCount()) {
        return;
    }
    // Only the six shown fields are overwritten in a copy of the cached row, and only that row is
    // repainted.
    CustomerRow c = source_.Row(quillet::win::app().store, row);
    c.qq = dialog.savedQq;
    c.nick = dialog.savedNick;
    c.company = dialog.savedCompany;
    c.mobile = dialog.savedMobile;
    c.email = dialog.savedEmail;
    c.remark = dialog.savedRemark;
    source_.Replace(row, std::move(c));
    ListView_RedrawItems(list(), row, row);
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
    // The notes pane is emptied and the row dropped even when there is no store; afterwards no row
    // is selected.
    if (DataStore* store = quillet::win::app().store) {
        store->deleteCustomer(UserIdAt(row));
    }
    frame_.Notes().Empty();
    source_.Erase(row);
    resetRows(-1);
}

void CRightUserListDlg::addNote() {
    HWND root = ::GetAncestor(hwnd(), GA_ROOT);
    const int row = SelectedRow();
    // With a customer selected, its notes are reloaded after the note dialog closes, whatever the
    // dialog returned.
    if (row >= 0) {
        win::loadRichEdit();
        CUserRemarkInfoDlg dialog;
        dialog.customerUserId = UserIdAt(row);
        dialog.Run(root);
        showNotesOf(row);
        return;
    }
    // With no selection, the bind dialog first asks for the QQ number and nickname; the notes pane
    // is not refreshed in this case.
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
    // The chat is opened with the QQ column of the selected row.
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
        // Only notifications from the customer list are handled here.
        if (header->idFrom != static_cast<UINT_PTR>(kList)) {
            return std::nullopt;
        }
        if (header->code == LVN_GETDISPINFOW) {
            fillCell(*reinterpret_cast<NMLVDISPINFOW*>(lParam));
        } else if (header->code == LVN_ODFINDITEMW) {
            // Typing in the list goes to the next row whose QQ number begins so.
            const auto* find = reinterpret_cast<const NMLVFINDITEMW*>(lParam);
            // Returns -1 (no match) unless a string search is requested; an exact match is asked
            // for when LVFI_PARTIAL is absent.
            if (!(find->lvfi.flags & (LVFI_STRING | LVFI_PARTIAL)) || !find->lvfi.psz) {
                return -1;
            }
            return source_.Find(find->iStart, find->lvfi.psz, !(find->lvfi.flags & LVFI_PARTIAL));
        } else if (header->code == LVN_ODCACHEHINT) {
            // The rows about to be painted, read in one statement.
            const auto* hint = reinterpret_cast<const NMLVCACHEHINT*>(lParam);
            source_.Load(quillet::win::app().store, hint->iFrom, hint->iTo);
        } else if (header->code == LVN_ITEMCHANGED) {
            const auto* change = reinterpret_cast<const NMLISTVIEW*>(lParam);
            // Notes load only when focus newly arrives on a real row outside resetRows, so
            // repeated change notifications for the same focused row do not reload them.
            if (!resetting_ && change->iItem >= 0 && (change->uChanged & LVIF_STATE) &&
                (change->uNewState & LVIS_FOCUSED) && !(change->uOldState & LVIS_FOCUSED)) {
                showNotesOf(change->iItem);
            }
        } else if (header->code == NM_DBLCLK) {
            // A double click edits the selected customer.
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
            // The note buttons of this pane act on the notes pane.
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
