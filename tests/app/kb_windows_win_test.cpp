// The knowledge-base manager and the floating answer list in the real quillet.exe under Wine:
// opened as the operator opens them, driven through their controls, checked in the database
// and in the chat stand-in. With QUILLET_SHOT_DIR set the test pauses at the interesting
// moments ("<dir>/N.ready", waiting for "<dir>/N.done") so a script can take screenshots.
#include "qq/win/standin_process_win.h"
#include "store/data_store.h"
#include "store/sqlite_conn.h"
#include "store/workbook_reader.h"
#include "support/input_win.h"
#include "support/program_fixture_win.h"
#include "support/program_win.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <vector>

namespace quillet {
namespace {

using test::Child;
using test::findWindowOf;
using test::HttpCase;
using test::messageText;
using test::pumpMessages;
using test::pumpUntil;
using test::topWindowsOf;

// Waits for the program's message box, returns its text and closes it.
std::wstring takeMessage(HWND process, DWORD timeoutMs = 20000) {
    HWND box = nullptr;
    if (!pumpUntil(
            [&] { return (box = findWindowOf(process, L"QuilletQQ客服辅助软件")) != nullptr; },
            timeoutMs)) {
        return L"<no message>";
    }
    pumpMessages(200);
    const std::wstring text = messageText(box);
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    PostMessageW(box, WM_COMMAND, IDYES, 0);
    pumpUntil([&] { return !IsWindow(box); }, 5000);
    return text;
}

// Buttons with that text inside a window, left to right.
std::vector<HWND> buttonsNamed(HWND root, const std::wstring& text) {
    struct Search {
        std::wstring text;
        std::vector<HWND> found;
    } search{text, {}};
    EnumChildWindows(
        root,
        [](HWND child, LPARAM p) -> BOOL {
            auto* s = reinterpret_cast<Search*>(p);
            wchar_t buffer[64] = {};
            GetWindowTextW(child, buffer, 63);
            wchar_t cls[32] = {};
            GetClassNameW(child, cls, 31);
            if (lstrcmpiW(cls, L"Button") == 0 && s->text == buffer && IsWindowVisible(child)) {
                s->found.push_back(child);
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    std::sort(search.found.begin(), search.found.end(), [](HWND a, HWND b) {
        RECT ra{}, rb{};
        GetWindowRect(a, &ra);
        GetWindowRect(b, &rb);
        return ra.left < rb.left;
    });
    return search.found;
}

void click(HWND button) {
    PostMessageW(button, BM_CLICK, 0, 0);
}

// A reply button's click as its parent receives it. (A click under Wine activates the list
// asynchronously, racing the paste's own switch to the chat; on Windows the click's
// activation is done before the command runs.)
void replyClick(HWND button) {
    PostMessageW(GetParent(button), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(button), BN_CLICKED),
                 reinterpret_cast<LPARAM>(button));
}

// The file dialog the program opened (owned by `owner`): the path typed in, then OK.
bool answerFileDialog(HWND process, HWND owner, const std::string& path) {
    HWND dialog = nullptr;
    if (!pumpUntil(
            [&] {
                for (HWND w : topWindowsOf(process, nullptr)) {
                    if (GetWindow(w, GW_OWNER) == owner && GetDlgItem(w, 1148)) {
                        dialog = w;
                        return true;
                    }
                }
                return false;
            },
            20000)) {
        return false;
    }
    pumpMessages(500);
    const std::wstring wide = test::widen(path);
    SendMessageW(GetDlgItem(dialog, 1148), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    return pumpUntil([&] { return !IsWindow(dialog); }, 20000);
}

// Screenshots: the test waits while a script outside Wine takes one.
void shot(int n) {
    const char* dir = std::getenv("QUILLET_SHOT_DIR");
    if (!dir || !*dir) {
        return;
    }
    const std::string base = std::string(dir) + "/" + std::to_string(n);
    std::ofstream(base + ".ready") << n;
    pumpUntil(
        [&] { return GetFileAttributesA((base + ".done").c_str()) != INVALID_FILE_ATTRIBUTES; },
        20000);
}

class KbWindowsTest : public test::ProgramTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copyProgram());
        DataStore::Options options;
        options.programDirectory = dir.path();
        DataStore store(options);
        store.initialise();
        store.connection()->runStatement("delete from T_Corvel_Knowledge_Info");
        sale = store.addKnowledgeCategory("售后", false);
        first = store.addKnowledgeItemEx("发货时间", "亲，今天下单明天就发货哦", 1, 1);
        second = store.addKnowledgeItemEx("退款流程", "请在订单页面点击申请退款", sale, 1);
        store.addKnowledgeItemEx("发票", "可以开具电子发票", sale, 0);
        store.settings().showToday = false;
    }

    int scalar(const std::string& sql) {
        auto db = SQLiteConn::open(dir.file("quillet.db"));
        return db ? db->runScalar(sql) : -1;
    }
    // Opens a manager as the tray icon's double click does; its window.
    HWND openManager(HWND main) {
        const std::size_t before = topWindowsOf(main, L"知识库管理").size();
        PostMessageW(main, RegisterWindowMessageW(L"WM_TRAYICON"), 207, WM_LBUTTONDBLCLK);
        HWND manager = nullptr;
        pumpUntil(
            [&] {
                const std::vector<HWND> all = topWindowsOf(main, L"知识库管理");
                if (all.size() > before) {
                    manager = all.front();
                    return true;
                }
                return false;
            },
            20000);
        return manager;
    }

    int sale = 0;
    int first = 0;
    int second = 0;
};

TEST_F(KbWindowsTest, ManagerFromTheTrayAddsSearchesImportsCancelsAndExports) {
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"阿明";
    chatOptions.atl = true;
    test::StandInProcess chat(chatOptions, dir.file("chat.log"));
    ASSERT_NE(chat.window(), nullptr);
    const HttpCase server = HttpCase::fresh("kbmanager");
    Child quillet = startProgram(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);

    // Two double clicks, two managers; Escape closes one of them only.
    HWND manager = openManager(main);
    ASSERT_NE(manager, nullptr);
    HWND another = openManager(main);
    ASSERT_NE(another, nullptr);
    EXPECT_EQ(topWindowsOf(main, L"知识库管理").size(), 2u);
    PostMessageW(GetDlgItem(another, 1011), WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(another); }, 10000));
    ASSERT_TRUE(IsWindow(manager));
    if (manager == another) {
        manager = findWindowOf(main, L"知识库管理");
    }
    shot(1);

