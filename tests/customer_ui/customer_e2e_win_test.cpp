// Customers, notes, reminders and the note manager through the real program under Wine: the
// panel's "备注" beside the chat stand-in, a reminder coming due, a second start, the search.
#include "platform/text.h"
#include "qq/win/standin_process_win.h"
#include "store/data_store.h"
#include "store/date_time.h"
#include "store/sqlite_conn.h"
#include "support/input_win.h"
#include "support/program_fixture_win.h"
#include "support/program_win.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <type_traits>

namespace quillet {
namespace {

using test::Child;
using test::controlText;
using test::findDockedPanel;
using test::findWindowOf;
using test::HttpCase;
using test::pumpUntil;
using test::waitUntil;

// Counts every top-level window of the program with that caption, looked up through
// test::topWindowsOf from any window of the same process.
int countWindowsOf(HWND sameProcess, const wchar_t* caption) {
    return static_cast<int>(test::topWindowsOf(sameProcess, caption).size());
}

// The timed send with SMTO_ABORTIFHUNG gives up after 5 seconds when the program hangs, instead of
// blocking the test. The result is ignored, so a refused text is only seen by later checks.
void setText(HWND w, const std::wstring& text) {
    DWORD_PTR result = 0;
    SendMessageTimeoutW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG,
                        5000, &result);
}

// A child of any depth with that control id.
HWND findChild(HWND parent, int id) {
    // The state travels through the LPARAM because the callback is a lambda without captures,
    // converted to a plain function pointer.
    struct Search {
        int id;
        HWND found;
    } search{id, nullptr};
    EnumChildWindows(
        parent,
        [](HWND child, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            // EnumChildWindows visits descendants at every depth. Returning FALSE stops at the
            // first match, so with duplicate ids the first in enumeration order wins. When nothing
            // matches, found stays null.
            if (GetDlgCtrlID(child) == s->id) {
                s->found = child;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Clicks into `w` until its window is in front and it has the keyboard focus (so typed keys
// reach it); under load the first click may come before the window is ready for it.
bool focusForTyping(HWND w) {
    // The thread is looked up once. Being ready needs both conditions: the root window in front,
    // and w holding the focus within its own thread.
    const DWORD thread = GetWindowThreadProcessId(w, nullptr);
    const auto ready = [&] {
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        return GetForegroundWindow() == GetAncestor(w, GA_ROOT) &&
               GetGUIThreadInfo(thread, &info) && info.hwndFocus == w;
    };
    // Up to ten rounds: each one waits 1.5 s for readiness and clicks when it is not there. A
    // final check covers the last click, so a window that never takes focus costs about 15 s.
    for (int attempt = 0; attempt < 10; ++attempt) {
        if (pumpUntil(ready, 1500)) {
            return true;
        }
        test::clickInto(w);
    }
    return ready();
}

// Text typed as an input method hands it over, character by character (capitals and signs
// included, which the plain keys would need Shift for).
void typeCharacters(const std::wstring& text) {
    // The 60 ms pause paces the characters, so the program handles each one before the next
    // arrives.
    for (const wchar_t c : text) {
        test::sendCharacter(c);
        Sleep(60);
    }
}

// The program's message box: its text, after it was answered with `button` and has gone.
std::wstring answerBox(HWND main, UINT button) {
    // The caption identifies the program's own message box. When none appears within 15 s, a
    // placeholder text is returned, so the caller's comparison prints it rather than failing
    // silently.
    HWND box = nullptr;
    if (!pumpUntil([&] { return (box = findWindowOf(main, L"QuilletQQ客服辅助软件")) != nullptr; },
                   15000)) {
        return L"(no message box)";
    }
    const std::wstring text = test::messageText(box);
    // The button's command is posted and the box gets 10 s to go, but its text is returned whether
    // or not it closed.
    PostMessageW(box, WM_COMMAND, button, 0);
    pumpUntil([&] { return !IsWindow(box); }, 10000);
    return text;
}

// A window of the program with that caption, once it shows.
HWND awaitWindow(HWND main, const wchar_t* caption) {
    HWND found = nullptr;
    // Gives null after 15 s without such a window, and callers assert on that.
    pumpUntil([&] { return (found = findWindowOf(main, caption)) != nullptr; }, 15000);
    return found;
}

// A list view message with a structure in the program's memory (the list view is in another
// process): `data` goes there, the message is sent, and `data` comes back with the answer.
// The structure's text buffer, when it has one, is `textOffset` bytes into the block.
template <typename T>
LRESULT sendToRemoteList(HWND list, UINT message, WPARAM wParam, T& data,
                         std::wstring* text = nullptr) {
    // The list view belongs to the program, so its process is opened with memory rights. Without
    // the handle the function returns 0 and leaves data untouched.
    DWORD pid = 0;
    GetWindowThreadProcessId(list, &pid);
    HANDLE process =
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (!process) {
        return 0;
    }
    // The remote block is the structure followed by room for 512 wide characters. For LVITEMW the
    // text therefore starts at remote + sizeof(LVITEMW).
    constexpr SIZE_T kText = 512;
    const SIZE_T size = sizeof(T) + kText * sizeof(wchar_t);
    auto* remote =
        static_cast<char*>(VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    LRESULT result = 0;
    if (remote) {
        // Only an LVITEMW gets its text pointer aimed at the remote buffer. Any other type, such
        // as the RECT used below, is copied as it is.
        if constexpr (std::is_same_v<T, LVITEMW>) {
            data.pszText = reinterpret_cast<wchar_t*>(remote + sizeof(T));
            data.cchTextMax = static_cast<int>(kText);
        }
        // The structure is written, the message is sent, and the structure is read back. That is
        // how an answer filled in by the program, such as the rectangle from LVM_GETITEMRECT,
        // reaches data.
        WriteProcessMemory(process, remote, &data, sizeof data, nullptr);
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(list, message, wParam, reinterpret_cast<LPARAM>(remote),
                            SMTO_ABORTIFHUNG, 5000, &answer);
        result = static_cast<LRESULT>(answer);
        ReadProcessMemory(process, remote, &data, sizeof data, nullptr);
        if (text) {
            // One character less than the buffer is read, so the last one stays zero and the text
            // ends even when the control filled all 512.
            wchar_t buffer[kText] = {};
            ReadProcessMemory(process, remote + sizeof(T), buffer, sizeof buffer - sizeof(wchar_t),
                              nullptr);
            *text = buffer;
        }
        // The block is freed before the handle closes. If the allocation failed, nothing was sent
        // and the result stays 0.
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    }
    CloseHandle(process);
    return result;
}

// A cell of a report list view in the program, as it paints it.
std::wstring cellText(HWND list, int row, int column) {
    // iSubItem picks the column, while the row goes in wParam of LVM_GETITEMTEXTW. Row 0 column 0
    // is the first row's QQ number in the lists below.
    LVITEMW item{};
    item.iSubItem = column;
    std::wstring text;
    sendToRemoteList(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), item, &text);
    return text;
}

// Gives 0 when the send times out, because count keeps its starting value.
int rowCount(HWND list) {
    DWORD_PTR count = 0;
    SendMessageTimeoutW(list, LVM_GETITEMCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count);
    return static_cast<int>(count);
}

// A start of -1 searches from the first row. "Nothing selected" comes back as all bits set and is
// turned back into -1 through LONG_PTR.
int selectedRow(HWND list) {
    DWORD_PTR row = 0;
    SendMessageTimeoutW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED,
                        SMTO_ABORTIFHUNG, 5000, &row);
    return static_cast<int>(static_cast<LONG_PTR>(row));
}

// A window's rectangle in the client coordinates of `in`.
RECT rectIn(HWND w, HWND in) {
    // A null source makes MapWindowPoints treat the rectangle as screen coordinates. The two
    // points are its top-left and bottom-right corners.
    RECT r{};
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

// The operator clicks a row of a report list view in the program.
void clickListViewRow(HWND list, int row) {
    // LVM_GETITEMRECT reads on input which part of the item to return from the left field, so
    // LVIR_LABEL is set there first. The answer is in list client coordinates, mapped to the
    // screen, and the click lands 10 px inside the label at its vertical middle.
    RECT r{};
    r.left = LVIR_LABEL;
    sendToRemoteList(list, LVM_GETITEMRECT, static_cast<WPARAM>(row), r);
    MapWindowPoints(list, nullptr, reinterpret_cast<POINT*>(&r), 2);
    test::clickAt({r.left + 10, (r.top + r.bottom) / 2});
}

// The mouse pressed at one point of the screen, moved and released at another.
void drag(POINT from, POINT to) {
    // Absolute mouse input is scaled to 0..65535 across the screen. On a 1024-pixel-wide screen, x
    // = 512 becomes 512 * 65535 / 1023 = 32799. The product is taken in long long.
    const int w = GetSystemMetrics(SM_CXSCREEN);
    const int h = GetSystemMetrics(SM_CYSCREEN);
    const auto at = [&](POINT p, DWORD flags) {
        INPUT in{};
        in.type = INPUT_MOUSE;
        in.mi.dx = static_cast<LONG>((p.x * 65535LL) / (w - 1));
        in.mi.dy = static_cast<LONG>((p.y * 65535LL) / (h - 1));
        in.mi.dwFlags = MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE | flags;
        SendInput(1, &in, sizeof in);
        Sleep(80);
    };
    // The pointer moves to the start, presses there, passes four points each a quarter of the way,
    // and releases at the end. For y 154 to 214 the points are 169, 184, 199 and 214. Every event
    // is followed by 80 ms so the program sees a real drag.
    at(from, 0);
    at(from, MOUSEEVENTF_LEFTDOWN);
    for (int step = 1; step <= 4; ++step) {
        at({from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4}, 0);
    }
    at(to, MOUSEEVENTF_LEFTUP);
}

// The operator clicks row `row` of a composite list whose group header is `header` pixels and
// whose rows are `height` pixels high.
void clickListRow(HWND list, int row, int header, int height) {
    // The click is 40 px in from the left at the row's middle. With header 24 and rows of 26, row
    // 2 is clicked 24 + 52 + 13 = 89 px below the list's top.
    RECT r{};
    GetWindowRect(list, &r);
    test::clickAt({r.left + 40, r.top + header + row * height + height / 2});
}

// A screenshot of the display when the test runs with QUILLET_SHOT_DIR set.
void screenshot(const char* name) {
    // Without the variable the function returns at once, so ordinary runs neither wait nor leave
    // files.
    char dir[512] = {};
    if (!GetEnvironmentVariableA("QUILLET_SHOT_DIR", dir, sizeof dir)) {
        return;
    }
    // Gives the display 400 ms to settle before the picture is asked for.
    Sleep(400);
    // The request is an empty file named after the shot. The 5-second wait for it to vanish
    // ignores its result, so without a watcher only time is lost.
    const std::string done = std::string(dir) + "\\" + name + ".req";
    if (FILE* f = std::fopen(done.c_str(), "wb")) {
        std::fclose(f);
    }
    // The watcher on the host takes the picture and removes the request.
    waitUntil([&] { return GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; }, 5000);
}

// Each test gets a copy of the program and a knowledge store created in its directory with the
// welcome window turned off. Tests add rows through exec before start hands the database over to
// the program.
class CustomerWindowsTest : public test::ProgramTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(copyProgram());
        DataStore::Options options;
        options.programDirectory = dir.path();
        // The store stays open between SetUp and start so that exec can write through its
        // connection.
        store = std::make_unique<DataStore>(options);
        store->initialise();
        store->settings().showToday = false;
    }

    // The store is reset before the program starts, so exec after start would use a null pointer.
    // Tests that seed rows must do so first.
    Child start(const HttpCase& server) {
        store.reset(); // written and closed, as the program finds it
        return startProgram(server);
    }

    // A fresh connection is opened after the program has quit, to read back what it stored.
    std::unique_ptr<SQLiteConn> database() { return SQLiteConn::open(dir.file("quillet.db")); }

    // A statement that changes no row fails the test and prints the SQL.
    void exec(const std::string& sql) {
        ASSERT_GT(store->connection()->runStatement(sql), 0) << sql;
    }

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
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND panel = awaitDockedPanel(main, chat.window());
    ASSERT_NE(panel, nullptr);

    PostMessageW(panel, WM_COMMAND, 21003, 0); // "备注"
    HWND note = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (note = findWindowOf(main, L"添加备注")) != nullptr; }, 15000));
    EXPECT_EQ(controlText(GetDlgItem(note, 1007)), L"阿明(10001)[默认分类]");
    // The apostrophe and percent sign must be stored literally; the check at the end doubles the
    // quote inside its SQL.
    setText(GetDlgItem(note, 1030), L"客户说 it's 急 100%");
    PostMessageW(note, WM_COMMAND, 1002, 0); // "添加备注"
    // An emptied text box is taken as the sign that the note was saved.
    ASSERT_TRUE(pumpUntil([&] { return controlText(GetDlgItem(note, 1030)).empty(); }, 15000));
    screenshot("new_note_window");

    // "用户": the customer dialog for the same peer, loaded; "新增用户" from the tray: empty.
    // The operator is back in the chat first.
    ASSERT_TRUE(pumpUntil(
        [&] {
            // The chat is brought forward until the same panel is docked to it again, because the
            // note window took the foreground.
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
    // Command 32784 from the tray opens the same customer dialog, but with no peer loaded.
    PostMessageW(main, WM_COMMAND, 32784, 0);
    ASSERT_TRUE(
        pumpUntil([&] { return (customer = findWindowOf(main, L"客户信息")) != nullptr; }, 15000));
    EXPECT_EQ(controlText(GetDlgItem(customer, 1010)), L"");
    PostMessageW(customer, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(customer); }, 10000));

    // Quitting first lets the program finish its writes before the database is read.
    quit(quillet, main);
    auto db = database();
    // The note must carry the peer's QQ number and userid 1.
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Note_Info where Remark = "
                            "'客户说 it''s 急 100%' and qq = '10001' and userid = 1"),
              1);
}

