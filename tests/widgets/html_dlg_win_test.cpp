// The web-page dialog under Wine: the page in the dialog (the control forced, since this Wine
// has no engine to draw pages), the page in the default browser when no control can be made or
// activated, Escape, OK, size and centring, and the scripting object called through IDispatch
// as a page would call it.
#include "update/wine_test_support_win.h"
#include "widgets/html_dlg_win.h"
#include "widgets/html_host_win.h"

#include <gtest/gtest.h>

#include <mshtmhst.h>
#include <oleauto.h>

#include <functional>
#include <set>
#include <tuple>
#include <vector>

namespace quillet::widgets {
namespace {

using test::HttpCase;
using win::ComPtr;

// Dispatches every message already queued for this thread and returns once the queue is empty. It
// never waits.
void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Keeps the thread's messages flowing while waiting.
template <typename Predicate> bool pumpUntil(Predicate done, DWORD timeoutMs) {
    // Pumps before each check, every 20 ms, so that this thread's windows keep handling their
    // messages while the test waits on them.
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        pump();
        if (done()) {
            return true;
        }
        if (GetTickCount64() >= end) {
            return false;
        }
        Sleep(20);
    }
}

// ---------------------------------------------------------------- browser factories

// The control alone, without asking for the engine that draws pages: Wine makes and
// activates it although it cannot show a page, so the dialog road can be driven here.
HRESULT controlOnly(IOleObject** browser) {
    // Creates the browser control by its class id and asks only for IOleObject. Activating it is
    // left to the host.
    return CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_IOleObject,
                            reinterpret_cast<void**>(browser));
}

// Fails as if the control's class were not registered, and leaves the output null.
HRESULT noControl(IOleObject** browser) {
    *browser = nullptr;
    return REGDB_E_CLASSNOTREG;
}

