// The notification-area icon of the main window, re-added when the taskbar comes back.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <string>

namespace quillet::win {

class TrayIcon {
public:
    TrayIcon();
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Adds the icon; remembers the details so that it can be added again.
    bool install(HWND owner, UINT id, HICON icon, const std::wstring& tip);
    // Deletes and adds the icon again (after "TaskbarCreated").
    bool reinstall();
    void remove();
    bool installed() const { return installed_; }

    // The registered "WM_TRAYICON" and "TaskbarCreated" messages.
    UINT callbackMessage() const { return callbackMessage_; }
    UINT taskbarCreatedMessage() const { return taskbarCreatedMessage_; }
    UINT id() const { return data_.uID; }

private:
    NOTIFYICONDATAW data_{};
    bool installed_ = false;
    bool configured_ = false;
    UINT callbackMessage_;
    UINT taskbarCreatedMessage_;
};

} // namespace quillet::win