// A title that names no one leads to the bind dialog. The number typed with spaces around it shows
// as 123456 in the label, so the spaces are dropped, and there is no category suffix since no
// customer row exists.
TEST_F(CustomerWindowsTest, NoteButtonAsksForTheQqNumberWhenTheTitleNamesNoOne) {
    test::StandInProcess::Options chatOptions;
    chatOptions.title = L"正在输入";
    chatOptions.atl = true;
    test::StandInProcess chat(chatOptions, dir.file("chat.log"));
    ASSERT_NE(chat.window(), nullptr);
    const HttpCase server = HttpCase::fresh("bind");
    Child quillet = start(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND panel = awaitDockedPanel(main, chat.window());
    ASSERT_NE(panel, nullptr);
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
    // The due key counts seconds, so adding 6 puts the reminder 6 seconds after now.
    const long long dueAt = dueKey(due) + 6; // time for the program to start
    // Add the seconds through the due key's own arithmetic: back to a date-time text.
    {
        long long seconds = dueAt;
        // The seconds are split into whole days and the seconds of that day.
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
    // The round trip through the due key proves the date was rebuilt correctly before it is
    // stored.
    ASSERT_EQ(dueKey(due), dueAt);
    // One note falls due 6 seconds from now and another is already due. Both belong to customer
    // 20002, so two pop-ups must appear.
    exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag, "
         "NotifyDateTime) values (1, '20002', '回电话给小红', '2012-01-01 00:00:00', 0, '" +
         formatDateTime(due) + "')");
    exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag, "
         "NotifyDateTime) values (1, '20002', '已到期的', '2012-01-01 00:00:00', 0, '" +
         nowText() + "')");
    const HttpCase server = HttpCase::fresh("remind");
    Child quillet = start(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    // Each due note has its own pop-up; the one already due shows at once.
    const auto popupWith = [&](const wchar_t* text) -> HWND {
        for (HWND w : test::topWindowsOf(main, L"您有新的提醒消息")) {
            if (controlText(GetDlgItem(w, 1030)) == text) {
                return w;
            }
        }
        return nullptr;
    };
    HWND early = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (early = popupWith(L"已到期的")) != nullptr; }, 30000));
    HWND popup = nullptr;
    ASSERT_TRUE(pumpUntil([&] { return (popup = popupWith(L"回电话给小红")) != nullptr; }, 30000));
    // The later pop-up must appear within 2 seconds either side of its due time.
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
    // The pop-up sits 18 px from the work area's right edge and 10 px above its bottom.
    EXPECT_EQ(r.right, work.right - 18);
    EXPECT_EQ(r.bottom, work.bottom - 10);
    EXPECT_TRUE(GetWindowLongPtrW(popup, GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_EQ(controlText(GetDlgItem(popup, 1007)), L"20002");
    EXPECT_EQ(controlText(GetDlgItem(popup, 1030)), L"回电话给小红");
    screenshot("reminder_popup");

    PostMessageW(popup, WM_COMMAND, IDOK, 0); // "我知道了,已处理"
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(popup); }, 10000));

    // The caption's close button only hides a pop-up: the note stays unfinished, the window
    // stays until the program ends.
    POINT close{-1, -1};
    // The scan hit-tests the caption in screen coordinates: rows from 1 to 39 px below the top,
    // and columns from 2 to 79 px left of the right edge. The first HTCLOSE point is moved 3 px
    // left and down so the click lands inside the button. The break leaves the inner loop, and
    // close.x >= 0 ends the outer one.
    GetWindowRect(early, &r);
    for (int y = r.top + 1; y < r.top + 40 && close.x < 0; ++y) {
        for (int x = r.right - 2; x > r.right - 80; --x) {
            DWORD_PTR hit = 0;
            SendMessageTimeoutW(early, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG, 5000,
                                &hit);
            if (hit == HTCLOSE) {
                close = {x - 3, y + 3};
                break;
            }
        }
    }
    ASSERT_GE(close.x, 0) << "no close button on the caption";
    test::clickAt(close);
    EXPECT_TRUE(pumpUntil([&] { return !IsWindowVisible(early); }, 10000));
    // The hidden pop-up still exists and is destroyed only when the program ends (checked after
    // quit).
    EXPECT_TRUE(IsWindow(early));
    quit(quillet, main);
    EXPECT_FALSE(IsWindow(early));
    auto db = database();
    // "Handled" sets FinishedFlag to 1, while the hidden note keeps it 0 or null.
    EXPECT_EQ(db->runScalar("select FinishedFlag from T_Corvel_Note_Info where Remark = "
                            "'回电话给小红'"),
              1);
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Note_Info where Remark = '已到期的' "
                            "and ifnull(FinishedFlag, 0) = 0"),
              1);
}

