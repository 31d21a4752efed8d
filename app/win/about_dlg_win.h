// The about box: the skin's picture with the version, a copyright line and the web-site link.
#pragma once

#include "app/win/dialog_win.h"
#include "widgets/item_host_win.h"

#include <string>

namespace quillet::win {

class AboutDialog : public Dialog {
public:
    static constexpr int kLinkId = 21005;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInitDialog();
    void paint(HDC dc);

    widgets::CItemHost host_;
    std::wstring version_;
    bool skinned_ = false;
};

} // namespace quillet::win
