// The knowledge panes against a real store: categories with their lookup tables, the answer
// statements, add, edit, delete and move, and the prompts they show.
#include "kb_ui/faq_panes.h"

#include "platform/text.h"
#include "support/store_fixture.h"

#include <deque>

namespace quillet::kb {
namespace {

using widgets::CFaqItemInfo;
using widgets::CFaqSortItem;
using widgets::MetaListModel;

// Answers the panes' questions from queues and records every message.
class ScriptedPrompts : public FaqPrompts {
public:
    // Records the text and icon instead of showing a box.
    void Message(const wchar_t* text, MessageIcon icon) override {
        messages.emplace_back(text, icon);
    }
    // Records every question and answers with confirm, which is true unless a test clears it.
    bool Confirm(const wchar_t* text) override {
        questions.emplace_back(text);
        return confirm;
    }
    // Plays the name dialog. It records the name it was opened with and takes the next typed name,
    // and an empty queue acts as Cancel.
    std::optional<std::wstring> CategoryName(const std::wstring& current,
                                             const CategoryNames& names) override {
        openedWith.push_back(current);
        if (typedNames.empty()) {
            return std::nullopt;
        }
        const std::wstring typed = typedNames.front();
        typedNames.pop_front();
        // The dialog's own check decides, as its OK button does.
        const NameCheck check = checkCategoryName(typed, current, names);
        if (!check.accepted) {
            // A refusal records the error and returns nullopt, the same result as Cancel, so the
            // pane changes nothing.
            messages.emplace_back(check.error, MessageIcon::Error);
            return std::nullopt;
        }
        return check.name;
    }
    // Records the values the pane offered to the dialog and returns the next queued answer, or
    // nullopt when the queue is empty.
    std::optional<Answer> AnswerDialog(const Answer& initial) override {
        dialogs.push_back(initial);
        if (answers.empty()) {
            return std::nullopt;
        }
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }

    // Each queue is consumed from the front, one entry per dialog opened. The vectors keep
    // everything shown, in order, for the tests to inspect.
    bool confirm = true;
    std::deque<std::wstring> typedNames;
    std::deque<Answer> answers;
    std::vector<std::pair<std::wstring, MessageIcon>> messages;
    std::vector<std::wstring> questions;
    std::vector<std::wstring> openedWith;
    std::vector<Answer> dialogs;
};

// Flattens all groups in display order, so a test can compare the list's order with a plain
// vector.
std::vector<int> idsOf(const MetaListModel& list) {
    std::vector<int> ids;
    for (const auto& g : list.Groups()) {
        for (const auto& item : g.items) {
            ids.push_back(item->id);
        }
    }
    return ids;
}

class FaqPanesTest : public test::StoreTest {
protected:
    void SetUp() override {
        start();
        // A fresh store holds the default category 1 ("默认分类") and one item.
        exec("delete from T_Corvel_Knowledge_Info");
        // Reloaded after the delete so the store's one-click list is read again from the emptied
        // table.
        store->loadOneClickReplies();
    }
    // Both helpers return the new row's id. Each item's answer text is "answer of " followed by
    // its title.
    int category(const std::string& name) { return store->addKnowledgeCategory(name, false); }
    int item(const std::string& title, int cateId, int importantType = 0) {
        return store->addKnowledgeItemEx(title, "answer of " + title, cateId, importantType);
    }