    // A category through the left pane's "增加".
    const std::vector<HWND> adds = buttonsNamed(manager, L"增加");
    ASSERT_EQ(adds.size(), 2u);
    click(adds[0]);
    HWND names = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (names = findWindowOf(main, L"分类名称")) != nullptr; }, 10000));
    SendMessageW(GetDlgItem(names, 1009), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"物流"));
    PostMessageW(names, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(names); }, 10000));
    EXPECT_TRUE(pumpUntil(
        [&] {
            return scalar("select count(*) from T_Corvel_Knowledge_Cate where name = '物流'") == 1;
        },
        10000));

    // A one-click answer through the right pane's "增加": at once in the panel's menu.
    click(adds[1]);
    HWND answer = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (answer = findWindowOf(main, L"知识库问答维护")) != nullptr; }, 10000));
    SendMessageW(GetDlgItem(answer, 1005), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L"快递"));
    SendMessageW(GetDlgItem(answer, 1006), WM_SETTEXT, 0,
                 reinterpret_cast<LPARAM>(L"默认发中通快递"));
    SendMessageW(GetDlgItem(answer, 1003), BM_SETCHECK, BST_CHECKED, 0);
    PostMessageW(answer, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(answer); }, 10000));
    EXPECT_TRUE(pumpUntil(
        [&] {
            return scalar(
                       "select importantType from T_Corvel_Knowledge_Info where Title = '快递'") ==
                   1;
        },
        10000));
    // The one-click list was loaded with two entries; the new one is the third.
    HWND panel = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (GetForegroundWindow() != chat.window()) {
                SetForegroundWindow(chat.window());
            }
            RECT c{};
            GetWindowRect(chat.window(), &c);
            for (HWND w : topWindowsOf(main, nullptr)) {
                RECT r{};
                GetWindowRect(w, &r);
                if (r.top == c.bottom && r.bottom - r.top == 27) {
                    panel = w;
                    return true;
                }
            }
            return false;
        },
        20000));
    PostMessageW(panel, WM_COMMAND, 2025 + 2, 0);
    std::vector<std::string> events = chat.waitForEvents(3, 20000);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "PASTE\t默认发中通快递");
    EXPECT_EQ(events[2], "SEND\t默认发中通快递");

    // Alt+S with an empty keyword asks for one; with a keyword it searches.
    const HWND keywordEdit = GetDlgItem(manager, 1011);
    SendMessageW(keywordEdit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(L""));
    // The operator clicks into the keyword box until it has the keyboard (under load the
    // reply just sent may still be bringing the chat forward).
    ASSERT_TRUE(pumpUntil(
        [&] {
            GUITHREADINFO info{};
            info.cbSize = sizeof info;
            GetGUIThreadInfo(GetWindowThreadProcessId(manager, nullptr), &info);
            if (GetForegroundWindow() == manager && info.hwndFocus == keywordEdit) {
                return true;
            }
            SetForegroundWindow(manager);
            test::clickInto(keywordEdit);
            return false;
        },
        10000));
    test::sendKey(VK_MENU, false);
    test::pressKey('S');
    test::sendKey(VK_MENU, true);
    EXPECT_EQ(takeMessage(main), L"请您输入查询条件。");

    // Import with progress and the completion message.
    {
        std::ofstream csv(dir.file("import.csv"), std::ios::binary);
        csv << "问题,答案,分类\n";
        for (int i = 0; i < 3; ++i) {
            csv << "导入问题" << i << ",导入答案" << i << ",新分类\n";
        }
    }
    click(GetDlgItem(manager, 1002));
    ASSERT_TRUE(answerFileDialog(main, manager, dir.file("import.csv")));
    EXPECT_EQ(takeMessage(main), L"导入完成,共导入[3]条数据");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where Title like '导入问题%'"),
              3);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(manager, 1002)));

    // A large import cancelled half way changes nothing.
    {
        std::ofstream csv(dir.file("big.csv"), std::ios::binary);
        csv << "问题,答案,分类\n";
        for (int i = 0; i < 100000; ++i) {
            csv << "大量问题" << i << ",答案内容比较长的一行文字" << i << ",批量\n";
        }
    }
    const int before = scalar("select count(*) from T_Corvel_Knowledge_Info");
    click(GetDlgItem(manager, 1002));
    ASSERT_TRUE(answerFileDialog(main, manager, dir.file("big.csv")));
    HWND cancel = GetDlgItem(manager, 1032);
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(cancel) != FALSE; }, 20000));
    shot(2);
    click(cancel);
    EXPECT_EQ(takeMessage(main, 120000), L"导入已取消,没有导入任何数据");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info"), before);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Cate where name = '批量'"), 0);

    // Export as a workbook, read back.
    click(GetDlgItem(manager, 1003));
    ASSERT_TRUE(answerFileDialog(main, manager, dir.file("export.xlsx")));
    ASSERT_TRUE(pumpUntil(
        [&] {
            return GetFileAttributesW(test::widen(dir.file("export.xlsx")).c_str()) !=
                   INVALID_FILE_ATTRIBUTES;
        },
        20000));
    pumpMessages(1000);
    SheetCells cells;
    ASSERT_TRUE(readFirstSheet(dir.file("export.xlsx"), cells).ok());
    EXPECT_EQ(cells.rowCount(), 1 + before);
    EXPECT_EQ(cells.text(1, 1), "问题");
    shot(3);

    ASSERT_NO_FATAL_FAILURE(quit(quillet, main));
}

