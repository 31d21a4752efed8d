// CNotifyDlg: the short white flash that confirms a note was added.
#pragma once

#include "app/win/dialog_win.h"

namespace quillet::customer {

class CNotifyDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 216;
    static constexpr int kWidth = 142;
    static constexpr int kHeight = 37;

    explicit CNotifyDlg(const RECT& over) : over_(over) {}
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    RECT over_;
};

// The system's window animation, looked up at run time (false when missing).
bool animateWindow(HWND window, DWORD milliseconds, DWORD flags);

} // namespace quillet::customer