    // Every test builds its panes over this one list model.
    MetaListModel list;
    ScriptedPrompts prompts;
};

// ---------------------------------------------------------------- statements

TEST(FaqStatements, ManagerAndFloatingStatementsAsTheWindowsRunThem) {
    // Compared after conversion to UTF-8, so a mismatch prints as readable text.
    struct Case {
        std::wstring sql;
        std::wstring expected;
    };
    // The keyword is trimmed and its quote doubled, so "  a'b " becomes '%a''b%' in each like
    // clause and cannot end the SQL string. The spacing must match exactly.
    const std::wstring like = L"and  ( title like '%a''b%' or content like '%a''b%' or "
                              L"QuestionPyInfo like '%a''b%' or ShortPyInfo like '%a''b%' ) ";
    // For the manager, flag true with -1 adds only importantType = 1, flag true with 7 adds cateid
    // = 7, and flag false adds no scope. For floating answers, -2 adds no category and 0 adds
    // cateid = 0.
    const Case cases[] = {
        {managerItemsSql(L"", true, -1),
         L"select * from  T_Corvel_Knowledge_Info where 1 = 1  and importantType = 1 order by "
         L"CreateDate desc "},
        {managerItemsSql(L"  a'b ", true, 7),
         L"select * from  T_Corvel_Knowledge_Info where 1 = 1 " + like +
             L" and cateid = 7 order by CreateDate desc "},
        {managerItemsSql(L"a'b", false, 7), L"select * from  T_Corvel_Knowledge_Info where 1 = 1 " +
                                                like + L" order by CreateDate desc "},
        {floatAnswersSql(-2, L"a'b"),
         L"select * from  T_Corvel_Knowledge_Info where 1 = 1 " + like + L" order by showorder  "},
        {floatAnswersSql(0, L""), L"select * from  T_Corvel_Knowledge_Info where 1 = 1  and cateid "
                                  L"= 0 order by showorder  "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wideToUtf8(c.sql), wideToUtf8(c.expected));
    }
}

TEST(FaqStatements, SearchNeedsAKeyword) {
    ScriptedPrompts prompts;
    // U+3000, the ideographic space, counts as blank just like space and tab.
    EXPECT_FALSE(searchKeyword(L" \t\x3000", prompts));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].first, kMsgNoKeyword);
    EXPECT_EQ(prompts.messages[0].second, MessageIcon::Information);
    // value_or("-") makes a refused keyword show up as "-" in the comparison.
    EXPECT_EQ(searchKeyword(L"  退款 ", prompts).value_or(L"-"), L"退款");
}

// ---------------------------------------------------------------- categories

TEST_F(FaqPanesTest, CategoryListStartsWithTheOneClickListSelectedAndFillsBothTables) {
    const int faq = category("Faq");
    FaqCategoryPane pane(list);
    pane.Load(store.get());
    // The one-click list comes first with id -1, then the default category 1, then the added ones.
    EXPECT_EQ(idsOf(list), (std::vector<int>{-1, 1, faq}));
    EXPECT_EQ(pane.SelectedCategory().value_or(-99), -1);
    EXPECT_EQ(pane.Names().at(L"faq"), faq);
    // Names is keyed by the lower-cased name, while NamesById keeps the name as stored ("Faq").
    // Both tables hold the same entries.
    EXPECT_EQ(pane.NamesById().at(faq), L"Faq");
    EXPECT_EQ(pane.Names().size(), pane.NamesById().size());
}

TEST_F(FaqPanesTest, AddingANameThatExistsInAnotherCaseIsRefused) {
    category("faq");
    FaqCategoryPane pane(list);
    pane.Load(store.get());
    prompts.typedNames = {L"Faq"};
    EXPECT_FALSE(pane.Add(store.get(), prompts));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_STREQ(prompts.messages[0].first.c_str(), L"该分类名称已经存在,请输入其他分类名称");
    // The count is still 2 (default plus "faq"), so the refused add wrote nothing.
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Cate"), 2);

    prompts.typedNames = {L"Orders"};
    ASSERT_TRUE(pane.Add(store.get(), prompts));
    // The new name is stored lower-cased, so "Orders" is found as 'orders'.
    const int orders = scalar("select CateId from T_Corvel_Knowledge_Cate where name = 'orders'");
    EXPECT_EQ(idsOf(list).back(), orders);
    EXPECT_EQ(pane.SelectedCategory().value_or(-99), -1); // the new one is not selected
    EXPECT_EQ(pane.Names().at(L"orders"), orders);
}

