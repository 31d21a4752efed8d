// The hidden main window: tray icon and menu, timers, workers, reminders and exit.
#include "app/win/main_dlg_win.h"

#include "app/win/about_dlg_win.h"
#include "app/win/app_context_win.h"
#include "app/win/autorun_win.h"
#include "app/win/im_dlg_win.h"
#include "app/win/startup_trace_win.h"
#include "customer_ui/win/notify_remark_dlg_win.h"
#include "customer_ui/win/remark_view_dlg_win.h"
#include "customer_ui/win/today_dlg_win.h"
#include "customer_ui/win/user_info_dlg_win.h"
#include "kb_ui/win/faq_dlg_win.h"
#include "kb_ui/win/faq_item_add_dlg_win.h"
#include "kb_ui/win/float_faq_list_win.h"
#include "platform/process.h"
#include "qq/chat_context.h"
#include "resources/resource.h"
#include "server/server_contact.h"
#include "server/web_links.h"
#include "server/win/server_contact_win.h"
#include "store/data_store.h"
#include "widgets/html_dlg_win.h"

#include <commctrl.h>

namespace quillet::win {

// Both helpers are made here and not in onInitDialog, so panel_ and floatList_ are never null;
// only their windows are made later, in onInitDialog. The panel keeps a reference back to this
// dialog.
MainDialog::MainDialog()
    : panel_(std::make_unique<ImDialog>(*this)),
      floatList_(std::make_unique<kb::CFloatFaqListDlg>()) {}

// joinWorkers signals the store's stop event and waits for the reminder thread. remove() clears
// installed_, so the TrayIcon destructor's own remove() deletes nothing more.
MainDialog::~MainDialog() {
    joinWorkers();
    tray_.remove();
}

// The main dialog's own keys come first. Then dialog navigation (Tab, Enter, Esc) is given to any
// window whose root window is listed in app().openWindows. Returning true keeps the loop from
// translating and dispatching the message.
bool MainDialog::preTranslateMessage(MSG& msg) {
    if (hwnd() && IsDialogMessageW(hwnd(), &msg)) {
        return true;
    }
    // The modeless windows (note manager, new-note windows, reminder pop-ups): Tab, Enter, Esc.
    HWND root = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
    // A message for a child control is matched through its top-level ancestor, so controls inside
    // listed windows get navigation too.
    return root && app().openWindows.count(root) != 0 && IsDialogMessageW(root, &msg);
}

// Moves the window to (-100,-100) with zero size and hides it without activating it. It is called
// again from the workers timer, after startup has shown the window with the process's show
// command.
void MainDialog::hideAway() {
    SetWindowPos(hwnd(), nullptr, -100, -100, 0, 0, SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER);
}

void MainDialog::onInitDialog() {
    startupMark("quillet: main dialog created");
    hideAway();
    const HINSTANCE instance = moduleInstance();
    // The big and small icons are sized from the system metrics; the UniqueIcon members own both
    // handles.
    bigIcon_.reset(static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUILLET),
                                                 IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                                 GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR)));
    smallIcon_.reset(static_cast<HICON>(
        LoadImageW(instance, MAKEINTRESOURCEW(IDI_QUILLET), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR)));
    startupMark("quillet: icons loaded");
    SendMessageW(hwnd(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_.get()));
    SendMessageW(hwnd(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_.get()));
    // The mark by which a second copy of the program finds this one.
    SetPropW(hwnd(), L"TarnwickMainWnd", reinterpret_cast<HANDLE>(1));
    // This dialog registers as a filter and idle handler only when a loop is registered for this
    // thread; runApplication registers its loop before calling create().
    if (MessageLoop* loop = MessageLoop::current()) {
        loop->addFilter(this);
        loop->addIdleHandler(this);
    }
    startupMark("quillet: main dialog initialising");
    // The tray menu's resource id doubles as the icon id, and onTrayEvent compares wParam with it.
    tray_.install(hwnd(), IDR_TRAY_MENU, smallIcon_.get(), kCaption);
    startupMark("quillet: tray icon added");
    // The workers and welcome timers fire once after 100 ms (their handlers kill them), so threads
    // and the welcome page start after initialisation has returned. The follow timer runs every
    // 200 ms until WM_DESTROY or exitProgram.
    SetTimer(hwnd(), kWorkersTimer, 100, nullptr);
    SetTimer(hwnd(), kFollowTimer, 200, nullptr);
    if (app().store && app().store->settings().showToday) {
        SetTimer(hwnd(), kWelcomeTimer, 100, nullptr);
    }
    // The panel's window and its search list are published to the chat context before the panel is
    // parked out of sight.
    panel_->create();
    if (app().chat) {
        app().chat->panelWindow = reinterpret_cast<WindowId>(panel_->hwnd());
        app().chat->searchListWindow = reinterpret_cast<WindowId>(panel_->searchListWindow());
    }
    panel_->park();
    // The floating answer list, parked until a chat is current.
    floatList_->Create();
    if (app().chat) {
        app().chat->floatListWindow = reinterpret_cast<WindowId>(floatList_->hwnd());
    }
    floatList_->park();
    startupMark("quillet: panel made");
}

