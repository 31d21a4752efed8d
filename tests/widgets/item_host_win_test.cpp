// The element host in a real window with skin.dll: painting, repaints and posted commands.
#include "test_dib_win.h"
#include "test_window_win.h"
#include "widgets/item_host_win.h"

#include <gtest/gtest.h>

namespace quillet::widgets {
namespace {

// The DIB is filled with this colour, so any pixel that differs from it was drawn by the host.
constexpr COLORREF kPanel = RGB(176, 205, 234);

// The side panel's four buttons.
void addPanelButtons(CItemHost& host) {
    host.AddButton(21000, L"一键回复", {3, 2, 77, 24}, {51, 9, 1}, true, false, 0);
    // 备注 gets the triple of -1s, so it has no skin icon.
    host.AddButton(21003, L"备注", {80, 2, 134, 24}, {-1, -1, -1}, true, true);
    CItemButton* user =
        host.AddButton(21004, L"用户", {-114, 2, -60, 24}, {51, 9, 4}, true, false, 0);
    user->SetIconSize(16);
    user->SetIconOnRight(false);
    host.AddButton(21001, L"更多", {-57, 2, -3, 24}, {51, 9, 1}, true, false, 0);
}

TEST(ItemHostWindow, PanelRowPaintsButtonsCaptionsAndIcons) {
    CItemHost host;
    addPanelButtons(host);
    host.Layout(300, 27);
    host.Show(21004, false);
    test::Dib dib(300, 27, kPanel);
    host.Paint(dib.dc());

    for (RECT r : {RECT{3, 2, 77, 24}, RECT{80, 2, 134, 24}, RECT{243, 2, 297, 24}}) {
        // More than 18 differing pixels per column means the background covers most of each
        // button's 22-px height.
        EXPECT_GT(dib.countDifferent(r, kPanel), (r.right - r.left) * 18) << r.left;
        EXPECT_GT(dib.countDark(r, 110), 12) << "caption at " << r.left;
    }
    // 137..240 covers the gap and the hidden 用户 at 186..240; neither may touch a pixel.
    EXPECT_EQ(dib.countDifferent({137, 0, 240, 27}, kPanel), 0) << "hidden 用户 and the gap";
    EXPECT_GT(dib.countDark({283, 8, 292, 17}, 150), 6) << "the arrow of 更多";
    // Rows above 2 and below 24 stay untouched, so drawing stays inside the element rectangles.
    EXPECT_EQ(dib.countDifferent({0, 0, 300, 2}, kPanel), 0);
    EXPECT_EQ(dib.countDifferent({0, 24, 300, 27}, kPanel), 0);
}

TEST(ItemHostWindow, ClickPostsTheCommandToTheOwnerAndMovesRepaintTheButtons) {
    test::CommandWindow owner(100, 100, 300, 27);
    ASSERT_TRUE(owner.hwnd());
    ::ShowWindow(owner.hwnd(), SW_SHOWNOACTIVATE);
    ::UpdateWindow(owner.hwnd());
    CItemHost host;
    host.Bind(owner.hwnd());
    addPanelButtons(host);
    host.Layout(300, 27);
    owner.takeCommands(); // lets the first paint happen
    ::ValidateRect(owner.hwnd(), nullptr);

    // The hot change must invalidate exactly 更多's columns 243..297 in the owner window.
    host.OnMouseMove(270, 10);
    RECT dirty{};
    ASSERT_TRUE(::GetUpdateRect(owner.hwnd(), &dirty, FALSE));
    EXPECT_EQ(dirty.left, 243);
    EXPECT_EQ(dirty.right, 297);
    ::ValidateRect(owner.hwnd(), nullptr);

    host.OnLButtonDown(270, 10);
    EXPECT_EQ(::GetCapture(), owner.hwnd()) << "the release is not lost outside the window";
    host.OnLButtonUp(272, 11);
    EXPECT_EQ(::GetCapture(), nullptr);
    // The release at 272 is still inside 更多, so exactly its id is posted to the owner.
    EXPECT_EQ(owner.takeCommands(), std::vector<int>{21001});

    host.OnLButtonDown(10, 10);
    host.OnLButtonUp(150, 10); // released over the search box's place
    EXPECT_TRUE(owner.takeCommands().empty());

    // A disabled 备注 posts nothing and no longer hits, while 一键回复 still does.
    host.Enable(21003, false);
    host.OnLButtonDown(100, 10);
    host.OnLButtonUp(100, 10);
    EXPECT_TRUE(owner.takeCommands().empty());
    EXPECT_EQ(host.HitTest(100, 10), -1);
    EXPECT_EQ(host.HitTest(10, 10), 21000);
}

TEST(ItemHostWindow, LinkTextIsMeasuredDrawnAndOpensItsLink) {
    test::CommandWindow owner(100, 200, 420, 260);
    CItemHost host;
    host.Bind(owner.hwnd());
    std::vector<std::wstring> opened;
    host.SetLinkOpener([&opened](const std::wstring& url) { opened.push_back(url); });
    CItemText* text =
        host.AddText(21005, {116, 145, 360, 180},
                     {{L"http://www.quillet.com.cn", L"http://www.quillet.com.cn", {}}});
    host.Layout(420, 260);
    const RECT seg{text->segments()[0].rc.left, text->segments()[0].rc.top,
                   text->segments()[0].rc.right, text->segments()[0].rc.bottom};
    EXPECT_EQ(seg.left, 116);
    // The width comes from measuring the URL in the real font, not from a fixed per-character
    // width.
    EXPECT_GT(seg.right - seg.left, 60) << "measured in the bold GUI font";

    test::Dib dib(420, 260, RGB(30, 55, 90));
    host.Paint(dib.dc());
    EXPECT_GT(dib.countDifferent(seg, RGB(30, 55, 90)), 40);

    host.OnMouseMove(120, 162);
    host.OnLButtonDown(120, 162);
    host.OnLButtonUp(125, 160);
    EXPECT_EQ(opened, std::vector<std::wstring>{L"http://www.quillet.com.cn"});
    // A link click both calls the opener with the URL and posts the text element's own id to the
    // owner.
    EXPECT_EQ(owner.takeCommands(), std::vector<int>{21005});
}

} // namespace
} // namespace quillet::widgets
