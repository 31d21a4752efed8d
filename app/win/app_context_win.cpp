// The process's shared context and message boxes.
#include "app/win/app_context_win.h"

namespace quillet::win {

AppContext& app() {
    static AppContext context;
    return context;
}

int messageBox(HWND owner, const wchar_t* text, UINT flags) {
    return MessageBoxW(owner, text, kCaption, flags);
}

} // namespace quillet::win
