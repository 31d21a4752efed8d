// The web-page host window: making the browser control, activating it in place over the
// client area, navigating, following the window's size, and letting it go again.
#include "widgets/html_host_win.h"

#include "widgets/html_site_win.h"

#include <oleauto.h>

namespace quillet::widgets {
namespace {

// The same name is used to register the class and to create the window, so the two must stay
// equal.
constexpr const wchar_t* kClassName = L"QuilletHtmlHost";

// The class of the system's HTML document: the engine the browser control draws pages with.
constexpr CLSID kHtmlDocumentClass = {
    0x25336920, 0x03F9, 0x11CF, {0x8F, 0xD0, 0x00, 0xAA, 0x00, 0x68, 0x6F, 0x13}};

// Registers the host window class once per process: the static is set on the first call only, so
// the procedure passed then is the one kept, and a failed first registration is returned again on
// every later call without retrying.
bool registerClass(WNDPROC proc) {
    static const bool registered = [proc] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        wc.lpszClassName = kClassName;
        // A class of this name that already exists counts as success.
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// A string for the control that frees itself.
class Bstr {
public:
    // The length is passed explicitly, so embedded null characters are kept; when allocation fails
    // s_ is null, which SysFreeString accepts.
    explicit Bstr(const std::wstring& text)
        : s_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {}
    ~Bstr() { SysFreeString(s_); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR get() const { return s_; }

private:
    BSTR s_;
};

} // namespace

CHTMLExCtrl::~CHTMLExCtrl() {
    // Releases the control and destroys the window if a create succeeded and no destroy has run
    // since.
    destroy();
}

bool CHTMLExCtrl::htmlEngineAvailable() {
    // The document object is made only as a probe; the ComPtr releases it when the function
    // returns.
    win::ComPtr<IUnknown> document;
    return SUCCEEDED(CoCreateInstance(kHtmlDocumentClass, nullptr, CLSCTX_INPROC_SERVER,
                                      IID_IUnknown, reinterpret_cast<void**>(document.put())));
}

HRESULT CHTMLExCtrl::createSystemBrowser(IOleObject** browser) {
    if (!browser) {
        return E_POINTER;
    }
    *browser = nullptr;
    if (!htmlEngineAvailable()) {
        // A missing engine is reported as REGDB_E_CLASSNOTREG without trying to create the control
        // at all.
        return REGDB_E_CLASSNOTREG;
    }
    return CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                            reinterpret_cast<void**>(browser));
}

bool CHTMLExCtrl::create(HWND parent, const RECT& rect, IOleObject* browser) {
    // Releases any control and window left from an earlier create, so calling create again starts
    // from nothing.
    destroy();
    if (!browser || !registerClass(&CHTMLExCtrl::windowProc)) {
        return false;
    }
    // this is the creation parameter; windowProc stores it on WM_NCCREATE, so hwnd_ is already set
    // inside CreateWindowExW. Without WS_VISIBLE the window stays hidden until the caller shows
    // it.
    hwnd_ = CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS,
                            rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                            parent, nullptr, GetModuleHandleW(nullptr), this);
    if (!hwnd_) {
        return false;
    }
    // object_ keeps a reference of its own; the caller still owns the one it passed in.
    browser->AddRef();
    *object_.put() = browser;
    *script_.put() = CHtmlScriptObject::create(parent);
    *site_.put() = CHtmlSite::create(hwnd_, script_.get());
    // Either create returns null when allocation fails.
    bool ok = script_ && site_;
    if (ok) {
        OleSetContainedObject(browser, TRUE);
        // The client site must be set before in-place activation, which asks the site for its
        // window context.
        ok = SUCCEEDED(browser->SetClientSite(static_cast<IOleClientSite*>(site_.get())));
    }
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Activates over the host's client rectangle; the site's GetWindowContext reports the same
    // rectangle.
    ok = ok &&
         SUCCEEDED(browser->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr,
                                   static_cast<IOleClientSite*>(site_.get()), 0, hwnd_, &client));
    ok = ok && SUCCEEDED(browser->QueryInterface(IID_IOleInPlaceObject,
                                                 reinterpret_cast<void**>(inPlace_.put())));
    ok = ok &&
         SUCCEEDED(browser->QueryInterface(IID_IWebBrowser2, reinterpret_cast<void**>(web_.put())));
    // navigate needs web_, so this must follow the IWebBrowser2 query.
    ok = ok && navigate(L"about:blank");
    if (!ok) {
        // destroy releases whatever was acquired above, the window included, so a failed create
        // leaves nothing behind.
        destroy();
        return false;
    }
    placeControl();
    return true;
}

