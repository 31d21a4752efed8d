// Demo driver: brings the chat stand-in forward, waits for Quillet's panel to dock under it
// and sends the first one-click reply, as an operator would from the panel's menu; or types a
// keyword into the panel's search box with the keyboard.
//
//   demo_driver.exe [--chat-title TEXT] [--reply N] [--exit] [--timeout SECONDS]
//   demo_driver.exe --search TEXT     clicks into the search box and types TEXT
//   demo_driver.exe --keys down,enter presses keys in the search box (down, up, enter, escape)
//   demo_driver.exe --command ID      posts a menu command (e.g. 32790 "关于") to Quillet
//
// Prints what it did; exits 0 when it could, 1 when a window did not turn up.
#include "platform/win/handles_win.h"
#include "support/input_win.h"

#include <cstdio>
#include <string>

using namespace quillet::win;
using namespace quillet::test;

namespace {

HWND findMainWindow() {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, L"TarnwickMainWnd")) {
            return w;
        }
    }
    return nullptr;
}

// The panel: a window of Quillet's process whose top edge lies on the chat's bottom edge.
HWND findDockedPanel(HWND mainWindow, HWND chat) {
    DWORD quilletPid = 0;
    GetWindowThreadProcessId(mainWindow, &quilletPid);
    RECT chatRect{};
    GetWindowRect(chat, &chatRect);
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        RECT r{};
        if (pid != quilletPid || w == mainWindow || !GetWindowRect(w, &r)) {
            continue;
        }
        if (r.bottom - r.top == 27 && (r.top == chatRect.bottom || r.top == chatRect.bottom - 5) &&
            IsWindowVisible(w)) {
            return w;
        }
    }
    return nullptr;
}

template <typename F> HWND waitFor(F find, DWORD timeoutMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        if (HWND w = find()) {
            return w;
        }
        if (GetTickCount() - start > timeoutMs) {
            return nullptr;
        }
        Sleep(100);
    }
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    std::wstring chatTitle = L"阿明";
    int reply = 0;
    bool exitAfter = false;
    int command = 0;
    DWORD timeoutMs = 30000;
    std::wstring search;
    std::wstring keys;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--chat-title" && i + 1 < argc) {
            chatTitle = argv[++i];
        } else if (arg == L"--reply" && i + 1 < argc) {
            reply = _wtoi(argv[++i]);
        } else if (arg == L"--command" && i + 1 < argc) {
            command = _wtoi(argv[++i]);
        } else if (arg == L"--search" && i + 1 < argc) {
            search = argv[++i];
        } else if (arg == L"--keys" && i + 1 < argc) {
            keys = argv[++i];
        } else if (arg == L"--exit") {
            exitAfter = true;
        } else if (arg == L"--timeout" && i + 1 < argc) {
            timeoutMs = static_cast<DWORD>(_wtoi(argv[++i])) * 1000;
        }
    }
    HWND mainWindow = waitFor(findMainWindow, timeoutMs);
    if (!mainWindow) {
        std::puts("demo: Quillet's main window did not appear");
        return 1;
    }
    std::puts("demo: Quillet is running");
    if (command) {
        PostMessageW(mainWindow, WM_COMMAND, static_cast<WPARAM>(command), 0);
        return 0;
    }
    if (exitAfter && reply < 0) {
        PostMessageW(mainWindow, WM_COMMAND, 32779, 0);
        return 0;
    }
    HWND chat =
        waitFor([&] { return FindWindowW(L"TXGuiFoundation", chatTitle.c_str()); }, timeoutMs);
    if (!chat) {
        std::puts("demo: the chat stand-in did not appear");
        return 1;
    }
    // The operator clicks into the chat (again, should the closing splash take the foreground).
    HWND panel = waitFor(
        [&] {
            if (HWND docked = findDockedPanel(mainWindow, chat)) {
                return docked;
            }
            if (GetForegroundWindow() != chat) {
                SetForegroundWindow(chat);
            }
            return findDockedPanel(mainWindow, chat);
        },
        timeoutMs);
    if (!panel) {
        std::puts("demo: the panel did not dock under the chat");
        return 1;
    }
    RECT r{};
    GetWindowRect(panel, &r);
    std::printf("demo: panel docked at (%ld, %ld), %ld x %ld\n", r.left, r.top, r.right - r.left,
                r.bottom - r.top);
    if (!search.empty() || !keys.empty()) {
        HWND edit = panelSearchEdit(panel);
        if (!edit) {
            std::puts("demo: the panel has no search box");
            return 1;
        }
        if (!search.empty()) {
            clickInto(edit);
            pressKey(VK_ESCAPE); // whatever was typed before goes
            typeText(search);
            std::puts("demo: keyword typed into the search box");
        }
        std::wstring rest = keys;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(L',');
            const std::wstring key = rest.substr(0, comma);
            rest = comma == std::wstring::npos ? L"" : rest.substr(comma + 1);
            const WORD vk = key == L"down"    ? VK_DOWN
                            : key == L"up"    ? VK_UP
                            : key == L"enter" ? VK_RETURN
                            : key == L"escape" ? VK_ESCAPE
                                               : 0;
            if (vk) {
                pressKey(vk);
            }
        }
        std::fflush(stdout);
        return 0;
    }
    // The operator picks the first entry of the "一键回复" menu.
    PostMessageW(panel, WM_COMMAND, 2025 + reply, 0);
    std::puts("demo: one-click reply chosen");
    std::fflush(stdout);
    if (exitAfter) {
        Sleep(3000);
        PostMessageW(mainWindow, WM_COMMAND, 32779, 0);
    }
    return 0;
}
