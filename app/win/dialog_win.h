// Base of every dialog: one dialog procedure for all kinds, the object attached at creation.
#pragma once

#include <windows.h>

#include <optional>

namespace quillet::win {

class Dialog {
public:
    Dialog() = default;
    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;
    virtual ~Dialog();

    // Creates the dialog from a resource template; null on failure.
    HWND createModeless(HWND owner, int templateId);
    // Runs the dialog modally; the value passed to endDialog, or -1 on failure.
    INT_PTR runModal(HWND owner, int templateId);

    HWND hwnd() const { return hwnd_; }
    void destroy();

protected:
    // A handled message returns its result; std::nullopt leaves it to the default handling.
    virtual std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) = 0;
    // After the window is gone (WM_NCDESTROY).
    virtual void onFinalMessage() {}
    void endDialog(INT_PTR result);
    bool isModal() const { return modal_; }

private:
    static INT_PTR CALLBACK dialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND hwnd_ = nullptr;
    bool modal_ = false;
};

// The module's instance handle (resources live there).
HINSTANCE moduleInstance();

} // namespace quillet::win
