// The answer, category name and QQ number dialogs under Wine, driven the way an operator
// fills them: text typed into their controls, OK pressed, the message boxes read and closed.
#include "kb_ui/win/faq_item_add_dlg_win.h"
#include "kb_ui/win/faq_sort_add_dlg_win.h"
#include "qq/win/bind_qq_dlg_win.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace quillet {
namespace {

// A visible top-level window of this process with that caption.
HWND findOwnWindow(const wchar_t* caption) {
    // Walks the desktop's top-level windows in Z order. The process id check skips other programs'
    // windows with the same caption, and the visibility check skips a dialog that exists but is
    // not shown yet. The caption must match exactly, and at most 127 characters of it are read.
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        DWORD pid = 0;
        GetWindowThreadProcessId(w, &pid);
        wchar_t text[128] = {};
        GetWindowTextW(w, text, 128);
        if (pid == GetCurrentProcessId() && IsWindowVisible(w) && caption == std::wstring(text)) {
            return w;
        }
    }
    return nullptr;
}

// Polls 200 times, 25 ms apart, which is about five seconds. It returns nullptr if the caption
// never appears, so the caller's ASSERT fails instead of the test hanging.
HWND waitForWindow(const wchar_t* caption) {
    for (int i = 0; i < 200; ++i) {
        if (HWND w = findOwnWindow(caption)) {
            return w;
        }
        Sleep(25);
    }
    return nullptr;
}

// The text of the message box that is open now, which is then closed with OK.
std::wstring takeMessageBox() {
    // Every message box these dialogs open carries this caption, so waiting for it finds whichever
    // box the last OK raised.
    HWND box = waitForWindow(L"QuilletQQ客服辅助软件");
    if (!box) {
        return L"<no message box>";
    }
    wchar_t text[256] = {};
    // If the box has no control with that id, the buffer stays zeroed and the test sees an empty
    // string.
    GetDlgItemTextW(box, 0xFFFF, text, 256);
    // OK is posted rather than sent, so this thread does not block on the box. The loop below
    // waits until the box is destroyed, so the next step acts on the dialog and not on the box
    // that is closing.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    for (int i = 0; i < 200 && IsWindow(box); ++i) {
        Sleep(25);
    }
    return text;
}

// Runs the operator's steps on another thread while the dialog runs modally here.
class Operator {
public:
    // The thread starts at construction, before Run enters the modal loop on this thread, which is
    // why every step list begins by waiting for its window.
    explicit Operator(std::function<void()> steps) : thread_(std::move(steps)) {}
    // Joining here makes each test's inner braces end only after the steps finish, so the locals
    // the lambda captures by reference outlive it.
    ~Operator() { thread_.join(); }

private:
    std::thread thread_;
};

void setText(HWND dialog, int id, const wchar_t* text) {
    // SendMessage returns only after the edit has taken the text, so a press posted afterwards
    // sees it.
    SendMessageW(GetDlgItem(dialog, id), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text));
}

