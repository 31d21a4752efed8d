// The manager's import job: rows, categories, cancel, and the operator's statements on the
// store's connection, which the import never takes with it.
#include "kb_ui/faq_import.h"

#include "support/store_fixture.h"

#include <atomic>
#include <fstream>
#include <thread>

namespace quillet::kb {
namespace {

class FaqImportTest : public test::StoreTest {
protected:
    void SetUp() override {
        start();
        exec("delete from T_Corvel_Knowledge_Info");
        store->loadOneClickReplies();
    }
    std::string csv(const std::string& name, const std::string& body) {
        const std::string file = dir.path() + name;
        std::ofstream(file, std::ios::binary) << body;
        return file;
    }
    KnowledgeImportJob job(const std::string& file, int current = -1) {
        return KnowledgeImportJob(store->databaseFile(), file, current);
    }
    int items() { return scalar("select count(*) from T_Corvel_Knowledge_Info"); }
    int categories() { return scalar("select count(*) from T_Corvel_Knowledge_Cate"); }
};

TEST_F(FaqImportTest, RowsGoToTheirCategoriesMadeOnceInAnyCase) {
    const int current = store->addKnowledgeCategory("current", false);
    const std::string file = csv("a.csv", "问题,答案,分类\n"
                                          "q1,a1,Shipping\n"
                                          "q2,a2, shipping \n"
                                          "It's,a3,\n"
                                          "q4,a4,默认分类\n");
    KnowledgeImportJob j = job(file, current);
    const ImportOutcome out = j.Run();
    ASSERT_EQ(out.result, 4) << static_cast<int>(out.failure) << out.detail;
    EXPECT_EQ(j.Done(), 4);
    EXPECT_EQ(j.Total(), 4);
    ASSERT_EQ(out.createdCategories.size(), 1u);
    const int shipping = out.createdCategories[0].first;
    EXPECT_EQ(out.createdCategories[0].second, "Shipping");
    EXPECT_EQ(text("select group_concat(CateId) from (select CateId from "
                   "T_Corvel_Knowledge_Info order by KnowledgeId)"),
              std::to_string(shipping) + "," + std::to_string(shipping) + "," +
                  std::to_string(current) + ",1");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where showorder <> "
                     "KnowledgeId"),
              0);
    EXPECT_EQ(text("select Title from T_Corvel_Knowledge_Info where Content = 'a3'"), "It's");
    // The store's own connection sees the committed rows at once.
    EXPECT_EQ(items(), 4);
}

TEST_F(FaqImportTest, EmptyCategoryFallsToOneWhileTheOneClickListIsShown) {
    KnowledgeImportJob j = job(csv("b.csv", "h1,h2,h3\nq,a,\n"), -1);
    ASSERT_EQ(j.Run().result, 1);
    EXPECT_EQ(scalar("select CateId from T_Corvel_Knowledge_Info"), 1);
}

TEST_F(FaqImportTest, HeadingOnlyGivesZeroAndAnUnreadableFileMinusOne) {
    EXPECT_EQ(job(csv("h.csv", "问题,答案,分类\n")).Run().result, 0);
    const ImportOutcome bad = job(dir.path() + "missing.xls").Run();
    EXPECT_EQ(bad.result, -1);
    EXPECT_EQ(bad.failure, ImportFailure::Unreadable);
    EXPECT_EQ(items(), 0);
}

TEST_F(FaqImportTest, CancelWhileConvertingOrBeforeCommitWritesNothing) {
    std::string body = "h1,h2,h3\n";
    for (int i = 0; i < 2000; ++i) {
        body += "q" + std::to_string(i) + ",a,NewCat" + std::to_string(i % 3) + "\n";
    }
    const std::string file = csv("big.csv", body);
    const int before = categories();
    {
        KnowledgeImportJob j = job(file);
        j.onRow = [&j](int done, int) {
            if (done == 1000) {
                j.Cancel();
            }
        };
        const ImportOutcome out = j.Run();
        EXPECT_EQ(out.result, -1);
        EXPECT_EQ(out.failure, ImportFailure::Cancelled);
    }
    {
        KnowledgeImportJob j = job(file);
        j.beforeCommit = [&j] { j.Cancel(); };
        const ImportOutcome out = j.Run();
        EXPECT_EQ(out.failure, ImportFailure::Cancelled);
        EXPECT_TRUE(out.createdCategories.empty());
    }
    EXPECT_EQ(items(), 0);
    EXPECT_EQ(categories(), before);
}

// The operator saves an answer while the import runs (once while the workbook is converted,
// once while the import's transaction is open on its own connection); the import then fails.
// Both saves stay, nothing of the import does.
TEST_F(FaqImportTest, OperatorSavesDuringAnImportThatFailsSurvive) {
    std::string body = "h1,h2,h3\n";
    for (int i = 0; i < 300; ++i) {
        body += "q" + std::to_string(i) + ",a,Imported\n";
    }
    KnowledgeImportJob j = job(csv("c.csv", body));
    int savedWhileReading = -1;
    j.onRow = [&](int done, int) {
        if (done == 150) {
            savedWhileReading = store->addKnowledgeItemEx("operator 1", "x", 1, 1);
        }
    };
    std::thread operatorThread;
    std::atomic<int> savedWhileWriting{-2};
    j.beforeCommit = [&] {
        // The user-interface thread stands for the operator; the store's connection waits
        // for the import's lock and must not land inside its transaction.
        operatorThread = std::thread(
            [&] { savedWhileWriting = store->addKnowledgeItemEx("operator 2", "y", 1, 0); });
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        j.Cancel(); // the import fails after the operator's statement has been sent
    };
    const ImportOutcome out = j.Run();
    operatorThread.join();
    EXPECT_EQ(out.result, -1);
    EXPECT_GT(savedWhileReading, 0);
    EXPECT_GT(savedWhileWriting.load(), 0);
    EXPECT_EQ(text("select group_concat(Title) from (select Title from T_Corvel_Knowledge_Info "
                   "order by KnowledgeId)"),
              "operator 1,operator 2");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Cate where name = 'Imported'"), 0);
    ASSERT_EQ(store->oneClickReplies().size(), 1u);
}

} // namespace
} // namespace quillet::kb