std::optional<LRESULT> MainDialog::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInitDialog();
        return FALSE;
    case WM_DESTROY:
        // The follow timer is stopped first so no followTick reaches the panel or float list once
        // their windows are destroyed.
        KillTimer(hwnd(), kFollowTimer);
        panel_->destroy();
        floatList_->destroy();
        if (MessageLoop* loop = MessageLoop::current()) {
            loop->removeFilter(this);
            loop->removeIdleHandler(this);
        }
        RemovePropW(hwnd(), L"TarnwickMainWnd");
        return 0;
    case WM_TIMER:
        onTimer(wParam);
        return 0;
    case kReminderDue:
        onReminderDue(wParam);
        return 0;
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        // Enter and Esc arrive as IDOK and IDCANCEL through IsDialogMessageW; they are taken and
        // do nothing.
        if (id == IDOK || id == IDCANCEL) {
            return 0;
        }
        if (id == ID_EXIT) {
            exitProgram();
            return 0;
        }
        // Any other command goes to the shared handler with the active window as owner; unknown
        // ids fall through as unhandled.
        if (onSharedCommand(id, GetActiveWindow())) {
            return 0;
        }
        return std::nullopt;
    }
    default:
        break;
    }
    // Registered message ids are only known at run time, so they cannot be case labels and are
    // checked here.
    if (message == tray_.callbackMessage()) {
        onTrayEvent(wParam, lParam);
        return 0;
    }
    // "TaskbarCreated" is broadcast when the taskbar is recreated, which drops every tray icon;
    // the icon is added again.
    if (message == tray_.taskbarCreatedMessage()) {
        tray_.reinstall();
        return 0;
    }
    return std::nullopt;
}

// Returns true for every id it handles; the tray menu and the panel share these commands.
bool MainDialog::onSharedCommand(UINT id, HWND activeOwner) {
    switch (id) {
    case ID_APP_ABOUT:
    case ID_ABOUT: {
        AboutDialog about;
        about.runModal(activeOwner, IDD_ABOUTBOX);
        return true;
    }
    case ID_AUTORUN: {
        RegistryRunKeys keys;
        toggleAutorun(keys, modulePath());
        return true;
    }
    case ID_HELP:
        openUrl(helpPageUrl());
        return true;
    case ID_FEEDBACK: {
        // The feedback page in the web-page dialog, or in the default browser where no
        // browser control can show it.
        widgets::CHtmlDlg feedback;
        feedback.setAddress(widen(feedbackPageUrl()));
        feedback.setTitle(L"意见反馈");
        feedback.showModal(activeOwner);
        return true;
    }
    case ID_ADD_QUESTION:
        // Opens the answer dialog with importantType 1; the new id or -1 is not needed here.
        addAnswer(activeOwner, 1);
        return true;
    case ID_KB_MANAGER:
        // A new manager each time; it deletes itself when closed.
        kb::CFaqDlg::Open();
        return true;
    case ID_NOTE_MANAGER:
        customer::CRemarkViewDlg::OpenNew();
        return true;
    case ID_NEW_CUSTOMER: {
        customer::CUserInfoDlg dialog;
        dialog.Run(activeOwner);
        return true;
    }
    default:
        return false;
    }
}

int MainDialog::addAnswer(HWND owner, int importantType) {
    // Id 0 with an empty question and answer opens the dialog for a new item. Cancel gives -1; OK
    // gives whatever storeNewAnswer returns.
    kb::CFaqItemAddDlg dialog(app().store, 0, L"", L"", importantType);
    if (dialog.Run(owner) != IDOK) {
        return -1;
    }
    return kb::storeNewAnswer(app().store, dialog.Form());
}

void MainDialog::onTimer(UINT_PTR id) {
    switch (id) {
    case kFollowTimer:
        followTick();
        break;
    case kWorkersTimer:
        KillTimer(hwnd(), kWorkersTimer);
        startWorkers();
        // Hidden again because startup has meanwhile shown the window with its show command.
        hideAway();
        if (DataStore* store = app().store) {
            store->prepareKnowledgeSearch(); // the first keystroke finds the index ready
        }
        break;
    case kWelcomeTimer:
        KillTimer(hwnd(), kWelcomeTimer);
        if (DataStore* store = app().store) {
            // The welcome page's query carries the version, the client id and the machine id.
            customer::CTodayDlg::Open(welcomePageUrl(
                clientQuery(store->versionText(), store->clientId(), store->machineId())));
        }
        break;
    default:
        break;
    }
}

