// CNotifyTimeDlg: asks for a new reminder time, at least one second ahead.
#pragma once

#include "app/win/dialog_win.h"
#include "store/date_time.h"

namespace quillet::customer {

class CNotifyTimeDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 227;

    explicit CNotifyTimeDlg(const LocalTime& current) : chosen(current), current_(current) {}
    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }

    LocalTime chosen; // out, on 1

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    LocalTime current_;
};

} // namespace quillet::customer
