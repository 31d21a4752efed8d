// CUserInfoDlg: one customer record, created or edited, with that customer's notes.
#pragma once

#include "app/win/dialog_win.h"
#include "customer_ui/customer_forms.h"
#include "widgets/hyperlink_win.h"
#include "widgets/meta_list_box_win.h"

#include <set>
#include <string>
#include <vector>

namespace quillet::customer {

class CUserInfoDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 212;
    static constexpr int kNoteListId = 1040;

    // 1 when saved (the saved values are then filled in).
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }

    std::wstring initialNick;
    std::wstring initialQq;
    // Load the record by QQ number when the nick finds none (or none is given).
    bool loadByQq = false;

    std::wstring savedQq, savedNick, savedName, savedMobile, savedEmail, savedRemark, savedGender,
        savedCompany;
    int savedCateId = -1;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInit();
    void addCategory();
    void save();
    void loadNotes(const std::wstring& nick);
    void editNote(int noteId);

    std::vector<int> categoryIds_;
    std::set<std::wstring> categoryNames_;
    widgets::CMetaListBox notes_;
    widgets::CMyHyperLink addLink_;
};

} // namespace quillet::customer
