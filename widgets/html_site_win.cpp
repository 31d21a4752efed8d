// The OLE container of the web-browser control: in-place activation over the host window,
// a frame that asks for nothing, and the document host that offers the scripting object.
#include "widgets/html_site_win.h"

#include <new>

namespace quillet::widgets {

CHtmlSite* CHtmlSite::create(HWND host, IDispatch* external) {
    // Null when allocation fails; otherwise the site starts with one reference, owned by the
    // caller.
    return new (std::nothrow) CHtmlSite(host, external);
}

CHtmlSite::CHtmlSite(HWND host, IDispatch* external) : host_(host), external_(external) {
    // The site keeps its own reference to the scripting object until detach releases it.
    if (external_) {
        external_->AddRef();
    }
}

CHtmlSite::~CHtmlSite() {
    // detach releases whatever is still held; after an earlier detach it finds only nulls.
    detach();
}

void CHtmlSite::detach() {
    // With host_ null, GetWindow fails, CanInPlaceActivate answers S_FALSE and SetActiveObject
    // holds nothing, so a control that outlives its host is not activated into a window that is
    // gone.
    host_ = nullptr;
    if (external_) {
        external_->Release();
        external_ = nullptr;
    }
    if (active_) {
        active_->Release();
        active_ = nullptr;
    }
}

bool CHtmlSite::translateAccelerator(MSG& msg) {
    if (!active_) {
        return false;
    }
    // Hold a reference: the page may be torn down while it handles the key.
    IOleInPlaceActiveObject* active = active_;
    active->AddRef();
    // Only S_OK means the control used the key; S_FALSE and errors both count as unused.
    const bool used = active->TranslateAccelerator(&msg) == S_OK;
    active->Release();
    return used;
}

// ---------------------------------------------------------------- IUnknown

HRESULT CHtmlSite::QueryInterface(REFIID riid, void** object) {
    // One object implements every interface; IOleWindow and IOleInPlaceUIWindow are reached
    // through IOleInPlaceSite and IOleInPlaceFrame, because several bases share them and a direct
    // cast would be ambiguous.
    if (!object) {
        return E_POINTER;
    }
    *object = nullptr;
    // IUnknown is always given through IOleClientSite, so every IUnknown query returns the same
    // pointer.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleClientSite)) {
        *object = static_cast<IOleClientSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleWindow) || IsEqualIID(riid, IID_IOleInPlaceSite)) {
        *object = static_cast<IOleInPlaceSite*>(this);
    } else if (IsEqualIID(riid, IID_IOleInPlaceUIWindow) ||
               IsEqualIID(riid, IID_IOleInPlaceFrame)) {
        *object = static_cast<IOleInPlaceFrame*>(this);
    } else if (IsEqualIID(riid, IID_IDocHostUIHandler)) {
        *object = static_cast<IDocHostUIHandler*>(this);
    } else {
        return E_NOINTERFACE;
    }
    // The returned pointer carries its own reference, which the caller releases.
    AddRef();
    return S_OK;
}

ULONG CHtmlSite::AddRef() {
    return static_cast<ULONG>(InterlockedIncrement(&references_));
}

ULONG CHtmlSite::Release() {
    const LONG left = InterlockedDecrement(&references_);
    if (left == 0) {
        delete this;
    }
    return static_cast<ULONG>(left);
}

// ---------------------------------------------------------------- IOleClientSite

HRESULT CHtmlSite::SaveObject() {
    return E_NOTIMPL;
}

HRESULT CHtmlSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) {
        *moniker = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CHtmlSite::GetContainer(IOleContainer** container) {
    if (container) {
        *container = nullptr;
    }
    // The site has no container object to offer.
    return E_NOINTERFACE;
}

HRESULT CHtmlSite::ShowObject() {
    return S_OK;
}

HRESULT CHtmlSite::OnShowWindow(WINBOOL) {
    return S_OK;
}

HRESULT CHtmlSite::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

// ---------------------------------------------------------------- IOleWindow

HRESULT CHtmlSite::GetWindow(HWND* window) {
    if (!window) {
        return E_POINTER;
    }
    *window = host_;
    // When detached, the window returned is null and the call fails with E_FAIL.
    return host_ ? S_OK : E_FAIL;
}

HRESULT CHtmlSite::ContextSensitiveHelp(WINBOOL) {
    return E_NOTIMPL;
}

// ---------------------------------------------------------------- IOleInPlaceSite

HRESULT CHtmlSite::CanInPlaceActivate() {
    // In-place activation is refused once the site is detached.
    return host_ ? S_OK : S_FALSE;
}

HRESULT CHtmlSite::OnInPlaceActivate() {
    return S_OK;
}

HRESULT CHtmlSite::OnUIActivate() {
    return S_OK;
}

HRESULT CHtmlSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                    LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO info) {
    if (!frame || !document || !position || !clip || !info) {
        return E_POINTER;
    }
    *frame = static_cast<IOleInPlaceFrame*>(this);
    // The frame pointer is handed out with a reference of its own, as an out parameter requires.
    AddRef();
    // The host is both the frame and the document window.
    *document = nullptr;
    RECT client{};
    if (host_) {
        // When detached, the position and clip rectangles stay empty.
        GetClientRect(host_, &client);
    }
    *position = client;
    *clip = client;
    info->fMDIApp = FALSE;
    // The frame window reported is the top-level window that contains the host.
    info->hwndFrame = host_ ? GetAncestor(host_, GA_ROOT) : nullptr;
    info->haccel = nullptr;
    // The frame has no accelerator table of its own for the control to consult.
    info->cAccelEntries = 0;
    return S_OK;
}