// The note is due now and has userid -1, so no customer row backs it. Command 3 on the pop-up
// opens the dialog for choosing a new time.
TEST_F(CustomerWindowsTest, RemindLaterQueuesTheNoteAgain) {
    exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag, "
         "NotifyDateTime) values (-1, '30003', 'later', '2012-01-01 00:00:00', 0, '" +
         nowText() + "')");
    const HttpCase server = HttpCase::fresh("later");
    Child quillet = start(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND popup = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (popup = findWindowOf(main, L"您有新的提醒消息")) != nullptr; }, 30000));
    PostMessageW(popup, WM_COMMAND, 3, 0); // "稍后再提醒我"
    HWND later = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (later = findWindowOf(main, L"重新设置提醒时间")) != nullptr; }, 10000));
    // The field holds 19 characters, the length of a date-time text such as "2012-01-01 00:00:00".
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
    // At most five tries while the dialog stays open. Each one clicks 14 px into the date picker,
    // raises the year, pumps 300 ms, and posts OK. It then waits up to 5 s for the dialog to close
    // or a refusal to show, and answers any refusal.
    for (int attempt = 0; attempt < 5 && IsWindow(later); ++attempt) {
        SetForegroundWindow(later);
        RECT dr{};
        GetWindowRect(date, &dr);
        test::clickAt({dr.left + 14, (dr.top + dr.bottom) / 2});
        test::pressKey(VK_UP);
        // A predicate that never holds just pumps messages for 300 ms.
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
    // The date-time texts have a fixed width, so comparing them as strings orders them like the
    // times; the new time must lie in the future.
    EXPECT_GT(q.textField(0), formatDateTime(localNow()));
    // Rescheduling must not mark the note finished.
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
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    // Waiting for the first copy's request means it has finished starting before the second copy
    // runs.
    ASSERT_TRUE(server.waitForRequests(1, 20000));

    // The second copy ends with 0, and the first one answers by opening the note manager.
    Child second = start(server);
    ASSERT_TRUE(second.waitFor(20000));
    EXPECT_EQ(second.exitCode(), 0u);
    HWND manager = nullptr;
    ASSERT_TRUE(
        pumpUntil([&] { return (manager = findWindowOf(main, L"用户备注")) != nullptr; }, 15000));
    // findChild is needed because the customer list sits inside a nested pane.
    HWND customers = findChild(manager, 1016);
    ASSERT_NE(customers, nullptr);
    // The item count needs no pointer, so a plain send across processes works.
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
    // Clicking 1031 and searching with no keyword leaves one customer: only 小李's note is dated
    // today.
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
    // The save dialog is the program's visible window of class #32770 with a child of id 0x47c or
    // 0x480. It is searched across all top-level windows because it is not found by caption.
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
    // The name is given without an extension, and the file is expected with ".xls" appended.
    const std::wstring target = utf8ToWide(dir.path()) + L"notes_export";
    HWND name = findChild(save, 0x47c) ? findChild(save, 0x47c) : findChild(save, 0x480);
    setText(name, target);
    PostMessageW(save, WM_COMMAND, IDOK, 0);
    const std::string exported = dir.file("notes_export.xls");
    EXPECT_TRUE(pumpUntil(
        [&] { return GetFileAttributesA(exported.c_str()) != INVALID_FILE_ATTRIBUTES; }, 15000));
    const std::string bytes = test::readBytes(exported);
    // The export's bytes are converted from GBK before searching for both notes.
    EXPECT_NE(gbkToUtf8(bytes).find("要求退款"), std::string::npos);
    EXPECT_NE(gbkToUtf8(bytes).find("很满意"), std::string::npos);

    quit(quillet, main);
}

