// Chat recognition, peer nick, selection, the follow tick and reply injection against the fake.
#include "qq/chat_context.h"
#include "qq/docking.h"
#include "support/fake_window_system.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace quillet {
namespace {

using test::FakeWindowSystem;

constexpr Rect kChatRect{100, 50, 700, 550};

class ChatContextTest : public ::testing::Test {
protected:
    ChatContextTest() {
        chat = ws.addChatLike(kChatWindowClass, "客户甲", kChatRect);
        other = ws.addChatLike("Notepad", "无标题 - 记事本", Rect{0, 0, 800, 600});
        panel = ws.addChatLike("#32770", "", Rect{-1000, -1000, -990, -973});
        searchList = ws.addChatLike("CSearcListCtrl", "", Rect{-1000, -1000, -990, -990});
        floatList = ws.addChatLike("#32770", "", Rect{-1000, -1000, -700, -400});
        context.panelWindow = panel;
        context.searchListWindow = searchList;
        context.floatListWindow = floatList;
        panelDock.setPanel(panel);
        panelDock.setResultList(searchList);
        floatDock.setList(floatList);
    }

    WindowId childOf(WindowId parent, const std::string& cls) {
        FakeWindowSystem::Window w;
        w.className = cls;
        w.parent = parent;
        return ws.add(w);
    }

    bool tick() {
        status = "<untouched>";
        return context.followTick(panelDock, &floatDock, status);
    }

