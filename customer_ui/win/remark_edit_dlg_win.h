// CRemarkEditDlg: edits or deletes one existing note.
#pragma once

#include "app/win/dialog_win.h"
#include "widgets/hyperlink_win.h"

namespace quillet::widgets {
class CMetaListBox;
class CRemarkListItem;
} // namespace quillet::widgets

namespace quillet::customer {

class CRemarkEditDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 203;

    // The item belongs to the opener's list; it takes the saved values.
    explicit CRemarkEditDlg(widgets::CRemarkListItem* item) : item_(item) {}
    // 1: saved, or deleted (deleted = 1); 2: nothing changed.
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }

    int deleted = 0;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInit();
    void save();
    void remove();
    void enableReminderTime();

    widgets::CRemarkListItem* item_;
    widgets::CMyHyperLink chatLink_;
};

// Opens the note editor on the list's selected note; afterwards the list drops the note when it
// was deleted and redraws it when it was changed. False when no note is selected.
bool EditSelectedNote(widgets::CMetaListBox& notes, HWND owner);

} // namespace quillet::customer
