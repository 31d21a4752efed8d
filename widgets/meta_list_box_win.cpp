// The composite list's window: GDI painting through the skin, input, tooltip, reply buttons.
#include "widgets/meta_list_box_win.h"

#include "platform/win/handles_win.h"
#include "skin/skin_scheme_win.h"
#include "widgets/ui_fonts_win.h"

#include <commctrl.h>
#include <windowsx.h>

namespace quillet::widgets {
namespace {

// Copies the four edges one for one, so both rectangle types share the same exclusive right and
// bottom edges.
RECT toRect(const ListRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// Implements ListPainter with GDI on one device context, drawing skin elements through the scheme
// that is current when the painter is built.
class GdiListPainter final : public ListPainter {
public:
    // Transparent background mode lets drawText lay text over skin images and fills without
    // painting a box behind each string.
    explicit GdiListPainter(HDC dc) : dc_(dc), scheme_(skin::SkinScheme::current()) {
        ::SetBkMode(dc_, TRANSPARENT);
    }

    // False when no skin scheme is loaded; the model can then fall back to the plain fills and
    // colours.
    bool hasSkin() const override { return static_cast<bool>(scheme_); }
    void fill(const ListRect& rc, std::uint32_t colour) override {
        const RECT r = toRect(rc);
        win::UniqueBrush brush(::CreateSolidBrush(colour));
        ::FillRect(dc_, &r, brush.get());
    }
    void drawSkin(skin::ElementId e, const ListRect& dst) override {
        // A zero-sized destination means the element is drawn at its own image size with its
        // top-left corner at the given point; any other size stretches it to fill the rectangle.
        if (dst.width() == 0 && dst.height() == 0) {
            scheme_.drawNatural(dc_, e, dst.left, dst.top);
        } else {
            scheme_.drawStretched(dc_, e, toRect(dst));
        }
    }
    void drawSkinSection(skin::ElementId e, const ListRect& dst, const ListRect& src) override {
        scheme_.drawSection(dc_, e, toRect(dst), toRect(src));
    }
    // Returns nullopt when the scheme has no image for the element, and otherwise converts the
    // SIZE into a width and height pair.
    std::optional<std::pair<int, int>> skinImageSize(skin::ElementId e) override {
        const std::optional<SIZE> size = scheme_.imageSize(e);
        if (!size) {
            return std::nullopt;
        }
        return std::make_pair(static_cast<int>(size->cx), static_cast<int>(size->cy));
    }
    std::optional<std::uint32_t> skinColour(skin::ElementId e, int property) override {
        return scheme_.colour(e, property);
    }
    void drawText(const std::wstring& text, const ListRect& rc, ListFont font, std::uint32_t colour,
                  ListText how) override {
        // Empty strings return before any font is selected.
        if (text.empty()) {
            return;
        }
        // The scope puts back the previously selected font when drawText returns.
        const win::SelectObjectScope select(dc_,
                                            font == ListFont::Bold ? boldFont() : normalFont());
        ::SetTextColor(dc_, colour);
        // DT_NOPREFIX keeps '&' literal and DT_END_ELLIPSIS cuts text that overflows the rectangle
        // with an ellipsis.
        UINT flags = DT_NOPREFIX | DT_END_ELLIPSIS;
        switch (how) {
        case ListText::Line:
            flags |= DT_SINGLELINE | DT_VCENTER | DT_LEFT;
            break;
        case ListText::LineCentred:
            flags |= DT_SINGLELINE | DT_VCENTER | DT_CENTER;
            break;
        case ListText::LineRight:
            flags |= DT_SINGLELINE | DT_VCENTER | DT_RIGHT;
            break;
        case ListText::Wrapped:
            // Wrapped text is top-aligned and breaks at words; DT_EDITCONTROL drops a last line
            // that would only partly show.
            flags |= DT_WORDBREAK | DT_EDITCONTROL;
            break;
        }
        RECT r = toRect(rc);
        ::DrawTextW(dc_, text.c_str(), static_cast<int>(text.size()), &r, flags);
    }
    void dottedLine(int x1, int y1, int x2, int y2, std::uint32_t colour) override {
        // The pen is released only after the scope restores the previous pen, because locals are
        // destroyed in reverse order.
        win::UniqueGdiObject pen(::CreatePen(PS_DOT, 1, colour));
        const win::SelectObjectScope select(dc_, pen.get());
        ::MoveToEx(dc_, x1, y1, nullptr);
        // LineTo leaves out its end point.
        ::LineTo(dc_, x2 + (x2 > x1 ? 1 : 0), y2 + (y2 > y1 ? 1 : 0));
    }

private:
    HDC dc_;
    skin::SkinScheme scheme_;
};

// The static lambda runs once per process and its result is cached, so a failed registration is
// never tried again; a class that already exists counts as success.
bool registerListClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        // Messages sent during CreateWindowExW, including WM_CREATE and the first WM_SIZE, go to
        // DefWindowProcW; Create swaps in proc only after the window exists.
        wc.lpfnWndProc = &DefWindowProcW;
        wc.hInstance = ::GetModuleHandleW(nullptr);
        wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        wc.lpszClassName = CMetaListBox::kClassName;
        return ::RegisterClassExW(&wc) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// Buttons start 1000 pixels off the top-left and stay out of sight until MoveReplyButtons places
// them; only their position changes after that, so width and the 22-pixel height are fixed here.
HWND replyButton(HWND parent, const wchar_t* caption, int id, int width) {
    HWND button = ::CreateWindowExW(0, L"BUTTON", caption, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON,
                                    -1000, -1000, width, 22, parent,
                                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                    ::GetModuleHandleW(nullptr), nullptr);
    ::SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(normalFont()), FALSE);
    return button;
}

} // namespace

CMetaListBox::CMetaListBox() {
    // Registers this window as the model's host, so the model's repaint, scroll bar, notify and
    // focus requests come back to the MetaListHost overrides below.
    SetHost(this);
}

CMetaListBox::~CMetaListBox() {
    // IsWindow guards against a handle whose window the system has already destroyed; WM_NCDESTROY
    // otherwise sets hwnd_ to null.
    if (hwnd_ && ::IsWindow(hwnd_)) {
        ::DestroyWindow(hwnd_);
    }
}

HWND CMetaListBox::Create(HWND parent, const RECT& rc, int controlId) {
    if (!registerListClass()) {
        return nullptr;
    }
    HWND hwnd = ::CreateWindowExW(
        0, kClassName, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL,
        rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(controlId)), ::GetModuleHandleW(nullptr),
        nullptr);
    if (!hwnd) {
        return nullptr;
    }
    // Stored before the window procedure is swapped, because proc and onMessage use hwnd_ for
    // every message.
    hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CMetaListBox::proc));
    // ExpandSelected is read in onCreate, so that setting must be made before Create.
    onCreate();
    RECT client{};
    ::GetClientRect(hwnd, &client);
    // The model's size is set here by hand, because the WM_SIZE sent during creation went to
    // DefWindowProcW; the client size excludes the vertical scroll bar.
    SetClientSize(client.right, client.bottom);
    return hwnd;
}