HRESULT CHtmlSite::Scroll(SIZE) {
    return E_NOTIMPL;
}

HRESULT CHtmlSite::OnUIDeactivate(WINBOOL) {
    return S_OK;
}

HRESULT CHtmlSite::OnInPlaceDeactivate() {
    if (active_) {
        // The active object is held only while the control is active in place.
        active_->Release();
        active_ = nullptr;
    }
    return S_OK;
}

HRESULT CHtmlSite::DiscardUndoState() {
    return E_NOTIMPL;
}

HRESULT CHtmlSite::DeactivateAndUndo() {
    return E_NOTIMPL;
}

HRESULT CHtmlSite::OnPosRectChange(LPCRECT) {
    // The control always covers the host's client area; the host places it on WM_SIZE.
    return S_OK;
}

// ---------------------------------------------------------------- IOleInPlaceUIWindow

HRESULT CHtmlSite::GetBorder(LPRECT) {
    // There is no room for toolbars around the control, so border space requests are refused.
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT CHtmlSite::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}

HRESULT CHtmlSite::SetBorderSpace(LPCBORDERWIDTHS) {
    return OLE_E_INVALIDRECT;
}

HRESULT CHtmlSite::SetActiveObject(IOleInPlaceActiveObject* object, LPCOLESTR) {
    if (!host_) {
        object = nullptr; // detached: hold on to nothing
    }
    // The new object is AddRef'd before the old one is released, so passing the same object again
    // cannot free it in between.
    if (object) {
        object->AddRef();
    }
    if (active_) {
        active_->Release();
    }
    active_ = object;
    return S_OK;
}

// ---------------------------------------------------------------- IOleInPlaceFrame

HRESULT CHtmlSite::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return E_NOTIMPL;
}

HRESULT CHtmlSite::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}

HRESULT CHtmlSite::RemoveMenus(HMENU) {
    return E_NOTIMPL;
}

HRESULT CHtmlSite::SetStatusText(LPCOLESTR) {
    return S_OK;
}

HRESULT CHtmlSite::EnableModeless(WINBOOL) {
    return S_OK;
}

HRESULT CHtmlSite::TranslateAccelerator(LPMSG, WORD) {
    // The frame translates no keys; they go on to the control's own handling.
    return S_FALSE;
}

// ---------------------------------------------------------------- IDocHostUIHandler

HRESULT CHtmlSite::ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) {
    return S_FALSE; // the control's own menu
}

HRESULT CHtmlSite::GetHostInfo(DOCHOSTUIINFO* info) {
    if (!info) {
        return E_POINTER;
    }
    // No 3D border around the page, and themed drawing of its controls.
    info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_THEME;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

HRESULT CHtmlSite::ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                          IOleInPlaceUIWindow*) {
    return S_OK; // the host has no menus or toolbars of its own to show
}

HRESULT CHtmlSite::HideUI() {
    return S_OK;
}

HRESULT CHtmlSite::UpdateUI() {
    return S_OK;
}

HRESULT CHtmlSite::OnDocWindowActivate(WINBOOL) {
    return S_OK;
}

HRESULT CHtmlSite::OnFrameWindowActivate(WINBOOL) {
    return S_OK;
}

HRESULT CHtmlSite::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, WINBOOL) {
    return S_OK;
}

HRESULT CHtmlSite::TranslateAccelerator(LPMSG, const GUID*, DWORD) {
    // As with the frame, no keys are translated here.
    return S_FALSE;
}

HRESULT CHtmlSite::GetOptionKeyPath(LPOLESTR* key, DWORD) {
    if (key) {
        *key = nullptr;
    }
    // A null key path with S_FALSE keeps the control's default option settings.
    return S_FALSE;
}

HRESULT CHtmlSite::GetDropTarget(IDropTarget*, IDropTarget** replaced) {
    if (replaced) {
        *replaced = nullptr;
    }
    // The control keeps its own drop target.
    return E_NOTIMPL;
}

HRESULT CHtmlSite::GetExternal(IDispatch** external) {
    if (!external) {
        return E_POINTER;
    }
    *external = external_;
    // With no scripting object, S_FALSE and a null pointer are returned, so window.external has
    // nothing behind it.
    if (!external_) {
        return S_FALSE;
    }
    external_->AddRef();
    return S_OK;
}

HRESULT CHtmlSite::TranslateUrl(DWORD, LPWSTR, LPWSTR* out) {
    if (out) {
        *out = nullptr;
    }
    // S_FALSE leaves the URL as it is.
    return S_FALSE;
}

HRESULT CHtmlSite::FilterDataObject(IDataObject*, IDataObject** out) {
    if (out) {
        *out = nullptr;
    }
    // S_FALSE lets the data object be used unchanged.
    return S_FALSE;
}

} // namespace quillet::widgets
