// Docking geometry and the move sequences of the panel and the floating list against the fake.
#include "qq/chat_context.h"
#include "qq/docking.h"
#include "support/fake_window_system.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::FakeWindowSystem;

TEST(DockingGeometry, BothKindsAndBothListStates) {
    const Rect chat{100, 50, 700, 550}; // 600 x 500
    // Embedded editor: exactly as wide as the chat, starting at its bottom edge.
    EXPECT_EQ(panelRectFor(chat, true), (Rect{100, 550, 700, 577}));
    // Plain: 8 px narrower, overlapping the chat's lowest 5 px.
    EXPECT_EQ(panelRectFor(chat, false), (Rect{104, 545, 696, 572}));
    EXPECT_EQ(floatListRectFor(chat, true, true), (Rect{696, 50, 996, 544}));
    EXPECT_EQ(floatListRectFor(chat, false, true), (Rect{696, 55, 996, 549}));
    EXPECT_EQ(floatListRectFor(chat, true, false), (Rect{696, 50, 796, 200}));
    EXPECT_EQ(floatListRectFor(chat, false, false), (Rect{696, 55, 796, 205}));
}

class SearchBox : public SearchBoxHooks {
public:
    bool text = false;
    int placed = 0;
    bool hasText() override { return text; }
    void placeResultList() override { ++placed; }
};

class PanelDockTest : public ::testing::Test {
protected:
    PanelDockTest() {
        chat = ws.addChatLike(kChatWindowClass, "客户甲", Rect{100, 50, 700, 550});
        FakeWindowSystem::Window editor;
        editor.className = kEmbeddedEditorClass;
        editor.parent = chat;
        ws.add(editor);
        panel = ws.addChatLike("#32770", "", Rect{-1000, -1000, -990, -973});
        list = ws.addChatLike("CSearcListCtrl", "", Rect{-1000, -1000, -990, -990});
        dock.setSearchBox(&box);
    }
    std::string p() const { return FakeWindowSystem::id(panel); }

    FakeWindowSystem ws;
    WindowId chat = 0, panel = 0, list = 0;
    SearchBox box;
    PanelDock dock{ws, 0, 0};
};

TEST_F(PanelDockTest, MovesWithTheFollowFlagsAndRaisesOnlyWhenTheRectangleChanged) {
    dock.setPanel(panel);
    dock.setResultList(list);
    dock.dockTo(chat);
    EXPECT_EQ(ws.calls, (std::vector<std::string>{
                            "setWindowPos(" + p() + ",topmost,100,550,600,27,0x54)",
                            "enableWindow(" + p() + ",0)", "bringWindowToTop(" + p() + ")",
                            "enableWindow(" + p() + ",1)"}));
    EXPECT_EQ(dock.lastFollowedChat(), chat);

    // Nothing changed: no move, no raise, no show.
    ws.calls.clear();
    dock.dockTo(chat);
    EXPECT_EQ(ws.calls, std::vector<std::string>{});

    ws.calls.clear();
    ws.window(panel).topmost = true;
    ws.window(chat).rect.bottom += 10;
    dock.dockTo(chat);
    EXPECT_EQ(ws.calls, (std::vector<std::string>{
                            "setWindowPos(" + p() + ",top,100,560,600,27,0x54)",
                            "enableWindow(" + p() + ",0)", "bringWindowToTop(" + p() + ")",
                            "enableWindow(" + p() + ",1)"}));

    // In place but hidden: shown through the move.
    ws.calls.clear();
    ws.window(panel).visible = false;
    dock.dockTo(chat);
    EXPECT_EQ(ws.callsStartingWith("setWindowPos"),
              std::vector<std::string>{"setWindowPos(" + p() + ",top,100,560,600,27,0x54)"});
    EXPECT_TRUE(ws.window(panel).visible);
}