TEST_F(CustomerWindowsTest, NewNoteWindowSwitchesToTheCustomerPickedByKeyword) {
    // The most recently updated customer comes first in every list, so a keyword that matched
    // everything would pick 普通 and not the customer holding the keyword.
    exec("insert into T_Corvel_Customer_Info (qq, Customer_Nick, CateId, UpdateDate) values "
         "('60006', '100%满意', 1, '2012-01-01 00:00:00'), "
         "('60007', 'O''Neil', 1, '2012-01-02 00:00:00'), "
         "('60008', '普通', 1, '2012-01-03 00:00:00')");
    const HttpCase server = HttpCase::fresh("picker");
    Child quillet = start(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_COMMAND, 32780, 0); // "备注管理器"
    HWND manager = awaitWindow(main, L"用户备注");
    ASSERT_NE(manager, nullptr);
    HWND customers = findChild(manager, 1016);
    ASSERT_TRUE(pumpUntil([&] { return rowCount(customers) == 3; }, 10000));
    // Customers are ordered with the newest UpdateDate first, so 60008 heads the list and is
    // selected.
    ASSERT_EQ(cellText(customers, 0, 0), L"60008");
    // "新增备注" for the selected customer, then "查找其他用户".
    PostMessageW(GetParent(findChild(manager, 1018)), WM_COMMAND, 1018, 0);
    HWND note = awaitWindow(main, L"添加备注");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(controlText(GetDlgItem(note, 1007)), L"普通(60008)[默认分类]");

    struct Pick {
        const wchar_t* keyword;
        const wchar_t* label;
    };
    // "%" and "O'N" must each pick only the customer whose nickname holds them; the expected label
    // is nickname(qq) without a category.
    for (const Pick& pick : {Pick{L"%", L"100%满意(60006)"}, Pick{L"O'N", L"O'Neil(60007)"}}) {
        PostMessageW(note, WM_COMMAND, 1013, 0);
        HWND picker = awaitWindow(main, L"用户信息");
        ASSERT_NE(picker, nullptr) << pick.keyword;
        // The picker's search box is a QuilletSearchEdit with an Edit control inside it.
        HWND box = FindWindowExW(picker, nullptr, L"QuilletSearchEdit", nullptr);
        HWND edit = box ? FindWindowExW(box, nullptr, L"Edit", nullptr) : nullptr;
        ASSERT_NE(edit, nullptr);
        ASSERT_TRUE(focusForTyping(edit));
        if (wcscmp(pick.keyword, L"%") == 0) {
            EXPECT_EQ(controlText(edit), L"60008"); // opened on the current customer
            screenshot("customer_picker");
        }
        // The text is cleared and then typed character by character, so the program reacts to each
        // keystroke as it would to an operator.
        setText(edit, L"");
        typeCharacters(pick.keyword);
        ASSERT_TRUE(pumpUntil([&] { return controlText(edit) == pick.keyword; }, 10000))
            << wideToUtf8(controlText(edit));
        PostMessageW(picker, WM_COMMAND, IDOK, 0); // "选 择"
        ASSERT_TRUE(pumpUntil([&] { return !IsWindow(picker); }, 10000))
            << "still open, message: " << wideToUtf8(answerBox(main, IDOK));
        EXPECT_EQ(controlText(GetDlgItem(note, 1007)), pick.label);
    }
    // The note goes to the picked customer.
    setText(GetDlgItem(note, 1030), L"换了客户");
    PostMessageW(note, WM_COMMAND, 1002, 0); // "添加备注"
    ASSERT_TRUE(pumpUntil([&] { return controlText(GetDlgItem(note, 1030)).empty(); }, 15000));

    // "新增用户" from the picker: an empty customer dialog; what is saved there is a customer.
    PostMessageW(note, WM_COMMAND, 1013, 0);
    HWND picker = awaitWindow(main, L"用户信息");
    ASSERT_NE(picker, nullptr);
    PostMessageW(picker, WM_COMMAND, 3, 0);
    HWND customer = awaitWindow(main, L"客户信息");
    ASSERT_NE(customer, nullptr);
    EXPECT_EQ(controlText(GetDlgItem(customer, 1010)), L"");
    EXPECT_EQ(controlText(GetDlgItem(customer, 1009)), L"");
    setText(GetDlgItem(customer, 1010), L"60009");
    setText(GetDlgItem(customer, 1009), L"新来的");
    PostMessageW(customer, WM_COMMAND, 1016, 0); // "保存(&S)"
    EXPECT_EQ(answerBox(main, IDOK), L"保存数据成功。");
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(customer); }, 10000));
    EXPECT_TRUE(IsWindow(picker));
    PostMessageW(picker, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(picker); }, 10000));
    EXPECT_EQ(controlText(GetDlgItem(note, 1007)), L"O'Neil(60007)");
    PostMessageW(note, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(note); }, 10000));
    quit(quillet, main);

    auto db = database();
    // The note reaches the picked customer through its UserID, matched against the note's userid.
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Note_Info n join "
                            "T_Corvel_Customer_Info c on c.UserID = n.userid where "
                            "n.Remark = '换了客户' and c.qq = '60007'"),
              1);
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Customer_Info where qq = '60009' and "
                            "Customer_Nick = '新来的'"),
              1);
}

