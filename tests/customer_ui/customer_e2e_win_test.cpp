// Customers, notes, reminders and the note manager through the real program under Wine: the
// panel's "备注" beside the chat stand-in, a reminder coming due, a second start, the search.
#include "platform/text.h"
#include "qq/win/standin_process_win.h"
#include "store/data_store.h"
#include "store/date_time.h"
#include "store/sqlite_conn.h"
#include "support/input_win.h"
#include "support/program_win.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>

namespace quillet {
namespace {

using test::Child;
using test::controlText;
using test::findDockedPanel;
using test::findMainWindow;
using test::findWindowOf;
using test::HttpCase;
using test::pumpUntil;
using test::waitUntil;

int countWindowsOf(HWND sameProcess, const wchar_t* caption) {
    return static_cast<int>(test::topWindowsOf(sameProcess, caption).size());
}

void setText(HWND w, const std::wstring& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                        5000, &result);
}

// A child of any depth with that control id.
HWND findChild(HWND parent, int id) {
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            if (GetDlgCtrlID(child) == s->id) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A screenshot of the display when the test runs with QUILLET_SHOT_DIR set.
void screenshot(const char* name) {
    char dir[512] = {};
    if (!GetEnvironmentVariableA("QUILLET_SHOT_DIR", dir, sizeof dir)) {
        return;
    }
    Sleep(400);
    const std::string done = std::string(dir) + "\\" + name + ".req";
    if (FILE* f = std::fopen(done.c_str(), "wb")) {
        std::fclose(f);
    }
    // The watcher on the host takes the picture and removes the request.
    waitUntil([&] { return GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; }, 5000);
}

class CustomerWindowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(test::httpServerRuns()) << "run under tools/http_test_server.py";
        ASSERT_EQ(findMainWindow(), nullptr) << "another copy is running";
        for (const auto& [from, name] :
             {std::pair<const char*, const char*>{QUILLET_E2E_EXE, "quillet.exe"},
              {QUILLET_SKIN_DLL, "skin.dll"},
              {QUILLET_INSTALLED_DB, "quillet.db"}}) {
            ASSERT_TRUE(test::copyFileTo(from, dir.file(name))) << name;
        }
        DataStore::Options options;
        options.programDirectory = dir.path();
        store = std::make_unique<DataStore>(options);
        store->initialise();
        store->settings().showToday = false;
    }

    Child start(const HttpCase& server) {
        store.reset(); // written and closed, as the program finds it
        std::string base = server.url("");
        base.pop_back();
        return Child("\"" + dir.file("quillet.exe") + "\"", {{"QUILLET_WEB_BASE_URL", base}});
    }

    void quit(Child& quillet, HWND main) {
        PostMessageW(main, WM_COMMAND, 32779, 0);
        ASSERT_TRUE(quillet.waitFor(20000));
        EXPECT_EQ(quillet.exitCode(), 1u);
    }

    std::unique_ptr<SQLiteConn> database() { return SQLiteConn::open(dir.file("quillet.db")); }

    void exec(const std::string& sql) {
        ASSERT_GT(store->connection()->runStatement(sql), 0) << sql;
    }

    test::TempDir dir;
    std::unique_ptr<DataStore> store;
};