void press(HWND dialog, int id) {
    // Builds the same WM_COMMAND a click sends, with BN_CLICKED and the control's handle. Posting
    // returns at once, so this thread can go on to wait for any message box the dialog opens.
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

TEST(BindQqDialog, RefusesFourDigitsAndTakesFiveWithBlanksAround) {
    win::CBindQQDlg dialog;
    dialog.bindNick = L"QQ窗口标题";
    std::vector<std::wstring> seen;
    std::wstring nickShown;
    INT_PTR result = 0;
    {
        // Four digits must be refused with a message box that leaves the dialog open. Then "
        // 12345 ", with blanks around it, is trimmed to five characters and closes the dialog.
        Operator op([&] {
            HWND d = waitForWindow(L"绑定QQ号");
            ASSERT_NE(d, nullptr);
            wchar_t nick[64] = {};
            GetDlgItemTextW(d, win::CBindQQDlg::kNickEdit, nick, 64);
            nickShown = nick;
            setText(d, win::CBindQQDlg::kNumberEdit, L"1234");
            press(d, IDOK);
            seen.push_back(takeMessageBox());
            setText(d, win::CBindQQDlg::kNumberEdit, L"  12345 ");
            press(d, IDOK);
        });
        // Run blocks in the dialog's modal loop until the operator thread's last OK or Cancel ends
        // it.
        result = dialog.Run(nullptr);
    }
    EXPECT_EQ(nickShown, L"QQ窗口标题");
    EXPECT_EQ(seen, std::vector<std::wstring>{L"请输入正确的QQ号码。"});
    // Run returns the closing button's id: IDOK (1) here, IDCANCEL (2) in the cancelled case
    // below.
    EXPECT_EQ(result, 1);
    EXPECT_EQ(dialog.bindQq, L"12345");

    win::CBindQQDlg cancelled;
    {
        Operator op([&] {
            HWND d = waitForWindow(L"绑定QQ号");
            ASSERT_NE(d, nullptr);
            press(d, IDCANCEL);
        });
        EXPECT_EQ(cancelled.Run(nullptr), 2);
    }
    // A cancelled dialog leaves bindQq as it started.
    EXPECT_EQ(cancelled.bindQq, L"");
}

TEST(CategoryNameDialog, RefusesANameThatExistsInAnotherCase) {
    // The existing name is held in lower case, so the typed "Faq" collides with it.
    const kb::CategoryNames names{{L"faq", 3}};
    kb::CFaqSortAddDlg dialog(L"", names);
    std::vector<std::wstring> seen;
    INT_PTR result = 0;
    {
        Operator op([&] {
            HWND d = waitForWindow(L"分类名称");
            ASSERT_NE(d, nullptr);
            // OK with the edit still empty gives the empty-name message before any duplicate
            // check.
            press(d, IDOK);
            seen.push_back(takeMessageBox());
            setText(d, kb::CFaqSortAddDlg::kNameEdit, L"Faq");
            press(d, IDOK);
            seen.push_back(takeMessageBox());
            setText(d, kb::CFaqSortAddDlg::kNameEdit, L" Shop ");
            press(d, IDOK);
        });
        result = dialog.Run(nullptr);
    }
    const std::vector<std::wstring> expected{L"请输入分类名称",
                                             L"该分类名称已经存在,请输入其他分类名称"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(result, IDOK);
    // The accepted name is trimmed and lower-cased, so " Shop " becomes "shop".
    EXPECT_EQ(dialog.Name(), L"shop");
}

class AnswerDialogTest : public test::StoreTest {};

TEST_F(AnswerDialogTest, ChecksEachFieldThenStoresTheAnswerWithANewCategory) {
    DataStore& store = start();
    kb::CFaqItemAddDlg dialog(&store, 0, L"", L"", 1);
    std::vector<std::wstring> seen;
    bool ticked = false;
    std::wstring firstCategory;
    INT_PTR result = 0;
    {
        Operator op([&] {
            HWND d = waitForWindow(L"知识库问答维护");
            ASSERT_NE(d, nullptr);
            // Read before anything is typed, so this checks the state the box opens with.
            ticked = IsDlgButtonChecked(d, kb::CFaqItemAddDlg::kOneClickBox) == BST_CHECKED;
            wchar_t category[64] = {};
            GetDlgItemTextW(d, kb::CFaqItemAddDlg::kCategoryList, category, 64);
            firstCategory = category;
            // The checks run in a fixed order. With nothing filled the question is missing; after
            // the question is typed, the answer is.
            press(d, IDOK);
            seen.push_back(takeMessageBox());
            setText(d, kb::CFaqItemAddDlg::kQuestionEdit, L"退货");
            press(d, IDOK);
            seen.push_back(takeMessageBox());
            // The link "添加分类" opens the category name dialog.
            press(d, kb::CFaqItemAddDlg::kAddCategoryLink);
            // The category dialog runs modally over the answer dialog, and this thread finds it by
            // its own caption.
            HWND names = waitForWindow(L"分类名称");
            ASSERT_NE(names, nullptr);
            setText(names, kb::CFaqSortAddDlg::kNameEdit, L"售后");
            press(names, IDOK);
            // Waits for the category dialog to close before touching the answer dialog again, so
            // the new category is already in place.
            for (int i = 0; i < 200 && IsWindow(names); ++i) {
                Sleep(25);
            }
            // The blanks around the answer are trimmed, while the quotes inside it stay as typed.
            setText(d, kb::CFaqItemAddDlg::kAnswerEdit, L" 七天无理由 'ok' ");
            press(d, IDOK);
        });
        result = dialog.Run(nullptr);
    }
    EXPECT_TRUE(ticked);
    EXPECT_EQ(firstCategory, L"默认分类");
    const std::vector<std::wstring> expected{L"请输入问题", L"请输入答案"};
    EXPECT_EQ(seen, expected);
    ASSERT_EQ(result, IDOK);
    // The id is read back from the table, which proves the dialog stored the category. It is
    // greater than 1 because the default category holds id 1.
    const int cate = scalar("select CateId from T_Corvel_Knowledge_Cate where Name = '售后'");
    EXPECT_GT(cate, 1);
    // Adding the category also selected it in the answer dialog.
    EXPECT_EQ(dialog.Form().cateId, cate);
    EXPECT_EQ(dialog.Form().answer, L"七天无理由 'ok'");
    EXPECT_EQ(dialog.Form().importantType, 1);
}

} // namespace
} // namespace quillet