// The first name is accepted and stored in lower case. "Vip客户" is refused as a duplicate when case
// is ignored, and two spaces are refused as an empty name. After each attempt the combo box shows
// vip客户.
TEST_F(CustomerWindowsTest, CustomerDialogAddsACategoryInLowerCaseAndRefusesItsTwin) {
    const HttpCase server = HttpCase::fresh("category");
    Child quillet = start(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_COMMAND, 32784, 0); // "新增用户"
    HWND customer = awaitWindow(main, L"客户信息");
    ASSERT_NE(customer, nullptr);
    HWND categories = GetDlgItem(customer, 1026);
    EXPECT_EQ(controlText(categories), L"默认分类");

    struct Attempt {
        const wchar_t* typed;
        const wchar_t* refusal; // null: accepted
    };
    for (const Attempt& a : {Attempt{L"VIP客户", nullptr},
                             Attempt{L"Vip客户", L"该分类名称已经存在,请输入其他分类名称"},
                             Attempt{L"  ", L"请输入分类名称"}}) {
        PostMessageW(customer, WM_COMMAND, 1015, 0); // "添加分类"
        HWND add = awaitWindow(main, L"添加分类");
        ASSERT_NE(add, nullptr) << wideToUtf8(a.typed);
        HWND name = GetDlgItem(add, 1001);
        ASSERT_TRUE(focusForTyping(name));
        typeCharacters(a.typed);
        ASSERT_TRUE(pumpUntil([&] { return controlText(name) == a.typed; }, 10000))
            << wideToUtf8(controlText(name));
        if (!a.refusal) {
            screenshot("category_dialog");
        }
        PostMessageW(add, WM_COMMAND, IDOK, 0); // "保 存"
        // After a refusal the add dialog must still be open, so it is closed with its own close
        // button.
        if (a.refusal) {
            EXPECT_EQ(answerBox(main, IDOK), a.refusal);
            EXPECT_TRUE(IsWindow(add));
            PostMessageW(add, WM_COMMAND, IDCANCEL, 0); // "关 闭"
        }
        ASSERT_TRUE(pumpUntil([&] { return !IsWindow(add); }, 10000));
        // The new category is the chosen one; a refused name changes nothing.
        EXPECT_EQ(controlText(categories), L"vip客户") << wideToUtf8(a.typed);
    }
    PostMessageW(customer, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(customer); }, 10000));
    quit(quillet, main);
    auto db = database();
    // Exactly one category matches when case is ignored, and it is stored in lower case.
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Customer_Cate where lower(Name) = "
                            "'vip客户'"),
              1);
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Customer_Cate where Name = 'vip客户'"),
              1);
}

