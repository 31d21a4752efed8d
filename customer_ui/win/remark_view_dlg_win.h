// CRemarkViewDlg: the note manager: categories, their customers, a customer's notes, search
// and export. Its panes: CLeftUserSortDlg, CRightUserListDlg, CRightUserRemarkListDlg.
#pragma once

#include "app/win/dialog_win.h"
#include "customer_ui/customer_forms.h"
#include "widgets/meta_list_box_win.h"
#include "widgets/splitter_win.h"

#include <commctrl.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace quillet::customer {

class CRemarkViewDlg;

// Left: the customer categories.
class CLeftUserSortDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 219;
    static constexpr int kListId = 1040;
    explicit CLeftUserSortDlg(CRemarkViewDlg& frame) : frame_(frame) {}
    void Load();
    int CurrentCategory() const;
    widgets::CMetaListBox& List() { return list_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void add();
    void rename();
    void remove();
    void layout();
    CRemarkViewDlg& frame_;
    widgets::CMetaListBox list_;
    std::map<std::wstring, int> lowerNames_;
    std::map<int, std::wstring> names_;
};

// Bottom right: the notes of one customer or of a search.
class CRightUserRemarkListDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 222;
    static constexpr int kListId = 1041;
    void ShowNotes(const std::string& sql, int mode);
    void Empty();
    void EditSelected();
    void DeleteSelected();
    widgets::CMetaListBox& List() { return list_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    widgets::CMetaListBox list_;
};

// Top right: the customers, with the customer and note buttons.
class CRightUserListDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 220;
    static constexpr int kList = 1016;
    explicit CRightUserListDlg(CRemarkViewDlg& frame) : frame_(frame) {}
    void ShowCustomers(const std::string& sql);
    int RowCount() const;
    // The selected row's index, or -1.
    int SelectedRow() const;
    std::wstring Cell(int row, int column) const;
    int UserIdAt(int row) const;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInit();
    void layout();
    // The list view holds no rows of its own: it asks for the cells it paints.
    void fillCell(NMLVDISPINFOW& info) const;
    // Tells the list view how many rows there are now; `select` (or none: -1) is the selected
    // and focused row afterwards. Selection changes made here show no notes.
    void resetRows(int select);
    void showNotesOf(int row);
    void addCustomer();
    void editCustomer();
    void deleteCustomer();
    void addNote();
    void chat();
    HWND list() const { return ::GetDlgItem(hwnd(), kList); }
    CRemarkViewDlg& frame_;
    // Rows are read when shown; reading changes no row, so const members may do it.
    mutable CustomerListSource source_;
    bool resetting_ = false;
};

class CRemarkViewDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 223;
    static constexpr UINT kCategoryChosen = WM_USER + 1001;
    static constexpr int kSearchBarHeight = 27;

    // A new note manager window (each command opens another one).
    static CRemarkViewDlg* OpenNew();

    CLeftUserSortDlg& Left() { return left_; }
    CRightUserListDlg& Customers() { return customers_; }
    CRightUserRemarkListDlg& Notes() { return notes_; }
    // Customers and notes both shown, or the notes alone.
    void ShowCustomers(const std::string& sql);
    void ShowNotes(const std::string& sql, int mode);

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onFinalMessage() override { delete this; }

private:
    CRemarkViewDlg()
        : left_(*this), customers_(*this), splitter_(true, kBar), right_(false, kBar) {}
    void onInit();
    void layout(int width, int height);
    void showCategory(int cateId);
    void search();
    void exportNotes();
    void close();

    CLeftUserSortDlg left_;
    CRightUserListDlg customers_;
    CRightUserRemarkListDlg notes_;
    static constexpr int kBar = 8;
    widgets::CMySplitterImpl splitter_; // CUserManageView: categories beside the right pane
    widgets::CMySplitterImpl right_;    // CUserRemarkManageView: customers over notes
};

} // namespace quillet::customer
