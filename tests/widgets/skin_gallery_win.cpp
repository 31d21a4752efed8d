// A look at the skin: the splash, panel rows in their states, an about card, list parts and
// pictures, each in a window of its own. Runs for the seconds given on the command line (8).
#include "platform/win/handles_win.h"
#include "skin/skin_scheme_win.h"
#include "widgets/item_host_win.h"
#include "widgets/splash_window_win.h"
#include "widgets/ui_fonts_win.h"

#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace quillet;
using skin::ElementId;

// Background colour shared by every panel-like window in this gallery.
constexpr COLORREF kPanel = RGB(176, 205, 234);

// A pop-up that paints through a function, double-buffered.
class PaintWindow {
public:
    using Painter = std::function<void(HDC, int, int)>;

    // The window class is registered once, through a function-local static. `this` is passed as
    // the creation parameter so the window procedure can find the object. Keyed windows become
    // layered with magenta as the colour key, so magenta pixels show through.
    PaintWindow(int x, int y, int w, int h, Painter paint, bool keyed = false)
        : paint_(std::move(paint)) {
        static const ATOM atom = [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = &PaintWindow::proc;
            wc.hInstance = ::GetModuleHandleW(nullptr);
            wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            wc.lpszClassName = L"QuilletGalleryWindow";
            return ::RegisterClassExW(&wc);
        }();
        (void)atom;
        hwnd_ = ::CreateWindowExW(WS_EX_TOOLWINDOW | (keyed ? WS_EX_LAYERED : 0),
                                  L"QuilletGalleryWindow", L"", WS_POPUP, x, y, w, h, nullptr,
                                  nullptr, ::GetModuleHandleW(nullptr), this);
        if (keyed) {
            ::SetLayeredWindowAttributes(hwnd_, RGB(255, 0, 255), 0, LWA_COLORKEY);
        }
        ::ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    }
    HWND hwnd() const { return hwnd_; }

private:
    // WM_NCCREATE comes before the other messages that need the object and stores the pointer.
    // Messages that arrive before it see a null self and go to DefWindowProcW.
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            ::SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(
                                    reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        }
        auto* self = reinterpret_cast<PaintWindow*>(::GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        // Erasing is skipped because WM_PAINT covers the whole client area from the back buffer;
        // an erase first would only flicker.
        if (self && message == WM_ERASEBKGND) {
            return 1;
        }
        if (self && message == WM_PAINT) {
            // Painting goes into a memory bitmap the size of the client area, then one BitBlt
            // copies it to the screen. The selection scope is declared last, so it is destroyed
            // before the bitmap and DC it refers to.
            const win::PaintDc dc(hwnd);
            RECT rc{};
            ::GetClientRect(hwnd, &rc);
            win::UniqueMemoryDc buffer(::CreateCompatibleDC(dc.get()));
            win::UniqueBitmap bitmap(::CreateCompatibleBitmap(dc.get(), rc.right, rc.bottom));
            const win::SelectObjectScope select(buffer.get(), bitmap.get());
            self->paint_(buffer.get(), rc.right, rc.bottom);
            ::BitBlt(dc.get(), 0, 0, rc.right, rc.bottom, buffer.get(), 0, 0, SRCCOPY);
            return 0;
        }
        return ::DefWindowProcW(hwnd, message, wParam, lParam);
    }

    Painter paint_;
    HWND hwnd_ = nullptr;
};

// Each call creates its own brush, which the owning wrapper releases on return.
void fill(HDC dc, const RECT& r, COLORREF c) {
    win::UniqueBrush brush(::CreateSolidBrush(c));
    ::FillRect(dc, &r, brush.get());
}

void frame(HDC dc, const RECT& r, COLORREF c) {
    win::UniqueBrush brush(::CreateSolidBrush(c));
    ::FrameRect(dc, &r, brush.get());
}

// A transparent background lets the text sit over the skin already drawn. DT_NOPREFIX keeps '&'
// literal. The rect is taken by value because DrawTextW needs a non-const pointer.
void text(HDC dc, const wchar_t* s, RECT r, HFONT font, COLORREF colour, UINT flags) {
    const win::SelectObjectScope select(dc, font);
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, colour);
    ::DrawTextW(dc, s, -1, &r, flags | DT_NOPREFIX);
}

