// CHTMLExCtrl: a child window hosting the system web-browser control in our own OLE
// container, offering pages a scripting object whose calls reach the parent window as
// kCloseRequest and kResizeRequest.
#pragma once

#include "platform/win/handles_win.h"
#include "widgets/html_script_win.h"
#include "widgets/html_site_win.h"

#include <windows.h>

#include <exdisp.h>
#include <ole2.h>

#include <functional>
#include <string>

namespace quillet::widgets {

class CHTMLExCtrl {
public:
    static constexpr UINT kCloseRequest = CHtmlScriptObject::kCloseRequest;   // WM_USER + 102
    static constexpr UINT kResizeRequest = CHtmlScriptObject::kResizeRequest; // WM_USER + 101

    // Makes the browser control's object (one reference in *browser) or says why it cannot.
    using BrowserFactory = std::function<HRESULT(IOleObject** browser)>;
    // The system's control (CLSID_WebBrowser), refused when the HTML engine that draws its
    // pages cannot be created either: without it the control would stay an empty window
    // (Wine without its Gecko package, a Windows whose engine is broken).
    static HRESULT createSystemBrowser(IOleObject** browser);
    // Whether the system's HTML document engine can be created on this thread.
    static bool htmlEngineAvailable();

    CHTMLExCtrl() = default;
    ~CHTMLExCtrl();
    CHTMLExCtrl(const CHTMLExCtrl&) = delete;
    CHTMLExCtrl& operator=(const CHTMLExCtrl&) = delete;

    // Creates the (hidden) host window as a child of `parent` over `rect`, activates `browser`
    // in place in it and opens "about:blank". False, with nothing left behind, when any step
    // fails. COM (better: OLE) must be initialised on the thread.
    bool create(HWND parent, const RECT& rect, IOleObject* browser);
    // Opens an address in the control; false when the control refused it.
    bool navigate(const std::wstring& address);
    // Deactivates and closes the control and destroys the host window.
    void destroy();

    HWND hwnd() const { return hwnd_; }
    // The control, while it exists.
    IWebBrowser2* browser() const { return web_.get(); }
    // For a keyboard message to a window inside the host: offers it to the control first;
    // true when the control used it.
    bool translateAccelerator(MSG& msg);

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void placeControl();
    void releaseControl();

    HWND hwnd_ = nullptr;
    win::ComPtr<IOleObject> object_;
    win::ComPtr<IOleInPlaceObject> inPlace_;
    win::ComPtr<IWebBrowser2> web_;
    win::ComPtr<CHtmlSite> site_;
    win::ComPtr<CHtmlScriptObject> script_;
};

} // namespace quillet::widgets
