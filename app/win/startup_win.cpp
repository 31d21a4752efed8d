// Process entry of quillet.exe: one copy only, the update offer, the store, the main window.
#include "app/update_offer.h"
#include "app/win/app_context_win.h"
#include "app/win/main_dlg_win.h"
#include "app/win/message_loop_win.h"
#include "app/win/startup_trace_win.h"
#include "app/win/update_offer_win.h"
#include "platform/process.h"
#include "platform/version.h"
#include "platform/win/window_system_win.h"
#include "qq/chat_context.h"
#include "server/server_contact.h"
#include "server/win/server_contact_win.h"
#include "skin/skin_scheme_win.h"
#include "store/data_store.h"
#include "widgets/splash_window_win.h"

#include <windows.h>

#include <clocale>
#include <commctrl.h>
#include <memory>
#include <thread>

namespace quillet::win {

namespace {

constexpr const wchar_t* kInstanceEvent = L"mardle_client_mutex";
constexpr const wchar_t* kMainWindowMark = L"TarnwickMainWnd";
constexpr WPARAM kOpenNoteManagerFromSecondCopy = MAKEWPARAM(32780, 1);

// How long a second copy waits for the first copy's main window: started at the same moment
// (an operator double-clicking repeatedly), the first copy needs a moment to show it.
constexpr DWORD kWaitForRunningInstanceMs = 8000;
constexpr DWORD kPollRunningInstanceMs = 100;

HWND findMarkedWindow() {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w && IsWindow(w);
         w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, kMainWindowMark)) {
            return w;
        }
    }
    return nullptr;
}

// A second copy: bring the running one forward and have it open the note manager. The caller
// has already let go of the instance event, so nothing of this copy outlives it.
int activateRunningInstance() {
    HWND w = findMarkedWindow();
    for (const DWORD start = GetTickCount();
         !w && GetTickCount() - start < kWaitForRunningInstanceMs; w = findMarkedWindow()) {
        Sleep(kPollRunningInstanceMs);
    }
    if (w) {
        if (IsIconic(w)) {
            ShowWindow(w, SW_RESTORE);
        } else if (!IsWindowVisible(w)) {
            ShowWindow(w, SW_SHOWNORMAL);
        }
        SetForegroundWindow(w);
        SetForegroundWindow(GetLastActivePopup(w));
        DWORD_PTR ignored = 0;
        SendMessageTimeoutW(w, WM_COMMAND, kOpenNoteManagerFromSecondCopy,
                            reinterpret_cast<LPARAM>(w), SMTO_NORMAL, 2000, &ignored);
        return 0;
    }
    MessageBoxW(nullptr, L"Quillet已经运行，不用再次启动。", kInstanceEvent,
                MB_ICONINFORMATION | MB_OK);
    return 0;
}

int runApplication(int showCommand, widgets::CSplashWindow& splash) {
    MessageLoop loop;
    MessageLoop::registerForThread(&loop);
    startupMark("quillet: store open");
    skin::skinLibrary();

    auto mainDialog = std::make_unique<MainDialog>();
    app().mainDialog = mainDialog.get();
    if (!mainDialog->create()) {
        MessageLoop::unregisterForThread();
        app().mainDialog = nullptr;
        return 0;
    }
    startupMark("quillet: main window made");
    // Starting a process costs Wine tens of milliseconds of both cores: the updater is started
    // once the main window and the tray icon are there, on its own thread.
    std::thread updater([] {
        try {
            ComScope com;
            WinUpdateOfferHost updaterHost;
            launchRefetcher(updaterHost, updateUrl(webBaseUrl()));
        } catch (...) {
        }
    });
    ShowWindow(mainDialog->hwnd(), showCommand);
    splash.close();
    startupMark("quillet: splash closed");
    const int exitCode = loop.run();
    updater.join();
    MessageLoop::unregisterForThread();
    mainDialog->joinWorkers();
    app().mainDialog = nullptr;
    mainDialog.reset();
    skin::unloadSkinLibrary();
    return exitCode;
}

int startApplication(int showCommand) {
    startupMark("quillet: start");
    ComScope com;
    std::setlocale(LC_ALL, ".936");

    // Held for the life of the process; only its existence matters.
    HANDLE instanceEvent = CreateEventW(nullptr, FALSE, TRUE, kInstanceEvent);
    if (!instanceEvent || GetLastError() == ERROR_ALREADY_EXISTS) {
        // Let go of the event at once: a copy that waits or shows its message box must not
        // keep it alive after the first copy ends, or every later start would come here.
        if (instanceEvent) {
            CloseHandle(instanceEvent);
        }
        return activateRunningInstance();
    }

    WinUpdateOfferHost host;
    if (checkLocalUpdatePackage(host)) {
        return 0;
    }

    // The splash shows on its own thread while the store opens.
    widgets::SplashOptions splashOptions;
    splashOptions.iconResourceId = 128;
    widgets::CSplashWindow splash(splashOptions);
    // The splash thread makes and paints its window while this thread opens the store.
    splash.start();

    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_BAR_CLASSES};
    InitCommonControlsEx(&controls);
    UniqueLibrary richEdit(LoadLibraryW(L"RICHED20.DLL"));
    startupMark("quillet: rich edit loaded");

    DataStore::Options options;
    options.programDirectory = moduleDirectory();
    options.versionText = [] {
        std::string version;
        fileVersionString(modulePath(), version);
        return version;
    };
    options.machineId = thisMachineIdentifier;
    auto store = std::make_unique<DataStore>(options);
    DataStore::setInstance(store.get());
    store->setFailureReporter([](const std::string& text) {
        messageBox(nullptr, widen(text).c_str(), MB_OK | MB_ICONERROR);
    });
    store->initialise();
    // Not waited for: a splash still being painted is shown (and closed) by its own thread.
    if (splash.window()) {
        splash.bringToFront();
    }
    // The window system lives on this thread: its clipboard window needs the message loop.
    WindowSystemWin windows;
    ChatContext chat(windows, *store);
    app().store = store.get();
    app().chat = &chat;

    const int exitCode = runApplication(showCommand, splash);
    splash.close();

    app().chat = nullptr;
    app().store = nullptr;
    store->shutdown();
    DataStore::setInstance(nullptr);
    store.reset();
    return exitCode;
}

} // namespace

} // namespace quillet::win

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int showCommand) {
    try {
        return quillet::win::startApplication(showCommand);
    } catch (...) {
        return 0;
    }
}
