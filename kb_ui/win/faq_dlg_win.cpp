// The knowledge-base manager's windows: they turn messages into calls of the panes and draw.
#include "kb_ui/win/faq_dlg_win.h"

#include "app/win/app_context_win.h"
#include "kb_ui/win/dialog_text_win.h"
#include "kb_ui/win/faq_prompts_win.h"
#include "kb_ui/win/float_faq_list_win.h"
#include "platform/process.h"
#include "platform/text.h"
#include "qq/chat_context.h"
#include "server/server_contact.h"
#include "server/web_links.h"
#include "store/data_store.h"
#include "store/xlsx_writer.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <set>

namespace quillet::kb {

namespace {
// Room kept at the top of each pane for its buttons (y 3 to 27); the pane's list starts below it.
constexpr int kPaneButtonsHeight = 30;
// Both panes give their lists this same control id, and SetListId (1 or 2) tells the two apart in
// the LOWORD of kMetaListNotify.
constexpr int kListControlId = 2000;
constexpr int kLeftListId = 1;
constexpr int kRightListId = 2;
constexpr int kLeftPaneWidth = 150;
// Row where the import controls sit; while idle the view covers it, and during an import the view
// starts kProgressRow lower.
constexpr int kViewTop = 38;
constexpr int kProgressRow = 28;

// The app-wide store, possibly null; every handler passes it on unchecked, and the panes and
// prompts receive it as it is.
DataStore* store() {
    return win::app().store;
}

// Prompts are owned by the top-level manager window, not by the child pane that asks for them.
HWND rootOf(HWND window) {
    return ::GetAncestor(window, GA_ROOT);
}

// The three buttons at the top of a pane: "增加" 1002, "删除" 1008, "修改" 1009.
void createPaneButtons(HWND pane) {
    const struct {
        const wchar_t* text;
        int id;
    } buttons[] = {{L"增加", 1002}, {L"删除", 1008}, {L"修改", 1009}};
    int x = 2;
    for (const auto& b : buttons) {
        createChildControl(pane, L"BUTTON", b.text, BS_PUSHBUTTON | WS_TABSTOP,
                           {x, 3, x + 44, 3 + 24}, b.id);
        x += 46;
    }
}

// The list fills the pane below the buttons, with its height clamped to 0 for a pane shorter than
// 30 px; nothing happens before the list exists.
void placeList(widgets::CMetaListBox& list, HWND pane) {
    RECT client{};
    ::GetClientRect(pane, &client);
    if (list.hwnd()) {
        ::SetWindowPos(list.hwnd(), nullptr, 0, kPaneButtonsHeight, client.right,
                       std::max(0, static_cast<int>(client.bottom) - kPaneButtonsHeight),
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

// Rectangle used when a list is created; its bottom is at least 30, so it is never inverted.
RECT listRect(HWND pane) {
    RECT client{};
    ::GetClientRect(pane, &client);
    return {0, kPaneButtonsHeight, client.right, std::max<LONG>(kPaneButtonsHeight, client.bottom)};
}

// Every manager window now open, for the keyboard hook.
std::set<CFaqDlg*>& openManagers() {
    // Function-local static set, built on first use and walked by hookProc for every retrieved
    // message of the thread.
    static std::set<CFaqDlg*> managers;
    return managers;
}
} // namespace

// Uses SendMessage, so the floating list has reloaded before this returns; nothing happens without
// a chat or floating list.
void reloadFloatingCategories() {
    ChatContext* chat = win::app().chat;
    if (chat && chat->floatListWindow) {
        ::SendMessageW(reinterpret_cast<HWND>(chat->floatListWindow), kFloatReloadCategories, 0, 0);
    }
}

// ---------------------------------------------------------------- left pane

std::optional<LRESULT> CLeftFaqSortDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        createPaneButtons(hwnd());
        list_.SetSkinPart(skin::kProgramClass, skin::kCategoryListPart, false, false);
        list_.SetRowMetrics(24, 24);
        list_.SetMargins(4, 4);
        list_.SetListId(kLeftListId);
        list_.SetNotify(true);
        // Notifications from this list reach this pane carrying list id 1 in their LOWORD.
        list_.Create(hwnd(), listRect(hwnd()), kListControlId);
        list_.SetNotifyTarget(hwnd());
        // Categories are loaded only after the list exists, since the pane fills it.
        pane_.Load(store());
        return TRUE;
    case WM_SIZE:
        placeList(list_, hwnd());
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam));
        return 0;
    case widgets::kMetaListNotify:
        // HIWORD holds the kind of notification. Activation renames; any other notification with a
        // selected category is posted to the view, which refills the answer pane once this handler
        // has returned.
        if (LOWORD(lParam) == kLeftListId) {
            if (HIWORD(lParam) == widgets::kNotifyActivate) {
                onCommand(1009); // a double click renames
            } else if (const auto category = pane_.SelectedCategory()) {
                ::PostMessageW(view_, WM_FAQ_SHOW_CATEGORY, static_cast<WPARAM>(*category), 0);
            }
        }
        return 0;
    default:
        return std::nullopt;
    }
}

