// The scripting object of the web-page host: names to dispatch ids, calls to posted messages.
#include "widgets/html_script_win.h"

#include "platform/win/handles_win.h"
#include "widgets/html_dlg_layout.h"

#include <oleauto.h>

namespace quillet::widgets {

CHtmlScriptObject* CHtmlScriptObject::create(HWND target) {
    // Null when allocation fails; otherwise the object starts with one reference, owned by the
    // caller.
    return new (std::nothrow) CHtmlScriptObject(target);
}

HRESULT CHtmlScriptObject::QueryInterface(REFIID riid, void** object) {
    if (!object) {
        return E_POINTER;
    }
    // Both interfaces answer with the same IDispatch pointer, so IUnknown identity comparisons
    // agree.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch)) {
        *object = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

ULONG CHtmlScriptObject::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG CHtmlScriptObject::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
        // When the last reference goes the object deletes itself, and 0 is returned.
        delete this;
    }
    return static_cast<ULONG>(left);
}

// No type information is offered, so callers must resolve names through GetIDsOfNames.
HRESULT CHtmlScriptObject::GetTypeInfoCount(UINT* count) {
    if (!count) {
        return E_POINTER;
    }
    *count = 0;
    return S_OK;
}

HRESULT CHtmlScriptObject::GetTypeInfo(UINT, LCID, ITypeInfo** info) {
    if (info) {
        *info = nullptr;
    }
    return DISP_E_BADINDEX;
}

HRESULT CHtmlScriptObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                         DISPID* ids) {
    // IID_NULL is the only value the dispatch rules allow for this argument.
    if (!IsEqualIID(riid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (!names || !ids) {
        return E_POINTER;
    }
    // Only the method name itself is known; named arguments are not.
    HRESULT hr = S_OK;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (i == 0 && names[0]) {
            // The name is narrowed and looked up, and the method's enum value becomes its dispatch
            // id, which Invoke checks. With count 2, a known method and one named argument, ids
            // becomes {method, DISPID_UNKNOWN} and DISP_E_UNKNOWNNAME is returned.
            if (const auto method = htmlScriptMethod(win::narrow(names[0]))) {
                ids[0] = static_cast<DISPID>(*method);
                continue;
            }
        }
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT CHtmlScriptObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                  VARIANT* result, EXCEPINFO*, UINT* argumentError) {
    if (!IsEqualIID(riid, IID_NULL)) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (id != static_cast<DISPID>(HtmlScriptMethod::CloseHtmlDialog) &&
        id != static_cast<DISPID>(HtmlScriptMethod::ResizeHtmlDialog)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    // Reading or writing a method name as a property is refused as if the member were missing.
    if (!(flags & DISPATCH_METHOD)) {
        return DISP_E_MEMBERNOTFOUND;
    }
    const auto method = static_cast<HtmlScriptMethod>(id);
    // A null params counts as no arguments at all.
    const UINT given = params ? params->cArgs : 0;
    if (params && params->cNamedArgs != 0) {
        return DISP_E_NONAMEDARGS;
    }
    // Too few arguments are refused before anything is posted; more than enough are accepted.
    if (given < htmlScriptArgumentCount(method)) {
        return DISP_E_BADPARAMCOUNT;
    }
    if (result) {
        // The result is left VT_EMPTY: these methods give scripts nothing back.
        VariantInit(result);
    }
    if (method == HtmlScriptMethod::CloseHtmlDialog) {
        if (target_) {
            // Posted rather than sent, so the parent acts only after the script call has returned.
            PostMessageW(target_, kCloseRequest, 0, 0);
        }
        return S_OK;
    }
    // Arguments arrive last first: width is the one before height. Extra ones are ignored,
    // as script calls allow.
    LONG values[2] = {};
    for (UINT n = 0; n < 2; ++n) {
        // For ResizeHtmlDialog(640, 480, 1), rgvarg is {1, 480, 640}: n = 0 reads index 2 and gets
        // width 640, and n = 1 reads index 1 and gets height 480.
        const UINT index = given - 1 - n;
        VARIANT converted;
        VariantInit(&converted);
        // Converts, for example, the string "640" or a double to a 32-bit integer; on failure
        // argumentError names the rgvarg index that failed.
        if (FAILED(VariantChangeType(&converted, &params->rgvarg[index], 0, VT_I4))) {
            if (argumentError) {
                *argumentError = index;
            }
            return DISP_E_TYPEMISMATCH;
        }
        values[n] = converted.lVal;
    }
    if (target_) {
        // The width passes through LONG_PTR, so a negative value keeps its sign in wParam.
        PostMessageW(target_, kResizeRequest, static_cast<WPARAM>(static_cast<LONG_PTR>(values[0])),
                     static_cast<LPARAM>(values[1]));
    }
    return S_OK;
}

} // namespace quillet::widgets
