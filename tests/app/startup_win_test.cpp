// Start-up of quillet.exe under Wine: one copy only, the updater and the usage report reaching
// the local server, and "退出" ending the program with 1 after writing conf.dat.
#include "platform/version.h"
#include "platform/win/handles_win.h"
#include "qq/win/standin_process_win.h"
#include "server/win/server_contact_win.h"
#include "store/data_store.h"
#include "store/sqlite_conn.h"
#include "support/input_win.h"
#include "support/program_fixture_win.h"
#include "support/program_win.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace quillet {
namespace {

using test::bringForward;
using test::Child;
using test::controlText;
using test::findMainWindow;
using test::findWindowOf;
using test::HttpCase;
using test::waitUntil;

using test::pumpMessages;
using test::pumpUntil;

class StartupTest : public test::ProgramTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copyProgram({{QUILLET_REFETCHER_EXE, "refetcher.exe"}}));
    }
};

TEST_F(StartupTest, ReportsUseStartsTheUpdaterAndExitsWithOne) {
    test::writeBytes(dir.file("client.dat"), "[CLIENT]\r\nclient=AB12\r\n");
    const HttpCase server = HttpCase::fresh("startup");
    Child quillet = startProgram(server);
    ASSERT_TRUE(quillet.started());
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);

    ASSERT_TRUE(server.waitForRequests(2, 20000));
    std::string version;
    ASSERT_TRUE(fileVersionString(dir.file("quillet.exe"), version));
    const std::string report = "GET /" + server.name() + "/log.do?clientver=" + version +
                               "&clientid=AB12&diskid=" + thisMachineIdentifier();
    const std::vector<std::string> requests = server.requests();
    EXPECT_NE(std::find(requests.begin(), requests.end(), report), requests.end())
        << "expected " << report;
    // The updater was started with "/m0" and the update address glued together.
    const std::string update = "GET /" + server.name() + "/upgrade.jsp?version=";
    EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [&](const std::string& line) {
        return line.rfind(update, 0) == 0;
    })) << "no request of the updater";

    ASSERT_NO_FATAL_FAILURE(quit(quillet, main));
    EXPECT_EQ(test::readBytes(dir.file("conf.dat")), "[USER]\r\nshowtoday=1\r\n");
}

TEST_F(StartupTest, OneClickReplyFromThePanelReachesTheChat) {
    {
        // The knowledge base with one one-click reply, written as the program would.
        DataStore::Options options;
        options.programDirectory = dir.path();
        DataStore store(options);
        store.initialise();
        ASSERT_GT(store.addKnowledgeItemEx("问候", "您好，在的 'O'", 1, 1), 0);
        store.settings().showToday = false;
    }
    const std::string log = dir.file("chat.log");
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"阿明";
    chatOptions.atl = true;
    test::StandInProcess chat(chatOptions, log);
    ASSERT_NE(chat.window(), nullptr);

    const HttpCase server = HttpCase::fresh("panel");
    Child quillet = startProgram(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND panel = awaitDockedPanel(main, chat.window());
    ASSERT_NE(panel, nullptr);

    // Enter and Esc neither close nor hide the panel.
    SendMessageW(panel, WM_COMMAND, IDOK, 0);
    SendMessageW(panel, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(IsWindow(panel) && IsWindowVisible(panel));

    PostMessageW(panel, WM_COMMAND, 2025, 0); // the first entry of "一键回复"
    const std::vector<std::string> events = chat.waitForEvents(3, 20000);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "PASTE\t您好，在的 'O'");
    EXPECT_EQ(events[2], "SEND\t您好，在的 'O'");

    ASSERT_NO_FATAL_FAILURE(quit(quillet, main));
    auto db = SQLiteConn::open(dir.file("quillet.db"));
    EXPECT_EQ(db->runScalar("select ClickNum from T_Corvel_Knowledge_Info where Title = '问候'"),
              1);
}

// The operator's road through the search box: click into it, clear it, type a keyword and
// wait until the popup under it shows `rows` rows.
::testing::AssertionResult searchFor(HWND chat, HWND panel, const std::wstring& keyword, int rows) {
    HWND edit = test::panelSearchEdit(panel);
    HWND popup = test::panelSearchPopup(panel);
    if (!edit || !popup) {
        return ::testing::AssertionFailure() << "no search box";
    }
    // The operator clicks into the box until it has the keyboard (a follower docking in the
    // same moment may still be taking the foreground). When another window came to the front
    // meanwhile (Wine shows its own tray window once the icon is added), the panel has been put
    // away: the operator clicks on the chat first, and the panel docks again.
    const HWND panelRoot = GetAncestor(edit, GA_ROOT);
    const bool focused = pumpUntil(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(GetWindowThreadProcessId(edit, nullptr), &info);
            const HWND front = GetForegroundWindow();
            if (info.hwndFocus == edit && front == panelRoot) {
                return true;
            }
            RECT box{};
            GetWindowRect(edit, &box);
            if (front != chat && front != panelRoot && (box.right <= 0 || box.bottom <= 0)) {
                bringForward(chat);
                pumpMessages(300);
                return false;
            }
            test::clickInto(edit);
            pumpMessages(150);
            return false;
        },
        10000);
    if (!focused) {
        wchar_t frontClass[64] = L"";
        GetClassNameW(GetForegroundWindow(), frontClass, 64);
        return ::testing::AssertionFailure()
               << "the search box never took the keyboard (in front: a window of class "
               << win::narrow(frontClass) << ")";
    }
    test::pressKey(VK_ESCAPE);
    test::typeText(keyword);
    RECT r{};
    const bool shown = pumpUntil(
        [&] {
            GetWindowRect(popup, &r);
            return IsWindowVisible(popup) && r.left != -1000 &&
                   r.bottom - r.top == 30 * std::min(rows, 3) + 4 && controlText(edit) == keyword;
        },
        10000);
    if (shown) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "box shows \"" << win::narrow(controlText(edit)) << "\", popup "
           << (IsWindowVisible(popup) ? "shown" : "hidden") << " at " << r.left << "," << r.top
           << " " << r.right - r.left << "x" << r.bottom - r.top << ", focus in "
           << GetWindowThreadProcessId(GetForegroundWindow(), nullptr);
}

