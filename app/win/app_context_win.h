// What the windows of the program share: the store, the chat being followed, open windows.
#pragma once

#include <windows.h>

#include <set>

namespace quillet {
class DataStore;
class ChatContext;
} // namespace quillet

namespace quillet::win {

class MainDialog;

struct AppContext {
    DataStore* store = nullptr;
    ChatContext* chat = nullptr;
    MainDialog* mainDialog = nullptr;
    // Modeless windows still open; the main window destroys them at exit.
    std::set<HWND> openWindows;
};

// The process's context (set by start-up before the main window exists).
AppContext& app();

// Message box with the program's caption.
int messageBox(HWND owner, const wchar_t* text, UINT flags);
constexpr const wchar_t* kCaption = L"QuilletQQ客服辅助软件";

} // namespace quillet::win