TEST_F(CustomerWindowsTest, NoteManagerDividerDragsHidesAndCategoriesChange) {
    exec("insert into T_Corvel_Customer_Cate (CateId, Name) values (2, '批发')");
    exec("insert into T_Corvel_Customer_Info (qq, Customer_Nick, CateId, UpdateDate) values "
         "('80001', '大户甲', 2, '2012-01-01 00:00:00'), "
         "('80002', '大户乙', 2, '2012-01-02 00:00:00'), "
         "('80003', '散客', 1, '2012-01-03 00:00:00')");
    exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag) values "
         "(1, '80001', '月底结账', '2012-01-05 10:00:00', 0)");
    const HttpCase server = HttpCase::fresh("categories");
    Child quillet = start(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_COMMAND, 32780, 0);
    HWND manager = awaitWindow(main, L"用户备注");
    ASSERT_NE(manager, nullptr);
    HWND customers = findChild(manager, 1016);
    HWND customerPane = GetParent(findChild(manager, 1021));
    HWND categoryPane = GetParent(findChild(manager, 1002));
    HWND categoryList = findChild(categoryPane, 1040);
    HWND divider = findChild(manager, 1051);
    ASSERT_TRUE(customers && customerPane && categoryPane && categoryList && divider);
    HWND notePane = nullptr;
    // The note pane is taken as the divider's child that is not the customer pane; if there are
    // several, the last one wins.
    for (HWND w = GetWindow(divider, GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (w != customerPane) {
            notePane = w;
        }
    }
    ASSERT_NE(notePane, nullptr);
    // Opens on the first real category: 默认分类 with its one customer.
    ASSERT_TRUE(pumpUntil([&] { return rowCount(customers) == 1; }, 10000));
    EXPECT_EQ(cellText(customers, 0, 1), L"散客");

    // Customers above, notes below an 8-pixel bar, 150 pixels down; the bar drags both.
    EXPECT_EQ(rectIn(customerPane, divider).bottom, 150);
    EXPECT_EQ(rectIn(notePane, divider).top, 158);
    RECT bar{};
    GetWindowRect(divider, &bar);
    SetForegroundWindow(manager);
    // The press lands at 154, in the middle of the bar, and moves 60 px down. Customers then end
    // at 210 and notes start at 218.
    drag({bar.left + 200, bar.top + 154}, {bar.left + 200, bar.top + 214});
    EXPECT_TRUE(pumpUntil([&] { return rectIn(customerPane, divider).bottom == 210; }, 5000))
        << rectIn(customerPane, divider).bottom;
    EXPECT_EQ(rectIn(notePane, divider).top, 218);
    screenshot("note_manager_divider");

    // 【最近备注历史】 hides the customers: the notes take the whole height.
    const auto chooseCategory = [&](int row) { clickListRow(categoryList, row, 24, 26); };
    chooseCategory(0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindowVisible(customerPane); }, 5000));
    RECT whole{};
    GetClientRect(divider, &whole);
    EXPECT_EQ(rectIn(notePane, divider).top, 0);
    EXPECT_EQ(rectIn(notePane, divider).bottom, whole.bottom);
    screenshot("note_manager_recent_notes");
    // 批发: both panes again, the bar where it was dragged to.
    chooseCategory(2);
    ASSERT_TRUE(pumpUntil([&] { return IsWindowVisible(customerPane); }, 5000));
    EXPECT_TRUE(pumpUntil([&] { return rowCount(customers) == 2; }, 5000));
    EXPECT_EQ(rectIn(customerPane, divider).bottom, 210);

    // "增加": a new category at the end of the list.
    PostMessageW(categoryPane, WM_COMMAND, 1002, 0);
    HWND name = awaitWindow(main, L"分类名称");
    ASSERT_NE(name, nullptr);
    setText(GetDlgItem(name, 1009), L"团购");
    PostMessageW(name, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(name); }, 10000));
    // The new category is at row 3 and holds no customers.
    chooseCategory(3);
    EXPECT_TRUE(pumpUntil([&] { return rowCount(customers) == 0; }, 5000));
    // "修改": opened on its name; the new one is stored.
    PostMessageW(categoryPane, WM_COMMAND, 1009, 0);
    name = awaitWindow(main, L"分类名称");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(controlText(GetDlgItem(name, 1009)), L"团购");
    setText(GetDlgItem(name, 1009), L"团购客户");
    PostMessageW(name, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(name); }, 10000));
    // "删除" it, then 批发, whose customers move to the default category.
    struct Removal {
        int row;
        const char* name;
    };
    for (const Removal& r : {Removal{3, "团购客户"}, Removal{2, "批发"}}) {
        chooseCategory(r.row);
        // 300 ms of pumping lets the click's selection land before the delete command arrives.
        pumpUntil([] { return false; }, 300);
        PostMessageW(categoryPane, WM_COMMAND, 1008, 0);
        EXPECT_EQ(answerBox(main, IDYES),
                  L"确定要删除选中分类吗？删除后该分类下所有用户信息将被移入默认分类")
            << r.name;
    }
    // The default category now holds all three customers: 散客 plus the two moved from 批发.
    chooseCategory(1);
    EXPECT_TRUE(pumpUntil([&] { return rowCount(customers) == 3; }, 5000)) << rowCount(customers);
    // The default category stays; the pseudo category is neither renamed nor deleted.
    PostMessageW(categoryPane, WM_COMMAND, 1008, 0);
    EXPECT_EQ(answerBox(main, IDOK), L"默认分类，不能删除");
    // Row 0, the recent-notes entry, refuses both renaming and deletion as if no category were
    // chosen.
    chooseCategory(0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindowVisible(customerPane); }, 5000));
    PostMessageW(categoryPane, WM_COMMAND, 1009, 0);
    EXPECT_EQ(answerBox(main, IDOK), L"请选择一个要修改的分类");
    PostMessageW(categoryPane, WM_COMMAND, 1008, 0);
    EXPECT_EQ(answerBox(main, IDOK), L"请选择一个要删除的分类");
    quit(quillet, main);

    auto db = database();
    // Only the default category remains in the table, so the recent-notes entry is not a stored
    // row.
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Customer_Cate"), 1);
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Customer_Info where CateId = 1"), 3);
}