TEST_F(StartupTest, SearchBoxPastesTheChosenAnswerIntoTheChat) {
    int shipping = 0;
    {
        DataStore::Options options;
        options.programDirectory = dir.path();
        DataStore store(options);
        store.initialise();
        shipping = store.addKnowledgeItemEx("发货时间", "亲，今天下单明天就发货哦", 1, 0);
        ASSERT_GT(shipping, 0);
        ASSERT_GT(store.addKnowledgeItemEx("发票", "可以开发票 'OK'", 1, 0), 0);
        store.settings().showToday = false;
    }
    const std::string log = dir.file("chat.log");
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"阿明";
    chatOptions.atl = true;
    test::StandInProcess chat(chatOptions, log);
    ASSERT_NE(chat.window(), nullptr);
    const HttpCase server = HttpCase::fresh("search");
    Child quillet = startProgram(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND panel = awaitDockedPanel(main, chat.window());
    ASSERT_NE(panel, nullptr);
    // The floating answer list docks in the same tick: let both followers settle and the chat
    // be in front before typing.
    pumpMessages(1000);
    ASSERT_TRUE(pumpUntil(
        [&] {
            bringForward(chat.window());
            return GetForegroundWindow() == chat.window();
        },
        10000));
    HWND edit = test::panelSearchEdit(panel);
    ASSERT_NE(edit, nullptr);
    const std::wstring cue = L"输入关键字或拼音搜索;键盘上,下按键可选择答案";
    EXPECT_EQ(controlText(edit), cue);

    // What was pasted into the chat so far, waiting until there are `count` pastes. (The
    // release of Enter may reach the chat once the paste has brought it forward; a key-up
    // sends nothing.)
    const auto pastes = [&](std::size_t count) {
        std::vector<std::string> found;
        pumpUntil(
            [&] {
                found.clear();
                for (const std::string& e : chat.events()) {
                    if (e.rfind("PASTE\t", 0) == 0) {
                        found.push_back(e.substr(6));
                    }
                }
                return found.size() >= count;
            },
            10000);
        return found;
    };

    // Pinyin initials, arrow down, Enter: pasted into the input box, not sent.
    ASSERT_TRUE(searchFor(chat.window(), panel, L"fhsj", 1));
    test::pressKey(VK_DOWN);
    test::pressKey(VK_RETURN);
    std::vector<std::string> pasted = pastes(1);
    ASSERT_EQ(pasted.size(), 1u);
    EXPECT_EQ(pasted[0], "亲，今天下单明天就发货哦");

    // Enter before any arrow key pastes nothing.
    ASSERT_TRUE(searchFor(chat.window(), panel, L"fp", 1));
    test::pressKey(VK_RETURN);
    pumpMessages(1500);
    EXPECT_EQ(pastes(1).size(), 1u);

    // Escape brings the cue text back.
    test::pressKey(VK_ESCAPE);
    EXPECT_TRUE(pumpUntil([&] { return controlText(edit) == cue; }, 5000));

    // Nothing matches: the second row pastes what was typed.
    ASSERT_TRUE(searchFor(chat.window(), panel, L"zzq", 3));
    test::pressKey(VK_DOWN);
    test::pressKey(VK_DOWN);
    test::pressKey(VK_RETURN);
    pasted = pastes(2);
    ASSERT_EQ(pasted.size(), 2u);
    EXPECT_EQ(pasted[1], "zzq");

    // The third row opens the answer dialog; the saved answer is found by the next search.
    ASSERT_TRUE(searchFor(chat.window(), panel, L"zzq", 3));
    for (int i = 0; i < 3; ++i) {
        test::pressKey(VK_DOWN);
    }
    test::pressKey(VK_RETURN);
    HWND dialog = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (dialog = findWindowOf(main, L"知识库问答维护")) != nullptr; }, 10000));
    EXPECT_EQ(IsDlgButtonChecked(dialog, 1003), BST_UNCHECKED);
    SendMessageW(GetDlgItem(dialog, 1005), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"zzq问题"));
    SendMessageW(GetDlgItem(dialog, 1006), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"新的答案"));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(searchFor(chat.window(), panel, L"zzq", 1));
    test::pressKey(VK_DOWN);
    test::pressKey(VK_RETURN);
    pasted = pastes(3);
    ASSERT_EQ(pasted.size(), 3u);
    EXPECT_EQ(pasted[2], "新的答案");
    for (const std::string& e : chat.events()) {
        EXPECT_TRUE(e.rfind("PASTE\t", 0) == 0 || e.rfind("RETURN-UP", 0) == 0)
            << "nothing is sent: " << e;
    }

    ASSERT_NO_FATAL_FAILURE(quit(quillet, main));
    auto db = SQLiteConn::open(dir.file("quillet.db"));
    EXPECT_EQ(db->runScalar("select ClickNum from T_Corvel_Knowledge_Info where KnowledgeId = " +
                            std::to_string(shipping)),
              1);
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Knowledge_Info where Title = 'zzq问题' "
                            "and importantType = 0"),
              1);
}

