// Test helper: finding the running program's windows from another process, and reading them.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace quillet::test {

// The program's hidden main window (it carries the mark a second copy looks for).
inline HWND findMainWindow() {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, L"TarnwickMainWnd")) {
            return w;
        }
    }
    return nullptr;
}

// The docked panel: a shown window of the program, 27 pixels high, on the chat's bottom edge.
inline HWND findDockedPanel(HWND mainWindow, HWND chat) {
    DWORD program = 0;
    GetWindowThreadProcessId(mainWindow, &program);
    RECT chatRect{};
    GetWindowRect(chat, &chatRect);
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        RECT r{};
        if (pid == program && w != mainWindow && IsWindowVisible(w) && GetWindowRect(w, &r) &&
            r.bottom - r.top == 27 && r.top == chatRect.bottom) {
            return w;
        }
    }
    return nullptr;
}

// The operator clicks into the chat. (Under Wine the closing splash can leave no foreground
// window at all, so callers repeat this while they wait.)
inline void bringForward(HWND chat) {
    if (GetForegroundWindow() != chat) {
        SetForegroundWindow(chat);
    }
}

// The shown top-level windows of that window's process, with that caption (any without one).
inline std::vector<HWND> topWindowsOf(HWND sameProcess, const wchar_t* caption) {
    DWORD owner = 0;
    GetWindowThreadProcessId(sameProcess, &owner);
    std::vector<HWND> found;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t text[128] = {};
        GetWindowTextW(w, text, 128);
        if (pid == owner && IsWindowVisible(w) && (!caption || caption == std::wstring(text))) {
            found.push_back(w);
        }
    }
    return found;
}

inline HWND findWindowOf(HWND sameProcess, const wchar_t* caption) {
    const std::vector<HWND> all = topWindowsOf(sameProcess, caption);
    return all.empty() ? nullptr : all.front();
}

// A control's text, also of another process (asked for with WM_GETTEXT).
inline std::wstring controlText(HWND w) {
    wchar_t text[512] = {};
    DWORD_PTR copied = 0;
    SendMessageTimeoutW(w, WM_GETTEXT, 512, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        &copied);
    return text;
}

// A message box's text (its static control).
inline std::wstring messageText(HWND box) {
    std::wstring text;
    EnumChildWindows(
        box,
        [](HWND child, LPARAM out) -> BOOL {
            wchar_t cls[32] = {};
            GetClassNameW(child, cls, 31);
            wchar_t buffer[512] = {};
            GetWindowTextW(child, buffer, 511);
            if (lstrcmpiW(cls, L"Static") == 0 && buffer[0]) {
                *reinterpret_cast<std::wstring*>(out) = buffer;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&text));
    return text;
}

} // namespace quillet::test