TEST_F(CustomerWindowsTest, NoteManagerCustomerAndNoteButtonsDoWhatTheySay) {
    // The UserIDs are set explicitly so the notes' userid values tie them to 甲 and 乙.
    exec("insert into T_Corvel_Customer_Info (UserID, qq, Customer_Nick, CateId, UpdateDate) "
         "values (1, '90001', '甲', 1, '2012-01-02 00:00:00'), "
         "(2, '90002', '乙', 1, '2012-01-01 00:00:00')");
    exec("insert into T_Corvel_Note_Info (NoteId, userid, qq, Remark, UpdateDate, ImportantFlag) "
         "values (1, 1, '90001', 'first note', '2012-01-05 10:00:00', 0), "
         "(2, 1, '90001', 'second note', '2012-01-06 10:00:00', 0), "
         "(3, 2, '90002', 'note of 乙', '2012-01-06 10:00:00', 0)");
    const HttpCase server = HttpCase::fresh("buttons");
    Child quillet = start(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    PostMessageW(main, WM_COMMAND, 32780, 0);
    HWND manager = awaitWindow(main, L"用户备注");
    ASSERT_NE(manager, nullptr);
    HWND customers = findChild(manager, 1016);
    HWND pane = GetParent(findChild(manager, 1021));
    ASSERT_TRUE(pumpUntil([&] { return rowCount(customers) == 2; }, 10000));
    // The six columns are joined with "|", so empty cells show as adjacent bars.
    const auto row = [&](int r) {
        std::wstring cells;
        for (int c = 0; c < 6; ++c) {
            cells += (c ? L"|" : L"") + cellText(customers, r, c);
        }
        return cells;
    };
    EXPECT_EQ(row(0), L"90001|甲||||");
    // 甲 comes first because it has the newer UpdateDate, and it is selected on opening.
    EXPECT_EQ(selectedRow(customers), 0);

    // "新增用户" in the category on show: it comes in at the top, the selection stays on 甲.
    PostMessageW(pane, WM_COMMAND, 1021, 0);
    HWND dialog = awaitWindow(main, L"客户信息");
    ASSERT_NE(dialog, nullptr);
    setText(GetDlgItem(dialog, 1010), L"90003");
    setText(GetDlgItem(dialog, 1009), L"丙");
    setText(GetDlgItem(dialog, 1025), L"丙公司");
    PostMessageW(dialog, WM_COMMAND, 1016, 0);
    EXPECT_EQ(answerBox(main, IDOK), L"保存数据成功。");
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(dialog); }, 10000));
    ASSERT_TRUE(pumpUntil([&] { return rowCount(customers) == 3; }, 5000));
    EXPECT_EQ(row(0), L"90003|丙|丙公司|||");
    // The new customer takes row 0, and the selection follows 甲 down to row 1.
    EXPECT_EQ(selectedRow(customers), 1);

    // "编辑用户" on the selected row: the dialog loads it; the row shows what was saved.
    PostMessageW(pane, WM_COMMAND, 1022, 0);
    dialog = awaitWindow(main, L"客户信息");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(controlText(GetDlgItem(dialog, 1010)), L"90001");
    setText(GetDlgItem(dialog, 1025), L"甲公司");
    setText(GetDlgItem(dialog, 1011), L"13800000000");
    PostMessageW(dialog, WM_COMMAND, 1016, 0);
    EXPECT_EQ(answerBox(main, IDOK), L"保存数据成功。");
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(dialog); }, 10000));
    EXPECT_EQ(row(1), L"90001|甲|甲公司|13800000000||");

    // "编辑备注": the selected note (the latest) in the editor.
    PostMessageW(pane, WM_COMMAND, 1019, 0);
    HWND editor = awaitWindow(main, L"备注信息");
    ASSERT_NE(editor, nullptr);
    // The editor opens on 甲's latest note.
    EXPECT_EQ(controlText(GetDlgItem(editor, 1001)), L"second note");
    // No reminder on this note: its date and time wait for "定时提醒".
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(editor, 1004)) ||
                 IsWindowEnabled(GetDlgItem(editor, 1005)));
    // The 1006 box enables the date and time controls, and clicking it again disables them.
    SendMessageW(GetDlgItem(editor, 1006), BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(editor, 1004)) &&
                IsWindowEnabled(GetDlgItem(editor, 1005)));
    SendMessageW(GetDlgItem(editor, 1006), BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(editor, 1004)));
    screenshot("note_editor");
    setText(GetDlgItem(editor, 1001), L"second note, it's edited");
    PostMessageW(editor, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(editor); }, 10000));
    // "删除备注": asked first.
    PostMessageW(pane, WM_COMMAND, 1020, 0);
    // Answering No keeps the note; the Yes answer below deletes NoteId 2 (checked further down).
    EXPECT_EQ(answerBox(main, IDNO), L"确定要删除选中备注吗？");
    PostMessageW(pane, WM_COMMAND, 1020, 0);
    EXPECT_EQ(answerBox(main, IDYES), L"确定要删除选中备注吗？");
    // "新增备注" for the selected customer.
    PostMessageW(pane, WM_COMMAND, 1018, 0);
    HWND note = awaitWindow(main, L"添加备注");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(controlText(GetDlgItem(note, 1007)), L"甲(90001)[默认分类]");
    setText(GetDlgItem(note, 1030), L"third note");
    PostMessageW(note, WM_COMMAND, 1002, 0);
    ASSERT_TRUE(pumpUntil([&] { return controlText(GetDlgItem(note, 1030)).empty(); }, 15000));
    PostMessageW(note, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(note); }, 10000));
    {
        auto db = database();
        EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Note_Info where userid = 1 and "
                                "Remark in ('first note', 'third note')"),
                  2);
        EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Note_Info where NoteId = 2"), 0);
        EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Customer_Info where qq = '90001' "
                                "and Company = '甲公司' and Mobile = '13800000000'"),
                  1);
    }

    // "删除用户": 乙, chosen with the mouse; its notes go with it.
    clickListViewRow(customers, 2);
    ASSERT_TRUE(pumpUntil([&] { return selectedRow(customers) == 2; }, 5000));
    PostMessageW(pane, WM_COMMAND, 1023, 0);
    EXPECT_EQ(answerBox(main, IDYES),
              L"确定要删除选中客户信息吗？\n删除后该客户下所有备注信息将被清空，且不可恢复!");
    // Deleting 乙 leaves two rows and, as checked at the end, none of its notes.
    ASSERT_TRUE(pumpUntil([&] { return rowCount(customers) == 2; }, 5000));
    EXPECT_EQ(row(0), L"90003|丙|丙公司|||");
    EXPECT_EQ(row(1), L"90001|甲|甲公司|13800000000||");
    // Nothing selected now: the buttons that need a row say so.
    EXPECT_EQ(selectedRow(customers), -1);
    struct Refusal {
        int button;
        const wchar_t* text;
    };
    // 1023 answers with the same text as 1022.
    for (const Refusal& r :
         {Refusal{1022, L"请选择要修改的用户"}, Refusal{1023, L"请选择要修改的用户"},
          Refusal{1024, L"请选择要聊天的QQ用户"}, Refusal{1019, L"请选择要修改的备注信息"},
          Refusal{1020, L"请选择要删除的备注信息"}}) {
        PostMessageW(pane, WM_COMMAND, static_cast<WPARAM>(r.button), 0);
        EXPECT_EQ(answerBox(main, IDOK), r.text) << r.button;
    }
    // Typing in the list goes to the row whose QQ number begins so, and shows its notes.
    clickListViewRow(customers, 0);
    ASSERT_TRUE(pumpUntil([&] { return selectedRow(customers) == 0; }, 5000));
    ASSERT_TRUE(focusForTyping(customers));
    typeCharacters(L"90001");
    EXPECT_TRUE(pumpUntil([&] { return selectedRow(customers) == 1; }, 5000));
    PostMessageW(pane, WM_COMMAND, 1019, 0);
    editor = awaitWindow(main, L"备注信息");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(controlText(GetDlgItem(editor, 1001)), L"third note");
    PostMessageW(editor, WM_COMMAND, IDCANCEL, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(editor); }, 10000));
    quit(quillet, main);

    auto db = database();
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Customer_Info where qq = '90002'"), 0);
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Note_Info where userid = 2"), 0);
    EXPECT_EQ(db->runScalar("select count(*) from T_Corvel_Customer_Info"), 2);
}

TEST_F(CustomerWindowsTest, WelcomeWindowWritesItsBoxBackThroughConfDat) {
    // The store is still open here, so the welcome setting is turned back on before start writes
    // it out.
    store->settings().showToday = true;
    const HttpCase server = HttpCase::fresh("welcome");
    Child quillet = start(server);
    HWND main = awaitMainWindow();
    ASSERT_NE(main, nullptr);
    HWND welcome = nullptr;
    ASSERT_TRUE(pumpUntil(
        [&] { return (welcome = findWindowOf(main, L"欢迎使用Quillet客服产品")) != nullptr; },
        15000));
    screenshot("welcome_window");
    SendMessageW(GetDlgItem(welcome, 1029), BM_CLICK, 0, 0); // "下次启动不再显示"
    PostMessageW(welcome, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(pumpUntil([&] { return !IsWindow(welcome); }, 10000));
    quit(quillet, main);
    // Ticking the box and confirming leads the program to write showtoday=0 when it quits.
    EXPECT_EQ(test::readBytes(dir.file("conf.dat")), "[USER]\r\nshowtoday=0\r\n");
}

} // namespace
} // namespace quillet
