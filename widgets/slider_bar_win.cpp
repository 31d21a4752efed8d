// The progress strip's window: double-buffered gradient track and block.
#include "widgets/slider_bar_win.h"

#include "widgets/window_class_win.h"

#include "platform/win/handles_win.h"

namespace quillet::widgets {
namespace {

// Registered and passed to CreateWindowExW under this name, so the two must stay the same.
constexpr const wchar_t* kClassName = L"QuilletSliderBar";

// The strip's colours: a pale track, a blue block fading out at both ends.
constexpr COLORREF kTrackEdge = RGB(205, 217, 243);
constexpr COLORREF kTrackMiddle = RGB(251, 250, 255);
constexpr COLORREF kBlockMiddle = RGB(75, 118, 211);
constexpr COLORREF kBlockEdge = RGB(115, 132, 171);

// GradientFill takes 16-bit colour channels, so each 8-bit channel is shifted into the high byte:
// a blue of 211 becomes 0xD300.
TRIVERTEX vertex(int x, int y, COLORREF c) {
    return {x,
            y,
            static_cast<COLOR16>(GetRValue(c) << 8),
            static_cast<COLOR16>(GetGValue(c) << 8),
            static_cast<COLOR16>(GetBValue(c) << 8),
            0xFF00};
}

// Two horizontal gradients, edge colour to middle colour and back, over [left, right).
void glow(HDC dc, int left, int right, int top, int bottom, COLORREF edge, COLORREF middle) {
    // An empty or reversed span draws nothing; this happens when the model clips the block to
    // nothing (left == right).
    if (right <= left) {
        return;
    }
    // With left 0 and right 200 the centre is 100: the first rectangle fades edge to middle over
    // 0..100, the second middle to edge over 100..200.
    const int centre = left + (right - left) / 2;
    TRIVERTEX v[4] = {vertex(left, top, edge), vertex(centre, bottom, middle),
                      vertex(centre, top, middle), vertex(right, bottom, edge)};
    // Each GRADIENT_RECT names its top-left and bottom-right vertices by index into v.
    GRADIENT_RECT r[2] = {{0, 1}, {2, 3}};
    ::GradientFill(dc, v, 4, r, 2, GRADIENT_FILL_RECT_H);
}

// The function-local static registers once per process; later calls return that first result, even
// when it was false.
bool registerClass(WNDPROC proc) {
    static const bool registered = registerWindowClass(kClassName, proc, IDC_ARROW);
    return registered;
}

} // namespace

CSliderBar::~CSliderBar() {
    if (hwnd_) {
        ::DestroyWindow(hwnd_);
    }
}

// Passing this as the create parameter lets windowProc store the object on WM_NCCREATE, so hwnd_
// is set before CreateWindowExW returns.
bool CSliderBar::Create(HWND parent, const RECT& rect) {
    if (!registerClass(&windowProc)) {
        return false;
    }
    return ::CreateWindowExW(0, kClassName, L"", WS_CHILD | WS_VISIBLE, rect.left, rect.top,
                             rect.right - rect.left, rect.bottom - rect.top, parent, nullptr,
                             ::GetModuleHandleW(nullptr), this) != nullptr;
}

// Does nothing before Create or after the window is gone. The client width is passed so the model
// wraps the block at the strip's end.
void CSliderBar::Advance(int step) {
    if (!hwnd_) {
        return;
    }
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    model_.advance(step, client.right - client.left);
    ::InvalidateRect(hwnd_, nullptr, FALSE);
}

// Paints track and block into an off-screen bitmap and copies it out with one BitBlt, so the strip
// does not flicker. A zero-sized client returns before any GDI objects are made.
void CSliderBar::paint(HDC dc, const RECT& client) const {
    const int w = client.right - client.left;
    const int h = client.bottom - client.top;
    if (w <= 0 || h <= 0) {
        return;
    }
    win::UniqueMemoryDc buffer(::CreateCompatibleDC(dc));
    win::UniqueBitmap bitmap(::CreateCompatibleBitmap(dc, w, h));
    if (!buffer || !bitmap) {
        return;
    }
    // The selection scope is declared after the DC and bitmap, so it is destroyed first and
    // deselects the bitmap before either is freed.
    const win::SelectObjectScope select(buffer.get(), bitmap.get());
    glow(buffer.get(), 0, w, 0, h, kTrackEdge, kTrackMiddle);
    const SliderModel::Span block = model_.block(w);
    glow(buffer.get(), block.left, block.right, 0, h, kBlockEdge, kBlockMiddle);
    ::BitBlt(dc, 0, 0, w, h, buffer.get(), 0, 0, SRCCOPY);
}

LRESULT CALLBACK CSliderBar::windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    // WM_NCCREATE is the first message that carries the create parameter; messages before it find
    // no pointer and go to DefWindowProcW.
    if (message == WM_NCCREATE) {
        auto* created = static_cast<CSliderBar*>(
            reinterpret_cast<const CREATESTRUCTW*>(lParam)->lpCreateParams);
        created->hwnd_ = hwnd;
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
    }
    auto* self = reinterpret_cast<CSliderBar*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    if (!self) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    switch (message) {
    // Claiming the background as erased leaves all drawing to WM_PAINT, which covers the whole
    // client area.
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        const win::PaintDc dc(hwnd);
        RECT client{};
        ::GetClientRect(hwnd, &client);
        self->paint(dc.get(), client);
        return 0;
    }
    case kGetPosition:
        return self->model_.position();
    // Clearing the stored pointer and hwnd_ sends later messages to the default handler and keeps
    // the destructor from destroying the window again.
    case WM_NCDESTROY:
        ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
        self->hwnd_ = nullptr;
        break;
    default:
        break;
    }
    return ::DefWindowProcW(hwnd, message, wParam, lParam);
}

} // namespace quillet::widgets