TEST_F(FaqPanesTest, RenameKeepsTablesInStepAndSameNameChangesNothing) {
    const int faq = category("faq");
    FaqCategoryPane pane(list);
    pane.Load(store.get());
    ASSERT_TRUE(pane.SelectCategory(faq));

    prompts.typedNames = {L"faq"}; // the same name: the dialog ends, nothing runs
    // The unchanged name makes Rename return false with no message and no statement run.
    EXPECT_FALSE(pane.Rename(store.get(), prompts));
    EXPECT_TRUE(prompts.messages.empty());
    // The dialog was opened with the category's current name.
    EXPECT_EQ(prompts.openedWith.back(), L"faq");

    prompts.typedNames = {L"It's New"};
    // The new name is stored lower-cased and keeps its quote.
    ASSERT_TRUE(pane.Rename(store.get(), prompts));
    EXPECT_EQ(
        text("select name from T_Corvel_Knowledge_Cate where CateId = " + std::to_string(faq)),
        "it's new");
    // Rename updates the old and new keys, the id table and the selected list item together.
    EXPECT_EQ(pane.Names().count(L"faq"), 0u);
    EXPECT_EQ(pane.Names().at(L"it's new"), faq);
    EXPECT_EQ(pane.NamesById().at(faq), L"it's new");
    EXPECT_EQ(dynamic_cast<CFaqSortItem*>(list.GetSelectedItem())->name, L"it's new");

    // The old name is free again.
    prompts.typedNames = {L"FAQ"};
    // "FAQ" would collide with "faq", so its acceptance shows the old key left the table.
    EXPECT_TRUE(pane.Add(store.get(), prompts));
}

TEST_F(FaqPanesTest, OneClickListCanBeNeitherRenamedNorDeleted) {
    FaqCategoryPane pane(list);
    pane.Load(store.get());
    // A name is queued, yet openedWith stays empty below, proving the dialog never opened.
    prompts.typedNames = {L"x"};
    EXPECT_FALSE(pane.Rename(store.get(), prompts));
    EXPECT_FALSE(pane.Delete(store.get(), prompts));
    ASSERT_EQ(prompts.messages.size(), 2u);
    EXPECT_EQ(prompts.messages[0].first, kMsgPickCategoryToRename);
    EXPECT_EQ(prompts.messages[1].first, kMsgPickCategoryToDelete);
    EXPECT_EQ(prompts.messages[0].second, MessageIcon::Error);
    EXPECT_TRUE(prompts.openedWith.empty());
    EXPECT_TRUE(prompts.questions.empty());
    // The list still holds only -1 and 1.
    EXPECT_EQ(idsOf(list).size(), 2u);
}

TEST_F(FaqPanesTest, DeletingTheLastCategorySelectsTheOneBefore) {
    const int a = category("a");
    const int b = category("b");
    // Puts an answer in b, to check where it goes when b is deleted.
    item("in b", b);
    FaqCategoryPane pane(list);
    pane.Load(store.get());
    ASSERT_TRUE(pane.SelectCategory(b));

    prompts.confirm = false;
    // A declined confirm keeps all four entries: -1, 1, a and b.
    EXPECT_FALSE(pane.Delete(store.get(), prompts));
    EXPECT_EQ(idsOf(list).size(), 4u);

    prompts.confirm = true;
    // Delete returns the id it selects next. b was last, so the one before it, a, is selected.
    EXPECT_EQ(pane.Delete(store.get(), prompts).value_or(-99), a);
    EXPECT_EQ(prompts.questions.back(), kMsgConfirmDeleteCategory);
    EXPECT_EQ(idsOf(list), (std::vector<int>{-1, 1, a}));
    EXPECT_EQ(pane.Names().count(L"b"), 0u);
    EXPECT_EQ(pane.NamesById().count(b), 0u);
    EXPECT_EQ(
        scalar("select count(*) from T_Corvel_Knowledge_Cate where CateId = " + std::to_string(b)),
        0);
    // The deleted category's answer moves to the default category 1.
    EXPECT_EQ(scalar("select CateId from T_Corvel_Knowledge_Info where Title = 'in b'"), 1);
}