void CLeftFaqSortDlg::onCommand(int id) {
    // A fresh set of prompts is built for each command.
    WinFaqPrompts prompts(rootOf(hwnd()), store());
    switch (id) {
    case 1002:
        // The floating list reloads only when add or rename reports a change.
        if (pane_.Add(store(), prompts)) {
            reloadFloatingCategories();
        }
        break;
    case 1009:
        if (pane_.Rename(store(), prompts)) {
            reloadFloatingCategories();
        }
        break;
    case 1008:
        // Delete returns the category to show next (or nothing); the view is switched to it before
        // the floating list reloads.
        if (const auto shown = pane_.Delete(store(), prompts)) {
            ::PostMessageW(view_, WM_FAQ_SHOW_CATEGORY, static_cast<WPARAM>(*shown), 0);
            reloadFloatingCategories();
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- right pane

std::optional<LRESULT> CRightFaqDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        createPaneButtons(hwnd());
        list_.SetSkinPart(skin::kProgramClass, skin::kAnswerListPart, false, false);
        list_.SetRowMetrics(0, 62);
        list_.SetMargins(0, 0);
        list_.SetListId(kRightListId);
        list_.SetNotify(true);
        list_.Create(hwnd(), listRect(hwnd()), kListControlId);
        list_.SetNotifyTarget(hwnd());
        return TRUE;
    case WM_SIZE:
        placeList(list_, hwnd());
        return 0;
    case WM_COMMAND:
        onCommand(LOWORD(wParam));
        return 0;
    case widgets::kMetaListNotify:
        // Only activation of the right list is handled; other notifications are ignored.
        if (LOWORD(lParam) == kRightListId && HIWORD(lParam) == widgets::kNotifyActivate) {
            onCommand(1009); // a double click edits
        }
        return 0;
    default:
        return std::nullopt;
    }
}

void CRightFaqDlg::onCommand(int id) {
    // Answer changes touch neither the view's category nor the floating categories.
    WinFaqPrompts prompts(rootOf(hwnd()), store());
    switch (id) {
    case 1002:
        pane_.Add(store(), prompts);
        break;
    case 1009:
        pane_.Edit(store(), prompts);
        break;
    case 1008:
        pane_.Delete(store(), prompts);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- the view

void CFaqManageView::onInitDialog() {
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    // The splitter fills the whole client; both panes are created inside it before SetPanes is
    // given their windows.
    splitter_.Create(hwnd(), client, 1);
    // The left pane posts WM_FAQ_SHOW_CATEGORY to this view while being a child of the splitter.
    // Left() is usable only after WM_INITDIALOG has made it.
    left_ = std::make_unique<CLeftFaqSortDlg>(hwnd());
    left_->Create(splitter_.hwnd());
    right_.Create(splitter_.hwnd());
    splitter_.SetPanes(left_->hwnd(), right_.hwnd());
    splitter_.SetSplitterPos(kLeftPaneWidth);
    ::ShowWindow(left_->hwnd(), SW_SHOWNA);
    ::ShowWindow(right_.hwnd(), SW_SHOWNA);
    // Start with the left pane's selection after its Load, or kOneClickCategory when nothing is
    // selected.
    current_ = left_->Pane().SelectedCategory().value_or(kOneClickCategory);
    RefreshItems(L"", true);
}

void CFaqManageView::RefreshItems(const std::wstring& keyword, bool scoped) {
    // The answer pane's dialog keeps a copy of the view's category in its field.
    right_.category = current_;
    right_.Pane().Refresh(store(), keyword, scoped, current_);
}

std::optional<LRESULT> CFaqManageView::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        return TRUE;
    case WM_SIZE:
        // WM_SIZE can come before the splitter exists, so resizing is skipped until then.
        if (splitter_.hwnd()) {
            ::SetWindowPos(splitter_.hwnd(), nullptr, 0, 0, LOWORD(lParam), HIWORD(lParam),
                           SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return 0;
    case WM_FAQ_SHOW_CATEGORY:
        // Casting through INT_PTR lets the -1 posted by the left pane come back as -1 rather than
        // a large unsigned value.
        current_ = static_cast<int>(static_cast<INT_PTR>(wParam));
        // Switching category drops any keyword and refills the current category.
        RefreshItems(L"", true);
        return 0;
    default:
        return std::nullopt;
    }
}

// ---------------------------------------------------------------- the manager

CFaqDlg* CFaqDlg::Open() {
    // Kept on the heap because onFinalMessage deletes it when the window goes; a failed Create
    // deletes it here and yields null.
    auto* dialog = new CFaqDlg;
    if (!dialog->Create()) {
        delete dialog;
        return nullptr;
    }
    ::ShowWindow(dialog->hwnd(), SW_SHOW);
    ::SetForegroundWindow(dialog->hwnd());
    return dialog;
}

CFaqDlg::~CFaqDlg() {
    // A still-joinable std::thread would call std::terminate when destroyed, so a worker not yet
    // joined by onImportDone must be detached here.
    if (worker_.joinable()) {
        worker_.detach(); // it holds its own job and outcome; the cancel flag is set
    }
}

bool CFaqDlg::preTranslateMessage(MSG& msg) {
    // IsDialogMessage gives this modeless window Tab and default-button handling; true means the
    // message was consumed.
    return hwnd() && ::IsDialogMessageW(hwnd(), &msg);
}

void CFaqDlg::onInitDialog() {
    // Index 0 is all categories and 1 the current one; search treats a selection of 1 as scoped.
    HWND range = ::GetDlgItem(hwnd(), kRangeList);
    ::SendMessageW(range, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"所有分类"));
    ::SendMessageW(range, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"当前分类"));
    ::SendMessageW(range, CB_SETCURSEL, 0, 0);
    link_.Attach(::GetDlgItem(hwnd(), kTemplateLink));
    // Progress bar, status text and cancel button share the row at kViewTop and stay hidden until
    // an import starts.
    createChildControl(hwnd(), PROGRESS_CLASSW, L"", 0, {4, kViewTop, 204, kViewTop + 20},
                       kImportProgress);
    createChildControl(hwnd(), L"STATIC", L"", SS_LEFT | SS_CENTERIMAGE,
                       {210, kViewTop, 420, kViewTop + 20}, kImportText);
    createChildControl(hwnd(), L"BUTTON", L"取消导入", BS_PUSHBUTTON,
                       {424, kViewTop - 2, 504, kViewTop + 22}, kCancelImport);
    for (int id : {kImportProgress, kImportText, kCancelImport}) {
        ::ShowWindow(::GetDlgItem(hwnd(), id), SW_HIDE);
    }
    view_.Create(hwnd());
    ::ShowWindow(view_.hwnd(), SW_SHOWNA);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    layout(client.right, client.bottom);
    // A thread-local WH_GETMESSAGE hook sees each message as it is retrieved, before
    // IsDialogMessage or dispatch.
    hook_ = ::SetWindowsHookExW(WH_GETMESSAGE, &CFaqDlg::hookProc, nullptr, ::GetCurrentThreadId());
    // Registered for the hook and removed again in WM_DESTROY.
    openManagers().insert(this);
    if (win::MessageLoop* loop = win::MessageLoop::current()) {
        loop->addFilter(this);
    }
    win::app().openWindows.insert(hwnd());
}

void CFaqDlg::layout(int width, int height) {
    // During an import the view starts 28 px lower (66 instead of 38) so the progress row shows; 4
    // px margins left and right.
    const int top = importing_ ? kViewTop + kProgressRow : kViewTop;
    if (view_.hwnd()) {
        ::SetWindowPos(view_.hwnd(), nullptr, 4, top, std::max(0, width - 8),
                       std::max(0, height - top), SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CFaqDlg::search(bool fromEnter) {
    const std::wstring typed = dialogText(hwnd(), kKeywordEdit);
    // Enter trims the text and searches only a non-blank keyword, always scoped; the button and
    // Alt+S go through searchKeyword, which may refuse, with scope from the combo.
    if (fromEnter) {
        const std::wstring keyword = trimBlanks(typed);
        if (!keyword.empty()) {
            view_.RefreshItems(keyword, true);
        }
        return;
    }
    WinFaqPrompts prompts(hwnd(), store());
    if (const auto keyword = searchKeyword(typed, prompts)) {
        const bool scoped =
            ::SendMessageW(::GetDlgItem(hwnd(), kRangeList), CB_GETCURSEL, 0, 0) == 1;
        view_.RefreshItems(*keyword, scoped);
    }
}

void CFaqDlg::exportAnswers() {
    DataStore* s = store();
    // No export without a store and an open connection.
    if (!s || !s->connection()) {
        return;
    }
    wchar_t file[MAX_PATH * 4] = L"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd();
    // Filter index 1 is .xls and 2 is .xlsx; the chosen index decides the extension added below.
    ofn.lpstrFilter = L"Micorsoft Office Excel 文档\0*.xls\0Excel 工作簿 (*.xlsx)\0*.xlsx\0"
                      L"All Files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = static_cast<DWORD>(std::size(file));
    ofn.lpstrDefExt = L"xls";
    ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!::GetSaveFileNameW(&ofn)) {
        return;
    }
    std::wstring path = file;
    const std::size_t slash = path.find_last_of(L"\\/");
    const std::size_t dot = path.find_last_of(L'.');
    // Only a dot after the last separator counts: for C:\a.b\report there is none, so .xls or
    // .xlsx is appended by filter.
    const bool hasExtension =
        dot != std::wstring::npos && (slash == std::wstring::npos || dot > slash);
    if (!hasExtension) {
        path += ofn.nFilterIndex == 2 ? L".xlsx" : L".xls";
    } else if (ofn.nFilterIndex == 2 && path.size() > 4 &&
               _wcsicmp(path.c_str() + path.size() - 4, L".xls") == 0) {
        path += L"x"; // the dialog appended the default .xls to a name meant as a workbook
    }
    const std::string utf8 = wideToUtf8(path);
    if (!exportKnowledgeBaseAs(*s, utf8)) {
        win::messageBox(hwnd(), L"导出数据失败,请检查文件是否可以写入", MB_ICONERROR);
        return;
    }
    // The written file is opened afterwards, falling back to ShellExecuteW with the wide path.
    if (!shellOpen(utf8, "", true)) {
        ::ShellExecuteW(nullptr, nullptr, path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    }
}

void CFaqDlg::startImport() {
    DataStore* s = store();
    // One import at a time; a second request is ignored while importing_ is set.
    if (importing_ || !s) {
        return;
    }
    wchar_t file[MAX_PATH * 4] = L"";
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = hwnd();
    ofn.lpstrTitle = L"打开要导入的Excel文件";
    ofn.lpstrFilter = L"Micorsoft Office Excel 文档\0*.xls\0Micorsoft Office Excel 2007 文档\0"
                      L"*.xlsx\0All Files\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = static_cast<DWORD>(std::size(file));
    ofn.lpstrDefExt = L"xls";
    ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_EXPLORER;
    if (!::GetOpenFileNameW(&ofn)) {
        return;
    }
    // The job is given the database file path, the chosen file as UTF-8 and the view's current
    // category.
    import_ = std::make_shared<KnowledgeImportJob>(s->databaseFile(), wideToUtf8(file),
                                                   view_.CurrentCategory());
    outcome_ = std::make_shared<ImportOutcome>();
    // Set before layout so the view moves down and the progress row shows.
    importing_ = true;
    ::EnableWindow(::GetDlgItem(hwnd(), kImportButton), FALSE);
    for (int id : {kImportProgress, kImportText, kCancelImport}) {
        ::ShowWindow(::GetDlgItem(hwnd(), id), SW_SHOWNA);
    }
    ::EnableWindow(::GetDlgItem(hwnd(), kCancelImport), TRUE);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    layout(client.right, client.bottom);
    // Shows the first text at once; the 100 ms timer refreshes it until onImportDone kills it.
    showProgress();
    ::SetTimer(hwnd(), kProgressTimer, 100, nullptr);
    const HWND target = hwnd();
    // The thread captures shared_ptr copies and the window handle, never this, so the job and
    // outcome live as long as the thread; the result travels back by a posted message to the UI
    // thread.
    worker_ = std::thread([job = import_, outcome = outcome_, target] {
        *outcome = job->Run(); // never throws
        ::PostMessageW(target, WM_FAQ_IMPORT_DONE, static_cast<WPARAM>(outcome->result), 0);
    });
}

void CFaqDlg::showProgress() {
    // Nothing to show without a running job.
    if (!import_) {
        return;
    }
    const int done = import_->Done();
    const int total = import_->Total();
    HWND bar = ::GetDlgItem(hwnd(), kImportProgress);
    ::SendMessageW(bar, PBM_SETRANGE32, 0, std::max(total, 1));
    ::SendMessageW(bar, PBM_SETPOS, static_cast<WPARAM>(done), 0);
    std::wstring text;
    // Cancelling wins over everything, then a total of 0 (still reading); done 40 of total 100
    // shows 40 / 100 read, and done equal to total means writing.
    if (import_->Cancelled()) {
        text = L"正在取消导入...";
    } else if (total == 0) {
        text = L"正在读取文件...";
    } else if (done < total) {
        text = L"已读取 " + std::to_wstring(done) + L" / " + std::to_wstring(total) + L" 行";
    } else {
        text = L"正在写入 " + std::to_wstring(total) + L" 行...";
    }
    ::SetDlgItemTextW(hwnd(), kImportText, text.c_str());
}

void CFaqDlg::cancelImport() {
    // Cancel only flags the job; the worker still posts WM_FAQ_IMPORT_DONE. The button is disabled
    // so it cannot be pressed again.
    if (import_) {
        import_->Cancel();
        ::EnableWindow(::GetDlgItem(hwnd(), kCancelImport), FALSE);
        showProgress();
    }
}

void CFaqDlg::onImportDone() {
    if (worker_.joinable()) {
        // The worker posts as its last step, so this join waits only for the thread to exit.
        worker_.join();
    }
    ::KillTimer(hwnd(), kProgressTimer);
    importing_ = false;
    for (int id : {kImportProgress, kImportText, kCancelImport}) {
        ::ShowWindow(::GetDlgItem(hwnd(), id), SW_HIDE);
    }
    ::EnableWindow(::GetDlgItem(hwnd(), kImportButton), TRUE);
    RECT client{};
    ::GetClientRect(hwnd(), &client);
    // Laid out after importing_ is cleared, so the view moves back up over the hidden row.
    layout(client.right, client.bottom);
    // The outcome is copied before both shared pointers are dropped; a missing one gives a default
    // outcome.
    const ImportOutcome outcome = outcome_ ? *outcome_ : ImportOutcome{};
    import_.reset();
    outcome_.reset();
    // A negative result reports cancellation or failure and leaves the lists as they are.
    if (outcome.result < 0) {
        if (outcome.failure == ImportFailure::Cancelled) {
            win::messageBox(hwnd(), L"导入已取消,没有导入任何数据", MB_ICONINFORMATION);
        } else {
            win::messageBox(hwnd(), L"导入数据失败,请检查是否安装office excel办公软件",
                            MB_ICONINFORMATION);
        }
        return;
    }
    FaqCategoryPane& categories = view_.Left().Pane();
    // Categories made by the import are appended to the left pane unless their id is already
    // there; the floating list reloads only if any were made.
    for (const auto& [id, name] : outcome.createdCategories) {
        if (categories.NamesById().count(id) == 0) {
            categories.Append(id, utf8ToWide(name));
        }
    }
    if (!outcome.createdCategories.empty()) {
        reloadFloatingCategories();
    }
    const std::wstring text = L"导入完成,共导入[" + std::to_wstring(outcome.result) + L"]条数据";
    win::messageBox(hwnd(), text.c_str(), MB_ICONINFORMATION);
    // The answer pane is refilled for the current category with no keyword.
    view_.RefreshItems(L"", true);
}

bool CFaqDlg::onHookedMessage(MSG& msg) {
    // The hook sees every message of the thread, so each manager handles only its own window and
    // children.
    if (msg.hwnd != hwnd() && !::IsChild(hwnd(), msg.hwnd)) {
        return false; // another window of the thread
    }
    // Escape anywhere in the manager closes it through WM_CLOSE.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
        ::PostMessageW(hwnd(), WM_CLOSE, 0, 0);
        return true;
    }
    // With Alt held the key arrives as WM_SYSKEYDOWN; GetKeyState is negative while Alt is down.
    if ((msg.message == WM_SYSKEYDOWN || msg.message == WM_KEYDOWN) && msg.wParam == 'S' &&
        ::GetKeyState(VK_MENU) < 0) {
        search(false);
        return true;
    }
    // Enter counts only in the keyword box; the message is swallowed so IsDialogMessage does not
    // also act on it.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN &&
        msg.hwnd == ::GetDlgItem(hwnd(), kKeywordEdit)) {
        search(true);
        return true;
    }
    return false;
}

LRESULT CALLBACK CFaqDlg::hookProc(int code, WPARAM wParam, LPARAM lParam) {
    // Only messages being removed from the queue are handled, so a PM_NOREMOVE peek does not
    // trigger the same key twice.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        MSG* msg = reinterpret_cast<MSG*>(lParam);
        try {
            // A copy: a manager may close (and leave the set) while handling the key.
            const std::set<CFaqDlg*> managers = openManagers();
            for (CFaqDlg* manager : managers) {
                // Each manager is checked against the live set first, since handling a key for an
                // earlier one may have destroyed it. The first manager to claim the message stops
                // the loop.
                if (openManagers().count(manager) && manager->onHookedMessage(*msg)) {
                    msg->message = WM_NULL; // discarded
                    break;
                }
            }
        } catch (...) {
        }
    }
    // The message is always passed on to the next hook, swallowed or not.
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

std::optional<LRESULT> CFaqDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        return TRUE;
    case WM_SIZE:
        layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_GETMINMAXINFO: {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        // The manager cannot be resized below 560 x 300.
        info->ptMinTrackSize = {560, 300};
        return 0;
    }
    case WM_TIMER:
        if (wParam == kProgressTimer) {
            showProgress();
        }
        return 0;
    case WM_FAQ_IMPORT_DONE:
        onImportDone();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
            // Enter reaching the dialog as IDOK searches only from the keyword box; elsewhere it
            // does nothing, so Enter never closes the manager.
            if (::GetFocus() == ::GetDlgItem(hwnd(), kKeywordEdit)) {
                search(true);
            }
            return 0;
        case IDCANCEL:
            ::DestroyWindow(hwnd());
            return 0;
        case kSearchButton:
            search(false);
            return 0;
        case kExportButton:
            exportAnswers();
            return 0;
        case kImportButton:
            startImport();
            return 0;
        case kCancelImport:
            cancelImport();
            return 0;
        case kTemplateLink:
            openUrl(importTemplateUrl());
            return 0;
        default:
            return std::nullopt;
        }
    case WM_CLOSE:
        ::DestroyWindow(hwnd());
        return 0;
    case WM_DESTROY:
        // Teardown undoes onInitDialog: the job is cancelled, the timer stopped, the hook removed,
        // and the manager taken out of the set, the loop's filters and the app's window list.
        if (import_) {
            import_->Cancel(); // rolls back; the worker ends on its own
        }
        ::KillTimer(hwnd(), kProgressTimer);
        if (hook_) {
            ::UnhookWindowsHookEx(hook_);
            hook_ = nullptr;
        }
        // Once erased, a hook pass already under way skips this manager.
        openManagers().erase(this);
        if (win::MessageLoop* loop = win::MessageLoop::current()) {
            loop->removeFilter(this);
        }
        win::app().openWindows.erase(hwnd());
        return 0;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::kb