// Fills the answer dialog that the command opened and saves it; false when it did not open.
bool saveAnswerDialog(HWND main, const wchar_t* question, const wchar_t* answer, bool* ticked) {
    HWND dialog = nullptr;
    if (!pumpUntil([&] { return (dialog = findWindowOf(main, L"知识库问答维护")) != nullptr; },
                   10000)) {
        return false;
    }
    *ticked = IsDlgButtonChecked(dialog, 1003) == BST_CHECKED;
    SendMessageW(GetDlgItem(dialog, 1005), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(question));
    SendMessageW(GetDlgItem(dialog, 1006), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(answer));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return pumpUntil([&] { return !IsWindow(dialog); }, 10000);
}

TEST_F(StartupTest, AddingAFrequentQuestionFromTheTrayAndThePanel) {
    {
        DataStore::Options options;
        options.programDirectory = dir.path();
        DataStore store(options);
        store.initialise();
        store.settings().showToday = false;
    }
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"阿明";
    chatOptions.atl = true;
    test::StandInProcess chat(chatOptions, dir.file("chat.log"));
    ASSERT_NE(chat.window(), nullptr);
    const HttpCase server = HttpCase::fresh("addquestion");
    Child quillet = startProgram(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND panel = awaitDockedPanel(main, chat.window());
    ASSERT_NE(panel, nullptr);

    // "添加常见问题" in the tray menu: the one-click box is ticked.
    PostMessageW(main, WM_COMMAND, 32782, 0);
    bool ticked = false;
    ASSERT_TRUE(saveAnswerDialog(main, L"托盘", L"从托盘添加的答案", &ticked));
    EXPECT_TRUE(ticked);
    // "点击添加常用问题" at the end of the one-click menu does the same.
    PostMessageW(panel, WM_COMMAND, 2024, 0);
    ASSERT_TRUE(saveAnswerDialog(main, L"面板", L"从面板添加的答案", &ticked));
    EXPECT_TRUE(ticked);
    // Both joined the one-click list at once: its second entry is sent (to the chat in front
    // again, as the operator clicks into it after the dialogs).
    ASSERT_TRUE(pumpUntil(
        [&] {
            bringForward(chat.window());
            return GetForegroundWindow() == chat.window();
        },
        10000));
    pumpMessages(500);
    PostMessageW(panel, WM_COMMAND, 2026, 0);
    const std::vector<std::string> events = chat.waitForEvents(3, 10000);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "PASTE\t从面板添加的答案");
    EXPECT_EQ(events[2], "SEND\t从面板添加的答案");

    ASSERT_NO_FATAL_FAILURE(quit(quillet, main));
    auto db = SQLiteConn::open(dir.file("quillet.db"));
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Knowledge_Info where importantType = 1 "
                            "and Title in ('托盘', '面板')"),
              2);
}