// Panel background with its two frames, as the docked panel paints it.
void panelBackground(HDC dc, int w, int h, const skin::SkinScheme& scheme) {
    RECT r{0, 0, w, h};
    fill(dc, r, kPanel);
    // Outer frame on the client edge, then the inner frame one pixel in. A missing scheme colour
    // falls back to 0.
    frame(dc, r, scheme.colour({16, 1, 1}, skin::kBorderColour).value_or(0));
    ::InflateRect(&r, -1, -1);
    frame(dc, r, scheme.colour({16, 1, 1}, skin::kInnerBorderColour).value_or(0));
}

// The search box's place between "备注" and "用户".
void searchBox(HDC dc, int w, const skin::SkinScheme& scheme) {
    // The box starts just after the button ending at 134 and ends at w − 117, three pixels before
    // the button placed at −114. For w = 640 that is 137..523.
    RECT box{137, 2, 137 + w - 254, 24};
    fill(dc, box, RGB(234, 243, 247));
    frame(dc, box, scheme.colour({16, 1, 1}, skin::kBorderColour).value_or(0));
    ::InflateRect(&box, -1, -1);
    frame(dc, box, scheme.colour({16, 1, 1}, skin::kInnerBorderColour).value_or(0));
    RECT cue{box.left + 4, box.top, box.right - 4, box.bottom};
    text(dc, L"输入关键字或拼音搜索;键盘上,下按键可选择答案", cue, widgets::normalFont(),
         RGB(140, 150, 160), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
}

// Two buttons take negative left/right values. The search box geometry above is sized to leave
// room for them at the panel's right end.
std::unique_ptr<widgets::CItemHost> panelHost() {
    auto host = std::make_unique<widgets::CItemHost>();
    host->AddButton(21000, L"一键回复", {3, 2, 77, 24}, {51, 9, 1}, true, false, 0);
    host->AddButton(21003, L"备注", {80, 2, 134, 24}, {-1, -1, -1}, true, true);
    widgets::CItemButton* user =
        host->AddButton(21004, L"用户", {-114, 2, -60, 24}, {51, 9, 4}, true, false, 0);
    user->SetIconSize(16);
    user->SetIconOnRight(false);
    host->AddButton(21001, L"更多", {-57, 2, -3, 24}, {51, 9, 1}, true, false, 0);
    return host;
}

void dottedFrame(HDC dc, RECT r) {
    LOGBRUSH lb{BS_SOLID, RGB(163, 186, 232), 0};
    // A cosmetic PS_ALTERNATE pen lights every other pixel. The null brush leaves the inside of
    // the rectangle as painted.
    win::UniqueGdiObject pen(::ExtCreatePen(PS_COSMETIC | PS_ALTERNATE, 1, &lb, 0, nullptr));
    const win::SelectObjectScope select(dc, pen.get());
    const win::SelectObjectScope brush(dc, ::GetStockObject(NULL_BRUSH));
    ::Rectangle(dc, r.left, r.top - 1, r.right, r.bottom);
}

// A column of the list parts: title band, category items, result tiles, answers, notes,
// customers.
void paintLists(HDC dc, int w, int h) {
    const skin::SkinScheme scheme = skin::SkinScheme::current();
    panelBackground(dc, w, h, scheme);
    const HFONT bold = widgets::boldFont();
    const HFONT normal = widgets::normalFont();
    const UINT line = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS;
    // y runs down the column; each block advances it by its own height, with 6-px gaps between
    // blocks.
    int y = 1;
    scheme.drawStretched(dc, {51, 6, 1}, 1, y, w - 2, 23);
    text(dc, L"知识库分类", {21, y, w, y + 23}, bold, RGB(0, 0, 0), line);
    y += 24;
    const wchar_t* cats[] = {L"【常用问题】", L"售前咨询", L"物流查询"};
    for (int i = 0; i < 3; ++i) {
        const RECT r{5, y, w - 5, y + 24};
        fill(dc, {5, y, w - 5, y + 24}, scheme.colour({51, 6, 0}, skin::kTextColour).value_or(0));
        scheme.drawStretched(dc, {51, 6, 3 + i}, r);
        text(dc, cats[i], r, i == 2 ? bold : normal, i == 2 ? RGB(60, 66, 139) : RGB(0, 0, 0),
             line | DT_CENTER);
        if (i == 2) {
            dottedFrame(dc, r);
        }
        y += 24;
    }
    y += 6;
    // The tile width comes from the image, falling back to 8 × 30. The last tile is trimmed so it
    // stops at w − 5: for w = 300 that is 36 full tiles plus one of 2 px.
    const SIZE tile = scheme.imageSize({51, 5, 3}).value_or(SIZE{8, 30});
    for (int i = 0; i < 3; ++i) {
        for (int x = 5; x < w - 5; x += tile.cx) {
            scheme.drawStretched(dc, {51, 5, 3 + i}, x, y, std::min<int>(tile.cx, w - 5 - x), 30);
        }
        text(dc, i == 1 ? L"发货时间" : L"退换货政策", {7, y + 1, w - 5, y + 13}, normal,
             RGB(50, 113, 192), line);
        text(dc, L" 亲，下单后48小时内发货，节假日顺延哦～", {7, y + 13, w - 5, y + 25}, bold,
             RGB(65, 65, 65), line);
        y += 30;
    }
    y += 6;
    const wchar_t* answers[] = {L"01．您好，很高兴为您服务！", L"02．请稍等，马上为您查询。",
                                L"03．感谢您的耐心等待。"};
    for (int i = 0; i < 3; ++i) {
        const RECT r{5, y, w - 5, y + 30};
        // Rows 0, 1 and 2 use state offsets 0, 2 and 1. The second row is also the one given the
        // dotted frame.
        scheme.drawStretched(dc, {51, 7, 3 + (i == 1 ? 2 : i == 2 ? 1 : 0)}, r);
        text(dc, answers[i], {10, y, w - 10, y + 30}, normal, RGB(51, 51, 51), line);
        if (i == 1) {
            dottedFrame(dc, r);
        }
        y += 30;
    }
    y += 6;
    const RECT header{5, y, w - 5, y + 24};
    scheme.drawStretched(dc, {51, 10, 1}, header);
    scheme.drawNatural(dc, {51, 10, 6}, 11, y + 7);
    text(dc, L"用户备注", {26, y, w - 5, y + 24}, bold,
         scheme.colour({51, 10, 1}, skin::kTextColour).value_or(0), line);
    y += 24;
    for (int i = 0; i < 2; ++i) {
        const RECT r{5, y, w - 5, y + 46};
        scheme.drawStretched(dc, {51, 10, 3 + i}, r);
        text(dc, L"日期：2026-03-02 10:15:00", {10, y + 5, w - 10, y + 17}, bold, RGB(51, 51, 51),
             line);
        scheme.drawNatural(dc, {51, 9, 6 + i}, w - 110, y + 3);
        text(dc, L"提醒", {w - 92, y + 5, w - 10, y + 17}, normal, RGB(51, 51, 51), line);
        text(dc, L"客户要求周五前回电确认地址。", {10, y + 22, w - 10, y + 41}, normal,
             RGB(51, 51, 51), line);
        y += 46;
    }
    for (int i = 0; i < 3; ++i) {
        const RECT r{5, y, w - 5, y + 40};
        scheme.drawStretched(dc, {51, 10, 3 + i}, r);
        scheme.drawNatural(dc, {51, 8, 8 + i}, 10, y + 5);
        text(dc, L"小王(10001)", {30, y + 5, w - 10, y + 19}, bold, RGB(51, 51, 51), line);
        text(dc, L"老客户，偏好顺丰", {10, y + 22, w - 10, y + 36}, normal, RGB(51, 51, 51), line);
        if (i == 2) {
            dottedFrame(dc, r);
        }
        y += 40;
    }
    // The closed group header sits 4 px below the last customer row.
    const RECT closed{5, y + 4, w - 5, y + 28};
    scheme.drawStretched(dc, {51, 10, 2}, closed);
    scheme.drawNatural(dc, {51, 10, 7}, 11, y + 11);
    text(dc, L"已完成", {26, y + 4, w - 5, y + 28}, bold,
         scheme.colour({51, 10, 2}, skin::kTextColour).value_or(0), line);
}

} // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR commandLine, int) {
    // A non-numeric argument makes atoi return 0, and the message loop then ends at once.
    const int seconds = commandLine && *commandLine ? std::atoi(commandLine) : 8;

    widgets::CSplashWindow splash;
    splash.start();
    splash.waitUntilReady();

    // The paint lambdas hold raw host pointers. `windows` is declared after `hosts`, so the
    // windows are destroyed first and no window outlives its host.
    std::vector<std::unique_ptr<widgets::CItemHost>> hosts;
    std::vector<std::unique_ptr<PaintWindow>> windows;
    const int panelWidth = 640;
    for (int row = 0; row < 3; ++row) {
        hosts.push_back(panelHost());
        widgets::CItemHost* host = hosts.back().get();
        windows.push_back(std::make_unique<PaintWindow>(
            40, 40 + row * 40, panelWidth, 27, [host](HDC dc, int w, int h) {
                const skin::SkinScheme scheme = skin::SkinScheme::current();
                panelBackground(dc, w, h, scheme);
                searchBox(dc, w, scheme);
                host->Paint(dc);
            }));
        // Each host is bound only after its window exists, then laid out at the panel size.
        host->Bind(windows.back()->hwnd());
        host->Layout(panelWidth, 27);
        if (row == 1) {
            // x = 610 falls within the last button's −57..−3 span, which is 583..637 at width 640.
            host->OnMouseMove(panelWidth - 30, 10); // 更多 hot
        } else if (row == 2) {
            host->Enable(21000, false);
            host->OnMouseMove(100, 10);
            // x = 100 lies in 80..134, so that button is first hovered, then pressed.
            host->OnLButtonDown(100, 10); // 备注 hot and pressed
        }
    }

    // The about card: picture, version and copyright lines, the link.
    hosts.push_back(std::make_unique<widgets::CItemHost>());
    widgets::CItemHost* about = hosts.back().get();
    about->AddText(21005, {116, 145, 360, 180},
                   {{L"http://www.quillet.com.cn", L"http://www.quillet.com.cn", {}}});
    about->Layout(420, 260);
    windows.push_back(std::make_unique<PaintWindow>(
        40, 180, 420, 260,
        [about](HDC dc, int, int) {
            // Magenta matches the colour key, so everything outside the picture becomes
            // transparent.
            fill(dc, {0, 0, 420, 260}, RGB(255, 0, 255));
            skin::SkinScheme::current().drawNatural(dc, skin::kAboutImage, 0, 0);
            text(dc, L"版本： 2.0.0.0", {115, 99, 320, 150}, widgets::normalFont(), RGB(0, 0, 0),
                 DT_SINGLELINE);
            text(dc, L"Copyright © 2026 Quillet", {115, 125, 320, 176}, widgets::normalFont(),
                 RGB(0, 0, 0), DT_SINGLELINE);
            about->Paint(dc);
        },
        true));
    about->Bind(windows.back()->hwnd());

    windows.push_back(std::make_unique<PaintWindow>(1060, 40, 300, 600, paintLists));

    // The collapsed floating list: its button and picture.
    hosts.push_back(std::make_unique<widgets::CItemHost>());
    widgets::CItemHost* collapsed = hosts.back().get();
    collapsed->AddButton(21008, L"展开", {-90, 5, -15, 25});
    collapsed->Layout(100, 140);
    windows.push_back(
        std::make_unique<PaintWindow>(1400, 40, 100, 140, [collapsed](HDC dc, int w, int h) {
            const skin::SkinScheme scheme = skin::SkinScheme::current();
            panelBackground(dc, w, h, scheme);
            scheme.drawStretched(dc, {51, 11, 1}, 5, 35, 90, 90);
            collapsed->Paint(dc);
        }));
    collapsed->Bind(windows.back()->hwnd());

    // The note confirmation flash.
    windows.push_back(std::make_unique<PaintWindow>(1400, 200, 142, 37, [](HDC dc, int w, int h) {
        fill(dc, {0, 0, w, h}, RGB(255, 255, 255));
        skin::SkinScheme::current().drawNatural(dc, {51, 12, 1}, 51, 9);
        frame(dc, {0, 0, w, h},
              skin::SkinScheme::current().colour({51, 12, 1}, skin::kBorderColour).value_or(0));
    }));

    // The signed difference still counts down correctly if GetTickCount wraps during the run.
    const DWORD end = ::GetTickCount() + static_cast<DWORD>(seconds) * 1000;
    while (static_cast<int>(end - ::GetTickCount()) > 0) {
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&msg);
            ::DispatchMessageW(&msg);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    // PaintWindow has no destructor, so each window is destroyed explicitly here.
    splash.close();
    for (auto& w : windows) {
        ::DestroyWindow(w->hwnd());
    }
    return 0;
}
