// Reply injection into the running chat stand-in, both kinds, and the clipboard's hand-back.
#include "platform/win/handles_win.h"
#include "platform/win/window_system_win.h"
#include "qq/chat_context.h"
#include "qq/docking.h"
#include "standin_process_win.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

using test::StandInProcess;

const std::string kReply = "您好，请问有什么可以帮您？ 50% off_sale \\ 'quoted'";
const std::wstring kOperatorText = L"操作员自己复制的内容 (operator's own copy)";
const std::string kOperatorBytes = std::string("custom\0format\xFF", 14);

struct Variant {
    bool atl;
    int sendDirectly;
};

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    return out;
}

class InjectionTest : public test::StoreTest {
protected:
    void SetUp() override {
        start();
        knowledgeId = store->addKnowledgeItemEx("问候", kReply, 1, 0);
        ASSERT_GT(knowledgeId, 0);
        privateFormat = ::RegisterClipboardFormatW(L"Quillet Test Private Format");
        test::putOnClipboard(kOperatorText, privateFormat, kOperatorBytes);
    }

    int clicks() {
        return scalar(
            "select ifnull(ClickNum, 0) from T_Corvel_Knowledge_Info where KnowledgeId = " +
            std::to_string(knowledgeId));
    }
    std::unique_ptr<StandInProcess> startStandIn(bool atl) {
        StandInProcess::Options options;
        options.atl = atl;
        auto standIn = std::make_unique<StandInProcess>(options, dir.file("standin.log"));
        if (standIn->window()) {
            ::SetForegroundWindow(standIn->window());
            test::pumpUntil([&] { return ::GetForegroundWindow() == standIn->window(); }, 3000);
        }
        return standIn;
    }
    bool operatorContentIsBack() {
        return test::clipboardUnicodeText() == kOperatorText &&
               test::clipboardBytes(privateFormat) == kOperatorBytes;
    }

    win::WindowSystemWin windows;
    ChatContext chat{windows, [this](int id) { store->recordClick(id); }};
    int knowledgeId = 0;
    UINT privateFormat = 0;
};

class InjectionVariantTest : public InjectionTest, public ::testing::WithParamInterface<Variant> {};

TEST_P(InjectionVariantTest, ReplyArrivesReturnOnlyWhenSendingAndTheClipboardComesBack) {
    const Variant v = GetParam();
    auto standIn = startStandIn(v.atl);
    ASSERT_NE(standIn->window(), nullptr);
    ASSERT_EQ(chat.currentChatWindow(), win::toWindowId(standIn->window()));
    ASSERT_EQ(chat.hasAtlChild(chat.currentChat), v.atl);

    chat.injectReply(knowledgeId, kReply, v.sendDirectly);
    EXPECT_EQ(chat.trackingEnabled, 1);
    EXPECT_EQ(clicks(), 1);

    std::vector<std::string> expected = {"PASTE\t" + escaped(kReply)};
    if (v.sendDirectly) {
        expected.push_back("RETURN\t001c0001");
        expected.push_back("SEND\t" + escaped(kReply));
        expected.push_back("RETURN-UP\tc01c0001");
    }
    std::vector<std::string> events = standIn->waitForEvents(expected.size(), 10000);
    // Anything that would still come (a stray Return) has had time to arrive.
    test::pumpMessages(500);
    events = standIn->events();
    EXPECT_EQ(events, expected);

    EXPECT_TRUE(test::pumpUntil([&] { return !windows.handBackPending(); }, 5000));
    EXPECT_TRUE(operatorContentIsBack()) << win::narrow(test::clipboardUnicodeText());
}

INSTANTIATE_TEST_SUITE_P(BothKinds, InjectionVariantTest,
                         ::testing::Values(Variant{true, 1}, Variant{true, 0}, Variant{false, 1},
                                           Variant{false, 0}),
                         [](const ::testing::TestParamInfo<Variant>& info) {
                             return std::string(info.param.atl ? "Embedded" : "Plain") +
                                    (info.param.sendDirectly ? "Send" : "InputBox");
                         });

TEST_F(InjectionTest, ACopyMadeAfterTheReadIsNotOverwritten) {
    windows.setHandBackDelay(1500);
    auto standIn = startStandIn(false);
    ASSERT_NE(standIn->window(), nullptr);
    chat.currentChatWindow();
    chat.injectReply(knowledgeId, kReply, 0);
    ASSERT_EQ(standIn->waitForEvents(1, 10000).size(), 1u);
    test::putOnClipboard(L"the operator copied this meanwhile", 0, "");
    test::pumpMessages(2000);
    EXPECT_FALSE(windows.handBackPending());
    EXPECT_EQ(test::clipboardUnicodeText(), L"the operator copied this meanwhile");
}