TEST_F(StartupTest, RunsWithoutTheSkinLibrary) {
    ASSERT_TRUE(DeleteFileW(test::widen(dir.file("skin.dll")).c_str()));
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"无皮肤";
    test::StandInProcess chat(chatOptions, dir.file("chat.log"));
    ASSERT_NE(chat.window(), nullptr);
    const HttpCase server = HttpCase::fresh("noskin");
    Child quillet = startProgram(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    RECT chatRect{};
    GetWindowRect(chat.window(), &chatRect);
    // The plain kind: the panel overlaps the chat's lowest 5 pixels.
    EXPECT_TRUE(pumpUntil(
        [&] {
            bringForward(chat.window());
            DWORD quilletPid = 0;
            GetWindowThreadProcessId(main, &quilletPid);
            for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w;
                 w = GetWindow(w, GW_HWNDNEXT)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                RECT r{};
                if (pid == quilletPid && w != main && GetWindowRect(w, &r) &&
                    r.top == chatRect.bottom - 5 && r.bottom - r.top == 27) {
                    return true;
                }
            }
            return false;
        },
        20000));
    ASSERT_NO_FATAL_FAILURE(quit(quillet, main));
}

// The first copy as a second copy sees it: the named event and a window carrying the mark.
UINT_PTR gReceivedWParam = 0;
LPARAM gReceivedLParam = 0;

LRESULT CALLBACK markedWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND) {
        gReceivedWParam = wParam;
        gReceivedLParam = lParam;
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

TEST_F(StartupTest, SecondCopyHandsOverToTheFirstAndEnds) {
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, L"mardle_client_mutex");
    ASSERT_NE(event, nullptr);
    WNDCLASSW cls{};
    cls.lpfnWndProc = markedWindowProc;
    cls.hInstance = GetModuleHandleW(nullptr);
    cls.lpszClassName = L"QuilletStartupTestFirstCopy";
    RegisterClassW(&cls);
    HWND first = CreateWindowExW(0, cls.lpszClassName, L"first", WS_OVERLAPPED, 0, 0, 100, 100,
                                 nullptr, nullptr, cls.hInstance, nullptr);
    ASSERT_NE(first, nullptr);
    SetPropW(first, L"TarnwickMainWnd", reinterpret_cast<HANDLE>(1));
    gReceivedWParam = 0;

    const HttpCase server = HttpCase::fresh("second");
    Child second = startProgram(server);
    ASSERT_TRUE(second.started());
    EXPECT_TRUE(pumpUntil([&] { return !second.running(); }, 30000));
    EXPECT_EQ(second.exitCode(), 0u);
    EXPECT_EQ(gReceivedWParam, 0x1800Cu); // command 32780 with notification code 1
    EXPECT_EQ(gReceivedLParam, reinterpret_cast<LPARAM>(first));
    EXPECT_EQ(FindWindowW(nullptr, L"mardle_client_mutex"), nullptr); // no message box
    EXPECT_TRUE(server.requests().empty()); // nothing else of start-up ran

    RemovePropW(first, L"TarnwickMainWnd");
    DestroyWindow(first);
    CloseHandle(event);
}

