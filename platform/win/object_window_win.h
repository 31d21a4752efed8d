// The window procedure of a window class whose windows each belong to one C++ object.
#pragma once

#include <windows.h>

namespace quillet::win {

// The object comes as CreateWindowEx's last argument. It is kept in the window's
// GWLP_USERDATA, learns its handle (`handle`) at WM_NCCREATE and receives every message through
// `handler`; messages before WM_NCCREATE get the default treatment. Nothing the handler throws
// leaves the window procedure. A class's static window procedure forwards here with pointers
// to its own members.
template <class T>
LRESULT objectWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, HWND T::*handle,
                         LRESULT (T::*handler)(UINT, WPARAM, LPARAM)) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<T*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->*handle = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<T*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    try {
        return (self->*handler)(message, wParam, lParam);
    } catch (...) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace quillet::win