TEST_F(FaqPanesTest, ImportCategoriesAreFoundInAnyCaseAndMadeOnce) {
    FaqCategoryPane pane(list);
    pane.Load(store.get());
    // A missing name is created and its id returned. A different case finds the same row, and an
    // empty name gives -1 without creating anything.
    const int made = pane.ResolveImportCategory(store.get(), L"Shipping");
    ASSERT_GT(made, 1);
    EXPECT_EQ(pane.ResolveImportCategory(store.get(), L"SHIPPING"), made);
    EXPECT_EQ(pane.ResolveImportCategory(store.get(), L""), -1);
    EXPECT_EQ(idsOf(list).back(), made);
    // The count of 2 (default plus Shipping) shows the category was made once.
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Cate"), 2);
}

// ---------------------------------------------------------------- answers

TEST_F(FaqPanesTest, ManagerListsNewestFirstAndScopesTheSearch) {
    const int a = category("a");
    // Fixed ids and dates make the newest-first order certain: 12 is newest, then 11, then 10.
    exec("insert into T_Corvel_Knowledge_Info (KnowledgeId, CateId, Title, Content, "
         "importantType, CreateDate) values (10, 1, 'old', 'x', 1, '2020-01-01 00:00:00'), "
         "(11, 1, 'new', 'x', 0, '2021-01-01 00:00:00'), "
         "(12, " +
         std::to_string(a) + ", 'refund', 'x', 1, '2022-01-01 00:00:00')");
    FaqAnswerPane pane(list, FaqAnswerPane::Kind::Manager);
    pane.Refresh(store.get(), L"", true, -1);
    // Flag true with -1 keeps only importantType 1, which is 12 and 10.
    EXPECT_EQ(idsOf(list), (std::vector<int>{12, 10}));
    pane.Refresh(store.get(), L"", true, 1);
    // Flag true with 1 keeps category 1, which is 11 and 10.
    EXPECT_EQ(idsOf(list), (std::vector<int>{11, 10}));
    pane.Refresh(store.get(), L"ref", false, 1);
    // Flag false drops the scope, so the keyword finds 12 in category a.
    EXPECT_EQ(idsOf(list), (std::vector<int>{12}));
    pane.Refresh(store.get(), L"ref", true, 1);
    // The keyword within category 1 matches nothing.
    EXPECT_TRUE(idsOf(list).empty());
    pane.Refresh(store.get(), L"o'brien", false, 1); // a quote does not break the statement
    EXPECT_TRUE(idsOf(list).empty());
    // On an empty list GetItem(0, 0) gives no row, so the cast yields nullptr.
    auto* row = dynamic_cast<CFaqItemInfo*>(list.GetItem(0, 0));
    EXPECT_EQ(row, nullptr);
    pane.Refresh(store.get(), L"", false, 1);
    row = dynamic_cast<CFaqItemInfo*>(list.GetItem(0, 0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->cateId, a);
    EXPECT_EQ(row->question, L"refund");
    EXPECT_EQ(row->importantType, 1);
}

TEST_F(FaqPanesTest, FloatingStatementRunTwiceDoesNotQueryAgain) {
    const int first = item("first", 1);
    FaqAnswerPane pane(list, FaqAnswerPane::Kind::Floating);
    // ShowAnswers returns true when it ran a statement and selects the first row.
    EXPECT_TRUE(pane.ShowAnswers(store.get(), 1, L""));
    EXPECT_EQ(idsOf(list), (std::vector<int>{first}));
    EXPECT_EQ(list.Selection().item, 0);
    // A row added behind the pane's back shows only when the statement changes.
    const int second = item("second", 1);
    // The statement is the same as last time, so it returns false and the list misses the new row.
    EXPECT_FALSE(pane.ShowAnswers(store.get(), 1, L""));
    EXPECT_EQ(idsOf(list), (std::vector<int>{first}));
    // -2 searches every category, and "sec" matches only the second item.
    EXPECT_TRUE(pane.ShowAnswers(store.get(), -2, L"sec"));
    EXPECT_EQ(idsOf(list), (std::vector<int>{second}));
    EXPECT_TRUE(pane.ShowAnswers(store.get(), 1, L""));
    EXPECT_EQ(idsOf(list), (std::vector<int>{first, second}));
}

TEST_F(FaqPanesTest, MoveExchangesShowOrderAndStopsAtTheEnds) {
    const int a = item("a", 1);
    const int b = item("b", 1);
    const int c = item("c", 1);
    FaqAnswerPane pane(list, FaqAnswerPane::Kind::Floating);
    pane.ShowAnswers(store.get(), 1, L"");
    // Each new item's showorder equals its id, as the table check below confirms.
    ASSERT_EQ(idsOf(list), (std::vector<int>{a, b, c}));

    // Up on the first and down on the last change nothing, in the list or the table.
    list.SetSelection(0, 0, false);
    // Up on the first row and down on the last return false and leave both list and table
    // unchanged.
    EXPECT_FALSE(pane.Move(store.get(), true));
    list.SetSelection(0, 2, false);
    EXPECT_FALSE(pane.Move(store.get(), false));
    EXPECT_EQ(idsOf(list), (std::vector<int>{a, b, c}));
    EXPECT_EQ(text("select group_concat(showorder) from (select showorder from "
                   "T_Corvel_Knowledge_Info order by KnowledgeId)"),
              std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c));

    list.SetSelection(0, 2, false);
    // Up on c swaps its showorder with b's, so c takes b's value, the list becomes a, c, b, and
    // the selection follows c.
    ASSERT_TRUE(pane.Move(store.get(), true));
    EXPECT_EQ(idsOf(list), (std::vector<int>{a, c, b}));
    EXPECT_EQ(list.GetSelectedItem()->id, c);
    EXPECT_EQ(scalar("select showorder from T_Corvel_Knowledge_Info where KnowledgeId = " +
                     std::to_string(c)),
              b);
    // The table holds the same order as the list.
    FaqAnswerPane again(list, FaqAnswerPane::Kind::Floating);
    // A fresh pane reading the table sees the same order, so the swap was stored.
    again.ShowAnswers(store.get(), 1, L"");
    EXPECT_EQ(idsOf(list), (std::vector<int>{a, c, b}));
}

