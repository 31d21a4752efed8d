// CTodayDlg: the welcome page at start, with "下次启动不再显示".
#pragma once

#include "app/win/dialog_win.h"
#include "platform/win/handles_win.h"
#include "widgets/html_host_win.h"
#include "widgets/hyperlink_win.h"

#include <memory>
#include <string>

namespace quillet::customer {

class CTodayDlg : public quillet::win::Dialog {
public:
    static constexpr int kTemplate = 224;
    static constexpr int kDontShow = 1029;
    static constexpr int kPageLink = 1028;
    // Sent by the page's view when the page asks to close.
    static constexpr UINT kCloseRequest = WM_USER + 102;

    // Creates and shows the window, which deletes itself when closed.
    static CTodayDlg* Open(const std::string& pageUrl);

    std::string pageUrl;
    std::wstring title;
    int width = 0;
    int height = 0;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onFinalMessage() override { delete this; }

private:
    void onInit();
    void layout(int width, int height);
    void close();

    bool showPage(const RECT& area);

    widgets::CMyHyperLink pageLink_;
    std::unique_ptr<quillet::win::OleScope> ole_;
    widgets::CHTMLExCtrl page_;
};

// The show-today setting after the window closes with the box ticked or not.
inline bool showTodayAfterClose(bool dontShowTicked) {
    return !dontShowTicked;
}

} // namespace quillet::customer
