// Demo driver: brings the chat stand-in forward, waits for Quillet's panel to dock under it
// and sends the first one-click reply, as an operator would from the panel's menu; or types a
// keyword into the panel's search box with the keyboard.
//
//   demo_driver.exe [--chat-title TEXT] [--reply N] [--exit] [--timeout SECONDS]
//   demo_driver.exe --search TEXT     clicks into the search box and types TEXT
//   demo_driver.exe --keys down,enter presses keys in the search box (down, up, enter, escape)
//   demo_driver.exe --command ID      posts a menu command (e.g. 32790 "关于") to Quillet
//   demo_driver.exe --measure K1,K2   times each keyword's last keystroke until the popup has
//                                     taken the results and until it shows them on screen
//
// Prints what it did; exits 0 when it could, 1 when a window did not turn up.
#include "platform/win/handles_win.h"
#include "support/input_win.h"

#include <cstdio>
#include <string>
#include <vector>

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

// The popup's pixels as they are on the screen.
std::vector<COLORREF> screenPixels(const RECT& r) {
    std::vector<COLORREF> out;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w > 0 && h > 0) {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = w;
        info.bmiHeader.biHeight = -h;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
        GdiFlush();
        const auto* p = static_cast<const COLORREF*>(bits);
        out.assign(p, p + static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        SelectObject(memory, old);
        DeleteObject(bitmap);
    }
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return out;
}

// Whether the popup on screen has its frame and the text of its first row painted.
bool painted(const std::vector<COLORREF>& pixels, const RECT& r) {
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    if (w < 20 || h < 30 ||
        pixels.size() != static_cast<std::size_t>(w) * static_cast<std::size_t>(h)) {
        return false;
    }
    const auto at = [&](int x, int y) {
        const COLORREF c = pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                  static_cast<std::size_t>(x)];
        return RGB(GetBValue(c), GetGValue(c), GetRValue(c)); // DIB order is BGR
    };
    if (at(2, 1) != RGB(176, 205, 234)) {
        return false;
    }
    int dark = 0;
    for (int y = 3; y < 30; ++y) {
        for (int x = 6; x < w - 6; ++x) {
            const COLORREF c = at(x, y);
            dark += GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 140 ? 1 : 0;
        }
    }
    return dark > 10;
}

std::wstring controlText(HWND w) {
    wchar_t text[256] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 10000,
                        &copied);
    return text;
}

double millisecondsSince(const LARGE_INTEGER& start) {
    LARGE_INTEGER now{};
    LARGE_INTEGER frequency{};
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) /
           static_cast<double>(frequency.QuadPart);
}

// For each keyword: everything but its last letter is typed and left to settle, and the popup
// is put away; then the last letter's keystroke is timed until the box has handled it (the
// search has run and the popup's list is filled) and until the popup is back on the screen
// with its rows painted.
void measure(HWND panel, const std::wstring& keywords) {
    HWND edit = panelSearchEdit(panel);
    HWND popup = panelSearchPopup(panel);
    if (!edit || !popup) {
        std::puts("measure: no search box");
        return;
    }
    std::wstring rest = keywords;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(L',');
        const std::wstring keyword = rest.substr(0, comma);
        rest = comma == std::wstring::npos ? L"" : rest.substr(comma + 1);
        if (keyword.empty()) {
            continue;
        }
        for (int round = 0; round < 5; ++round) {
            clickInto(edit);
            pressKey(VK_ESCAPE);
            typeText(keyword.substr(0, keyword.size() - 1));
            Sleep(keyword.size() > 1 ? 1500 : 300);
            SendMessageTimeoutW(popup, 0x83EB /* WM_QUICK_POPUP_HIDE */, 0, 0, SMTO_ABORTIFHUNG,
                                10000, nullptr);
            Sleep(300);
            RECT r{};
            GetWindowRect(popup, &r);
            LARGE_INTEGER start{};
            QueryPerformanceCounter(&start);
            typeText(keyword.substr(keyword.size() - 1), false);
            while (controlText(edit) != keyword && millisecondsSince(start) < 30000) {
            }
            const double handled = millisecondsSince(start);
            double shownAt = -1;
            while (millisecondsSince(start) < 30000) {
                GetWindowRect(popup, &r);
                if (IsWindowVisible(popup) && r.left != -1000 && painted(screenPixels(r), r)) {
                    shownAt = millisecondsSince(start);
                    break;
                }
            }
            std::printf("measure: %s\tround %d\thandled %.1f ms\ton screen %.1f ms\n",
                        narrow(keyword).c_str(), round + 1, handled, shownAt);
            std::fflush(stdout);
        }
    }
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
    std::wstring measureKeywords;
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
        } else if (arg == L"--measure" && i + 1 < argc) {
            measureKeywords = argv[++i];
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
    if (!measureKeywords.empty()) {
        measure(panel, measureKeywords);
        return 0;
    }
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
            const WORD vk = key == L"down"     ? VK_DOWN
                            : key == L"up"     ? VK_UP
                            : key == L"enter"  ? VK_RETURN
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
