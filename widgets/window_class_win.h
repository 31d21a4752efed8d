// Registering the window classes of the program's own windows, once per process.
#pragma once

#include <windows.h>

namespace quillet::widgets {

// True when the class exists afterwards (registered now or before).
inline bool registerWindowClass(const wchar_t* name, WNDPROC proc, LPCWSTR cursor) {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.hCursor = ::LoadCursorW(nullptr, cursor);
    wc.lpszClassName = name;
    return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

} // namespace quillet::widgets