TEST_F(CustomerWindowsTest, NoteButtonOpensTheNewNoteWindowForThePeer) {
    exec("insert into T_Corvel_Customer_Info (qq, Customer_Nick, CateId, UpdateDate) values "
         "('10001', '阿明', 1, '2012-01-01 00:00:00')");
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"阿明";
    chatOptions.atl = true;
    test::StandInProcess chat(chatOptions, dir.file("chat.log"));
    ASSERT_NE(chat.window(), nullptr);
    const HttpCase server = HttpCase::fresh("note");
    Child quillet = start(server);
    HWND main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = findMainWindow()) != nullptr; }, 30000));
    HWND panel = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (GetForegroundWindow() != chat.window()) {
                SetForegroundWindow(chat.window());
            }
            return (panel = findDockedPanel(main, chat.window())) != nullptr;
        },
        20000));

    PostMessageW(panel, WM_COMMAND, 21003, 0); // "备注"
    HWND note = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (note = findWindowOf(main, L"添加备注")) != nullptr; }, 15000));
    EXPECT_EQ(controlText(GetDlgItem(note, 1007)), L"阿明(10001)[默认分类]");
    setText(GetDlgItem(note, 1030), L"客户说 it's 急 100%");
    PostMessageW(note, WM_COMMAND, 1002, 0); // "添加备注"
    ASSERT_TRUE(pumpUntil([&] { return controlText(GetDlgItem(note, 1030)).empty(); }, 15000));
    screenshot("new_note_window");

    // "用户": the customer dialog for the same peer, loaded; "新增用户" from the tray: empty.
    // The operator is back in the chat first.
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (GetForegroundWindow() != chat.window()) {
                SetForegroundWindow(chat.window());
            }
            return findDockedPanel(main, chat.window()) == panel;
        },
        20000));
    PostMessageW(panel, WM_COMMAND, 21004, 0);
    HWND customer = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (customer = findWindowOf(main, L"客户信息")) != nullptr; }, 15000));
    EXPECT_EQ(controlText(GetDlgItem(customer, 1010)), L"10001");
    EXPECT_EQ(controlText(GetDlgItem(customer, 1009)), L"阿明");
    screenshot("customer_dialog");
    PostMessageW(customer, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(customer); }, 10000));
    PostMessageW(main, WM_COMMAND, 32784, 0);
    ASSERT_TRUE(
        pumpUntil([&] { return (customer = findWindowOf(main, L"客户信息")) != nullptr; }, 15000));
    EXPECT_EQ(controlText(GetDlgItem(customer, 1010)), L"");
    PostMessageW(customer, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(customer); }, 10000));

    quit(quillet, main);
    auto db = database();
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Note_Info where Remark = "
                            "'客户说 it''s 急 100%' and qq = '10001' and userid = 1"),
              1);
}

TEST_F(CustomerWindowsTest, NoteButtonAsksForTheQqNumberWhenTheTitleNamesNoOne) {
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"正在输入";
    chatOptions.atl = true;
    test::StandInProcess chat(chatOptions, dir.file("chat.log"));
    ASSERT_NE(chat.window(), nullptr);
    const HttpCase server = HttpCase::fresh("bind");
    Child quillet = start(server);
    HWND main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = findMainWindow()) != nullptr; }, 30000));
    HWND panel = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (GetForegroundWindow() != chat.window()) {
                SetForegroundWindow(chat.window());
            }
            return (panel = findDockedPanel(main, chat.window())) != nullptr;
        },
        20000));
    PostMessageW(panel, WM_COMMAND, 21003, 0);
    HWND bind = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (bind = findWindowOf(main, L"绑定QQ号")) != nullptr; }, 15000));
    setText(GetDlgItem(bind, 1010), L" 123456 ");
    PostMessageW(bind, WM_COMMAND, IDOK, 0);
    HWND note = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (note = findWindowOf(main, L"添加备注")) != nullptr; }, 15000));
    EXPECT_EQ(controlText(GetDlgItem(note, 1007)), L"正在输入(123456)");
    quit(quillet, main);
}

TEST_F(CustomerWindowsTest, ReminderPopsUpWhenDueAndIsMarkedHandled) {
    exec("insert into T_Corvel_Customer_Info (qq, Customer_Nick, CateId, UpdateDate) values "
         "('20002', '小红', 1, '2012-01-01 00:00:00')");
    LocalTime due = localNow();
    const long long dueAt = dueKey(due) + 6; // time for the program to start
    // Add the seconds through the due key's own arithmetic: back to a date-time text.
    {
        long long seconds = dueAt;
        const long long days = seconds / 86400;
        seconds %= 86400;
        // Civil date from days since 1970-01-01.
        long long z = days + 719468;
        const long long era = z / 146097;
        const long long doe = z - era * 146097;
        const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
        const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
        const long long mp = (5 * doy + 2) / 153;
        due.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
        due.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
        due.year = static_cast<int>(yoe + era * 400 + (due.month <= 2 ? 1 : 0));
        due.hour = static_cast<int>(seconds / 3600);
        due.minute = static_cast<int>(seconds / 60 % 60);
        due.second = static_cast<int>(seconds % 60);
    }
    ASSERT_EQ(dueKey(due), dueAt);
    exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag, "
         "NotifyDateTime) values (1, '20002', '回电话给小红', '2012-01-01 00:00:00', 0, '" +
         formatDateTime(due) + "')");
    const HttpCase server = HttpCase::fresh("remind");
    Child quillet = start(server);
    HWND main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = findMainWindow()) != nullptr; }, 30000));
    HWND popup = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (popup = findWindowOf(main, L"您有新的提醒消息")) != nullptr; }, 30000));
    const long long shownAt = nowDueKey();
    std::printf("reminder due %lld, shown %lld (seconds relative: %+lld)\n", dueAt, shownAt,
                shownAt - dueAt);
    EXPECT_GE(shownAt, dueAt - 2);
    EXPECT_LE(shownAt, dueAt + 2);
    // Bottom right of the work area, topmost, not the active window.
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT r{};
    GetWindowRect(popup, &r);
    EXPECT_EQ(r.right, work.right - 18);
    EXPECT_EQ(r.bottom, work.bottom - 10);
    EXPECT_TRUE(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(controlText(GetDlgItem(popup, 1007)), L"20002");
    EXPECT_EQ(controlText(GetDlgItem(popup, 1030)), L"回电话给小红");
    screenshot("reminder_popup");

    PostMessageW(popup, WM_COMMAND, IDOK, 0); // "我知道了,已处理"
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(popup); }, 10000));
    quit(quillet, main);
    EXPECT_EQ(database()->runScalar("select FinishedFlag from T_Corvel_Note_Info"), 1);
}