void CMetaListBox::onCreate() {
    // The tooltip is owned by the list window and destroyed in WM_DESTROY.
    tip_ = ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr,
                             WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT, CW_USEDEFAULT,
                             CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
    if (tip_) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        // A tracking tool shows only on TTM_TRACKACTIVATE and at the screen point given by
        // TTM_TRACKPOSITION; its text is fetched through TTN_GETDISPINFOW in WM_NOTIFY.
        info.uFlags = TTF_TRACK | TTF_ABSOLUTE;
        info.hwnd = hwnd_;
        // Tool id 1 is the same id hideTip and the show timer pass to TTM_TRACKACTIVATE.
        info.uId = 1;
        info.lpszText = LPSTR_TEXTCALLBACKW;
        ::SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&info));
    }
    if (ExpandSelected()) {
        direct_ = replyButton(hwnd_, L"直接回复", kCmdReplyDirect, 74);
        toInput_ = replyButton(hwnd_, L"发送到输入框", kCmdReplyToInput, 100);
    }
}

HWND CMetaListBox::notifyTarget() const {
    // Falls back to the parent when SetNotifyTarget was never called or was given null.
    return target_ ? target_ : ::GetParent(hwnd_);
}

LRESULT CALLBACK CMetaListBox::proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CMetaListBox*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    // No object is attached before Create sets the user data or after WM_NCDESTROY clears it.
    if (!self) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    // Exceptions must not unwind through the system's message dispatch, so any throw falls back to
    // default handling of the message.
    try {
        return self->onMessage(message, wParam, lParam);
    } catch (...) {
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
}