    FakeWindowSystem ws;
    std::string status;
    ChatContext context{
        ws, [this](int id) { ws.calls.push_back("recordClick(" + std::to_string(id) + ")"); }};
    PanelDock panelDock{ws};
    FloatListDock floatDock{ws};
    WindowId chat = 0, other = 0, panel = 0, searchList = 0, floatList = 0;
};

TEST_F(ChatContextTest, RecognisesChatWindowsByClassSizeAndTitle) {
    struct Case {
        std::string cls;
        int width, height;
        std::string title;
        bool chat;
    } cases[] = {
        {"TXGuiFoundation", 400, 300, "客户甲", true},
        {"TXGuiFoundation", 399, 600, "客户甲", false},
        {"TXGuiFoundation", 600, 299, "客户甲", false},
        {"txguifoundation", 400, 300, "客户甲", true},
        {"TXGUIFOUNDATION", 800, 600, "", true},
        {"TXGuiFoundation2", 800, 600, "客户甲", false},
        {"#32770", 800, 600, "客户甲", false},
        {"TXGuiFoundation", 800, 600, "QQ2012", false},
        {"TXGuiFoundation", 800, 600, "QQ2012 ", true},
        {"TXGuiFoundation", 800, 600, "qq2012", true},
        {"TXGuiFoundation", 800, 600, "查找联系人", false},
        {"TXGuiFoundation", 800, 600, "查找联系人/群", true},
        {"TXGuiFoundation" + std::string(300, 'x'), 800, 600, "客户甲", false},
    };
    for (const Case& c : cases) {
        const WindowId w =
            ws.addChatLike(c.cls, c.title, Rect{10, 10, 10 + c.width, 10 + c.height});
        EXPECT_EQ(context.isChatWindow(w), c.chat)
            << c.cls.substr(0, 20) << " " << c.width << "x" << c.height << " '" << c.title << "'";
    }
    for (const char* title :
         {"查找联系人/群/企业", "消息管理器", "QQ2012", "QQ2011", "腾讯网迷你版", "查找联系人",
          "安全沟通 - 为您提供全面的QQ安全保护", "系统设置", "我的资料", "腾讯网 - 我的资讯"}) {
        EXPECT_FALSE(context.isChatWindow(ws.addChatLike(kChatWindowClass, title, kChatRect)))
            << title;
    }
    EXPECT_FALSE(context.isChatWindow(0xDEAD));
}

TEST(PeerNick, RemovesTheTypingMarksFromTheEnd) {
    const std::pair<std::string, std::string> cases[] = {
        {"小明 - 正在输入", "小明"},  {"在入在入", ""},     {"", ""},
        {"Alice-", "Alice"},          {"客户正在", "客户"}, {"输入法", "输入法"},
        {"正常客户", "正常客户"},     {"a - b", "a - b"},   {"入口 - ", "入口"},
        {"王五\xE5\x85\xA5", "王五"}, // 入 written as bytes: the same character
    };
    for (const auto& [title, nick] : cases) {
        EXPECT_EQ(peerNickOf(title), nick) << title;
    }
}

TEST_F(ChatContextTest, PeerNickFollowsTheCurrentChat) {
    EXPECT_EQ(context.currentPeerNick(), "");
    ws.window(chat).title = "张三 - 正在输入";
    ws.foreground = chat;
    context.currentChatWindow();
    EXPECT_EQ(context.currentPeerNick(), "张三");
}

TEST_F(ChatContextTest, WorkingInOwnWindowsKeepsAVisibleChat) {
    const WindowId searchEdit = childOf(panel, "Edit");
    const WindowId listChild = childOf(searchList, "ScrollBar");
    const WindowId floatChild = childOf(floatList, "Button");
    struct Case {
        const char* what;
        WindowId front;
        bool chatVisible;
        bool kept;
    } cases[] = {
        {"panel", panel, true, true},
        {"control of the panel", searchEdit, true, true},
        {"search result list", searchList, true, true},
        {"child of the result list", listChild, true, true},
        {"floating list", floatList, true, true},
        {"child of the floating list", floatChild, true, false},
        {"panel, chat hidden", panel, false, false},
        {"another program", other, true, false},
        {"no window in front", 0, true, false},
    };
    for (const Case& c : cases) {
        ws.window(chat).visible = true;
        ws.foreground = chat;
        ASSERT_EQ(context.currentChatWindow(), chat);
        ws.window(chat).visible = c.chatVisible;
        ws.foreground = c.front;
        const WindowId expected = c.kept ? chat : 0;
        EXPECT_EQ(context.currentChatWindow(), expected) << c.what;
        EXPECT_EQ(context.currentChat, expected) << c.what;
    }
}

TEST_F(ChatContextTest, ANewChatInFrontReplacesTheCurrentOne) {
    const WindowId second = ws.addChatLike(kChatWindowClass, "客户乙", Rect{0, 0, 500, 400});
    ws.foreground = chat;
    context.currentChatWindow();
    ws.foreground = second;
    EXPECT_EQ(context.currentChatWindow(), second);
}

TEST_F(ChatContextTest, FollowTickDocksBothFollowersAndReportsThePanel) {
    ws.foreground = chat;
    ASSERT_TRUE(tick());
    EXPECT_EQ(status, "窗口显示，吸附窗口是：客户甲\r\nX:104Y:545\r\n显示中");
    EXPECT_EQ(ws.window(panel).rect, (Rect{104, 545, 696, 572}));
    EXPECT_EQ(ws.window(floatList).rect, (Rect{696, 55, 996, 549}));
    EXPECT_EQ(floatDock.chat(), chat);

    // A panel that ends up hidden is reported as such.
    struct StayHidden : ChatFollower {
        FakeWindowSystem& ws;
        WindowId panel;
        StayHidden(FakeWindowSystem& w, WindowId p) : ws(w), panel(p) {}
        void dockTo(WindowId) override { ws.window(panel).visible = false; }
        void park() override {}
    } hidden(ws, panel);
    ASSERT_TRUE(context.followTick(hidden, &floatDock, status));
    EXPECT_EQ(status, "窗口显示，吸附窗口是：客户甲\r\nX:104Y:545\r\n隐藏了");
}

// Five ticks a second beside a chat that stays put: such a tick reads the title once and
// moves, raises or shows nothing; the same holds for ticks while everything is parked.
TEST_F(ChatContextTest, ATickWhereNothingChangedChangesNothing) {
    ws.foreground = chat;
    ASSERT_TRUE(tick());
    const std::string docked = status;
    for (int i = 0; i < 3; ++i) {
        ws.calls.clear();
        ws.titleReads = 0;
        ASSERT_TRUE(tick());
        EXPECT_EQ(ws.calls, std::vector<std::string>{});
        EXPECT_EQ(ws.titleReads, 1);
        EXPECT_EQ(status, docked);
    }
    // The chat moves: followed on the next tick.
    ws.window(chat).rect.left += 30;
    ASSERT_TRUE(tick());
    EXPECT_EQ(ws.window(panel).rect.left, 134);

    ws.foreground = other;
    ASSERT_TRUE(tick());
    ws.calls.clear();
    ASSERT_TRUE(tick());
    EXPECT_EQ(ws.calls, std::vector<std::string>{});
    EXPECT_EQ(status, "无吸附窗口");
}

TEST_F(ChatContextTest, SwitchingToAnotherProgramParksBothFollowersWithinOneTick) {
    ws.foreground = chat;
    tick();
    ws.foreground = other;
    ASSERT_TRUE(tick());
    EXPECT_EQ(status, "无吸附窗口");
    EXPECT_EQ(ws.window(panel).rect, (Rect{-1000, -1000, -990, -973}));
    EXPECT_EQ(ws.window(searchList).rect, (Rect{-1000, -1000, -990, -990}));
    EXPECT_EQ(ws.window(floatList).rect, (Rect{-1000, -1000, -700, -400}));
    EXPECT_TRUE(ws.window(panel).visible);
    EXPECT_EQ(context.currentChat, 0u);
}

TEST_F(ChatContextTest, PausedTrackingLeavesEverythingWhereItIs) {
    ws.foreground = chat;
    tick();
    ws.calls.clear();
    ws.foreground = other;
    {
        ChatContext::TrackingPause pause(context);
        EXPECT_FALSE(tick());
    }
    EXPECT_EQ(status, "<untouched>");
    EXPECT_TRUE(ws.calls.empty());
    EXPECT_EQ(context.currentChat, chat);
    EXPECT_EQ(context.trackingEnabled, 1);
}

struct InjectionCase {
    bool embeddedEditor;
    int sendDirectly;
    std::string text;
    std::vector<std::string> paste;
};

TEST_F(ChatContextTest, InjectionRunsInOrderForBothKinds) {
    const std::string h = FakeWindowSystem::id(chat);
    const std::vector<std::string> ctrlV = {"keybdEvent(0x11,0x1d,down)",
                                            "keybdEvent(0x56,0x2f,down)",
                                            "keybdEvent(0x56,0x2f,up)", "keybdEvent(0x11,0x1d,up)"};
    const std::vector<std::string> returnKeys = {"keybdEvent(0xd,0x1c,down)",
                                                 "keybdEvent(0xd,0x1c,up)"};
    const std::string postPaste = "postMessage(" + h + ",0x302,0x0,0x0)";
    const std::vector<std::string> postReturn = {"postMessage(" + h + ",0x100,0xd,0x1c0001)",
                                                 "postMessage(" + h + ",0x101,0xd,0xc01c0001)"};
    auto join = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const InjectionCase cases[] = {
        {true, 1, "您好，请稍等", join(ctrlV, returnKeys)},
        {true, 0, "您好，请稍等", ctrlV},
        {false, 1, "第一行\r\n第二行", join({postPaste}, postReturn)},
        {false, 0, "", {postPaste}},
    };
    FakeWindowSystem::Window editor;
    editor.className = kEmbeddedEditorClass;
    editor.parent = chat;
    for (const InjectionCase& c : cases) {
        if (const WindowId old = ws.findChild(chat, kEmbeddedEditorClass)) {
            ws.remove(old);
        }
        if (c.embeddedEditor) {
            ws.add(editor);
        }
        ws.foreground = chat;
        context.currentChatWindow();
        ws.foreground = panel;
        ws.clipboardText = "operator's own text";
        ws.calls.clear();

        context.injectReply(42, c.text, c.sendDirectly);

        std::vector<std::string> expected = {"recordClick(42)",
                                             "snapshotClipboard",
                                             "setClipboardText(" + c.text + ",handBack)",
                                             "attachThreadInput(" + h + ",1)",
                                             "bringWindowToTop(" + h + ")",
                                             "setForegroundWindow(" + h + ")",
                                             "setFocus(" + h + ")"};
        expected = join(expected, c.paste);
        expected.push_back("attachThreadInput(" + h + ",0)");
        EXPECT_EQ(ws.calls, expected)
            << "embedded " << c.embeddedEditor << " send " << c.sendDirectly;
        EXPECT_EQ(ws.clipboardText, c.text);
        auto* held = dynamic_cast<FakeWindowSystem::Snapshot*>(ws.heldSnapshot.get());
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(held->text, "operator's own text");
        EXPECT_EQ(context.trackingEnabled, 1);
    }
}

TEST_F(ChatContextTest, TicksDuringAnInjectionMoveNothing) {
    ws.foreground = chat;
    tick();
    const Rect panelAt = ws.window(panel).rect;
    const Rect floatAt = ws.window(floatList).rect;
    ws.calls.clear();
    int ticks = 0;
    ws.afterInput = [&] {
        // The window in front is in flux while focus moves; a tick now would park everything.
        const WindowId front = ws.foreground;
        ws.foreground = other;
        EXPECT_EQ(context.trackingEnabled, 0);
        EXPECT_FALSE(tick());
        ws.foreground = front;
        ++ticks;
    };
    context.injectReply(7, "好的", 1);
    ws.afterInput = nullptr;
    EXPECT_GT(ticks, 4);
    EXPECT_EQ(ws.window(panel).rect, panelAt);
    EXPECT_EQ(ws.window(floatList).rect, floatAt);
    EXPECT_TRUE(ws.callsStartingWith("setWindowPos").empty());
    EXPECT_EQ(context.trackingEnabled, 1);
}

TEST_F(ChatContextTest, BusyClipboardStillPastesAndAFailedClickStillResumesTracking) {
    ws.foreground = chat;
    context.currentChatWindow();
    ws.clipboardBusy = true;
    ws.clipboardText = "earlier";
    context.injectReply(3, "回复", 0);
    EXPECT_EQ(ws.clipboardText, "earlier");
    EXPECT_EQ(ws.callsStartingWith("setClipboardText"),
              std::vector<std::string>{"setClipboardText(回复)"});
    EXPECT_EQ(ws.callsStartingWith("postMessage").size(), 1u);

    context.setClickRecorder([](int) { throw std::runtime_error("database gone"); });
    EXPECT_THROW(context.injectReply(3, "回复", 0), std::runtime_error);
    EXPECT_EQ(context.trackingEnabled, 1);
}

TEST_F(ChatContextTest, InjectionWithoutAChatAimsAtNoWindow) {
    context.injectReply(-1, "x", 1);
    EXPECT_EQ(ws.callsStartingWith("setFocus"), std::vector<std::string>{"setFocus(0)"});
    EXPECT_EQ(ws.callsStartingWith("postMessage(0,").size(), 3u);
}

} // namespace
} // namespace quillet
