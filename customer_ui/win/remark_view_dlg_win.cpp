// The note manager's frame: the search bar, the split view, search and export.
#include "customer_ui/win/remark_view_dlg_win.h"

#include "customer_ui/win/dialog_helpers_win.h"
#include "platform/text.h"
#include "store/data_store.h"
#include "store/xlsx_writer.h"
#include "store/xml_spreadsheet.h"

#include <commdlg.h>
#include <shellapi.h>

namespace quillet::customer {

namespace {
// Control ids of the search bar in this frame's template, plus the ids given to the two splitters
// created in code; the pane dialogs reuse some of these numbers for their own, unrelated controls.
enum : int {
    kRange = 1009,
    kKind = 1010,
    kFind = 1008,
    kExport = 1017,
    kStart = 1022,
    kEnd = 1023,
    kKeyword = 1025,
    kTimed = 1031,
    kSplitterId = 1050,
    kRightSplitterId = 1051,
};
// Starting splitter positions in pixels: the width of the categories column and the height of the
// customer pane above the notes.
constexpr int kLeftWidth = 150;
constexpr int kTopPaneHeight = 150;

// Strings are appended in call order, so the order of calls fixes each entry's index, and search()
// passes that index on as an integer.
void addComboText(HWND dialog, int id, const wchar_t* text) {
    ::SendDlgItemMessageW(dialog, id, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
}

// Keeps only year, month and day, so the search receives whole dates whatever time the picker
// holds.
DateOnly dateOf(const LocalTime& t) {
    return {t.year, t.month, t.day};
}
} // namespace

// The frame lives on the heap with no owner window and is never deleted by the caller: on creation
// failure it is deleted here and null is returned, and otherwise onFinalMessage deletes it. Each
// call makes a separate window.
CRemarkViewDlg* CRemarkViewDlg::OpenNew() {
    win::initCommonControls();
    auto* dialog = new CRemarkViewDlg;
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

// Order matters: the splitter windows must exist before the panes that use them as parents, the
// panes must exist before SetPanes, and categories must be loaded before showCategory reads the
// selection.
void CRemarkViewDlg::onInit() {
    HWND dlg = hwnd();
    // Entry 0 and entry 1 of each combo become the values 0 and 1 of NoteSearch::kind and
    // NoteSearch::range.
    addComboText(dlg, kKind, L"查找备注");
    addComboText(dlg, kKind, L"查找用户");
    ::SendDlgItemMessageW(dlg, kKind, CB_SETCURSEL, 0, 0);
    addComboText(dlg, kRange, L"所有用户");
    addComboText(dlg, kRange, L"当前分类");
    ::SendDlgItemMessageW(dlg, kRange, CB_SETCURSEL, 0, 0);

    RECT client{};
    ::GetClientRect(dlg, &client);
    // The outer splitter fills the client area below the search bar; later resizes go through
    // layout().
    splitter_.Create(dlg, {0, kSearchBarHeight, client.right, client.bottom}, kSplitterId);
    // The customer and note panes are children of right_, which is itself a child of splitter_,
    // giving categories beside (customers over notes).
    right_.Create(splitter_.hwnd(), {0, 0, 10, 10}, kRightSplitterId);
    left_.createModeless(splitter_.hwnd(), CLeftUserSortDlg::kTemplate);
    customers_.createModeless(right_.hwnd(), CRightUserListDlg::kTemplate);
    notes_.createModeless(right_.hwnd(), CRightUserRemarkListDlg::kTemplate);
    for (HWND pane : {left_.hwnd(), customers_.hwnd(), notes_.hwnd()}) {
        ::ShowWindow(pane, SW_SHOW);
    }
    right_.SetPanes(customers_.hwnd(), notes_.hwnd());
    right_.SetSplitterPos(kTopPaneHeight);
    splitter_.SetPanes(left_.hwnd(), right_.hwnd());
    splitter_.SetSplitterPos(kLeftWidth);
    // When at least one stored category exists, Load selects the first one and it is shown here;
    // otherwise nothing is selected and showCategory receives -1, the same id as the recent-notes
    // entry.
    left_.Load();
    showCategory(left_.CurrentCategory());
}

void CRemarkViewDlg::layout(int width, int height) {
    // Skipped until onInit has created the splitter. The height is clamped, so a client height of
    // 20 gives 0 rather than -7.
    if (splitter_.hwnd()) {
        ::SetWindowPos(splitter_.hwnd(), nullptr, 0, kSearchBarHeight, width,
                       std::max(0, height - kSearchBarHeight), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CRemarkViewDlg::ShowCustomers(const std::string& sql) {
    // The customer pane is shown again; filling it also loads the notes of its first row.
    right_.SetFirstPaneHidden(false);
    customers_.ShowCustomers(sql);
}

void CRemarkViewDlg::ShowNotes(const std::string& sql, int mode) {
    // Notes alone, with the customer pane hidden.
    right_.SetFirstPaneHidden(true);
    notes_.ShowNotes(sql, mode);
}

void CRemarkViewDlg::showCategory(int cateId) {
    // categoryViewSql decides whether the category is listed as notes or as customers; notes use
    // mode 1, which makes every note item show its customer.
    const CategoryView view = categoryViewSql(cateId, DataStore::kRecentNotesLength);
    if (view.notes) {
        ShowNotes(view.sql, 1);
    } else {
        ShowCustomers(view.sql);
    }
}

void CRemarkViewDlg::search() {
    HWND dlg = hwnd();
    NoteSearch s;
    // The combos are set to index 0 in onInit, so these are 0 or 1 unless the user clears the
    // selection.
    s.kind = static_cast<int>(::SendDlgItemMessageW(dlg, kKind, CB_GETCURSEL, 0, 0));
    s.range = static_cast<int>(::SendDlgItemMessageW(dlg, kRange, CB_GETCURSEL, 0, 0));
    s.timed = win::isChecked(dlg, kTimed);
    // Both dates are read even when the timed box is unchecked; s.timed tells noteSearchSql
    // whether to use them.
    s.start = dateOf(win::pickerTime(dlg, kStart));
    s.end = dateOf(win::pickerTime(dlg, kEnd));
    s.keyword = win::controlText(dlg, kKeyword);
    s.currentCategory = left_.CurrentCategory();
    const SearchStatement st = noteSearchSql(s);
    // An empty statement means the search was refused, and the message explains why; the current
    // lists stay as they are.
    if (st.sql.empty()) {
        win::showMessage(dlg, st.message);
        return;
    }
    // Search results always go to the customer pane, and only when the store has an open
    // connection.
    if (quillet::win::app().store && quillet::win::app().store->connection()) {
        ShowCustomers(st.sql);
    }
}

void CRemarkViewDlg::exportNotes() {
    DataStore* store = quillet::win::app().store;
    if (!store || !store->connection()) {
        return;
    }
    // An empty buffer opens the dialog with no proposed name; the chosen path must fit in MAX_PATH
    // characters.
    wchar_t file[MAX_PATH] = L"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd();
    ofn.lpstrFilter = L"Micorsoft Office Excel 文档\0*.xls\0Excel 工作簿 (*.xlsx)\0*.xlsx\0"
                      L"All Files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = MAX_PATH;
    // Appended when the user types a name without an extension.
    ofn.lpstrDefExt = L"xls";
    ofn.Flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER;
    if (!::GetSaveFileNameW(&ofn)) {
        return;
    }
    // After the dialog, nFilterIndex is the 1-based filter the user chose, so 2 means the .xlsx
    // entry.
    const std::wstring path = exportFileName(file, ofn.nFilterIndex == 2);
    if (!quillet::exportNotesAs(*store, wideToUtf8(path))) {
        quillet::win::messageBox(hwnd(), L"导出备注失败。", MB_ICONERROR);
        return;
    }
    ::ShellExecuteW(hwnd(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void CRemarkViewDlg::close() {
    // Unregisters and destroys the window; the object is deleted through onFinalMessage, so
    // nothing should use it after this call.
    win::unregisterWindow(hwnd());
    ::DestroyWindow(hwnd());
}

std::optional<LRESULT> CRemarkViewDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInit();
        // TRUE lets the dialog manager set the initial keyboard focus.
        return TRUE;
    case WM_SIZE:
        layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // The frame cannot be dragged smaller than 640 by 360 pixels.
        info->ptMinTrackSize = {640, 360};
        return 0;
    }
    // Posted by the categories pane with the category id in wParam.
    case kCategoryChosen:
        showCategory(static_cast<int>(wParam));
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        // Enter and Escape close this modeless frame; the panes forward their own IDOK and
        // IDCANCEL here.
        case IDOK:
        case IDCANCEL:
            close();
            return 0;
        case kFind:
            search();
            return 0;
        case kExport:
            exportNotes();
            return 0;
        case kTimed: {
            // The date pickers are usable only while the timed box is checked.
            const BOOL on = win::isChecked(hwnd(), kTimed) ? TRUE : FALSE;
            ::EnableWindow(::GetDlgItem(hwnd(), kStart), on);
            ::EnableWindow(::GetDlgItem(hwnd(), kEnd), on);
            return 0;
        }
        default:
            return std::nullopt;
        }
    case WM_DESTROY:
        win::unregisterWindow(hwnd());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
