// Knowledge base operations: items, categories, usage counts, one-click list and search.
#include "support/store_fixture.h"

namespace quillet {
namespace {

using test::StoreTest;

// Fixture over StoreTest; its search helper keeps only the ids found, in the order searchKnowledge
// returns them, so tests can compare the ordering directly.
class KnowledgeTest : public StoreTest {
protected:
    void SetUp() override {
        start();
        // Only the item table is emptied, not the category table, so whole-table counts and search
        // results depend only on items the test adds.
        exec("delete from T_Corvel_Knowledge_Info");
    }
    std::vector<int> search(const std::string& keyword) {
        std::vector<OneClickReply> found;
        // A return of 1 is expected on every call through this helper, including searches that
        // find nothing.
        EXPECT_EQ(store->searchKnowledge(keyword, found), 1);
        std::vector<int> ids;
        for (const OneClickReply& r : found) {
            ids.push_back(r.knowledgeId);
        }
        return ids;
    }
};

TEST_F(KnowledgeTest, HostileTextsGoThroughEveryPathUnchanged) {
    for (const std::string& t : test::kHostileTexts) {
        // Each hostile text goes in as the title and, with "!" appended, as the content, so the
        // two columns can be told apart when read back.
        const int id = store->addKnowledgeItemEx(t, t + "!", 1, 1);
        ASSERT_GT(id, 0) << t.substr(0, 40);
        const std::string where =
            " from T_Corvel_Knowledge_Info where KnowledgeId = " + std::to_string(id);
        EXPECT_EQ(text("select Title" + where), t);
        EXPECT_EQ(text("select Content" + where), t + "!");
        // The item was added with the fourth argument 1, which puts it on the in-memory one-click
        // list, so it is expected as the last entry there.
        EXPECT_EQ(store->oneClickReplies().back().title, t);

        // Appending a quote and a letter makes the new title differ from the old one and carries a
        // quote character through the update path as well.
        const std::string updated = t + "'u";
        // A return of 0 means the row was changed; an id that matches nothing gives -2, as the
        // update test below shows.
        EXPECT_EQ(store->updateKnowledgeItem(id, 1, updated, t, 0), 0);
        EXPECT_EQ(text("select Title" + where), updated);

        const int cate = store->addKnowledgeCategory(t, false);
        ASSERT_GT(cate, 0);
        EXPECT_EQ(
            text("select Name from T_Corvel_Knowledge_Cate where CateId = " + std::to_string(cate)),
            t);

        // The older entry point takes the category first; the count below proves it stored exactly
        // one row under the newly made category.
        store->addKnowledgeItem(cate, "legacy " + t, t);
        EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where CateId = " +
                         std::to_string(cate)),
                  1);
        // An empty keyword is not searched; any other text must find at least the items added
        // above.
        if (!t.empty()) {
            EXPECT_NE(search(t).size(), 0u) << t.substr(0, 40);
        }
    }
}

TEST_F(KnowledgeTest, NewItemsAreOrderedByTheirIdAndCountClicks) {
    const int a = store->addKnowledgeItemEx("帮助1", "answer", 1, 0);
    const int b = store->addKnowledgeItemEx("b", "answer", 1, 0);
    // A new item's showorder is set to its own id, so items list in the order they were added
    // until the order is set explicitly.
    EXPECT_EQ(scalar("select showorder from T_Corvel_Knowledge_Info where KnowledgeId = " +
                     std::to_string(a)),
              a);
    EXPECT_EQ(scalar("select showorder from T_Corvel_Knowledge_Info where KnowledgeId = " +
                     std::to_string(b)),
              b);
    // The pinyin column holds the converted title followed by the converted content: "帮助1" gives
    // "bangzhu1", and "answer" is appended, giving "bangzhu1answer". The short column holds only
    // the initials of the Chinese characters, "bz".
    EXPECT_EQ(text("select QuestionPyInfo from T_Corvel_Knowledge_Info where KnowledgeId = " +
                   std::to_string(a)),
              "bangzhu1answer");
    EXPECT_EQ(text("select ShortPyInfo from T_Corvel_Knowledge_Info where KnowledgeId = " +
                   std::to_string(a)),
              "bz");
    const std::string clicks =
        "select ClickNum from T_Corvel_Knowledge_Info where KnowledgeId = " + std::to_string(a);
    // A fresh item's click count is NULL rather than 0, and recording clicks still counts up from
    // it to 3.
    EXPECT_EQ(text(clicks), "<null>");
    for (int i = 0; i < 3; ++i) {
        store->recordClick(a);
    }
    EXPECT_EQ(scalar(clicks), 3);
    store->recordClick(9999); // an item that is gone: nothing is created
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info"), 2);
    // setKnowledgeOrder overwrites showorder with any value, replacing the id-based default.
    store->setKnowledgeOrder(a, 77);
    EXPECT_EQ(scalar("select showorder from T_Corvel_Knowledge_Info where KnowledgeId = " +
                     std::to_string(a)),
              77);
}