void MainDialog::followTick() {
    ChatContext* chat = app().chat;
    if (!chat) {
        return;
    }
    std::string status;
    // The float list is passed only once its window exists. A false return means tracking is
    // paused, and the status text is left as it is.
    if (!chat->followTick(*panel_, floatList_->hwnd() ? floatList_.get() : nullptr, status)) {
        return; // tracking paused
    }
    // The same text again would only cost a message and a repaint.
    if (status != lastStatus_) {
        lastStatus_ = status;
        SetDlgItemTextW(hwnd(), IDC_STATUS_TEXT, widen(status).c_str());
    }
}

void MainDialog::startWorkers() {
    DataStore* store = app().store;
    if (!store) {
        return;
    }
    // The usage report: one request on its own thread, which needs nothing of the store once
    // it has the version and the client id. The machine id (a walk over the network adapters)
    // is worked out there too, off the window's thread.
    std::thread([version = store->versionText(), client = store->clientId()] {
        try {
            ComScope com;
            runUsageReport(usageReportUrl(clientQuery(version, client, thisMachineIdentifier())));
        } catch (...) {
        }
    }).detach();

    const HWND target = hwnd();
    // The thread keeps the raw store pointer. startup calls joinWorkers before shutting the store
    // down, so the store outlives the loop.
    reminderWorker_ = std::thread([store, target] {
        try {
            ComScope com;
            runReminderLoop(store->reminders(), store->stopEvent(), nowDueKey,
                            [target](std::unique_ptr<ReminderEntry> entry) {
                                // Ownership passes through the message. If posting fails, the
                                // unique_ptr still deletes the entry; on success onReminderDue
                                // takes it back.
                                if (PostMessageW(target, kReminderDue,
                                                 reinterpret_cast<WPARAM>(entry.get()), 0)) {
                                    entry.release(); // the main window owns it now
                                }
                            });
        } catch (...) {
        }
    });
}

void MainDialog::joinWorkers() {
    // It is called both from runApplication and from the destructor; the second call finds the
    // thread no longer joinable and does nothing.
    if (reminderWorker_.joinable()) {
        if (app().store) {
            app().store->stopEvent().signal();
        }
        reminderWorker_.join();
    }
}

void MainDialog::onReminderDue(WPARAM entryParam) {
    // Takes back ownership of the pointer posted by the reminder worker.
    std::unique_ptr<ReminderEntry> entry(reinterpret_cast<ReminderEntry*>(entryParam));
    // One pop-up per due note; it owns the entry from here on.
    customer::CNotifyRemarkDlg::Open(std::move(entry));
}

void MainDialog::onTrayEvent(WPARAM id, LPARAM event) {
    // Events for any other icon id are ignored.
    if (id != tray_.id()) {
        return;
    }
    if (event == WM_RBUTTONUP) {
        showTrayMenu();
    } else if (event == WM_LBUTTONDBLCLK) {
        SetForegroundWindow(hwnd());
        // A double-click goes through WM_COMMAND to onSharedCommand, which opens a new knowledge
        // manager.
        SendMessageW(hwnd(), WM_COMMAND, ID_KB_MANAGER, 0);
    }
}

void MainDialog::showTrayMenu() {
    UniqueMenu menu(LoadMenuW(moduleInstance(), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    if (!menu) {
        return;
    }
    HMENU popup = GetSubMenu(menu.get(), 0);
    // The first item, by position, is shown as the default (bold) entry.
    SetMenuDefaultItem(popup, 0, TRUE);
    RegistryRunKeys keys;
    CheckMenuItem(popup, ID_AUTORUN,
                  MF_BYCOMMAND |
                      (queryAutorun(keys, modulePath()) == 1 ? MF_CHECKED : MF_UNCHECKED));
    POINT cursor{};
    GetCursorPos(&cursor);
    // Making the window foreground before TrackPopupMenu and posting WM_NULL after it lets the
    // menu close when the user clicks elsewhere.
    SetForegroundWindow(hwnd());
    TrackPopupMenu(popup, TPM_LEFTBUTTON, cursor.x, cursor.y, 0, hwnd(), nullptr);
    PostMessageW(hwnd(), WM_NULL, 0, 0);
}

void MainDialog::exitProgram() {
    KillTimer(hwnd(), kFollowTimer);
    panel_->destroy();
    floatList_->destroy();
    // Every modeless window still open goes too.
    const std::set<HWND> open = app().openWindows;
    for (HWND window : open) {
        if (IsWindow(window)) {
            DestroyWindow(window);
        }
    }
    app().openWindows.clear();
    DestroyWindow(hwnd());
    // Ends loop.run with exit code 1, which runApplication returns.
    PostQuitMessage(1);
}

} // namespace quillet::win