TEST_F(StartupTest, SecondCopyWithoutAFirstWindowSaysItIsRunning) {
    HANDLE event = CreateEventW(nullptr, FALSE, TRUE, L"mardle_client_mutex");
    ASSERT_NE(event, nullptr);
    const HttpCase server = HttpCase::fresh("stale");
    Child second = startProgram(server);
    ASSERT_TRUE(second.started());
    HWND box = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] { return (box = FindWindowW(nullptr, L"mardle_client_mutex")) != nullptr; }, 30000));
    const std::wstring text = test::messageText(box);
    EXPECT_EQ(text, L"Quillet已经运行，不用再次启动。");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(second.waitFor(20000));
    EXPECT_EQ(second.exitCode(), 0u);
    EXPECT_TRUE(server.requests().empty());
    CloseHandle(event);
}

// The about box is the skin's rounded card and nothing around it: no frame that would leave a
// grey square with the keyed corners inside it.
TEST_F(StartupTest, AboutBoxIsTheBareCard) {
    const HttpCase server = HttpCase::fresh("about");
    Child quillet = startProgram(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    DWORD pid = 0;
    GetWindowThreadProcessId(main, &pid);
    PostMessageW(main, WM_COMMAND, 32790, 0); // "关于"
    HWND about = nullptr;
    ASSERT_TRUE(waitUntil(
        [&] {
            for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w;
                 w = GetWindow(w, GW_HWNDNEXT)) {
                DWORD owner = 0;
                GetWindowThreadProcessId(w, &owner);
                if (owner == pid && IsWindowVisible(w) &&
                    (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_LAYERED)) {
                    about = w;
                    return true;
                }
            }
            return false;
        },
        20000));
    RECT window{};
    RECT client{};
    GetWindowRect(about, &window);
    GetClientRect(about, &client);
    EXPECT_EQ(window.right - window.left, 420);
    EXPECT_EQ(window.bottom - window.top, 260);
    EXPECT_EQ(client.right, 420) << "the whole window is the picture";
    EXPECT_EQ(client.bottom, 260);
    EXPECT_EQ(GetWindowLongPtrW(about, GWL_EXSTYLE) &
                  (WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE),
              0);
    PostMessageW(about, WM_CLOSE, 0, 0);
    ASSERT_TRUE(waitUntil([&] { return !IsWindow(about); }, 10000));
    ASSERT_NO_FATAL_FAILURE(quit(quillet, main));
}

// An operator double-clicking the icon again and again: the copies that start before the first
// has shown its window wait for it and hand over; none shows the box, and none keeps the
// instance event alive, so a start after quitting works.
TEST_F(StartupTest, TenStartsAtOnceLeaveOneInstanceAndNoBox) {
    const HttpCase server = HttpCase::fresh("tenfold");
    std::vector<std::unique_ptr<Child>> copies;
    for (int i = 0; i < 10; ++i) {
        copies.push_back(std::make_unique<Child>(
            "\"" + dir.file("quillet.exe") + "\"",
            std::map<std::string, std::string>{{"QUILLET_WEB_BASE_URL", [&] {
                                                    std::string base = server.url("");
                                                    base.pop_back();
                                                    return base;
                                                }()}}));
        ASSERT_TRUE(copies.back()->started());
    }
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    bool sawBox = false;
    const auto others = [&] {
        sawBox = sawBox || FindWindowW(nullptr, L"mardle_client_mutex") != nullptr;
        return std::count_if(copies.begin(), copies.end(),
                             [](const auto& c) { return c->running(); });
    };
    ASSERT_TRUE(waitUntil([&] { return others() == 1; }, 40000)) << others() << " still run";
    EXPECT_FALSE(sawBox);
    for (const auto& c : copies) {
        if (!c->running()) {
            EXPECT_EQ(c->exitCode(), 0u);
        }
    }
    EXPECT_EQ(findMainWindow(), main);

    PostMessageW(main, WM_COMMAND, 32779, 0); // "退出"
    for (const auto& c : copies) {
        ASSERT_TRUE(c->waitFor(20000));
    }

    Child again = startProgram(server);
    ASSERT_TRUE(again.started());
    HWND next = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (next = findMainWindow()) != nullptr; }, 30000));
    EXPECT_EQ(FindWindowW(nullptr, L"mardle_client_mutex"), nullptr);
    PostMessageW(next, WM_COMMAND, 32779, 0);
    ASSERT_TRUE(again.waitFor(20000));
    EXPECT_EQ(again.exitCode(), 1u);
}

} // namespace
} // namespace quillet