TEST_F(PanelDockTest, ParkingPutsPanelAndResultListOffScreen) {
    dock.setPanel(panel);
    dock.setResultList(list);
    ws.window(panel).rect = Rect{100, 550, 700, 577};
    ws.window(list).rect = Rect{137, 600, 437, 800};
    dock.park();
    EXPECT_EQ(ws.window(panel).rect, (Rect{-1000, -1000, -990, -973}));
    EXPECT_EQ(ws.window(list).rect, (Rect{-1000, -1000, -990, -990}));
    EXPECT_EQ(ws.callsStartingWith("setWindowPos(" + p()),
              std::vector<std::string>{"setWindowPos(" + p() + ",top,-1000,-1000,10,27,0x14)"});
    EXPECT_TRUE(isResultListParked(ws, list));
    ws.calls.clear();
    dock.park();
    EXPECT_EQ(ws.calls, std::vector<std::string>{}) << "parked already: nothing moves";
}

TEST_F(PanelDockTest, ResultListFollowsTheChatOrIsParkedOnASwitch) {
    dock.setPanel(panel);
    dock.setResultList(list);
    const Rect open{137, 600, 437, 800};
    struct Case {
        const char* what;
        bool listOpen;
        bool text;
        bool resizeChat;
        int placed;
    } cases[] = {
        {"list open, text, panel width changed", true, true, true, 1},
        {"no text", true, false, true, 0},
        {"list parked", false, true, true, 0},
        {"panel did not move", true, true, false, 0},
    };
    for (const Case& c : cases) {
        dock.dockTo(chat);
        ws.window(list).rect = c.listOpen ? open : Rect{-1000, -1000, -990, -990};
        box.text = c.text;
        box.placed = 0;
        if (c.resizeChat) {
            ws.window(chat).rect.right += 20;
        }
        dock.dockTo(chat);
        EXPECT_EQ(box.placed, c.placed) << c.what;
        if (c.resizeChat) {
            ws.window(chat).rect.right -= 20;
        }
    }

    // Another chat: the list is parked rather than carried along.
    const WindowId second = ws.addChatLike(kChatWindowClass, "客户乙", Rect{0, 0, 800, 600});
    ws.window(list).rect = open;
    box.text = true;
    box.placed = 0;
    dock.dockTo(second);
    EXPECT_EQ(ws.window(list).rect.left, -1000);
    EXPECT_EQ(box.placed, 0);
    EXPECT_EQ(dock.lastFollowedChat(), second);
}

TEST_F(PanelDockTest, AFailedMoveShowsThePanelAndFocusesTheChat) {
    dock.setPanel(panel);
    ws.failMoves = true;
    dock.dockTo(chat);
    EXPECT_EQ(ws.callsStartingWith("showWindow"),
              std::vector<std::string>{"showWindow(" + p() + ",8)"});
    EXPECT_EQ(ws.callsStartingWith("setFocus"),
              std::vector<std::string>{"setFocus(" + FakeWindowSystem::id(chat) + ")"});

    ws.failMoves = false;
    ws.calls.clear();
    dock.dockTo(chat);
    EXPECT_TRUE(ws.callsStartingWith("showWindow").empty());
}

TEST(FloatListDock, DocksInEitherStateAndParks) {
    FakeWindowSystem ws;
    const WindowId chat = ws.addChatLike(kChatWindowClass, "客户甲", Rect{100, 50, 700, 550});
    const WindowId list = ws.addChatLike("#32770", "", Rect{-1000, -1000, -700, -400});
    FloatListDock dock(ws, list);
    EXPECT_TRUE(dock.expanded());
    dock.dockTo(chat);
    EXPECT_EQ(ws.window(list).rect, (Rect{696, 55, 996, 549}));
    EXPECT_EQ(ws.callsStartingWith("enableWindow").size(), 2u);
    EXPECT_EQ(dock.chat(), chat);
    dock.setExpanded(false);
    dock.dockTo(chat);
    EXPECT_EQ(ws.window(list).rect, (Rect{696, 55, 796, 205}));
    dock.park();
    EXPECT_EQ(ws.window(list).rect, (Rect{-1000, -1000, -700, -400}));
}

} // namespace
} // namespace quillet