void CMetaListBox::paint(HDC dc) {
    RECT client{};
    ::GetClientRect(hwnd_, &client);
    // An empty or minimised client area would need a zero-sized bitmap, so nothing is drawn.
    if (client.right <= 0 || client.bottom <= 0) {
        return;
    }
    win::UniqueMemoryDc memory(::CreateCompatibleDC(dc));
    // The bitmap is made compatible with the target DC rather than the memory DC, so it has the
    // screen's colour format and not the memory DC's default monochrome one.
    win::UniqueBitmap bitmap(::CreateCompatibleBitmap(dc, client.right, client.bottom));
    {
        // The inner block deselects the bitmap before memory and bitmap are released, since a
        // bitmap still selected into a DC cannot be deleted.
        const win::SelectObjectScope selected(memory.get(), bitmap.get());
        GdiListPainter painter(memory.get());
        Paint(painter);
        ::SetStretchBltMode(dc, HALFTONE);
        ::BitBlt(dc, 0, 0, client.right, client.bottom, memory.get(), 0, 0, SRCCOPY);
    }
}

void CMetaListBox::hideTip() {
    ::KillTimer(hwnd_, kTipShowTimer);
    ::KillTimer(hwnd_, kTipHideTimer);
    // TTM_TRACKACTIVATE is sent only while the tip is shown; both timers are killed in every case
    // so a pending show cannot fire after hiding.
    if (tip_ && tipShown_) {
        TTTOOLINFOW info{};
        info.cbSize = sizeof info;
        info.hwnd = hwnd_;
        info.uId = 1;
        ::SendMessageW(tip_, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&info));
    }
    tipShown_ = false;
}

void CMetaListBox::onMouseMove(int x, int y) {
    if (!tracking_) {
        // TME_LEAVE asks for one WM_MOUSELEAVE; tracking_ is cleared there so the next move
        // re-arms it.
        TRACKMOUSEEVENT track{sizeof track, TME_LEAVE, hwnd_, 0};
        tracking_ = ::TrackMouseEvent(&track) != FALSE;
    }
    // None hides the tip, Same leaves a visible or pending tip alone, and Other restarts the show
    // delay for the new item.
    switch (OnMouseMove(x, y)) {
    case HoverChange::None:
        hideTip();
        break;
    case HoverChange::Same:
        break;
    case HoverChange::Other: {
        hideTip();
        POINT cursor{};
        ::GetCursorPos(&cursor);
        if (tip_) {
            ::SendMessageW(tip_, TTM_TRACKPOSITION, 0, MAKELPARAM(cursor.x + 15, cursor.y + 15));
            const LRESULT delay = ::SendMessageW(tip_, TTM_GETDELAYTIME, TTDT_INITIAL, 0);
            ::SetTimer(hwnd_, kTipShowTimer, delay > 0 ? static_cast<UINT>(delay) : 500, nullptr);
        }
        break;
    }
    }
}