// A control that can be made but refuses to be put in place (a broken installation).
class RefusingControl final : public IOleObject {
public:
    // Only IUnknown and IOleObject are offered.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IOleObject)) {
            *object = static_cast<IOleObject*>(this);
            AddRef();
            return S_OK;
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // references starts at 1, so `new RefusingControl` gives its creator the first reference, and
    // the last Release deletes the object.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0) {
            delete this;
        }
        return left;
    }
    // Counts each non-null site that is set; setting the site back to null is not counted.
    HRESULT STDMETHODCALLTYPE SetClientSite(IOleClientSite* site) override {
        if (site) {
            ++sitesSet;
        }
        return S_OK;
    }
    // DoVerb is how an OLE host activates a control. It always fails here, and that refusal is
    // what the fallback cases rely on.
    HRESULT STDMETHODCALLTYPE DoVerb(LONG, LPMSG, IOleClientSite*, LONG, HWND, LPCRECT) override {
        return E_FAIL;
    }
    // Close succeeds so that tearing the control down meets no error. Every method after it
    // answers E_NOTIMPL.
    HRESULT STDMETHODCALLTYPE Close(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetClientSite(IOleClientSite**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetHostNames(LPCOLESTR, LPCOLESTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetMoniker(DWORD, IMoniker*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMoniker(DWORD, DWORD, IMoniker**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE InitFromData(IDataObject*, WINBOOL, DWORD) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetClipboardData(DWORD, IDataObject**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumVerbs(IEnumOLEVERB**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Update() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE IsUpToDate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserClassID(CLSID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUserType(DWORD, LPOLESTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetExtent(DWORD, SIZEL*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Advise(IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetMiscStatus(DWORD, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetColorScheme(LOGPALETTE*) override { return E_NOTIMPL; }

    ULONG references = 1;
    int sitesSet = 0;
};

// ---------------------------------------------------------------- observing windows

// Every window of this thread that is shown while it is held.
class ShownWindows {
public:
    // The WH_CALLWNDPROC hook covers only the current thread. The hook procedure gets no object,
    // so the static shown_ points at the set of the most recently built instance, and each
    // destructor sets it back to null.
    ShownWindows() {
        shown_ = &windows_;
        hook_ =
            SetWindowsHookExW(WH_CALLWNDPROC, &ShownWindows::proc, nullptr, GetCurrentThreadId());
    }
    ~ShownWindows() {
        UnhookWindowsHookEx(hook_);
        shown_ = nullptr;
    }
    ShownWindows(const ShownWindows&) = delete;
    ShownWindows& operator=(const ShownWindows&) = delete;
    bool hooked() const { return hook_ != nullptr; }
    // The shown windows that have the dialog's class.
    std::set<HWND> dialogs() const {
        // Each window's class is read when this is called, not when the window was shown.
        std::set<HWND> out;
        for (HWND w : windows_) {
            if (atomOf(w) == 32770) {
                out.insert(w);
            }
        }
        return out;
    }

private:
    static ATOM atomOf(HWND w) { return static_cast<ATOM>(GetClassLongPtrW(w, GCW_ATOM)); }
    // A window counts as shown on WM_SHOWWINDOW with a non-zero wParam, or on WM_WINDOWPOSCHANGING
    // carrying SWP_SHOWWINDOW. This covers both ShowWindow and SetWindowPos. Every call is passed
    // on to the next hook.
    static LRESULT CALLBACK proc(int code, WPARAM wParam, LPARAM lParam) {
        const auto* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
        if (code == HC_ACTION && shown_ && call) {
            const bool shows =
                (call->message == WM_SHOWWINDOW && call->wParam) ||
                (call->message == WM_WINDOWPOSCHANGING &&
                 (reinterpret_cast<const WINDOWPOS*>(call->lParam)->flags & SWP_SHOWWINDOW));
            if (shows) {
                shown_->insert(call->hwnd);
            }
        }
        return CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline std::set<HWND>* shown_ = nullptr;
    std::set<HWND> windows_;
    HHOOK hook_ = nullptr;
};

// A visible top-level window that records the host's requests posted to it.
class RequestWindow {
public:
    struct Request {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // Compares all three fields, so lists of requests can be checked with EXPECT_EQ.
        friend bool operator==(const Request& a, const Request& b) {
            return std::tie(a.message, a.wParam, a.lParam) ==
                   std::tie(b.message, b.wParam, b.lParam);
        }
    };

    // Registered once per process. The object is passed as the creation parameter, just as for
    // Owner in the controls tests.
    RequestWindow(int x, int y, int width, int height) {
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &RequestWindow::proc;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
            wc.lpszClassName = L"QuilletTestRequestWindow";
            return RegisterClassExW(&wc);
        }();
        (void)atom;
        hwnd_ = CreateWindowExW(0, L"QuilletTestRequestWindow", L"owner",
                                WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, x, y, width, height,
                                nullptr, nullptr, GetModuleHandleW(nullptr), this);
    }
    ~RequestWindow() { DestroyWindow(hwnd_); }
    RequestWindow(const RequestWindow&) = delete;
    RequestWindow& operator=(const RequestWindow&) = delete;

    HWND hwnd() const { return hwnd_; }
    // Pumps first so that posted requests arrive. It then hands over everything recorded so far
    // and starts a new, empty list.
    std::vector<Request> take() {
        pump();
        std::vector<Request> out;
        out.swap(requests_);
        return out;
    }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(
                                  reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<RequestWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Only WM_USER + 100 to WM_USER + 103 are recorded. The cases below expect WM_USER + 101
        // for a resize and WM_USER + 102 for a close.
        if (self && message >= WM_USER + 100 && message <= WM_USER + 103) {
            self->requests_.push_back({message, wParam, lParam});
            return 0;
        }
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }

    HWND hwnd_ = nullptr;
    std::vector<Request> requests_;
};

// ---------------------------------------------------------------- the scripting object

// What a page gets as window.external: the document host of the control's client site.
ComPtr<IDispatch> externalOf(IWebBrowser2* browser) {
    // Walks from the browser to IOleObject, then to its client site, then to IDocHostUIHandler,
    // and asks that for the external object. A null browser or any failing step leaves the result
    // empty, which callers check.
    ComPtr<IDispatch> external;
    ComPtr<IOleObject> object;
    ComPtr<IOleClientSite> site;
    ComPtr<IDocHostUIHandler> host;
    if (browser &&
        SUCCEEDED(
            browser->QueryInterface(IID_IOleObject, reinterpret_cast<void**>(object.put()))) &&
        SUCCEEDED(object->GetClientSite(site.put())) && site &&
        SUCCEEDED(
            site->QueryInterface(IID_IDocHostUIHandler, reinterpret_cast<void**>(host.put())))) {
        host->GetExternal(external.put());
    }
    return external;
}

// Script arguments in call order.
struct Argument {
    // Only the field that matches kind is read: number for Int, text for Text, real for Real.
    enum Kind { Int, Text, Real } kind;
    LONG number = 0;
    const wchar_t* text = nullptr;
    double real = 0;
};

struct ScriptCall {
    HRESULT names = S_OK;  // GetIDsOfNames
    HRESULT invoke = S_OK; // Invoke (when the name was known)
    // Stays ~0u when Invoke reports no argument position, so index 0 can be told apart from none.
    UINT argumentError = ~0u;
};

ScriptCall callScript(IDispatch* external, const wchar_t* name,
                      const std::vector<Argument>& arguments) {
    ScriptCall call;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
    // When the name cannot be resolved, Invoke is not called and `invoke` keeps S_OK.
    call.names = external->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(call.names)) {
        return call;
    }
    std::vector<VARIANT> values(arguments.size());
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        // IDispatch takes positional arguments last first. For ResizeHtmlDialog(640, 480),
        // values[0] holds 480 and values[1] holds 640, so a bad width is reported at index 1.
        VARIANT& v = values[arguments.size() - 1 - i]; // the last argument comes first
        VariantInit(&v);
        const Argument& a = arguments[i];
        if (a.kind == Argument::Int) {
            v.vt = VT_I4;
            v.lVal = a.number;
        } else if (a.kind == Argument::Real) {
            v.vt = VT_R8;
            v.dblVal = a.real;
        } else {
            v.vt = VT_BSTR;
            // Each text becomes a BSTR owned by its VARIANT and freed by VariantClear below.
            v.bstrVal = SysAllocString(a.text);
        }
    }
    // No named arguments are passed.
    DISPPARAMS params{values.data(), nullptr, static_cast<UINT>(values.size()), 0};
    VARIANT result;
    VariantInit(&result);
    call.invoke = external->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                   &result, nullptr, &call.argumentError);
    // Clearing the result and every argument frees all strings allocated above.
    VariantClear(&result);
    for (VARIANT& v : values) {
        VariantClear(&v);
    }
    return call;
}

// Follows the first child down level by level to the innermost window. A window without children
// is returned as it is.
HWND deepestChild(HWND w) {
    while (HWND child = GetWindow(w, GW_CHILD)) {
        w = child;
    }
    return w;
}

RECT windowRect(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

// Runs `during` from inside the modal loop once `ready` holds (checked every 50 ms; the
// dialog manager shows a modal dialog only when its queue first runs empty).
class DuringModal {
public:
    // The timer belongs to the thread, not to a window, so any message loop that dispatches
    // WM_TIMER on this thread runs fire, the dialog's modal loop included. The functions are
    // static because a TIMERPROC gets no object; a second instance would replace those of the
    // first.
    DuringModal(std::function<bool()> ready, std::function<void()> during) {
        ready_ = std::move(ready);
        during_ = std::move(during);
        timer_ = SetTimer(nullptr, 0, 50, &DuringModal::fire);
    }
    // Kills the timer in case it never fired, and clears the functions so that a late tick does
    // nothing.
    ~DuringModal() {
        KillTimer(nullptr, timer_);
        ready_ = nullptr;
        during_ = nullptr;
    }
    DuringModal(const DuringModal&) = delete;
    DuringModal& operator=(const DuringModal&) = delete;

private:
    // Ticks are skipped until ready holds; a null ready counts as ready. The timer is then killed
    // and during_ moved out before the call, so nested message loops started inside `during`
    // cannot run it again.
    static void CALLBACK fire(HWND, UINT, UINT_PTR id, DWORD) {
        if (!during_ || (ready_ && !ready_())) {
            return;
        }
        KillTimer(nullptr, id);
        auto during = std::move(during_);
        during_ = nullptr;
        during();
    }
    static inline std::function<bool()> ready_;
    static inline std::function<void()> during_;
    UINT_PTR timer_ = 0;
};

class HtmlDialogTest : public ::testing::Test {
protected:
    // A member of the fixture, so each test body runs entirely inside its lifetime.
    win::OleScope ole;
};

// ---------------------------------------------------------------- tests

TEST_F(HtmlDialogTest, HostPutsTheControlInPlaceAndItsScriptObjectPostsToTheParent) {
    RequestWindow parent(40, 40, 500, 400);
    CHTMLExCtrl host;
    ComPtr<IOleObject> control;
    ASSERT_HRESULT_SUCCEEDED(controlOnly(control.put()));
    // The rect is given in the parent's client coordinates. The parent's client area starts at
    // screen (40,40), which puts the host at screen (50,60).
    ASSERT_TRUE(host.create(parent.hwnd(), {10, 20, 410, 320}, control.get()));
    ASSERT_TRUE(IsWindow(host.hwnd()));
    EXPECT_EQ(GetParent(host.hwnd()), parent.hwnd());
    EXPECT_FALSE(IsWindowVisible(host.hwnd())) << "the host is shown by its owner";
    const RECT placed = windowRect(host.hwnd());
    EXPECT_EQ(placed.left, 50);
    EXPECT_EQ(placed.top, 60);
    EXPECT_EQ(placed.right - placed.left, 400);
    EXPECT_EQ(placed.bottom - placed.top, 300);
    // The control's own window lives in the host and covers it, also after a resize.
    const HWND inner = GetWindow(host.hwnd(), GW_CHILD);
    ASSERT_TRUE(inner) << "the control made no window in the host";
    // The host is resized to 320×200. pump lets the resulting messages be handled before the
    // control's window is measured.
    MoveWindow(host.hwnd(), 0, 0, 320, 200, TRUE);
    pump();
    RECT innerRect = windowRect(inner);
    EXPECT_EQ(innerRect.right - innerRect.left, 320);
    EXPECT_EQ(innerRect.bottom - innerRect.top, 200);

    ComPtr<IDispatch> external = externalOf(host.browser());
    ASSERT_TRUE(external) << "the client site offers no scripting object";
    using Request = RequestWindow::Request;
    // Each case calls the object as a page would and compares what reaches the parent. A surplus
    // argument to close is ignored. "800" as text and 600.0 as a real both arrive as numbers. −5
    // is passed on sign-extended in wParam. A missing height or a non-numeric width posts nothing.
    // An unknown name fails at name lookup.
    const struct {
        const wchar_t* name;
        std::vector<Argument> arguments;
        HRESULT names, invoke;
        std::vector<Request> posted;
    } cases[] = {
        {L"CloseHtmlDialog", {}, S_OK, S_OK, {{WM_USER + 102, 0, 0}}},
        {L"closehtmldialog", {{Argument::Int, 7}}, S_OK, S_OK, {{WM_USER + 102, 0, 0}}},
        {L"ResizeHtmlDialog",
         {{Argument::Int, 640}, {Argument::Int, 480}},
         S_OK,
         S_OK,
         {{WM_USER + 101, 640, 480}}},
        {L"ResizeHtmlDialog",
         {{Argument::Text, 0, L"800"}, {Argument::Real, 0, nullptr, 600.0}},
         S_OK,
         S_OK,
         {{WM_USER + 101, 800, 600}}},
        {L"ResizeHtmlDialog",
         {{Argument::Int, -5}, {Argument::Int, 300}},
         S_OK,
         S_OK,
         {{WM_USER + 101, static_cast<WPARAM>(static_cast<LONG_PTR>(-5)), 300}}},
        {L"ResizeHtmlDialog", {{Argument::Int, 640}}, S_OK, DISP_E_BADPARAMCOUNT, {}},
        {L"ResizeHtmlDialog",
         {{Argument::Text, 0, L"wide"}, {Argument::Int, 300}},
         S_OK,
         DISP_E_TYPEMISMATCH,
         {}},
        {L"OpenWindow", {}, DISP_E_UNKNOWNNAME, S_OK, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)) << " with "
                                        << c.arguments.size() << " arguments");
        const ScriptCall call = callScript(external.get(), c.name, c.arguments);
        EXPECT_EQ(call.names, c.names);
        if (SUCCEEDED(call.names)) {
            EXPECT_EQ(call.invoke, c.invoke);
        }
        // The bad width is the first argument, which sits at index 1 of the reversed array.
        if (c.invoke == DISP_E_TYPEMISMATCH) {
            EXPECT_EQ(call.argumentError, 1u) << "the width, second from the end";
        }
        // take returns everything posted since the previous case, so each case must post exactly
        // what it lists.
        EXPECT_EQ(parent.take(), c.posted);
    }

    // A page still holding the object after the host went posts nothing any more.
    host.destroy();
    // The object a page may still hold outlives the host: it still answers S_OK but no longer
    // posts anything.
    EXPECT_FALSE(IsWindow(inner));
    EXPECT_EQ(callScript(external.get(), L"CloseHtmlDialog", {}).invoke, S_OK);
    EXPECT_TRUE(parent.take().empty());
}

TEST_F(HtmlDialogTest, ModelessDialogShowsThePageAndClosesWhenThePageAsks) {
    // Without the local HTTP server the address cannot be served, so the test stops here.
    ASSERT_TRUE(test::httpServerRuns());
    const HttpCase server = HttpCase::fresh("modeless");
    server.put("page.html", "<html><body>page</body></html>");
    // Hooked before the dialog exists, so its first showing is caught. Exactly this one dialog
    // window must show.
    const ShownWindows shown;
    ASSERT_TRUE(shown.hooked());

    CHtmlDlg dialog(&controlOnly);
    dialog.setAddress(test::widen(server.url("page.html")));
    dialog.setTitle(L"意见反馈");
    dialog.setSize(520, 360);
    // controlOnly makes activation succeed, so the dialog path is taken.
    ASSERT_EQ(dialog.showModeless(nullptr), CHtmlDlg::Road::InDialog);
    const HWND w = dialog.hwnd();
    ASSERT_TRUE(IsWindow(w));
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(shown.dialogs(), std::set<HWND>{w});
    wchar_t title[64] = {};
    GetWindowTextW(w, title, 64);
    EXPECT_STREQ(title, L"意见反馈");
    // WM_GETICON returns a non-null small icon.
    EXPECT_TRUE(SendMessageW(w, WM_GETICON, ICON_SMALL, 0)) << "the program's icon";

    // Sized as asked and centred in the work area (no owner).
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    const RECT r = windowRect(w);
    EXPECT_EQ(r.right - r.left, 520);
    EXPECT_EQ(r.bottom - r.top, 360);
    // A tolerance of 1 allows for the half pixel when the spare space is odd.
    EXPECT_NEAR(r.left - work.left, (work.right - work.left - 520) / 2, 1);
    EXPECT_NEAR(r.top - work.top, (work.bottom - work.top - 360) / 2, 1);

    // The host fills the client area, shown, and follows it.
    const HWND host = dialog.host().hwnd();
    ASSERT_TRUE(host);
    EXPECT_EQ(GetParent(host), w);
    EXPECT_TRUE(IsWindowVisible(host));
    const auto expectHostFillsClient = [&] {
        RECT client{};
        GetClientRect(w, &client);
        RECT h = windowRect(host);
        MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&h), 2);
        EXPECT_EQ(h.left, 0);
        EXPECT_EQ(h.top, 0);
        EXPECT_EQ(h.right, client.right);
        EXPECT_EQ(h.bottom, client.bottom);
    };
    expectHostFillsClient();
    // The dialog is resized to 700×500, and the host is checked again against the new client area.
    SetWindowPos(w, nullptr, 0, 0, 700, 500, SWP_NOMOVE | SWP_NOZORDER);
    pump();
    expectHostFillsClient();

    // The control was sent to the address: it fetches the page even where it cannot draw it.
    EXPECT_TRUE(server.waitForRequests(1, 20000));
    // Guarded so that a timeout shows up as the failed wait above, not as a read of an empty list.
    if (!server.requests().empty()) {
        EXPECT_EQ(server.requests().front(), "GET /" + server.name() + "/page.html");
    }

    // The page asks for another size: resized and centred again.
    ComPtr<IDispatch> external = externalOf(dialog.host().browser());
    ASSERT_TRUE(external);
    // The scripting object posts the resize to the dialog, and pump lets the dialog handle it
    // before the window is measured.
    ASSERT_EQ(callScript(external.get(), L"ResizeHtmlDialog",
                         {{Argument::Int, 400}, {Argument::Int, 300}})
                  .invoke,
              S_OK);
    pump();
    const RECT resized = windowRect(w);
    EXPECT_EQ(resized.right - resized.left, 400);
    EXPECT_EQ(resized.bottom - resized.top, 300);
    EXPECT_NEAR(resized.left - work.left, (work.right - work.left - 400) / 2, 1);
    expectHostFillsClient();

    // The page closes its dialog.
    ASSERT_EQ(callScript(external.get(), L"CloseHtmlDialog", {}).invoke, S_OK);
    // The close is handled from the queue, so the test pumps for up to 5 s. Afterwards the window
    // handles are cleared, while road() still reports InDialog.
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(w); }, 5000));
    EXPECT_EQ(dialog.hwnd(), nullptr);
    EXPECT_EQ(dialog.host().hwnd(), nullptr);
    EXPECT_EQ(dialog.road(), CHtmlDlg::Road::InDialog);
}

TEST_F(HtmlDialogTest, ModalDialogEndsOnEscapeOkAndThePagesRequest) {
    // The owner covers (100,100)-(700,500). A 500×360 dialog centred over it gets left 100 +
    // (600−500)/2 = 150 and top 100 + (400−360)/2 = 120.
    RequestWindow owner(100, 100, 600, 400);
    const struct {
        const char* what;
        std::function<void(CHtmlDlg&)> act;
        INT_PTR result;
    } cases[] = {
        {"Escape in the page",
         [](CHtmlDlg& d) {
             // The key is posted, not sent, so it passes through the modal loop the way a real key
             // press does, and it goes to the control's innermost window.
             PostMessageW(deepestChild(d.host().hwnd()), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
         },
         IDCANCEL},
        {"Escape on the dialog",
         [](CHtmlDlg& d) { PostMessageW(d.hwnd(), WM_KEYDOWN, VK_ESCAPE, 0x00010001); }, IDCANCEL},
        {"OK", [](CHtmlDlg& d) { PostMessageW(d.hwnd(), WM_COMMAND, IDOK, 0); }, IDOK},
        {"the close box", [](CHtmlDlg& d) { PostMessageW(d.hwnd(), WM_CLOSE, 0, 0); }, IDCANCEL},
        {"CloseHtmlDialog",
         [](CHtmlDlg& d) {
             ComPtr<IDispatch> external = externalOf(d.host().browser());
             ASSERT_TRUE(external);
             EXPECT_EQ(callScript(external.get(), L"CloseHtmlDialog", {}).invoke, S_OK);
         },
         IDOK},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CHtmlDlg dialog(&controlOnly);
        dialog.setTitle(L"帮助");
        dialog.setSize(500, 360);
        bool checked = false;
        // ready waits until the dialog is visible, because a modal dialog appears only once its
        // queue is first empty. during then checks the modal state from inside the loop and
        // performs the case's action.
        const DuringModal during([&] { return IsWindowVisible(dialog.hwnd()) != FALSE; },
                                 [&] {
                                     checked = true;
                                     const HWND w = dialog.hwnd();
                                     EXPECT_TRUE(IsWindowVisible(w));
                                     EXPECT_EQ(dialog.road(), CHtmlDlg::Road::InDialog);
                                     EXPECT_FALSE(IsWindowEnabled(owner.hwnd()))
                                         << "modal over its owner";
                                     // Centred over the owner (100, 100)-(700, 500).
                                     const RECT r = windowRect(w);
                                     EXPECT_EQ(r.left, 150);
                                     EXPECT_EQ(r.top, 120);
                                     EXPECT_EQ(r.right, 650);
                                     EXPECT_EQ(r.bottom, 480);
                                     c.act(dialog);
                                 });
        INT_PTR result = 0;
        // showModal returns once the loop has ended. checked proves that the checks inside ran,
        // and the owner must be enabled again.
        EXPECT_EQ(dialog.showModal(owner.hwnd(), &result), CHtmlDlg::Road::InDialog);
        EXPECT_TRUE(checked);
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(dialog.hwnd(), nullptr);
        EXPECT_TRUE(IsWindowEnabled(owner.hwnd()));
    }
}

TEST_F(HtmlDialogTest, WithoutAnAddressTheDialogStaysOnAboutBlank) {
    CHtmlDlg dialog(&controlOnly);
    ASSERT_EQ(dialog.showModeless(nullptr), CHtmlDlg::Road::InDialog);
    BSTR location = nullptr;
    ASSERT_HRESULT_SUCCEEDED(dialog.host().browser()->get_LocationURL(&location));
    // The location may come back null; null is compared as an empty string.
    EXPECT_STREQ(location ? location : L"", L"about:blank");
    SysFreeString(location);
    // Pre-filled with 'x', so the empty-title check fails unless GetWindowTextW actually wrote the
    // buffer.
    wchar_t title[16] = {L'x'};
    GetWindowTextW(dialog.hwnd(), title, 16);
    EXPECT_STREQ(title, L"") << "no title set";

    // Escape in the page closes a modeless dialog too, whose messages pass no dialog manager.
    const HWND w = dialog.hwnd();
    // The control must have a window inside the host, so that the Escape goes to a control window
    // and not to the host itself.
    ASSERT_NE(deepestChild(dialog.host().hwnd()), dialog.host().hwnd());
    PostMessageW(deepestChild(dialog.host().hwnd()), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindow(w); }, 5000));
    EXPECT_EQ(dialog.hwnd(), nullptr);
}

TEST_F(HtmlDialogTest, WithoutAUsableControlThePageGoesToTheDefaultBrowserAndNoWindowShows) {
    ASSERT_TRUE(test::httpServerRuns());
    // Held for the whole test, so that every address handed to the default browser goes to curl
    // and reaches the test server.
    const test::WineBrowserIsCurl browser;
    const struct {
        const char* what;
        CHTMLExCtrl::BrowserFactory factory;
        bool modal;
    } cases[] = {
        {"no control, modal", &noControl, true},
        {"no control, modeless", &noControl, false},
        {"control refuses activation, modal",
         [](IOleObject** out) {
             *out = new RefusingControl;
             // The new object carries the one reference that the factory hands out.
             return S_OK;
         },
         true},
        {"control refuses activation, modeless",
         [](IOleObject** out) {
             *out = new RefusingControl;
             return S_OK;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh case for each run, so requests from one case cannot satisfy the next.
        const HttpCase server = HttpCase::fresh("fallback");
        server.put("suggest", "<html></html>");
        const ShownWindows shown;
        CHtmlDlg dialog(c.factory);
        dialog.setAddress(test::widen(server.url("suggest")));
        dialog.setTitle(L"意见反馈");
        dialog.setSize(600, 400);
        // A value no dialog returns; it must stay untouched when no dialog ran.
        INT_PTR result = 12345;
        // Should a modal dialog appear after all, it is noted and ended instead of waiting.
        bool appeared = false;
        // Should a modal dialog show anyway, it is ended with IDABORT so the test cannot hang, and
        // appeared records that it showed.
        const DuringModal safety([&] { return IsWindowVisible(dialog.hwnd()) != FALSE; },
                                 [&] {
                                     appeared = true;
                                     EndDialog(dialog.hwnd(), IDABORT);
                                 });
        const CHtmlDlg::Road road =
            c.modal ? dialog.showModal(nullptr, &result) : dialog.showModeless(nullptr);
        EXPECT_EQ(road, CHtmlDlg::Road::InDefaultBrowser);
        EXPECT_EQ(dialog.road(), road);
        EXPECT_EQ(result, 12345) << "no dialog ended";
        EXPECT_EQ(dialog.hwnd(), nullptr);
        pump();
        EXPECT_FALSE(appeared);
        EXPECT_TRUE(shown.dialogs().empty()) << "an empty window was shown";
        // The address reaches the server only through curl, which may take a while, so the wait
        // allows up to 30 s.
        ASSERT_TRUE(server.waitForRequests(1, 30000)) << "the default browser got no address";
        EXPECT_EQ(server.requests().front(), "GET /" + server.name() + "/suggest");
    }

    // Nothing to show and no control: nothing opens anywhere.
    const HttpCase quiet = HttpCase::fresh("nothing");
    CHtmlDlg empty(&noControl);
    // With neither an address nor a control, nothing is shown. The half-second sleep gives any
    // stray visit time to arrive before the log is checked.
    EXPECT_EQ(empty.showModal(nullptr), CHtmlDlg::Road::NotShown);
    Sleep(500);
    EXPECT_TRUE(quiet.requests().empty());
}

TEST_F(HtmlDialogTest, TheSystemControlIsUsedOnlyWhereItsEngineCanDrawPages) {
    // This Wine prefix has no Gecko package, so the engine is missing: the road the program
    // takes by default here is the default browser. A machine with the engine gets the dialog.
    const bool engine = CHTMLExCtrl::htmlEngineAvailable();
    std::printf("[ html ] the HTML engine is %s here\n", engine ? "available" : "missing");
    ComPtr<IOleObject> control;
    // Creating the system browser must succeed exactly when the engine is available, and yield a
    // control only then.
    const HRESULT made = CHTMLExCtrl::createSystemBrowser(control.put());
    EXPECT_EQ(SUCCEEDED(made), engine);
    EXPECT_EQ(static_cast<bool>(control), engine);

    // Built with the program's own browser factory.
    CHtmlDlg dialog; // the program's default factory
    dialog.setSize(300, 200);
    const ShownWindows shown;
    const CHtmlDlg::Road road = dialog.showModeless(nullptr);
    if (engine) {
        EXPECT_EQ(road, CHtmlDlg::Road::InDialog);
        EXPECT_TRUE(IsWindowVisible(dialog.hwnd()));
        dialog.destroy();
    } else {
        // Without the engine there is no dialog, and with no address set there is nothing to hand
        // to a browser either.
        EXPECT_EQ(road, CHtmlDlg::Road::NotShown) << "no address to hand to a browser";
        EXPECT_TRUE(shown.dialogs().empty());
    }
}

} // namespace
} // namespace quillet::widgets
