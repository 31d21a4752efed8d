// The customer dialog: loading a record, saving it by QQ number, its notes.
#include "customer_ui/win/user_info_dlg_win.h"

#include "customer_ui/win/add_sort_dlg_win.h"
#include "customer_ui/win/dialog_helpers_win.h"
#include "customer_ui/win/remark_edit_dlg_win.h"
#include "platform/text.h"
#include "store/data_store.h"
#include "widgets/hyperlink_win.h"

namespace quillet::customer {

namespace {
enum : int {
    kNick = 1009,
    kQq = 1010,
    kMobile = 1011,
    kEmail = 1013,
    kRemark = 1014,
    kAddCategory = 1015,
    kSave = 1016,
    kName = 1023,
    kGender = 1024,
    kCompany = 1025,
    kCategory = 1026,
};
constexpr int kGroup = 1;
} // namespace

// Fills the form in a set order: the given nick and QQ first, then the category and gender lists,
// then the note list, and last the stored record, which overwrites whatever fields it has. The
// category combo and categoryIds_ are filled in the same loop, so combo position i holds the
// category whose id is categoryIds_[i]; save() relies on this to turn a selection back into an id.
void CUserInfoDlg::onInit() {
    HWND dlg = hwnd();
    DataStore* store = quillet::win::app().store;
    win::setControlText(dlg, kNick, initialNick);
    win::setControlText(dlg, kQq, initialQq);
    for (const CustomerCategory& c : loadCustomerCategories(store)) {
        ::SendDlgItemMessageW(dlg, kCategory, CB_ADDSTRING, 0,
                              reinterpret_cast<LPARAM>(c.name.c_str()));
        categoryIds_.push_back(c.id);
        categoryNames_.insert(c.name);
    }
    // Selects the first category by default. With no categories nothing is selected, so
    // CB_GETCURSEL later gives -1 and save() stores category 0.
    if (!categoryIds_.empty()) {
        ::SendDlgItemMessageW(dlg, kCategory, CB_SETCURSEL, 0, 0);
    }
    for (const wchar_t* gender : kGenders) {
        ::SendDlgItemMessageW(dlg, kGender, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(gender));
    }

    RECT client{};
    ::GetClientRect(dlg, &client);
    // The note list fills the client area below a fixed top of 235 pixels, inset 5 pixels on every
    // other side.
    RECT listRect{client.left + 5, 235, client.right - 5, client.bottom - 5};
    win::setUpNoteList(notes_, kNoteListId);
    notes_.Create(dlg, listRect, kNoteListId);
    // A placeholder group that loadNotes replaces once a record is found.
    notes_.AddGroup(win::makeGroup(kGroup, noteHeader(0, 0)));

    // The nick is tried first. The QQ number is used only when loadByQq is set and the nick was
    // empty or matched nothing.
    std::optional<CustomerRecord> record;
    if (!initialNick.empty()) {
        record = loadCustomerByNick(store, initialNick);
    }
    if (!record && loadByQq && !initialQq.empty()) {
        record = loadCustomerByQq(store, initialQq);
    }
    if (record) {
        // Replaces the caller's number with the stored one, so initialQq reflects the record that
        // was loaded.
        initialQq = record->qq;
        win::setControlText(dlg, kQq, record->qq);
        win::setControlText(dlg, kNick, record->nick);
        win::setControlText(dlg, kName, record->name);
        win::setControlText(dlg, kMobile, record->mobile);
        win::setControlText(dlg, kEmail, record->email);
        win::setControlText(dlg, kRemark, record->remark);
        win::setControlText(dlg, kCompany, record->company);
        // An unknown cateId leaves index at 0, the first category, and with duplicate ids the last
        // match wins; for example, ids {3, 7, 9} with cateId 7 select index 1.
        int index = 0;
        for (std::size_t i = 0; i < categoryIds_.size(); ++i) {
            if (categoryIds_[i] == record->cateId) {
                index = static_cast<int>(i);
            }
        }
        ::SendDlgItemMessageW(dlg, kCategory, CB_SETCURSEL, index, 0);
        ::SendDlgItemMessageW(dlg, kGender, CB_SETCURSEL, genderIndex(record->gender), 0);
        // Notes are looked up by the record's nick, not by the nick the caller passed.
        loadNotes(record->nick);
    }
    addLink_.Attach(::GetDlgItem(dlg, kAddCategory));
}

// Returns early without a store or a live connection, which leaves the placeholder group in place.
// Otherwise it clears the list and rebuilds the group, so calling it again does not duplicate
// rows.
void CUserInfoDlg::loadNotes(const std::wstring& nick) {
    DataStore* store = quillet::win::app().store;
    if (!store || !store->connection()) {
        return;
    }
    const int id = store->findCustomerIdByNick(wideToUtf8(nick));
    const std::vector<NoteRow> rows = queryNotes(store, customerNotesSql(id));
    notes_.Clear();
    notes_.AddGroup(win::makeGroup(kGroup, L"用户备注"));
    for (const NoteRow& row : rows) {
        notes_.AddItem(kGroup, makeNoteItem(row));
    }
}

// The add dialog receives categoryNames_ by pointer, holding the names already in the combo. A
// missing store or a store result of -1 shows an error and leaves the combo unchanged.
void CUserInfoDlg::addCategory() {
    CAddSortDlg dialog(L"", &categoryNames_);
    if (dialog.Run(hwnd()) != IDOK) {
        return;
    }
    DataStore* store = quillet::win::app().store;
    const int id = store ? store->addCustomerCategory(wideToUtf8(dialog.categoryName)) : -1;
    if (id == -1) {
        quillet::win::messageBox(hwnd(), L"新增分类失败", MB_ICONERROR);
        return;
    }
    // CB_ADDSTRING returns the new item's position, and the id is appended at the end of
    // categoryIds_. The two stay aligned only while the combo adds items at the end, as onInit
    // also assumes.
    const LRESULT index = ::SendDlgItemMessageW(
        hwnd(), kCategory, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(dialog.categoryName.c_str()));
    categoryIds_.push_back(id);
    ::SendDlgItemMessageW(hwnd(), kCategory, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    categoryNames_.insert(dialog.categoryName);
}

// Builds the record from every field, with gender taken as the combo's text. The saved* members
// are copied only when the store reports success, so a caller reading them after IDOK sees exactly
// what was stored. The message is shown in both cases, before the dialog ends.
void CUserInfoDlg::save() {
    HWND dlg = hwnd();
    CustomerRecord r;
    r.nick = win::controlText(dlg, kNick);
    r.qq = win::controlText(dlg, kQq);
    r.name = win::controlText(dlg, kName);
    r.mobile = win::controlText(dlg, kMobile);
    r.email = win::controlText(dlg, kEmail);
    r.remark = win::controlText(dlg, kRemark);
    r.gender = win::controlText(dlg, kGender);
    r.company = win::controlText(dlg, kCompany);
    // Any selection outside categoryIds_, including -1 when nothing is selected, stores category
    // 0.
    const LRESULT sel = ::SendDlgItemMessageW(dlg, kCategory, CB_GETCURSEL, 0, 0);
    r.cateId = sel >= 0 && static_cast<std::size_t>(sel) < categoryIds_.size()
                   ? categoryIds_[static_cast<std::size_t>(sel)]
                   : 0;
    const SaveResult result = saveCustomer(quillet::win::app().store, r);
    if (result.saved) {
        savedQq = r.qq;
        savedNick = r.nick;
        savedName = r.name;
        savedMobile = r.mobile;
        savedEmail = r.email;
        savedRemark = r.remark;
        savedGender = r.gender;
        savedCompany = r.company;
        savedCateId = r.cateId;
    }
    win::showMessage(dlg, result.message);
    if (result.focusQq) {
        ::SetFocus(::GetDlgItem(dlg, kQq));
    }
    if (result.saved) {
        endDialog(IDOK);
    }
}

void CUserInfoDlg::editNote(int) {
    EditSelectedNote(notes_, hwnd());
}

// IDOK goes to save() just like the Save button, so Enter only closes the dialog through a
// successful save. Notification code 1 from the note list opens the selected note for editing.
std::optional<LRESULT> CUserInfoDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInit();
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kAddCategory:
            addCategory();
            return 0;
        case kSave:
        case IDOK:
            save();
            return 0;
        case IDCANCEL:
            endDialog(IDCANCEL);
            return 0;
        default:
            return std::nullopt;
        }
    case widgets::kMetaListNotify:
        if (HIWORD(lParam) == 1) {
            editNote(static_cast<int>(wParam));
        }
        return 0;
    // The note list was created by hand in onInit, so it is destroyed here. Returning nullopt lets
    // the base class handle WM_DESTROY as well.
    case WM_DESTROY:
        if (notes_.hwnd()) {
            ::DestroyWindow(notes_.hwnd());
        }
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
