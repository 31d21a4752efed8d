// CBindQQDlg: asks the operator for the peer's QQ number when the chat title names no one.
#pragma once

#include "app/win/dialog_win.h"

#include <string>

namespace quillet::win {

class CBindQQDlg : public Dialog {
public:
    static constexpr int kTemplate = 215;
    static constexpr int kNickEdit = 1009;
    static constexpr int kNumberEdit = 1010;

    // 1 with bindQq holding the number; anything else: cancelled.
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }

    std::wstring bindNick; // in: the chat window's whole title
    std::wstring bindQq;   // out: the number entered, without blanks at its ends

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

} // namespace quillet::win
