// CUserRemarkInfoDlg: writes new notes for one customer, that customer's notes below.
#pragma once

#include "app/win/dialog_win.h"
#include "customer_ui/customer_forms.h"
#include "widgets/hyperlink_win.h"
#include "widgets/meta_list_box_win.h"

#include <string>

namespace quillet::customer {

class CUserRemarkInfoDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 202;
    static constexpr int kListId = 1040;

    // A modeless window that deletes itself when it closes (the panel's way).
    static CUserRemarkInfoDlg* OpenModeless(const std::wstring& qq, const std::wstring& nick);
    // Modal (the note manager's way).
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }

    std::wstring customerQq;
    std::wstring customerNick;
    int customerUserId = -1;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onFinalMessage() override;

private:
    void onInit();
    void reload();
    void showLabel();
    void addNote();
    void openCustomer();
    void pickCustomer();
    void editNote();
    void close(int id);
    void paintFrames(HDC dc);

    NewNoteForm form_;
    widgets::CMetaListBox notes_;
    widgets::CMyHyperLink customerLink_;
    widgets::CMyHyperLink othersLink_;
    widgets::CMyHyperLink findLink_;
    bool selfDelete_ = false;
};

} // namespace quillet::customer
