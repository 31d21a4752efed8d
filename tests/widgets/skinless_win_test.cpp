// Without skin.dll beside the program: no scheme, no splash, no skinned buttons; the program
// still lays out, reports clicks and draws link text.
#include "skin/skin_scheme_win.h"
#include "test_dib_win.h"
#include "test_window_win.h"
#include "widgets/item_host_win.h"
#include "widgets/splash_window_win.h"

#include <gtest/gtest.h>

namespace quillet::widgets {
namespace {

// The fill colour of every Dib here; countDifferent against it counts any pixel that something
// drew.
constexpr COLORREF kPanel = RGB(176, 205, 234);

TEST(WithoutSkin, LookupReportsTheMissingLibraryAndWrappersDrawNothing) {
    EXPECT_EQ(skin::skinLibrary(), nullptr);
    // A second lookup still finds no library.
    EXPECT_EQ(skin::skinLibrary(), nullptr);
    win::ComPtr<skin::ISkinScheme> holder;
    // With no library, the lookup returns 1 and leaves the holder empty.
    EXPECT_EQ(skin::lookupCurrentScheme(holder), 1);
    EXPECT_FALSE(holder);

    const skin::SkinScheme scheme = skin::SkinScheme::current();
    EXPECT_FALSE(scheme);
    test::Dib dib(50, 30, kPanel);
    // Each wrapper returns false, and none of them touches the bitmap, as the zero count below
    // confirms.
    EXPECT_FALSE(scheme.drawStretched(dib.dc(), {1, 1, 1}, 0, 0, 50, 30));
    EXPECT_FALSE(scheme.drawNatural(dib.dc(), {51, 4, 0}, 0, 0));
    EXPECT_FALSE(scheme.drawSection(dib.dc(), {51, 9, 1}, {0, 0, 9, 9}, {0, 0, 9, 9}));
    EXPECT_FALSE(scheme.colour({16, 1, 1}, skin::kBorderColour));
    EXPECT_FALSE(scheme.imageSize({51, 4, 0}));
    EXPECT_EQ(dib.countDifferent({0, 0, 50, 30}, kPanel), 0);
}

TEST(WithoutSkin, NoSplashIsShown) {
    CSplashWindow splash;
    ASSERT_TRUE(splash.start());
    EXPECT_FALSE(splash.waitUntilReady());
    EXPECT_EQ(splash.window(), nullptr);
    splash.close();
}

TEST(WithoutSkin, ButtonsAreNotDrawnButStillReportClicksAndLinkTextIsDrawn) {
    test::CommandWindow owner(50, 50, 300, 200);
    CItemHost host;
    host.Bind(owner.hwnd());
    host.SetLinkOpener([](const std::wstring&) {});
    host.AddButton(21003, L"备注", {80, 2, 134, 24}, {-1, -1, -1}, true, true);
    // The click at x 270 below reports 21001, and the first button spans 80–134, so after
    // Layout(300, 200) this button's negative edges must put it at the right end.
    host.AddButton(21001, L"更多", {-57, 2, -3, 24}, {51, 9, 1}, true, false, 0);
    host.AddText(21005, {10, 100, 290, 130}, {{L"Quillet", L"", {}}});
    host.Layout(300, 200);

    test::Dib dib(300, 200, kPanel);
    host.Paint(dib.dc());
    // No skinned button is drawn in the top strip, yet the text area gains more than 20 changed
    // pixels.
    EXPECT_EQ(dib.countDifferent({0, 0, 300, 30}, kPanel), 0);
    EXPECT_GT(dib.countDifferent({10, 100, 290, 130}, kPanel), 20);

    host.OnMouseMove(270, 10);
    host.OnLButtonDown(270, 10);
    host.OnLButtonUp(270, 10);
    // takeCommands pumps the queue, so the WM_COMMAND that the click produced is delivered and
    // recorded here.
    EXPECT_EQ(owner.takeCommands(), std::vector<int>{21001});
}

} // namespace
} // namespace quillet::widgets
