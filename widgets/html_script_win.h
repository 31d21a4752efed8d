// CHtmlScriptObject: what the web-page host offers to scripts as window.external. Its methods
// turn into messages posted to the host's parent window.
#pragma once

#include <windows.h>

#include <oaidl.h>

namespace quillet::widgets {

class CHtmlScriptObject final : public IDispatch {
public:
    // Posted to the target with both parameters 0 when a page calls CloseHtmlDialog().
    static constexpr UINT kCloseRequest = WM_USER + 102;
    // Posted with wParam = width and lParam = height (pixels, as the page gave them) when a
    // page calls ResizeHtmlDialog(width, height).
    static constexpr UINT kResizeRequest = WM_USER + 101;

    // A new object with one reference, posting to `target`.
    static CHtmlScriptObject* create(HWND target);
    // From now on calls post nothing (the window is going away).
    void detach() { target_ = nullptr; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    // IDispatch
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID locale, WORD flags,
                                     DISPPARAMS* params, VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) override;

private:
    explicit CHtmlScriptObject(HWND target) : target_(target) {}
    ~CHtmlScriptObject() = default;

    LONG references_ = 1;
    HWND target_;
};

} // namespace quillet::widgets