TEST_F(FaqPanesTest, AddPutsTheNewAnswerInFrontOnlyInItsCategory) {
    const int other = category("other");
    item("old", 1);
    FaqAnswerPane pane(list, FaqAnswerPane::Kind::Manager);
    pane.Refresh(store.get(), L"", true, 1);

    prompts.answers = {{other, L"elsewhere", L"x", 0}, {1, L"here", L"y", 1}};
    // The first answer is stored in another category, so the pane showing category 1 does not list
    // it.
    const int elsewhere = pane.Add(store.get(), prompts);
    ASSERT_GT(elsewhere, 0);
    // The dialog is offered the category the pane shows.
    EXPECT_EQ(prompts.dialogs.back().cateId, 1);
    EXPECT_EQ(idsOf(list).size(), 1u);
    const int here = pane.Add(store.get(), prompts);
    // An answer in the shown category goes to the front and is selected. Its importantType of 1
    // appends it to the one-click replies.
    EXPECT_EQ(idsOf(list).front(), here);
    EXPECT_EQ(list.GetSelectedItem()->id, here);
    ASSERT_FALSE(store->oneClickReplies().empty());
    EXPECT_EQ(store->oneClickReplies().back().knowledgeId, here);

    // The one-click list preselects category 0.
    pane.Refresh(store.get(), L"", true, -1);
    prompts.answers = {{1, L"quick", L"z", 1}};
    const int quick = pane.Add(store.get(), prompts);
    // The dialog starts at category 0 when the one-click list is shown.
    EXPECT_EQ(prompts.dialogs.back().cateId, 0);
    // The stored answer has importantType 1, so it heads the one-click list.
    EXPECT_EQ(idsOf(list).front(), quick);
}

