// The answer dialog's and the category name dialog's checks, and what they store.
#include "kb_ui/faq_forms.h"

#include "qq/bind_qq.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

namespace quillet::kb {
namespace {

TEST(CategoryNameCheck, RefusesEmptyAndDuplicateNamesWithoutRegardToCase) {
    // The table's keys are lower-case names. The "é"/"É" case shows the case folding goes beyond
    // ASCII.
    const CategoryNames names{{L"faq", 2}, {L"售后", 3}, {L"é", 4}};
    struct Case {
        const wchar_t* typed;
        const wchar_t* original;
        bool accepted;
        // The existing comment covers this field.
        const wchar_t* result; // the stored name, or the message
    } cases[] = {
        {L"   ", L"", false, L"请输入分类名称"},
        {L"Faq", L"", false, L"该分类名称已经存在,请输入其他分类名称"},
        {L" 售后 ", L"", false, L"该分类名称已经存在,请输入其他分类名称"},
        {L"É", L"", false, L"该分类名称已经存在,请输入其他分类名称"},
        {L" Faq\t", L"Faq", true, L"Faq"}, // the name it was opened with
        {L"New Shop", L"", true, L"new shop"},
        {L"Tom's \"Shop\"", L"faq", true, L"tom's \"shop\""},
    };
    // An accepted case is compared by the name it stores, and a refused one by its error message.
    // " Faq\t" with original "Faq" passes and keeps its case, while other accepted names come back
    // lower-cased.
    for (const Case& c : cases) {
        const NameCheck check = checkCategoryName(c.typed, c.original, names);
        EXPECT_EQ(check.accepted, c.accepted) << c.typed;
        EXPECT_EQ(check.accepted ? check.name : std::wstring(check.error), c.result) << c.typed;
    }
}

TEST(BindQqNumber, NeedsFiveCharactersAfterTrimming) {
    // The check trims tabs as well as spaces and counts length only after trimming. "abcde"
    // passing shows letters are not refused.
    EXPECT_EQ(acceptQqNumber(L"  12345 \t"), std::optional<std::wstring>(L"12345"));
    EXPECT_EQ(acceptQqNumber(L"abcde"), std::optional<std::wstring>(L"abcde"));
    EXPECT_EQ(acceptQqNumber(L" 1234 "), std::nullopt);
    EXPECT_EQ(acceptQqNumber(L""), std::nullopt);
}

class FaqItemFormTest : public test::StoreTest {};

TEST_F(FaqItemFormTest, ChecksInOrderAndHandsBackTrimmedValues) {
    DataStore& s = start();
    // The quote in the name tests quoting on the way into the store and out again.
    const int shop = s.addKnowledgeCategory("Shop's", true);
    FaqItemForm form;
    // Loading with the category's id preselects it. The two categories are the default one and
    // "Shop's".
    form.Load(&s, shop);
    ASSERT_EQ(form.Categories().size(), 2u);
    EXPECT_EQ(form.Categories()[form.Selected()].name, L"Shop's");
    // Names is keyed by the lower-cased name, so "Shop's" is found as "shop's".
    EXPECT_EQ(form.Names().count(L"shop's"), 1u);

    // Accept returns the first failing field's message, checking question, answer and category in
    // that order, or nullptr once all pass.
    EXPECT_STREQ(form.Accept(L"  ", L"", L"", false), L"请输入问题");
    EXPECT_STREQ(form.Accept(L"Q", L" \r\n", L"x", false), L"请输入答案");
    EXPECT_STREQ(form.Accept(L"Q", L"A", L"  ", false), L"请选择分类");
    // The last argument true sets importantType to 1, and the values are stored trimmed.
    EXPECT_EQ(form.Accept(L" 问 ", L" 答 'x' ", L"Shop's", true), nullptr);
    EXPECT_EQ(form.question, L"问");
    EXPECT_EQ(form.answer, L"答 'x'");
    EXPECT_EQ(form.cateId, shop);
    EXPECT_EQ(form.importantType, 1);

    // A positive id means the row was written. Because importantType is 1, the answer also becomes
    // the one one-click reply.
    const int id = storeNewAnswer(&s, form);
    ASSERT_GT(id, 0);
    EXPECT_EQ(text("select Content from T_Corvel_Knowledge_Info where KnowledgeId = " +
                   std::to_string(id)),
              "答 'x'");
    ASSERT_EQ(s.oneClickReplies().size(), 1u);
    EXPECT_EQ(s.oneClickReplies()[0].knowledgeId, id);
}

TEST_F(FaqItemFormTest, UnknownCategorySelectsTheFirstAndNewCategoriesAreSelected) {
    DataStore& s = start();
    FaqItemForm form;
    // Id 0 matches no category, so the first entry is selected, which is the default category 1.
    form.Load(&s, 0);
    ASSERT_EQ(form.Selected(), 0);
    EXPECT_EQ(form.Categories()[0].id, 1);
    // AddCategory writes the category to the table and selects it in the form.
    ASSERT_TRUE(form.AddCategory(&s, L"售后"));
    EXPECT_EQ(form.Categories()[form.Selected()].name, L"售后");
    EXPECT_EQ(form.Names().at(L"售后"), form.Categories().back().id);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Cate where Name = '售后'"), 1);

    FaqItemForm empty;
    // Without a store the list stays empty, Accept can only refuse the category, and
    // storeNewAnswer returns -1.
    empty.Load(nullptr, 0);
    EXPECT_TRUE(empty.Categories().empty());
    EXPECT_STREQ(empty.Accept(L"Q", L"A", L"", false), L"请选择分类");
    EXPECT_EQ(storeNewAnswer(nullptr, empty), -1);
}

} // namespace
} // namespace quillet::kb
