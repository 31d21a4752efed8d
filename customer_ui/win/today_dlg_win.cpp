// The welcome window: the page in the HTML view; where the system has no HTML engine, a link
// that opens it in the default browser.
#include "customer_ui/win/today_dlg_win.h"

#include "customer_ui/win/dialog_helpers_win.h"
#include "platform/text.h"
#include "server/web_links.h"
#include "store/data_store.h"

#include <algorithm>

namespace quillet::customer {

CTodayDlg* CTodayDlg::Open(const std::string& url) {
    auto* dialog = new CTodayDlg;
    // The URL is set before the window is created, because onInit runs during creation and reads
    // pageUrl.
    dialog->pageUrl = url;
    HWND window = dialog->createModeless(nullptr, kTemplate);
    if (!window) {
        delete dialog;
        return nullptr;
    }
    win::registerWindow(window);
    ::ShowWindow(window, SW_SHOW);
    return dialog;
}

bool CTodayDlg::showPage(const RECT& area) {
    // False whenever there is no HTML engine or the browser cannot be created or embedded; onInit
    // then shows the link instead.
    if (!widgets::CHTMLExCtrl::htmlEngineAvailable()) {
        return false;
    }
    // The OLE scope is held in ole_ so it stays active for as long as the embedded browser exists.
    ole_ = std::make_unique<quillet::win::OleScope>();
    quillet::win::ComPtr<IOleObject> browser;
    if (FAILED(widgets::CHTMLExCtrl::createSystemBrowser(browser.put())) || !browser ||
        !page_.create(hwnd(), area, browser.get())) {
        return false;
    }
    // about:blank is loaded first, and the welcome page only when a URL is set.
    page_.navigate(L"about:blank");
    if (!pageUrl.empty()) {
        page_.navigate(utf8ToWide(pageUrl));
    }
    ::ShowWindow(page_.hwnd(), SW_SHOW);
    return true;
}

void CTodayDlg::onInit() {
    HWND dlg = hwnd();
    RECT client{};
    ::GetClientRect(dlg, &client);
    // The page leaves a 20-pixel strip at the bottom for the check box.
    const bool inView = showPage({0, 0, client.right, client.bottom - 20});
    // The link is always created but is visible only when the page could not be shown. SS_NOTIFY
    // makes clicks arrive as WM_COMMAND with kPageLink.
    HWND link = ::CreateWindowExW(0, L"STATIC", L"点击此处在浏览器中打开欢迎页面",
                                  WS_CHILD | WS_VISIBLE | SS_NOTIFY | SS_CENTER, 0, 0, 10, 10, dlg,
                                  reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPageLink)),
                                  quillet::win::moduleInstance(), nullptr);
    ::SendMessageW(link, WM_SETFONT, ::SendMessageW(dlg, WM_GETFONT, 0, 0), FALSE);
    pageLink_.Attach(link);
    ::ShowWindow(link, inView ? SW_HIDE : SW_SHOW);
    // When a size is set, the window is centred in the work area: with a 1920 by 1040 area and 800
    // by 600, it goes to x 560, y 220.
    if (width > 0 && height > 0) {
        RECT work{};
        ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        ::SetWindowPos(dlg, nullptr, work.left + (work.right - work.left - width) / 2,
                       work.top + (work.bottom - work.top - height) / 2, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (!title.empty()) {
        ::SetWindowTextW(dlg, title.c_str());
    }
    ::GetClientRect(dlg, &client);
    // The client size is read again because the window may have just been resized.
    layout(client.right, client.bottom);
}

void CTodayDlg::layout(int w, int h) {
    HWND box = ::GetDlgItem(hwnd(), kDontShow);
    ::SetWindowPos(box, nullptr, 6, h - 18, 200, 16, SWP_NOZORDER | SWP_NOACTIVATE);
    if (page_.hwnd()) {
        ::MoveWindow(page_.hwnd(), 0, 0, w, std::max(0, h - 20), TRUE);
    }
    // The link is centred vertically in the page area: with h 420 it goes to y 192.
    if (HWND link = ::GetDlgItem(hwnd(), kPageLink)) {
        ::SetWindowPos(link, nullptr, 0, (h - 20) / 2 - 8, w, 16, SWP_NOZORDER | SWP_NOACTIVATE);
    }
}

void CTodayDlg::close() {
    if (DataStore* store = quillet::win::app().store) {
        // The check box state is saved through showTodayAfterClose before the window goes away.
        store->settings().showToday = showTodayAfterClose(win::isChecked(hwnd(), kDontShow));
    }
    win::unregisterWindow(hwnd());
    ::DestroyWindow(hwnd());
}

std::optional<LRESULT> CTodayDlg::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        onInit();
        return TRUE;
    case WM_SIZE:
        layout(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case kCloseRequest:
        close();
        return 0;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            close();
            return 0;
        case kPageLink:
            // Without a URL, clicking the link does nothing.
            if (!pageUrl.empty()) {
                openUrl(pageUrl);
            }
            return 0;
        default:
            return std::nullopt;
        }
    case WM_DESTROY:
        // The embedded page is destroyed together with the dialog.
        page_.destroy();
        win::unregisterWindow(hwnd());
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

} // namespace quillet::customer