TEST_F(KnowledgeTest, UpdateReportsWhetherOneRowChanged) {
    const int id = store->addKnowledgeItemEx("t", "c", 1, 0);
    // The update rewrites the pinyin initials and the category together with the title and
    // content.
    EXPECT_EQ(store->updateKnowledgeItem(id, 2, "帮助", "new", 1), 0);
    EXPECT_EQ(text("select ShortPyInfo from T_Corvel_Knowledge_Info where KnowledgeId = " +
                   std::to_string(id)),
              "bz");
    EXPECT_EQ(scalar("select CateId from T_Corvel_Knowledge_Info where KnowledgeId = " +
                     std::to_string(id)),
              2);
    EXPECT_EQ(store->updateKnowledgeItem(id + 100, 1, "t", "c", 0), -2);
}

TEST_F(KnowledgeTest, DeletingACategoryMovesItsItemsToCategoryOne) {
    exec("insert into T_Corvel_Knowledge_Cate (CateId, Name) values (7, 'seven')");
    store->addKnowledgeItemEx("x", "y", 7, 0);
    store->addKnowledgeItemEx("z", "w", 7, 0);
    // A return of 1 means success; the category row is deleted, but its items are moved to
    // category 1 rather than deleted, so category 1 ends with both items.
    EXPECT_EQ(store->deleteKnowledgeCategory(7), 1);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Cate where CateId = 7"), 0);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where CateId = 7"), 0);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where CateId = 1"), 2);
}

TEST_F(KnowledgeTest, FailedCategoryIsReportedOnlyWhenAsked) {
    std::vector<std::string> shown;
    store->setFailureReporter([&](const std::string& text) { shown.push_back(text); });
    // Without its table, every addKnowledgeCategory fails and returns -1.
    exec("drop table T_Corvel_Knowledge_Cate");
    // With the second argument false, the failure is not passed to the reporter; with true, the
    // fixed message is passed exactly once.
    EXPECT_EQ(store->addKnowledgeCategory("quiet", false), -1);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(store->addKnowledgeCategory("loud", true), -1);
    EXPECT_EQ(shown, (std::vector<std::string>{"新增分类失败"}));
}

TEST_F(KnowledgeTest, SearchMatchesTextAndPinyinLiterallyMostUsedFirst) {
    const int help = store->addKnowledgeItemEx("帮助中心", "退货流程", 1, 0);
    const int pct = store->addKnowledgeItemEx("100% 正品", "qq", 1, 0);
    const int under = store->addKnowledgeItemEx("a_b", "qq", 1, 0);
    const int plain = store->addKnowledgeItemEx("axb 100 percent", "qq", 1, 0);
    // Clicks leave plain at 2 and pct at 1, while help and under stay NULL; the search order below
    // depends on these counts.
    store->recordClick(plain);
    store->recordClick(plain);
    store->recordClick(pct);
    struct Case {
        const char* keyword;
        std::vector<int> ids;
    };
    // "%" and "_" must match as literal characters, not as LIKE wildcards: only "a_b" matches "_",
    // although "axb" would match a wildcard. A lone quote finds nothing and must not break the
    // query.
    const Case cases[] = {
        {"bz", {help}},              // initials of the title
        {"BZ", {help}},              // in either case
        {"bangzhu", {help}},         // full pinyin
        {"tuihuo", {help}},          // full pinyin of the answer
        {"退货", {help}},            // answer text
        {"%", {pct}},                // literal percent
        {"_", {under}},              // literal underscore
        {"100", {plain, pct}},       // ClickNum 2, then 1
        {"qq", {plain, pct, under}}, // used ones first, never-used (NULL) last
        {"'", {}},
        {"no such thing", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(search(c.keyword), c.ids) << c.keyword;
    }
    std::vector<OneClickReply> found;
    // Searching with Chinese text also works, and the result carries the full title and content.
    store->searchKnowledge("帮助", found);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].title, "帮助中心");
    EXPECT_EQ(found[0].content, "退货流程");
}

TEST_F(KnowledgeTest, OneClickListFollowsLoadOrderAndEdits) {
    // Only a, b and d are added with the one-click flag set; c is not, so it never appears in the
    // list.
    const int a = store->addKnowledgeItemEx("a", "A", 1, 1);
    const int b = store->addKnowledgeItemEx("b", "B", 1, 1);
    store->addKnowledgeItemEx("c", "C", 1, 0);
    const int d = store->addKnowledgeItemEx("d", "D", 1, 1);
    store->recordClick(d);
    store->recordClick(b);
    store->recordClick(b);
    auto ids = [&] {
        std::vector<int> v;
        for (const OneClickReply& r : store->oneClickReplies()) {
            v.push_back(r.knowledgeId);
        }
        return v;
    };
    // Adding appends to the in-memory list without sorting it.
    EXPECT_EQ(ids(), (std::vector<int>{a, b, d})); // order of adding
    // Reloading from the table orders the list by clicks: b has 2, d has 1, and a has none, so a
    // goes last.
    store->loadOneClickReplies();
    EXPECT_EQ(ids(), (std::vector<int>{b, d, a})); // most used first, never used last
    // Removing an id that is not on the list leaves it unchanged.
    store->removeOneClickReply(12345);
    EXPECT_EQ(ids(), (std::vector<int>{b, d, a}));
    store->removeOneClickReply(d);
    EXPECT_EQ(ids(), (std::vector<int>{b, a}));
    // addOneClickReply appends straight to the in-memory list; id 99 need not exist in the table.
    store->addOneClickReply(99, "t", "c");
    EXPECT_EQ(ids(), (std::vector<int>{b, a, 99}));
    store->clearOneClickReplies();
    EXPECT_TRUE(store->oneClickReplies().empty());
}

} // namespace
} // namespace quillet
