// Test helper: the operator's keyboard and mouse, synthesised through SendInput so they reach
// whatever window has the focus, in any process.
#pragma once

#include <windows.h>

#include <string>

namespace quillet::test {

inline void sendKey(WORD vk, bool up) {
    INPUT in{};
    in.type = INPUT_KEYBOARD;
    in.ki.wVk = vk;
    in.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, 0));
    in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
    SendInput(1, &in, sizeof in);
}

inline void pressKey(WORD vk) {
    sendKey(vk, false);
    sendKey(vk, true);
    Sleep(60);
}

// A left click at a point of the screen.
inline void clickAt(POINT p) {
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    INPUT in[3]{};
    for (INPUT& i : in) {
        i.type = INPUT_MOUSE;
        i.mi.dx = static_cast<LONG>((p.x * 65535LL) / (w - 1));
        i.mi.dy = static_cast<LONG>((p.y * 65535LL) / (h - 1));
        i.mi.dwFlags = MOUSEEVENTF_ABSOLUTE;
    }
    in[0].mi.dwFlags |= MOUSEEVENTF_MOVE;
    in[1].mi.dwFlags |= MOUSEEVENTF_LEFTDOWN;
    in[2].mi.dwFlags |= MOUSEEVENTF_LEFTUP;
    SendInput(3, in, sizeof in[0]);
    Sleep(100);
}

inline void clickInto(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    clickAt({(r.left + r.right) / 2, (r.top + r.bottom) / 2});
}

// One character as the input method hands it over (a Unicode keystroke).
inline void sendCharacter(wchar_t c) {
    INPUT in[2]{};
    for (INPUT& i : in) {
        i.type = INPUT_KEYBOARD;
        i.ki.wScan = c;
        i.ki.dwFlags = KEYEVENTF_UNICODE;
    }
    in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
}

// Letters, digits and blanks typed with their keys; other characters (Chinese) as an input
// method delivers them. With pause = false the keystrokes go out without a pause after each.
inline void typeText(const std::wstring& text, bool pause = true) {
    for (const wchar_t c : text) {
        const SHORT vk = c < 0x80 ? VkKeyScanW(c) : -1;
        if (vk != -1) {
            sendKey(static_cast<WORD>(vk & 0xFF), false);
            sendKey(static_cast<WORD>(vk & 0xFF), true);
        } else {
            sendCharacter(c);
        }
        if (pause) {
            Sleep(60);
        }
    }
}

// The panel's search box edit (class names of the program's own windows).
inline HWND panelSearchEdit(HWND panel) {
    HWND box = FindWindowExW(panel, nullptr, L"QuilletQuickSearchBox", nullptr);
    return box ? FindWindowExW(box, nullptr, L"Edit", nullptr) : nullptr;
}

// The search box's popup of the process that owns `panel`.
inline HWND panelSearchPopup(HWND panel) {
    DWORD owner = 0;
    GetWindowThreadProcessId(panel, &owner);
    for (HWND w = FindWindowExW(nullptr, nullptr, L"QuilletQuickSearchList", nullptr); w;
         w = FindWindowExW(nullptr, w, L"QuilletQuickSearchList", nullptr)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        if (pid == owner) {
            return w;
        }
    }
    return nullptr;
}

} // namespace quillet::test