LRESULT CMetaListBox::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_SIZE:
        SetClientSize(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ERASEBKGND:
        // Nonzero tells the system the background is erased, which avoids flicker before WM_PAINT.
        return 1; // everything is painted off screen in WM_PAINT
    case WM_PAINT: {
        win::PaintDc dc(hwnd_);
        paint(dc.get());
        return 0;
    }
    case WM_PRINTCLIENT:
        paint(reinterpret_cast<HDC>(wParam));
        return 0;
    case WM_VSCROLL: {
        switch (LOWORD(wParam)) {
        case SB_LINEUP:
            OnScroll(Scroll::LineUp);
            break;
        case SB_LINEDOWN:
            OnScroll(Scroll::LineDown);
            break;
        case SB_PAGEUP:
            OnScroll(Scroll::PageUp);
            break;
        case SB_PAGEDOWN:
            OnScroll(Scroll::PageDown);
            break;
        case SB_THUMBTRACK:
        // The 32-bit nTrackPos is used because the position in the high word of wParam is only 16
        // bits.
        case SB_THUMBPOSITION: {
            SCROLLINFO info{};
            info.cbSize = sizeof info;
            info.fMask = SIF_TRACKPOS;
            ::GetScrollInfo(hwnd_, SB_VERT, &info);
            OnScroll(Scroll::Track, info.nTrackPos);
            break;
        }
        default:
            break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Wheel coordinates arrive in screen space and are converted to client space for the
        // model.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ::ScreenToClient(hwnd_, &p);
        OnWheel(GET_WHEEL_DELTA_WPARAM(wParam), p.x, p.y);
        return 0;
    }
    case WM_LBUTTONDOWN:
        ::SetCapture(hwnd_);
        // Capture keeps mouse input coming to the list until the button is released, even outside
        // it.
        OnLButtonDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONUP:
        ::ReleaseCapture();
        OnLButtonUp(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSEMOVE:
        onMouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        return 0;
    case WM_MOUSELEAVE:
        tracking_ = false;
        OnMouseLeave();
        hideTip();
        return 0;
    case WM_TIMER:
        // The show timer is one-shot; the tip appears only if an item is still hovered and then
        // hides itself after kTipHideDelay.
        if (wParam == kTipShowTimer) {
            ::KillTimer(hwnd_, kTipShowTimer);
            if (tip_ && Hovered()) {
                TTTOOLINFOW info{};
                info.cbSize = sizeof info;
                info.hwnd = hwnd_;
                info.uId = 1;
                ::SendMessageW(tip_, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&info));
                tipShown_ = true;
                ::SetTimer(hwnd_, kTipHideTimer, kTipHideDelay, nullptr);
            }
        } else if (wParam == kTipHideTimer) {
            hideTip();
        }
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (header && header->hwndFrom == tip_ && header->code == TTN_GETDISPINFOW) {
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lParam);
            // tipText_ keeps the string alive after this message returns, since the tooltip reads
            // it through the stored pointer.
            tipText_ = Hovered() ? Hovered()->GetTipText() : std::wstring();
            ::SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 300);
            info->lpszText = const_cast<wchar_t*>(tipText_.c_str());
            return 0;
        }
        break;
    }
    case WM_CONTEXTMENU:
        // Swallowed so DefWindowProcW does not forward the context menu request to the parent.
        return 0;
    case WM_GETDLGCODE:
        // The dialog manager then leaves arrow keys, Tab and Enter to the list's own WM_KEYDOWN
        // handling.
        return DLGC_WANTARROWS | DLGC_WANTALLKEYS;
    case WM_KEYDOWN:
        if (OnKeyDown(static_cast<int>(wParam))) {
            return 0;
        }
        break;
    case WM_COMMAND:
        // A nonzero lParam means the command came from a child control, so only the two reply
        // buttons match and menu or accelerator commands fall through.
        if (lParam != 0 &&
            (LOWORD(wParam) == kCmdReplyDirect || LOWORD(wParam) == kCmdReplyToInput)) {
            ::PostMessageW(notifyTarget(), WM_COMMAND, LOWORD(wParam), 0);
            return 0;
        }
        break;
    case WM_DESTROY:
        hideTip();
        if (tip_) {
            ::DestroyWindow(tip_);
            tip_ = nullptr;
        }
        break;
    case WM_NCDESTROY: {
        ::SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
        // The handle is copied because hwnd_ is cleared before the final default call.
        HWND hwnd = hwnd_;
        hwnd_ = nullptr;
        // The child buttons are already destroyed by this point; only the stale handles are
        // dropped.
        direct_ = toInput_ = nullptr;
        Clear();
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }
    default:
        break;
    }
    return ::DefWindowProcW(hwnd_, message, wParam, lParam);
}

void CMetaListBox::Repaint() {
    if (hwnd_) {
        ::InvalidateRect(hwnd_, nullptr, FALSE);
    }
}

void CMetaListBox::RepaintRect(const ListRect& rc) {
    if (hwnd_) {
        const RECT r = toRect(rc);
        ::InvalidateRect(hwnd_, &r, FALSE);
    }
}

void CMetaListBox::SetScrollBar(int maximum, int page, int position) {
    if (!hwnd_) {
        return;
    }
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    info.nMin = 0;
    info.nMax = maximum;
    // With maximum 999 and page 200 the thumb moves over positions 0 to 800, since the last
    // position is maximum minus page plus one.
    info.nPage = static_cast<UINT>(page);
    info.nPos = position;
    ::SetScrollInfo(hwnd_, SB_VERT, &info, TRUE);
}

void CMetaListBox::PostNotify(int itemId, int listId, int kind) {
    if (hwnd_) {
        ::PostMessageW(notifyTarget(), kMetaListNotify,
                       static_cast<WPARAM>(static_cast<INT_PTR>(itemId)), MAKELPARAM(listId, kind));
    }
}

void CMetaListBox::PostCommandToParent(int command) {
    if (hwnd_) {
        ::PostMessageW(::GetParent(hwnd_), WM_COMMAND, static_cast<WPARAM>(command), 0);
    }
}

void CMetaListBox::MoveReplyButtons(int directX, int inputX, int y) {
    const UINT flags = SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE;
    // Null when ExpandSelected was off at creation; only the position changes, size and Z order
    // stay.
    if (direct_) {
        ::SetWindowPos(direct_, nullptr, directX, y, 0, 0, flags);
    }
    if (toInput_) {
        ::SetWindowPos(toInput_, nullptr, inputX, y, 0, 0, flags);
    }
}

void CMetaListBox::TakeFocus() {
    // Skipped when focus is already here, which avoids a needless focus change.
    if (hwnd_ && ::GetFocus() != hwnd_) {
        ::SetFocus(hwnd_);
    }
}

} // namespace quillet::widgets
