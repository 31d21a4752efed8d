// The note editor: text, importance and reminder of one note; its deletion.
#include "customer_ui/win/remark_edit_dlg_win.h"

#include "customer_ui/customer_forms.h"
#include "customer_ui/win/dialog_helpers_win.h"
#include "platform/text.h"
#include "store/data_store.h"
#include "widgets/meta_list.h"
#include "widgets/meta_list_box_win.h"

namespace quillet::customer {

namespace {
enum : int {
    kText = 1001,
    kImportant = 1003,
    kDate = 1004,
    kTime = 1005,
    kRemind = 1006,
    kCustomer = 1007,
    kChat = 1027,
    // This is the command id of the delete button.
    kDelete = 3,
};

// The dialog is centred over its parent when the parent is visible, otherwise over the work area.
// For example, an area from 0 to 800 and a width of 400 give x = 200. Only the position changes:
// no size, Z order or activation.
void centreOverParent(HWND dialog) {
    HWND parent = ::GetParent(dialog);
    RECT area{};
    if (parent && ::IsWindowVisible(parent)) {
        ::GetWindowRect(parent, &area);
    } else {
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    }
    RECT r{};
    ::GetWindowRect(dialog, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    ::SetWindowPos(dialog, nullptr, area.left + (area.right - area.left - w) / 2,
                   area.top + (area.bottom - area.top - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}
} // namespace

void CRemarkEditDlg::onInit() {
    win::initCommonControls();
    centreOverParent(hwnd());
    // The chat link is attached even with no note, and then the fields keep the template's
    // defaults.
    chatLink_.Attach(::GetDlgItem(hwnd(), kChat));
    if (!item_) {
        return;
    }
    win::setControlText(hwnd(), kCustomer, item_->qq);
    win::setControlText(hwnd(), kText, item_->remark);
    // Only an important value of exactly 1 checks the box. The pickers are set only when the
    // stored reminder text parses; otherwise they keep their own value.
    win::setChecked(hwnd(), kImportant, item_->important == 1);
    win::setChecked(hwnd(), kRemind, !item_->notifyTime.empty());
    LocalTime when;
    if (parseDateTime(wideToUtf8(item_->notifyTime), when)) {
        win::setPickerTime(hwnd(), kDate, when);
        win::setPickerTime(hwnd(), kTime, when);
    }
    // This runs last, so the pickers' enabled state matches the reminder box just set.
    enableReminderTime();
}

// The date and time are chosen only for a note that reminds, as in the new-note window.
void CRemarkEditDlg::enableReminderTime() {
    const BOOL on = win::isChecked(hwnd(), kRemind) ? TRUE : FALSE;
    ::EnableWindow(::GetDlgItem(hwnd(), kDate), on);
    ::EnableWindow(::GetDlgItem(hwnd(), kTime), on);
}

void CRemarkEditDlg::save() {
    if (!item_) {
        quillet::win::messageBox(hwnd(), L"请选择一个备注信息。", MB_ICONINFORMATION);
        return;
    }
    // The pickers are read even when the reminder is off; saveEditedNote receives the flag and
    // decides what is stored.
    NoteRow note = noteOf(*item_);
    const LocalTime chosen =
        combineDateTime(win::pickerTime(hwnd(), kDate), win::pickerTime(hwnd(), kTime));
    const NoteSave result = saveEditedNote(
        quillet::win::app().store, note, win::controlText(hwnd(), kText),
        win::isChecked(hwnd(), kImportant), win::isChecked(hwnd(), kRemind), chosen, localNow());
    if (!result.saved) {
        win::showMessage(hwnd(), result.message);
        return;
    }
    // On success the new values are copied back into the list item, so a repaint of that item
    // shows them. On failure the dialog stays open with the message.
    item_->remark = note.remark;
    item_->important = note.important;
    item_->notifyTime = note.notifyDateTime;
    item_->date = note.updateDate;
    endDialog(IDOK);
}

// When the operator answers No, the dialog still ends with IDOK and deleted stays unset, so the
// caller only repaints the item.
void CRemarkEditDlg::remove() {
    if (item_ && win::askYesNo(hwnd(), L"确定要删除该备注吗？删除后该备注被清除")) {
        deleteNote(quillet::win::app().store, item_->id);
        deleted = 1;
    }
    endDialog(IDOK);
}

std::optional<LRESULT> CRemarkEditDlg::onMessage(UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        onInit();
        return TRUE;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            save();
            return 0;
        case kDelete:
            remove();
            return 0;
        case IDCANCEL:
            endDialog(IDCANCEL);
            return 0;
        case kRemind:
            // Clicking the reminder box enables or disables the date and time pickers to match.
            enableReminderTime();
            return 0;
        case kChat:
            if (item_) {
                win::openQqChat(item_->qq);
            }
            return 0;
        default:
            return std::nullopt;
        }
    default:
        return std::nullopt;
    }
}

// The result is false only when the selection is not a note item, and true even when the editor
// was cancelled. After IDOK the item is removed if it was deleted, otherwise repainted with the
// values save() wrote into it.
bool EditSelectedNote(widgets::CMetaListBox& notes, HWND owner) {
    auto* item = dynamic_cast<widgets::CRemarkListItem*>(notes.GetSelectedItem());
    if (!item) {
        return false;
    }
    CRemarkEditDlg editor(item);
    if (editor.Run(owner) != IDOK) {
        return true;
    }
    if (editor.deleted) {
        notes.DeleteSelectedItem();
    } else {
        notes.InvalidateItem(*item);
    }
    return true;
}

} // namespace quillet::customer