bool CHTMLExCtrl::navigate(const std::wstring& address) {
    if (!web_) {
        return false;
    }
    const Bstr url(address);
    // VariantInit makes VT_EMPTY, which Navigate takes as no flags, target frame, post data or
    // headers; one value serves all four.
    VARIANT none;
    VariantInit(&none);
    return SUCCEEDED(web_->Navigate(url.get(), &none, &none, &none, &none));
}

void CHTMLExCtrl::releaseControl() {
    // Deactivation comes first; the site's OnInPlaceDeactivate releases the active object it held.
    if (inPlace_) {
        inPlace_->InPlaceDeactivate();
    }
    if (object_) {
        object_->Close(OLECLOSE_NOSAVE);
        // Clearing the client site drops the control's references to the site.
        object_->SetClientSite(nullptr);
    }
    if (site_) {
        // Detached before reset, so calls that still arrive from the control or a page find no
        // window and post nothing.
        site_->detach();
    }
    if (script_) {
        script_->detach();
    }
    // Every step checks or resets its pointer, so a second call, as when WM_DESTROY follows
    // destroy, does nothing.
    web_.reset();
    inPlace_.reset();
    object_.reset();
    site_.reset();
    script_.reset();
}

void CHTMLExCtrl::destroy() {
    releaseControl();
    if (hwnd_) {
        // WM_DESTROY runs inside DestroyWindow and calls releaseControl again, which then finds
        // everything already reset.
        const HWND window = hwnd_;
        DestroyWindow(window); // WM_NCDESTROY clears hwnd_
        hwnd_ = nullptr;
    }
}

bool CHTMLExCtrl::translateAccelerator(MSG& msg) {
    // Only keyboard messages are offered, and only while both a window and a site exist.
    if (!hwnd_ || !site_ || msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST) {
        return false;
    }
    // IsChild accepts every descendant, so keys sent to the control's own inner windows are
    // offered too.
    if (msg.hwnd != hwnd_ && !IsChild(hwnd_, msg.hwnd)) {
        return false;
    }
    return site_->translateAccelerator(msg);
}

void CHTMLExCtrl::placeControl() {
    if (!inPlace_ || !hwnd_) {
        return;
    }
    RECT client{};
    GetClientRect(hwnd_, &client);
    // The same rectangle is given for position and clip, so the control fills the client area
    // exactly.
    inPlace_->SetObjectRects(&client, &client);
}

LRESULT CALLBACK CHTMLExCtrl::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // CreateWindowExW delivers the this pointer in lpCreateParams; storing it lets every later
    // message find the object.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        static_cast<CHTMLExCtrl*>(create->lpCreateParams)->hwnd_ = hwnd;
    }
    auto* self = reinterpret_cast<CHTMLExCtrl*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // Messages that arrive before WM_NCCREATE, or after WM_NCDESTROY cleared the pointer, get
    // default handling.
    if (!self) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    if (message == WM_NCDESTROY) {
        // Cleared so that no message after the last one reaches the object, which may already be
        // gone.
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // An exception must not leave through the system callback; when one is thrown, the message
    // gets default handling instead.
    try {
        return self->onMessage(message, wParam, lParam);
    } catch (...) {
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

LRESULT CHTMLExCtrl::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        // Keeps the control over the whole client area whenever the host is resized.
        placeControl();
        return 0;
    case WM_DESTROY:
        // Destroyed with its parent: the control goes before its window does.
        releaseControl();
        return 0;
    default:
        return DefWindowProcW(hwnd_, message, wParam, lParam);
    }
}

} // namespace quillet::widgets
