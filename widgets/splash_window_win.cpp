// The splash thread: its window, painting from the skin, the strip's timer and the close.
#include "widgets/splash_window_win.h"

#include "widgets/window_class_win.h"

#include "platform/win/handles_win.h"
#include "skin/skin_scheme_win.h"

namespace quillet::widgets {
namespace {

constexpr const wchar_t* kClassName = L"QuilletSplashWindow";
// Horizontal margin, distance of the strip's top from the bottom edge, and strip height, all in
// pixels; see stripRect.
constexpr int kStripMargin = 44;
constexpr int kStripFromBottom = 40;
constexpr int kStripHeight = 6;

// Registered once per process; IDC_APPSTARTING gives the splash the busy-arrow cursor.
bool registerClass(WNDPROC proc) {
    static const bool registered = registerWindowClass(kClassName, proc, IDC_APPSTARTING);
    return registered;
}

// An id of 0 means no icon. LoadImageW is called without LR_SHARED, so each icon must be destroyed
// by its owner, which run does.
HICON loadIcon(int id, int widthMetric, int heightMetric) {
    if (id == 0) {
        return nullptr;
    }
    return static_cast<HICON>(::LoadImageW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id),
                                           IMAGE_ICON, ::GetSystemMetrics(widthMetric),
                                           ::GetSystemMetrics(heightMetric), 0));
}

} // namespace

CSplashWindow::CSplashWindow(SplashOptions options) : options_(std::move(options)) {}

CSplashWindow::~CSplashWindow() {
    close();
}

// A 400 x 300 splash gives {44, 260, 356, 266}. A 100 x 30 one is too small for the fixed values:
// top 30 / 2 = 15, margin 100 / 8 = 12, giving {12, 15, 88, 21}.
RECT CSplashWindow::stripRect(int width, int height) {
    const int top = height > kStripFromBottom ? height - kStripFromBottom : height / 2;
    const int margin = width > 4 * kStripMargin ? kStripMargin : width / 8;
    return {margin, top, width - margin, top + kStripHeight};
}

// While the thread is joinable a second call does nothing. If starting the thread throws, ready_
// is set so waitUntilReady returns, and it returns false because hwnd_ stays null.
bool CSplashWindow::start() {
    if (thread_.joinable()) {
        return true;
    }
    try {
        thread_ = std::thread([this] { run(); });
        return true;
    } catch (...) {
        ready_ = true;
        return false;
    }
}

// Needs start to have been called first; otherwise ready_ never becomes true and this loop never
// ends.
bool CSplashWindow::waitUntilReady() const {
    while (!ready_.load()) {
        ::Sleep(2);
    }
    return hwnd_.load() != nullptr;
}

void CSplashWindow::bringToFront() const {
    const HWND w = hwnd_.load();
    if (!w) {
        return;
    }
    const HWND foreground = ::GetForegroundWindow();
    if (foreground == w) {
        return;
    }
    // Borrowing the foreground thread's input lets this thread hand the activation on; the
    // splash thread itself is never attached (detaching it again would leave it inactive).
    const DWORD theirs = foreground ? ::GetWindowThreadProcessId(foreground, nullptr) : 0;
    const DWORD mine = ::GetCurrentThreadId();
    // Input is attached only when the foreground thread is some other thread than the caller and
    // the splash thread. attached records whether that happened, so only a real attachment is
    // undone.
    const bool attached = theirs && theirs != mine && theirs != threadId_.load() &&
                          ::AttachThreadInput(theirs, mine, TRUE);
    ::SetForegroundWindow(w);
    ::BringWindowToTop(w);
    ::BringWindowToTop(w);
    ::SetForegroundWindow(w);
    ::SwitchToThisWindow(w, TRUE);
    if (attached) {
        ::AttachThreadInput(theirs, mine, FALSE);
    }
}

// Does nothing unless the thread was started and not yet joined. Waiting for ready first makes
// hwnd_ final: either the window exists or it never will.
void CSplashWindow::close() {
    if (!thread_.joinable()) {
        return;
    }
    waitUntilReady();
    if (const HWND w = hwnd_.load()) {
        const DWORD mine = ::GetCurrentThreadId();
        const DWORD theirs = threadId_.load();
        // The splash thread's input is attached before WM_CLOSE is sent. SendMessageW blocks until
        // the splash thread has handled WM_CLOSE, whose DestroyWindow leads to PostQuitMessage.
        const bool attached = theirs && theirs != mine && ::AttachThreadInput(mine, theirs, TRUE);
        ::SendMessageW(w, WM_CLOSE, 0, 0);
        if (attached) {
            ::AttachThreadInput(mine, theirs, FALSE);
        }
    }
    // Returns once run's message loop has taken WM_QUIT and run has cleaned up.
    thread_.join();
    hwnd_ = nullptr;
}

