// The tracker with real windows: the stand-in as the chat, windows of our own as the followers.
#include "platform/win/window_system_win.h"
#include "qq/chat_context.h"
#include "qq/docking.h"
#include "standin_process_win.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::StandInProcess;

Rect rectOf(HWND hwnd) {
    RECT r{};
    ::GetWindowRect(hwnd, &r);
    return Rect{r.left, r.top, r.right, r.bottom};
}

HWND popup(const wchar_t* text, DWORD exStyle = WS_EX_TOOLWINDOW) {
    return ::CreateWindowExW(exStyle, L"STATIC", text, WS_POPUP | WS_VISIBLE, -1000, -1000, 10, 27,
                             nullptr, nullptr, nullptr, nullptr);
}

bool bringToFront(HWND hwnd) {
    ::SetForegroundWindow(hwnd);
    return test::pumpUntil([&] { return ::GetForegroundWindow() == hwnd; }, 3000);
}

class TrackerTest : public ::testing::Test {
protected:
    TrackerTest() {
        panel = popup(L"panel");
        list = popup(L"list");
        other = ::CreateWindowExW(0, L"STATIC", L"另一个程序", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50,
                                  50, 600, 500, nullptr, nullptr, nullptr, nullptr);
        chat.panelWindow = win::toWindowId(panel);
        chat.floatListWindow = win::toWindowId(list);
        panelDock.setPanel(chat.panelWindow);
        listDock.setList(chat.floatListWindow);
    }
    ~TrackerTest() override {
        for (HWND w : {panel, list, other}) {
            ::DestroyWindow(w);
        }
    }
    bool tick() { return chat.followTick(panelDock, &listDock, status); }

    test::TempDir dir;
    win::WindowSystemWin windows;
    ChatContext chat{windows};
    PanelDock panelDock{windows};
    FloatListDock listDock{windows};
    HWND panel = nullptr, list = nullptr, other = nullptr;
    std::string status;
};

TEST_F(TrackerTest, FollowsTheChatKeepsItForThePanelAndParksForAnotherWindow) {
    StandInProcess::Options options; // plain kind, 500 x 400 at (200, 150)
    StandInProcess standIn(options, dir.file("standin.log"));
    ASSERT_NE(standIn.window(), nullptr);
    const Rect chatRect = rectOf(standIn.window());
    ASSERT_EQ(chatRect, (Rect{200, 150, 700, 550}));

    ASSERT_TRUE(bringToFront(standIn.window()));
    ASSERT_TRUE(tick());
    const Rect docked{204, 545, 696, 572};
    EXPECT_EQ(rectOf(panel), docked);
    EXPECT_EQ(rectOf(list), (Rect{696, 155, 996, 549}));
    EXPECT_TRUE(::IsWindowVisible(panel));
    EXPECT_EQ(status, "窗口显示，吸附窗口是：客户甲\r\nX:204Y:545\r\n显示中");

    // Clicking into the panel or the floating list keeps the chat.
    for (HWND own : {panel, list}) {
        ASSERT_TRUE(bringToFront(own));
        ASSERT_TRUE(tick());
        EXPECT_EQ(chat.currentChat, win::toWindowId(standIn.window()));
        EXPECT_EQ(rectOf(panel), docked);
    }

    // The chat moves: the panel follows on the next tick.
    ASSERT_TRUE(bringToFront(standIn.window()));
    ::SetWindowPos(standIn.window(), nullptr, 300, 100, 600, 450, SWP_NOZORDER | SWP_NOACTIVATE);
    test::pumpMessages(100);
    ASSERT_TRUE(tick());
    EXPECT_EQ(rectOf(panel), (Rect{304, 545, 896, 572}));

    // Another program in front: both followers are parked within one tick.
    ASSERT_TRUE(bringToFront(other));
    ASSERT_TRUE(tick());
    EXPECT_EQ(status, "无吸附窗口");
    EXPECT_EQ(rectOf(panel), (Rect{-1000, -1000, -990, -973}));
    EXPECT_EQ(rectOf(list), (Rect{-1000, -1000, -700, -400}));
    EXPECT_EQ(chat.currentChat, 0u);
}

TEST_F(TrackerTest, RecognisesTheEmbeddedEditorKindAndTheSizeThreshold) {
    struct Case {
        int width, height;
        bool atl;
        bool isChat;
    } cases[] = {{399, 600, false, false}, {600, 299, true, false}, {400, 300, true, true}};
    for (const Case& c : cases) {
        StandInProcess::Options options;
        options.width = c.width;
        options.height = c.height;
        options.atl = c.atl;
        StandInProcess standIn(options, dir.file("standin.log"));
        ASSERT_NE(standIn.window(), nullptr);
        const WindowId id = win::toWindowId(standIn.window());
        EXPECT_EQ(chat.isChatWindow(id), c.isChat) << c.width << "x" << c.height;
        EXPECT_EQ(chat.hasAtlChild(id), c.atl);
        if (c.isChat) {
            // Embedded-editor kind: exactly as wide as the chat, from its bottom edge.
            ASSERT_TRUE(bringToFront(standIn.window()));
            ASSERT_TRUE(tick());
            EXPECT_EQ(rectOf(panel), (Rect{200, 450, 600, 477}));
            EXPECT_EQ(rectOf(list), (Rect{596, 150, 896, 444}));
        }
    }
}

} // namespace
} // namespace quillet