TEST_F(InjectionTest, AnUnreadReplyStaysAndTheNextReplyStillHandsBackTheOperatorsCopy) {
    // No chat in front: nobody reads the first reply.
    chat.injectReply(knowledgeId, "第一条回复", 0);
    test::pumpMessages(600);
    EXPECT_TRUE(windows.handBackPending());

    auto standIn = startStandIn(true);
    ASSERT_NE(standIn->window(), nullptr);
    chat.currentChatWindow();
    chat.injectReply(knowledgeId, kReply, 0);
    EXPECT_EQ(standIn->waitForEvents(1, 10000),
              std::vector<std::string>{"PASTE\t" + escaped(kReply)});
    EXPECT_TRUE(test::pumpUntil([&] { return !windows.handBackPending(); }, 5000));
    EXPECT_TRUE(operatorContentIsBack()) << win::narrow(test::clipboardUnicodeText());
    EXPECT_EQ(clicks(), 2);
}

TEST(ClipboardHandBack, AReplyNobodyReadStaysWhenTheProgramEnds) {
    test::putOnClipboard(L"earlier", 0, "");
    {
        win::WindowSystemWin windows;
        windows.setClipboardText("留在剪贴板上", windows.snapshotClipboard());
        test::pumpMessages(200);
        EXPECT_EQ(::GetClipboardOwner(), windows.clipboardWindow());
    }
    EXPECT_EQ(test::clipboardUnicodeText(), L"留在剪贴板上");
}

// A window system whose input calls take long and let the thread's timers run in between, as a
// slow foreground switch would.
class SlowWindowSystem : public win::WindowSystemWin {
public:
    void setForegroundWindow(WindowId w) override {
        WindowSystemWin::setForegroundWindow(w);
        test::pumpMessages(250);
    }
    void keybdEvent(unsigned vk, unsigned scan, bool up) override {
        WindowSystemWin::keybdEvent(vk, scan, up);
        test::pumpMessages(250);
    }
    bool postMessage(WindowId w, unsigned m, std::uintptr_t wp, std::intptr_t lp) override {
        const bool ok = WindowSystemWin::postMessage(w, m, wp, lp);
        test::pumpMessages(250);
        return ok;
    }
};

class CountingFollower : public ChatFollower {
public:
    explicit CountingFollower(ChatFollower& inner) : inner_(inner) {}
    void dockTo(WindowId chat) override {
        ++calls;
        inner_.dockTo(chat);
    }
    void park() override {
        ++calls;
        inner_.park();
    }
    int calls = 0;

private:
    ChatFollower& inner_;
};

ChatContext* g_tickContext = nullptr;
ChatFollower* g_tickPanel = nullptr;
ChatFollower* g_tickList = nullptr;
int g_ticks = 0;

void CALLBACK followTimer(HWND, UINT, UINT_PTR, DWORD) {
    std::string status;
    g_tickContext->followTick(*g_tickPanel, g_tickList, status);
    ++g_ticks;
}

TEST_F(InjectionTest, TheTrackerMovesNothingWhileTheReplyIsInjected) {
    for (bool atl : {true, false}) {
        SlowWindowSystem slow;
        ChatContext context(slow, *store);
        HWND panel = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE,
                                       -1000, -1000, 10, 27, nullptr, nullptr, nullptr, nullptr);
        HWND list = ::CreateWindowExW(WS_EX_TOOLWINDOW, L"STATIC", L"", WS_POPUP | WS_VISIBLE,
                                      -1000, -1000, 300, 600, nullptr, nullptr, nullptr, nullptr);
        context.panelWindow = win::toWindowId(panel);
        context.floatListWindow = win::toWindowId(list);
        PanelDock panelDock(slow, context.panelWindow);
        FloatListDock listDock(slow, context.floatListWindow);
        CountingFollower countedPanel(panelDock), countedList(listDock);
        g_tickContext = &context;
        g_tickPanel = &countedPanel;
        g_tickList = &countedList;

        auto standIn = startStandIn(atl);
        ASSERT_NE(standIn->window(), nullptr);
        const UINT_PTR timer = ::SetTimer(nullptr, 0, 50, &followTimer);
        ASSERT_TRUE(test::pumpUntil([&] { return countedPanel.calls > 0; }, 3000));
        RECT docked;
        ::GetWindowRect(panel, &docked);
        EXPECT_NE(docked.left, -1000);

        const int callsBefore = countedPanel.calls + countedList.calls;
        g_ticks = 0;
        ::SetForegroundWindow(panel); // the operator clicked into the panel
        context.injectReply(knowledgeId, kReply, 1);
        EXPECT_GT(g_ticks, 4) << "the timer ran during the injection";
        EXPECT_EQ(countedPanel.calls + countedList.calls, callsBefore);
        RECT after;
        ::GetWindowRect(panel, &after);
        EXPECT_TRUE(::EqualRect(&docked, &after));

        ::KillTimer(nullptr, timer);
        EXPECT_EQ(standIn->waitForEvents(4, 10000).size(), 4u);
        ::DestroyWindow(panel);
        ::DestroyWindow(list);
        standIn.reset();
        test::writeBytes(dir.file("standin.log"), "");
    }
}

} // namespace
} // namespace quillet