TEST_F(FaqPanesTest, EditInPlaceOrAwayAndTheOneClickListFollows) {
    const int other = category("other");
    const int a = item("a", 1, 1);
    const int b = item("b", 1);
    // The older date puts a after b in the newest-first list.
    exec("update T_Corvel_Knowledge_Info set CreateDate = '2020-01-01 00:00:00' where "
         "KnowledgeId = " +
         std::to_string(a));
    FaqAnswerPane pane(list, FaqAnswerPane::Kind::Manager);
    pane.Refresh(store.get(), L"", true, 1);

    list.SetSelection(-1, -1, false);
    // With no selection, Edit shows the pick-an-answer message and returns false.
    EXPECT_FALSE(pane.Edit(store.get(), prompts));
    EXPECT_EQ(prompts.messages.back().first, kMsgPickAnswer);

    // Text only: in place, and the one-click entry leaves with the box unticked.
    list.SetSelection(0, 1, false); // a (older)
    ASSERT_EQ(list.GetSelectedItem()->id, a);
    prompts.answers = {{1, L"a2", L"new text", 0}};
    // The dialog opens with a's current values. Since the category is kept, the row stays in
    // place, and importantType 0 drops it from the one-click replies.
    ASSERT_TRUE(pane.Edit(store.get(), prompts));
    EXPECT_EQ(prompts.dialogs.back().question, L"a");
    EXPECT_EQ(prompts.dialogs.back().importantType, 1);
    EXPECT_EQ(idsOf(list), (std::vector<int>{b, a}));
    EXPECT_EQ(dynamic_cast<CFaqItemInfo*>(list.GetItem(0, 1))->question, L"a2");
    EXPECT_TRUE(store->oneClickReplies().empty());

    // Another category: the item leaves the pane.
    list.SetSelection(0, 0, false);
    prompts.answers = {{other, L"b", L"x", 1}};
    ASSERT_TRUE(pane.Edit(store.get(), prompts));
    // Moving b to another category removes it from this pane, and its importantType 1 makes it the
    // one one-click reply.
    EXPECT_EQ(idsOf(list), (std::vector<int>{a}));
    ASSERT_EQ(store->oneClickReplies().size(), 1u);
    EXPECT_EQ(store->oneClickReplies()[0].knowledgeId, b);
}

TEST_F(FaqPanesTest, DeleteAsksAndReportsAFailure) {
    const int a = item("a", 1, 1);
    FaqAnswerPane pane(list, FaqAnswerPane::Kind::Manager);
    pane.Refresh(store.get(), L"", true, 1);
    list.SetSelection(0, 0, false);
    prompts.confirm = false;
    // A declined confirm leaves the row in the table.
    EXPECT_FALSE(pane.Delete(store.get(), prompts));
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info"), 1);

    // Gone behind the pane's back: nothing to delete, the message and the list as it was.
    exec("delete from T_Corvel_Knowledge_Info");
    prompts.confirm = true;
    // With the row already gone, Delete reports failure and leaves the list unchanged.
    EXPECT_FALSE(pane.Delete(store.get(), prompts));
    EXPECT_EQ(prompts.messages.back().first, kMsgDeleteFailed);
    EXPECT_EQ(idsOf(list), (std::vector<int>{a}));

    item("b", 1);
    pane.Refresh(store.get(), L"", true, 1);
    list.SetSelection(0, 0, false);
    // After a refresh, a confirmed delete removes the row from both the list and the table.
    EXPECT_TRUE(pane.Delete(store.get(), prompts));
    EXPECT_TRUE(idsOf(list).empty());
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info"), 0);
}

} // namespace
} // namespace quillet::kb