void CSplashWindow::run() noexcept {
    try {
        // The thread id is published before the window exists, so close and bringToFront can tell
        // the splash thread apart.
        threadId_ = ::GetCurrentThreadId();
        const bool shown = createWindow();
        // ready_ is set on success and on failure, including the catch below, so waiters are
        // released either way.
        ready_ = true;
        if (shown) {
            MSG msg;
            // The loop stops on WM_QUIT (0) and also on an error (-1).
            while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
                ::TranslateMessage(&msg);
                ::DispatchMessageW(&msg);
            }
        }
    } catch (...) {
        ready_ = true;
    }
    // Runs on the splash thread after its window is gone. The owner window and the icons the
    // window used are freed only then.
    hwnd_ = nullptr;
    if (owner_) {
        ::DestroyWindow(owner_);
        owner_ = nullptr;
    }
    for (HICON* icon : {&bigIcon_, &smallIcon_}) {
        if (*icon) {
            ::DestroyIcon(*icon);
            *icon = nullptr;
        }
    }
}

bool CSplashWindow::createWindow() {
    // Without a size for the image there is no window; run still marks the splash ready.
    const std::optional<SIZE> size = skin::SkinScheme::current().imageSize(options_.image);
    if (!size || !registerClass(&windowProc)) {
        return false;
    }
    if (options_.createOwner) {
        owner_ = ::CreateWindowExW(0, L"Static", L"", WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                                   ::GetModuleHandleW(nullptr), nullptr);
    }
    // Centred on the primary screen; an image larger than the screen gets a negative origin.
    const int x = (::GetSystemMetrics(SM_CXSCREEN) - size->cx) / 2;
    const int y = (::GetSystemMetrics(SM_CYSCREEN) - size->cy) / 2;
    // Layered only when a colour key is given; LWA_COLORKEY then makes pixels of that colour
    // see-through.
    const DWORD exStyle = options_.colourKey != CLR_INVALID ? WS_EX_LAYERED : 0;
    const HWND hwnd =
        ::CreateWindowExW(exStyle, kClassName, L"", WS_POPUP, x, y, size->cx, size->cy, owner_,
                          nullptr, ::GetModuleHandleW(nullptr), this);
    if (!hwnd) {
        return false;
    }
    if (exStyle) {
        ::SetLayeredWindowAttributes(hwnd, options_.colourKey, 0, LWA_COLORKEY);
    }
    ::ShowWindow(hwnd, SW_SHOWNORMAL);
    ::UpdateWindow(hwnd);
    // hwnd_ is published only once the window is shown, so other threads never see a window that
    // is still being set up.
    hwnd_ = hwnd;
    return true;
}

LRESULT CSplashWindow::onMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    // Runs inside CreateWindowExW, before hwnd_ is published. cs->cx and cs->cy are the image size
    // passed to it.
    case WM_CREATE: {
        bigIcon_ = loadIcon(options_.iconResourceId, SM_CXICON, SM_CYICON);
        smallIcon_ = loadIcon(options_.iconResourceId, SM_CXSMICON, SM_CYSMICON);
        if (bigIcon_) {
            ::SendMessageW(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon_));
        }
        if (smallIcon_) {
            ::SendMessageW(hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon_));
        }
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        // Whether the strip's creation fails is not checked; Advance then does nothing.
        slider_.Create(hwnd, stripRect(cs->cx, cs->cy));
        ::SetTimer(hwnd, kTimerId, kTimerMilliseconds, nullptr);
        ::SetWindowTextW(hwnd, options_.title.c_str());
        return 0;
    }
    case WM_TIMER:
        // Timers with other ids fall through to DefWindowProcW.
        if (wParam == kTimerId) {
            slider_.Advance(kStep);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        const win::PaintDc dc(hwnd);
        // A halftone palette keeps the picture presentable on palette displays.
        win::UniqueGdiObject palette(::CreateHalftonePalette(dc.get()));
        const HPALETTE old =
            palette ? ::SelectPalette(dc.get(), static_cast<HPALETTE>(palette.get()), FALSE)
                    : nullptr;
        if (palette) {
            ::RealizePalette(dc.get());
        }
        // Draws the image at its natural size from the origin; the window has that same size.
        skin::SkinScheme::current().drawNatural(dc.get(), options_.image, 0, 0);
        // The old palette is put back before the halftone palette object is freed at the end of
        // this scope.
        if (old) {
            ::SelectPalette(dc.get(), old, FALSE);
        }
        return 0;
    }
    case WM_CLOSE:
        // The fade is optional (0 = none); DestroyWindow follows in both cases and leads to
        // WM_DESTROY.
        if (options_.fadeMilliseconds) {
            ::AnimateWindow(hwnd, options_.fadeMilliseconds, AW_HIDE | AW_CENTER);
        }
        ::DestroyWindow(hwnd);
        return 0;
    // Stops the strip's timer, and PostQuitMessage ends the message loop in run.
    case WM_DESTROY:
        ::KillTimer(hwnd, kTimerId);
        ::PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

LRESULT CALLBACK CSplashWindow::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        auto* created = static_cast<CSplashWindow*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<CSplashWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // The pointer is cleared before the last message is handled, so nothing after WM_NCDESTROY
    // reaches the object.
    if (message == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
    }
    // Exceptions are caught here so none leaves the window procedure; the message then gets
    // default handling.
    try {
        return self->onMessage(hwnd, message, wParam, lParam);
    } catch (...) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

} // namespace quillet::widgets
