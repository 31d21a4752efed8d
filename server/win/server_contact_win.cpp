// Adapter list, the usage report over XMLHTTP (late bound) and opening pages.
#include "server/win/server_contact_win.h"

#include "platform/win/handles_win.h"
#include "server/server_contact.h"
#include "server/web_links.h"

#include <iphlpapi.h>
#include <oleauto.h>
#include <shellapi.h>
#include <vector>

namespace quillet {

std::string thisMachineIdentifier() {
    ULONG size = 0;
    // The first call only asks for the buffer size; any other result, including having no
    // adapters, gives an empty id.
    if (GetAdaptersInfo(nullptr, &size) != ERROR_BUFFER_OVERFLOW || size == 0) {
        return {};
    }
    std::vector<unsigned char> buffer(size);
    // The adapters form a list whose Next links point into this same buffer, so it must stay alive
    // until the loop below ends.
    auto* info = reinterpret_cast<IP_ADAPTER_INFO*>(buffer.data());
    if (GetAdaptersInfo(info, &size) != NO_ERROR) {
        return {};
    }
    std::vector<NetworkAdapter> adapters;
    for (const IP_ADAPTER_INFO* a = info; a; a = a->Next) {
        NetworkAdapter adapter;
        adapter.index = a->Index;
        // At most eight bytes are copied; machineIdentifier reads only the first six.
        adapter.address.assign(a->Address, a->Address + std::min<UINT>(a->AddressLength, 8));
        adapters.push_back(std::move(adapter));
    }
    return machineIdentifier(adapters);
}

namespace {

// A VARIANT that clears itself.
struct Variant {
    VARIANT v;
    Variant() { VariantInit(&v); }
    ~Variant() { VariantClear(&v); }
    // Copying is removed so each VARIANT is cleared exactly once, by its owner.
    Variant(const Variant&) = delete;
    Variant& operator=(const Variant&) = delete;
};

// Looks the member name up on every call, then invokes it with positional arguments only, which
// must already be in reverse order.
HRESULT invoke(IDispatch* object, const wchar_t* name, WORD flags, VARIANT* args, UINT count,
               VARIANT* result) {
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) {
        return hr;
    }
    DISPPARAMS params{args, nullptr, count, 0};
    return object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, nullptr,
                          nullptr);
}

} // namespace

bool runUsageReport(const std::string& urlUtf8) {
    win::ComPtr<IDispatch> request;
    // The ProgIDs are tried in order and the first object created is kept.
    for (const wchar_t* progId : {L"Msxml2.XMLHTTP", L"Microsoft.XMLHTTP"}) {
        CLSID clsid;
        if (SUCCEEDED(CLSIDFromProgID(progId, &clsid)) &&
            SUCCEEDED(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, IID_IDispatch,
                                       reinterpret_cast<void**>(request.put())))) {
            break;
        }
    }
    if (!request) {
        return false;
    }
    const std::wstring url = win::widen(urlUtf8);
    // open(method, url, async, user, password): arguments go in reverse order.
    Variant args[5];
    args[4].v.vt = VT_BSTR;
    args[4].v.bstrVal = SysAllocString(L"GET");
    args[3].v.vt = VT_BSTR;
    args[3].v.bstrVal = SysAllocString(url.c_str());
    args[2].v.vt = VT_BOOL;
    // A false async flag makes open synchronous, so send below waits for the reply.
    args[2].v.boolVal = VARIANT_FALSE;
    // A VT_ERROR holding DISP_E_PARAMNOTFOUND marks an optional argument as omitted, here the user
    // and the password.
    args[1].v.vt = VT_ERROR;
    args[1].v.scode = DISP_E_PARAMNOTFOUND;
    args[0].v.vt = VT_ERROR;
    args[0].v.scode = DISP_E_PARAMNOTFOUND;
    // Shallow copies: the strings stay owned by args, whose destructors free them, so raw must
    // never be cleared.
    VARIANT raw[5];
    for (int i = 0; i < 5; ++i) {
        raw[i] = args[i].v;
    }
    if (FAILED(invoke(request.get(), L"open", DISPATCH_METHOD, raw, 5, nullptr))) {
        return false;
    }
    Variant body;
    body.v.vt = VT_ERROR;
    body.v.scode = DISP_E_PARAMNOTFOUND;
    // The result is only whether send returned success; the HTTP status is not looked at.
    return SUCCEEDED(invoke(request.get(), L"send", DISPATCH_METHOD, &body.v, 1, nullptr));
}

void openUrl(const std::wstring& url) {
    // The result of ShellExecuteW is not checked, so a page that fails to open passes silently.
    ShellExecuteW(nullptr, L"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void openUrl(const std::string& urlUtf8) {
    openUrl(win::widen(urlUtf8));
}

} // namespace quillet
