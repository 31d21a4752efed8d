// Tray icon: add, re-add and delete through Shell_NotifyIconW.
#include "app/win/tray_icon_win.h"

#include <cwchar>

namespace quillet::win {

// Both messages are registered by name, so every process registering the same name gets the same
// id. cbSize is set once for all later calls.
TrayIcon::TrayIcon()
    : callbackMessage_(RegisterWindowMessageW(L"WM_TRAYICON")),
      taskbarCreatedMessage_(RegisterWindowMessageW(L"TaskbarCreated")) {
    data_.cbSize = sizeof data_;
}

TrayIcon::~TrayIcon() {
    remove();
}

bool TrayIcon::install(HWND owner, UINT id, HICON icon, const std::wstring& tip) {
    data_.hWnd = owner;
    data_.uID = id;
    data_.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
    data_.uCallbackMessage = callbackMessage_;
    data_.hIcon = icon;
    // At most size-1 characters are copied, so a longer tip is cut. The last character stays zero
    // from the value-initialised data_.
    std::wcsncpy(data_.szTip, tip.c_str(), sizeof data_.szTip / sizeof data_.szTip[0] - 1);
    configured_ = true;
    installed_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
    return installed_;
}

bool TrayIcon::reinstall() {
    // reinstall works only after install has filled data_. The delete comes first in case the old
    // icon is still present.
    if (!configured_) {
        return false;
    }
    Shell_NotifyIconW(NIM_DELETE, &data_);
    installed_ = Shell_NotifyIconW(NIM_ADD, &data_) != FALSE;
    return installed_;
}

void TrayIcon::remove() {
    if (installed_) {
        Shell_NotifyIconW(NIM_DELETE, &data_);
        installed_ = false;
    }
}

} // namespace quillet::win