// The floating list: a shown window of the process at the chat's right edge.
HWND findFloatingList(HWND main, HWND chat, int width) {
    RECT c{};
    GetWindowRect(chat, &c);
    for (HWND w : topWindowsOf(main, nullptr)) {
        RECT r{};
        GetWindowRect(w, &r);
        if (r.left == c.right - 4 && r.right - r.left == width) {
            return w;
        }
    }
    return nullptr;
}

TEST_F(KbWindowsTest, FloatingListDocksRepliesAndKeepsItsSelectionWhenCollapsed) {
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"小红";
    chatOptions.atl = true;
    test::StandInProcess chat(chatOptions, dir.file("chat.log"));
    ASSERT_NE(chat.window(), nullptr);
    const HttpCase server = HttpCase::fresh("kbfloat");
    Child quillet = startProgram(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND list = nullptr;
    // The chat in front (under Wine the closing splash can leave no foreground window) and the
    // list docked beside it, before every step that replies into the chat.
    const auto chatInFront = [&](int width) {
        return pumpUntil(
            [&] {
                if (GetForegroundWindow() != chat.window()) {
                    SetForegroundWindow(chat.window());
                }
                HWND found = findFloatingList(main, chat.window(), width);
                if (found) {
                    list = found;
                }
                return found != nullptr && GetForegroundWindow() == chat.window();
            },
            20000);
    };
    ASSERT_TRUE(chatInFront(300));
    RECT c{};
    GetWindowRect(chat.window(), &c);
    RECT r{};
    GetWindowRect(list, &r);
    EXPECT_EQ(r.top, c.top);
    EXPECT_EQ(r.bottom - r.top, c.bottom - c.top - 6);
    // The list has filled and laid out its first answer with the reply buttons under it.
    ASSERT_TRUE(pumpUntil([&] { return buttonsNamed(list, L"直接回复").size() == 1; }, 10000));
    pumpMessages(1500);
    shot(4);

    // The one-click answers in the operator's order, the first selected: "直接回复" sends.
    std::vector<HWND> direct = buttonsNamed(list, L"直接回复");
    ASSERT_EQ(direct.size(), 1u);
    pumpMessages(600);
    ASSERT_TRUE(chatInFront(300));
    replyClick(direct[0]);
    std::vector<std::string> events = chat.waitForEvents(3, 20000);
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events[0], "PASTE\t亲，今天下单明天就发货哦");
    EXPECT_EQ(events[2], "SEND\t亲，今天下单明天就发货哦");
    // "下移" moves it below the second; "发送到输入框" then only pastes the same answer.
    pumpMessages(1500); // the chat has read the reply and the clipboard is the operator's again
    click(buttonsNamed(list, L"下移").at(0));
    pumpMessages(1000);
    EXPECT_EQ(scalar("select showorder from T_Corvel_Knowledge_Info where KnowledgeId = " +
                     std::to_string(first)),
              second);
    ASSERT_TRUE(chatInFront(300));
    const std::size_t sent = chat.events().size();
    replyClick(buttonsNamed(list, L"发送到输入框").at(0));
    events = chat.waitForEvents(sent + 1, 20000);
    ASSERT_GE(events.size(), sent + 1);
    EXPECT_EQ(events[sent], "PASTE\t亲，今天下单明天就发货哦");
    pumpMessages(1500);
    EXPECT_EQ(chat.events().size(), sent + 1) << "nothing is sent";

    // Collapse with the button in the title band, then expand: the selection stays. The reply
    // buttons stand under the selected answer, so they stand where they stood.
    RECT replyBefore{};
    GetWindowRect(buttonsNamed(list, L"发送到输入框").at(0), &replyBefore);
    GetWindowRect(list, &r);
    const POINT offsetBefore{replyBefore.left - r.left, replyBefore.top - r.top};
    const LPARAM collapseAt = MAKELPARAM((r.right - r.left) - 30, 12);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, collapseAt);
    PostMessageW(list, WM_LBUTTONUP, 0, collapseAt);
    HWND small = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (GetForegroundWindow() != chat.window()) {
                SetForegroundWindow(chat.window());
            }
            small = findFloatingList(main, chat.window(), 100);
            RECT s{};
            return small && GetWindowRect(small, &s) && s.bottom - s.top == 150;
        },
        10000));
    pumpMessages(500);
    shot(5);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(50, 136));
    PostMessageW(list, WM_LBUTTONUP, 0, MAKELPARAM(50, 136));
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (GetForegroundWindow() != chat.window()) {
                SetForegroundWindow(chat.window());
            }
            return findFloatingList(main, chat.window(), 300) != nullptr;
        },
        10000));
    pumpMessages(1000);
    ASSERT_TRUE(chatInFront(300));
    const std::vector<HWND> replies = buttonsNamed(list, L"发送到输入框");
    ASSERT_EQ(replies.size(), 1u);
    RECT replyAfter{};
    GetWindowRect(replies[0], &replyAfter);
    GetWindowRect(list, &r);
    EXPECT_EQ(replyAfter.left - r.left, offsetBefore.x);
    EXPECT_EQ(replyAfter.top - r.top, offsetBefore.y);

    ASSERT_NO_FATAL_FAILURE(quit(quillet, main));
}

} // namespace
} // namespace quillet