TEST_F(CustomerWindowsTest, RemindLaterQueuesTheNoteAgain) {
    exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag, "
         "NotifyDateTime) values (-1, '30003', 'later', '2012-01-01 00:00:00', 0, '" +
         nowText() + "')");
    const HttpCase server = HttpCase::fresh("later");
    Child quillet = start(server);
    HWND main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = findMainWindow()) != nullptr; }, 30000));
    HWND popup = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (popup = findWindowOf(main, L"您有新的提醒消息")) != nullptr; }, 30000));
    PostMessageW(popup, WM_COMMAND, 3, 0); // "稍后再提醒我"
    HWND later = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (later = findWindowOf(main, L"重新设置提醒时间")) != nullptr; }, 10000));
    EXPECT_EQ(controlText(GetDlgItem(later, 1032)).size(), 19u);
    // The old time is refused.
    PostMessageW(later, WM_COMMAND, IDOK, 0);
    HWND box = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (box = findWindowOf(main, L"QuilletQQ客服辅助软件")) != nullptr; }, 10000));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(
        pumpUntil([&] { return findWindowOf(main, L"QuilletQQ客服辅助软件") == nullptr; }, 10000));
    // A year on: click the year of the date picker and press the up arrow (again when the
    // click came too early and the time was refused once more).
    HWND date = GetDlgItem(later, 1004);
    for (int attempt = 0; attempt < 5 && IsWindow(later); ++attempt) {
        SetForegroundWindow(later);
        RECT dr{};
        GetWindowRect(date, &dr);
        test::clickAt({dr.left + 14, (dr.top + dr.bottom) / 2});
        test::pressKey(VK_UP);
        pumpUntil([] { return false; }, 300);
        PostMessageW(later, WM_COMMAND, IDOK, 0);
        pumpUntil(
            [&] {
                return !IsWindow(later) || findWindowOf(main, L"QuilletQQ客服辅助软件") != nullptr;
            },
            5000);
        if (HWND refused = findWindowOf(main, L"QuilletQQ客服辅助软件")) {
            PostMessageW(refused, WM_COMMAND, IDOK, 0);
            pumpUntil([&] { return !IsWindow(refused); }, 5000);
        }
    }
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(popup); }, 10000));
    quit(quillet, main);
    auto db = database();
    SqlQuery q = db->runQuery("select NotifyDateTime, FinishedFlag from T_Corvel_Note_Info");
    ASSERT_FALSE(q.atEnd());
    EXPECT_GT(q.textField(0), formatDateTime(localNow()));
    EXPECT_NE(q.intField(1), 1);
}

