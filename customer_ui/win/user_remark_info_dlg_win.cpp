// The new-note window: add notes, see the customer's notes, switch to another customer.
#include "customer_ui/win/user_remark_info_dlg_win.h"

#include "customer_ui/win/dialog_helpers_win.h"
#include "customer_ui/win/notify_dlg_win.h"
#include "customer_ui/win/remark_edit_dlg_win.h"
#include "customer_ui/win/remark_view_dlg_win.h"
#include "customer_ui/win/user_info_dlg_win.h"
#include "customer_ui/win/user_list_dlg_win.h"
#include "platform/text.h"
#include "platform/win/handles_win.h"
#include "store/data_store.h"

namespace quillet::customer {

namespace {
enum : int {
    kAdd = 1002,
    kImportant = 1003,
    kDate = 1004,
    kTime = 1005,
    kRemind = 1006,
    kCustomer = 1007,
    kOthers = 1012,
    kFind = 1013,
    kText = 1030,
};
constexpr int kGroup = 1;
// The colour of the frames paintFrames draws around the text box and the note list.
constexpr COLORREF kFrameColour = RGB(124, 160, 206);
} // namespace

// Loads the rich edit library and common controls first, so the window classes the template uses
// exist. selfDelete_ makes onFinalMessage free the object; if creation fails the object is deleted
// here and nullptr is returned.
CUserRemarkInfoDlg* CUserRemarkInfoDlg::OpenModeless(const std::wstring& qq,
                                                     const std::wstring& nick) {
    win::loadRichEdit();
    win::initCommonControls();
    auto* dialog = new CUserRemarkInfoDlg;
    dialog->customerQq = qq;
    dialog->customerNick = nick;
    dialog->selfDelete_ = true;
    HWND window = dialog->createModeless(nullptr, kTemplate);
    if (!window) {
        delete dialog;
        return nullptr;
    }
    win::registerWindow(window);
    ::ShowWindow(window, SW_SHOW);
    ::SetForegroundWindow(window);
    return dialog;
}

// The form is seeded from the public fields and opened against the store. showLabel then copies
// the form's resolved customer back before the notes load. The reminder box starts unticked and
// the date and time pickers start disabled; the kRemind handler keeps them in step.
void CUserRemarkInfoDlg::onInit() {
    HWND dlg = hwnd();
    RECT client{};
    ::GetClientRect(dlg, &client);
    win::setUpNoteList(notes_, kListId);
    notes_.Create(dlg, {client.left + 5, 205, client.right - 5, client.bottom - 5}, kListId);
    notes_.AddGroup(win::makeGroup(kGroup, noteHeader(0, 0)));
    ::SendDlgItemMessageW(dlg, kText, WM_SETFONT,
                          reinterpret_cast<WPARAM>(::GetStockObject(DEFAULT_GUI_FONT)), TRUE);

    form_.qq = customerQq;
    form_.nick = customerNick;
    form_.userId = customerUserId;
    form_.Open(quillet::win::app().store);
    showLabel();
    reload();

    customerLink_.Attach(::GetDlgItem(dlg, kCustomer));
    win::addToolTip(dlg, kCustomer, L"点击查看用户详情");
    othersLink_.Attach(::GetDlgItem(dlg, kOthers));
    findLink_.Attach(::GetDlgItem(dlg, kFind));
    win::setChecked(dlg, kRemind, false);
    ::EnableWindow(::GetDlgItem(dlg, kDate), FALSE);
    ::EnableWindow(::GetDlgItem(dlg, kTime), FALSE);
    ::SetFocus(::GetDlgItem(dlg, kText));
}

void CUserRemarkInfoDlg::showLabel() {
    customerQq = form_.qq;
    customerNick = form_.nick;
    customerUserId = form_.userId;
    win::setControlText(hwnd(), kCustomer, form_.Label());
}

void CUserRemarkInfoDlg::reload() {
    DataStore* store = quillet::win::app().store;
    // userId -1 means no customer has been resolved yet, and the list keeps whatever group it has.
    if (!store || !store->connection() || form_.userId == -1) {
        return;
    }
    notes_.Clear();
    notes_.AddGroup(win::makeGroup(kGroup, form_.GroupName()));
    for (const NoteRow& row : form_.Notes(store)) {
        notes_.AddItem(kGroup, makeNoteItem(row));
    }
}

// The date and time pickers are combined into one time and passed even when the reminder is
// unticked; the form receives both the flag and the time.
void CUserRemarkInfoDlg::addNote() {
    HWND dlg = hwnd();
    const LocalTime chosen =
        combineDateTime(win::pickerTime(dlg, kDate), win::pickerTime(dlg, kTime));
    const int before = form_.userId;
    const NewNoteForm::Added added =
        form_.Add(quillet::win::app().store, win::controlText(dlg, kText),
                  win::isChecked(dlg, kImportant), win::isChecked(dlg, kRemind), chosen);
    if (!added.note) {
        win::showMessage(dlg, added.message);
        return;
    }
    // A change in userId means the form resolved a customer during Add, so the label and the whole
    // list are refreshed. Otherwise only the new note is appended.
    if (before != form_.userId) {
        showLabel();
        reload(); // the customer was found or created just now
    } else {
        notes_.AddItem(kGroup, makeNoteItem(*added.note));
    }
    // The text box rectangle is mapped to screen coordinates so the notification window can cover
    // it. The text is cleared only after that window returns.
    RECT over = win::childRect(dlg, kText);
    ::MapWindowPoints(dlg, nullptr, reinterpret_cast<POINT*>(&over), 2);
    CNotifyDlg flash(over);
    flash.Run(dlg);
    win::setControlText(dlg, kText, L"");
    ::SetFocus(::GetDlgItem(dlg, kText));
}

void CUserRemarkInfoDlg::openCustomer() {
    CUserInfoDlg dialog;
    dialog.initialQq = form_.qq;
    dialog.initialNick = form_.nick;
    dialog.loadByQq = true;
    if (dialog.Run(hwnd()) != IDOK) {
        return;
    }
    DataStore* store = quillet::win::app().store;
    // The saved nick may differ from the old one, so the id is looked up again; without a store it
    // is -1.
    const int id = store ? store->findCustomerIdByNick(wideToUtf8(dialog.savedNick)) : -1;
    form_.SwitchTo(store, id, dialog.savedQq, dialog.savedNick);
    showLabel();
    reload();
}

void CUserRemarkInfoDlg::pickCustomer() {
    CUserListDlg picker;
    picker.pickedQq = form_.qq;
    picker.pickedNick = form_.nick;
    if (picker.Run(hwnd()) != IDOK) {
        return;
    }
    form_.Pick(quillet::win::app().store, picker.pickedUserId, picker.pickedQq, picker.pickedNick);
    showLabel();
    // The list is reset before reload because reload returns early when userId is -1. Without
    // this, the previous customer's notes would stay on screen.
    notes_.Clear();
    notes_.AddGroup(win::makeGroup(kGroup, noteHeader(0, 0)));
    reload();
}

void CUserRemarkInfoDlg::editNote() {
    EditSelectedNote(notes_, hwnd());
}

// A modal run ends through endDialog. The modeless window unregisters and destroys itself, and
// WM_DESTROY then calls unregisterWindow again.
void CUserRemarkInfoDlg::close(int id) {
    if (isModal()) {
        endDialog(id);
        return;
    }
    win::unregisterWindow(hwnd());
    ::DestroyWindow(hwnd());
}

// Each frame is drawn 2 pixels outside its control, in dialog client coordinates. Controls that
// are not created yet are skipped, and UniqueBrush releases the brush on return.
void CUserRemarkInfoDlg::paintFrames(HDC dc) {
    quillet::win::UniqueBrush brush(::CreateSolidBrush(kFrameColour));
    for (HWND control : {::GetDlgItem(hwnd(), kText), notes_.hwnd()}) {
        if (!control) {
            continue;
        }
        RECT r{};
        ::GetWindowRect(control, &r);
        ::MapWindowPoints(nullptr, hwnd(), reinterpret_cast<POINT*>(&r), 2);
        ::InflateRect(&r, 2, 2);
        ::FrameRect(dc, &r, brush.get());
    }
}

std::optional<LRESULT> CUserRemarkInfoDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInit();
        // FALSE because onInit already put focus in the text box.
        return FALSE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case kAdd:
            addNote();
            return 0;
        case IDOK:
        case IDCANCEL:
            close(LOWORD(wParam));
            return 0;
        case kRemind: {
            const BOOL on = win::isChecked(hwnd(), kRemind) ? TRUE : FALSE;
            ::EnableWindow(::GetDlgItem(hwnd(), kDate), on);
            ::EnableWindow(::GetDlgItem(hwnd(), kTime), on);
            return 0;
        }
        case kCustomer:
            openCustomer();
            return 0;
        case kFind:
            pickCustomer();
            return 0;
        case kOthers:
            CRemarkViewDlg::OpenNew();
            return 0;
        default:
            return std::nullopt;
        }
    case widgets::kMetaListNotify:
        if (HIWORD(lParam) == 1) {
            editNote();
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd(), &ps);
        paintFrames(dc);
        ::EndPaint(hwnd(), &ps);
        return 0;
    }
    case WM_DESTROY:
        notes_.Clear();
        if (notes_.hwnd()) {
            ::DestroyWindow(notes_.hwnd());
        }
        win::unregisterWindow(hwnd());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

// Only OpenModeless sets selfDelete_. A dialog run through Run is owned by its caller and is not
// deleted here.
void CUserRemarkInfoDlg::onFinalMessage() {
    if (selfDelete_) {
        delete this;
    }
}

} // namespace quillet::customer
