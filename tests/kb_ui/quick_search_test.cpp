// The quick-reply search: where its popup goes, the rows it shows and what choosing one does.
#include "kb_ui/quick_search.h"

#include "support/store_fixture.h"

#include <gtest/gtest.h>

namespace quillet::kb {
namespace {

TEST(QuickPopupPlacement, BelowTheBoxOrAboveWhenTheWorkAreaEnds) {
    const Rect box{400, 500, 446, 522};
    const Rect screen{0, 0, 1600, 1000};
    struct Case {
        int rows;
        Rect workArea;
        Rect expected;
    } cases[] = {
        {1, screen, {263, 523, 563, 557}},            // one row: 30 px list + 4 px frame
        {10, screen, {263, 523, 563, 617}},           // at most three rows
        {0, screen, {263, 523, 563, 557}},            // nothing to show still takes a row
        {3, {0, 0, 1600, 600}, {263, 406, 563, 500}}, // no room below: above the box
        {3, {0, 0, 1600, 612}, {263, 523, 563, 617}}, // exactly room for three rows
        {1, {0, 0, 1600, 552}, {263, 523, 563, 557}},
        {1, {0, 0, 1600, 551}, {263, 466, 563, 500}},
        {2, {0, 0, 1600, 540}, {263, 436, 563, 500}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(quickPopupRect(box, c.rows, c.workArea), c.expected) << c.rows;
    }
}

TEST(QuickPopupPlacement, ReplacingWithoutASearchReusesTheLastRowCount) {
    rememberRowCount(7);
    EXPECT_EQ(rememberRowCount(-1), 7);
    rememberRowCount(0);
    EXPECT_EQ(rememberRowCount(-1), 1);
}

class QuickResultsTest : public test::StoreTest {
protected:
    std::vector<std::pair<int, std::wstring>> rows(widgets::MetaListModel& list) {
        std::vector<std::pair<int, std::wstring>> out;
        for (const auto& item : list.Groups().at(0).items) {
            const auto& result = static_cast<const widgets::CFaqListItem&>(*item);
            out.emplace_back(item->id, result.Title() + L"|" + result.Content());
        }
        return out;
    }
};

TEST_F(QuickResultsTest, MatchesInSearchOrderWithTheirTexts) {
    DataStore& s = start();
    const int a = s.addKnowledgeItemEx("退货流程", "七天无理由退货", 1, 0);
    const int b = s.addKnowledgeItemEx("发货时间", "当天发货，退换包邮", 1, 0);
    s.recordClick(b);
    widgets::MetaListModel list;
    EXPECT_EQ(fillQuickResults(list, &s, L"退"), 2);
    ASSERT_EQ(list.Groups().size(), 1u);
    EXPECT_EQ(list.Groups()[0].name, L"搜索结果");
    const std::vector<std::pair<int, std::wstring>> expected{{b, L"发货时间|当天发货，退换包邮"},
                                                             {a, L"退货流程|七天无理由退货"}};
    EXPECT_EQ(rows(list), expected);
    EXPECT_EQ(list.GetSelectedItem(), nullptr);
    // Pinyin initials find the item too.
    fillQuickResults(list, &s, L"thlc");
    ASSERT_EQ(list.ItemCount(), 1u);
    EXPECT_EQ(list.Groups()[0].items[0]->id, a);
}

TEST_F(QuickResultsTest, NothingFoundOffersTheTypedTextAndANewItem) {
    DataStore& s = start();
    widgets::MetaListModel list;
    EXPECT_EQ(fillQuickResults(list, &s, L"a'%_"), 3);
    const std::vector<std::pair<int, std::wstring>> expected{
        {-1, L"没有找到匹配的信息,请输入其他关键字|"},
        {-2, L"选中可直接回复下面输入内容|a'%_"},
        {-3, L"  鼠标或键盘上下键选中[本行]可直接新增知识库|"}};
    EXPECT_EQ(rows(list), expected);
    // Without a database only the rows of an empty result show.
    EXPECT_EQ(fillQuickResults(list, nullptr, L"x"), 3);
}

TEST_F(QuickResultsTest, ChoosingARowDecidesWhatThePanelDoes) {
    DataStore& s = start();
    const int id = s.addKnowledgeItemEx("问候", "您好 'O'", 1, 0);
    widgets::MetaListModel list;
    list.SetClientSize(300, 90);
    fillQuickResults(list, &s, L"问候");
    // Enter before any arrow key: nothing is chosen, nothing is pasted.
    EXPECT_EQ(quickChoice(list).action, QuickChoice::Action::Nothing);
    list.MoveSelection(1);
    QuickChoice c = quickChoice(list);
    EXPECT_EQ(c.action, QuickChoice::Action::Inject);
    EXPECT_EQ(c.knowledgeId, id);
    EXPECT_EQ(c.text, "您好 'O'");

    fillQuickResults(list, &s, L"zz");
    using A = QuickChoice::Action;
    const A expected[] = {A::Nothing, A::Inject, A::AddNew};
    for (int row = 0; row < 3; ++row) {
        list.SetSelection(0, row, false);
        c = quickChoice(list);
        EXPECT_EQ(c.action, expected[row]) << row;
        EXPECT_EQ(c.knowledgeId, -1 - row);
    }
    list.SetSelection(0, 1, false);
    EXPECT_EQ(quickChoice(list).text, "zz");
}

} // namespace
} // namespace quillet::kb
