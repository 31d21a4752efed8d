// CHtmlDlg: a dialog showing one web page in the browser host over its whole client area,
// opened modally or modeless by its owner with address, title and size set beforehand.
// Without a usable browser control the page opens in the default browser instead and no
// window appears; the caller learns which road was taken.
#pragma once

#include "app/win/dialog_win.h"
#include "platform/win/handles_win.h"
#include "widgets/html_host_win.h"

#include <memory>
#include <string>

namespace quillet::widgets {

class CHtmlDlg : public win::Dialog {
public:
    // The dialog template (IDD_HTMLDLG in resources/resource.h).
    static constexpr int kTemplateId = 225;
    // From the page's scripting object: close (the dialog ends with IDOK), resize and centre.
    static constexpr UINT kCloseRequest = CHTMLExCtrl::kCloseRequest;
    static constexpr UINT kResizeRequest = CHTMLExCtrl::kResizeRequest;

    enum class Road {
        NotShown,         // nothing opened: no usable control and no address to hand on
        InDialog,         // the page is (or was) in this dialog
        InDefaultBrowser, // no usable control: the address went to the default browser
    };

    explicit CHtmlDlg(CHTMLExCtrl::BrowserFactory factory = &CHTMLExCtrl::createSystemBrowser);
    ~CHtmlDlg() override;

    void setAddress(std::wstring address) { address_ = std::move(address); }
    void setTitle(std::wstring title) { title_ = std::move(title); }
    // The window's outer size in pixels; 0 keeps the template's size.
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }

    // Runs the dialog modally over `owner` until it is closed (*result: IDOK for OK and for
    // the page's CloseHtmlDialog, IDCANCEL for Cancel, Escape and the close box). Without a
    // usable control it returns at once, without any window.
    Road showModal(HWND owner, INT_PTR* result = nullptr);
    // Creates and shows the dialog modeless; hwnd() is its window while the road is InDialog.
    Road showModeless(HWND owner);
    Road road() const { return road_; }
    CHTMLExCtrl& host() { return host_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onFinalMessage() override;

private:
    bool prepare();
    Road fallBack();
    void onInitDialog();
    void setIcons();
    void close(INT_PTR result);
    void resizeAndCentre(long long width, long long height);
    // The thread's message hook hands every message to the open web-page dialogs first.
    bool preTranslate(MSG& msg);
    static LRESULT CALLBACK messageHook(int code, WPARAM wParam, LPARAM lParam);
    void hook();
    void unhook();

    CHTMLExCtrl::BrowserFactory factory_;
    std::wstring address_;
    std::wstring title_;
    int width_ = 0;
    int height_ = 0;
    Road road_ = Road::NotShown;
    bool hostFailed_ = false;
    std::unique_ptr<win::OleScope> ole_;
    win::ComPtr<IOleObject> control_; // made before the window, put in place by WM_INITDIALOG
    CHTMLExCtrl host_;
};

} // namespace quillet::widgets