TEST_F(CustomerWindowsTest, SecondStartOpensTheNoteManagerThatFindsAndExports) {
    exec("insert into T_Corvel_Customer_Info (qq, Customer_Nick, CateId, UpdateDate) values "
         "('40004', '老王', 1, '2012-01-01 00:00:00')");
    exec("insert into T_Corvel_Customer_Info (qq, Customer_Nick, CateId, UpdateDate) values "
         "('50005', '小李', 1, '2012-01-02 00:00:00')");
    exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag) values "
         "(1, '40004', '要求退款', '2012-01-05 10:00:00', 1)");
    exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag) values "
         "(2, '50005', '很满意', '" +
         nowText() + "', 0)");
    const HttpCase server = HttpCase::fresh("manager");
    Child quillet = start(server);
    HWND main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = findMainWindow()) != nullptr; }, 30000));
    ASSERT_TRUE(server.waitForRequests(1, 20000));

    Child second = start(server);
    ASSERT_TRUE(second.waitFor(20000));
    EXPECT_EQ(second.exitCode(), 0u);
    HWND manager = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (manager = findWindowOf(main, L"用户备注")) != nullptr; }, 15000));
    HWND customers = findChild(manager, 1016);
    ASSERT_NE(customers, nullptr);
    EXPECT_TRUE(
        pumpUntil([&] { return SendMessageW(customers, LVM_GETITEMCOUNT, 0, 0) == 2; }, 5000));
    screenshot("note_manager");

    // 查找备注 by a note's text.
    setText(GetDlgItem(manager, 1025), L"退款");
    PostMessageW(manager, WM_COMMAND, 1008, 0);
    EXPECT_TRUE(
        pumpUntil([&] { return SendMessageW(customers, LVM_GETITEMCOUNT, 0, 0) == 1; }, 5000));
    // By today's date range, without a keyword.
    setText(GetDlgItem(manager, 1025), L"");
    SendMessageW(GetDlgItem(manager, 1031), BM_CLICK, 0, 0);
    PostMessageW(manager, WM_COMMAND, 1008, 0);
    EXPECT_TRUE(
        pumpUntil([&] { return SendMessageW(customers, LVM_GETITEMCOUNT, 0, 0) == 1; }, 5000));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(manager, 1022)));

    // A second command opens another window.
    PostMessageW(main, WM_COMMAND, 32780, 0);
    EXPECT_TRUE(pumpUntil([&] { return countWindowsOf(main, L"用户备注") == 2; }, 10000));

    // Export: the save dialog gets a file name without extension; ".xls" is added.
    PostMessageW(manager, WM_COMMAND, 1017, 0);
    HWND save = nullptr;
    DWORD quilletPid = 0;
    GetWindowThreadProcessId(main, &quilletPid);
    ASSERT_TRUE(pumpUntil(
        [&] {
            for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w;
                 w = GetWindow(w, GW_HWNDNEXT)) {
                DWORD pid = 0;
                GetWindowThreadProcessId(w, &pid);
                wchar_t cls[16] = {};
                GetClassNameW(w, cls, 16);
                if (pid == quilletPid && IsWindowVisible(w) && std::wstring(cls) == L"#32770" &&
                    (findChild(w, 0x47c) || findChild(w, 0x480))) {
                    save = w;
                    return true;
                }
            }
            return false;
        },
        15000));
    const std::wstring target = utf8ToWide(dir.path()) + L"notes_export";
    HWND name = findChild(save, 0x47c) ? findChild(save, 0x47c) : findChild(save, 0x480);
    setText(name, target);
    PostMessageW(save, WM_COMMAND, IDOK, 0);
    const std::string exported = dir.file("notes_export.xls");
    EXPECT_TRUE(pumpUntil(
        [&] { return GetFileAttributesA(exported.c_str()) != INVALID_FILE_ATTRIBUTES; }, 15000));
    const std::string bytes = test::readBytes(exported);
    EXPECT_NE(gbkToUtf8(bytes).find("要求退款"), std::string::npos);
    EXPECT_NE(gbkToUtf8(bytes).find("很满意"), std::string::npos);

    quit(quillet, main);
}

TEST_F(CustomerWindowsTest, WelcomeWindowWritesItsBoxBackThroughConfDat) {
    store->settings().showToday = true;
    const HttpCase server = HttpCase::fresh("welcome");
    Child quillet = start(server);
    HWND main = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (main = findMainWindow()) != nullptr; }, 30000));
    HWND welcome = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (welcome = findWindowOf(main, L"欢迎使用Quillet客服产品")) != nullptr; },
        15000));
    screenshot("welcome_window");
    SendMessageW(GetDlgItem(welcome, 1029), BM_CLICK, 0, 0); // "下次启动不再显示"
    PostMessageW(welcome, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(welcome); }, 10000));
    quit(quillet, main);
    EXPECT_EQ(test::readBytes(dir.file("conf.dat")), "[USER]\r\nshowtoday=0\r\n");
}

} // namespace
} // namespace quillet
