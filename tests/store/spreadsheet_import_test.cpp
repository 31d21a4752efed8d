// The knowledge-base import: every format, categories by name, all or nothing, progress.
#include "spreadsheet_fixtures.h"
#include "store/knowledge_import.h"
#include "store/xml_spreadsheet.h"
#include "support/store_fixture.h"

#include <algorithm>
#include <tuple>

namespace quillet {
namespace {

using test::workbookFixture;

// Each import test starts with no knowledge items but keeps the categories, so tests that count
// categories compare against a count taken first.
class ImportTest : public test::StoreTest {
protected:
    void SetUp() override {
        start();
        exec("delete from T_Corvel_Knowledge_Info");
    }
    int items() { return scalar("select count(*) from T_Corvel_Knowledge_Info"); }
    int categories() { return scalar("select count(*) from T_Corvel_Knowledge_Cate"); }
    // sqlQuote quotes the name for the SQL text, and a name that is not present makes scalar's
    // result the test's problem to catch.
    int categoryId(const std::string& name) {
        return scalar("select CateId from T_Corvel_Knowledge_Cate where Name = " + sqlQuote(name));
    }
    // (title, content, category name) of every item, sorted.
    std::vector<std::tuple<std::string, std::string, std::string>> knowledge() {
        std::vector<std::tuple<std::string, std::string, std::string>> rows;
        SqlQuery q = store->connection()->runQuery(
            "select Title, Content, ifnull(Name, '<none>') as Name from T_Corvel_Knowledge_Info "
            "left join T_Corvel_Knowledge_Cate using (CateId)");
        for (; !q.atEnd(); q.advance()) {
            rows.emplace_back(q.textField("Title"), q.textField("Content"), q.textField("Name"));
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

// Five forms of the same sample must give the same result. The heading row is not imported, which
// leaves eight items and two new categories, with the same derived fields.
TEST_F(ImportTest, SampleImportsTheSameFromEveryFormat) {
    for (const char* name : {"kb_sample.xlsx", "kb_sample.xls", "kb_sample.xml",
                             "kb_sample_gb2312.xml", "kb_sample_gbk.csv"}) {
        SCOPED_TRACE(name);
        exec("delete from T_Corvel_Knowledge_Info");
        // Deleting the two categories the sample creates lets each round count them as new again.
        exec("delete from T_Corvel_Knowledge_Cate where Name in ('售后服务', 'FAQ')");
        StoreImportOwner owner(*store);
        ImportReport report;
        // The return value is the number of items imported, and report.message() explains a
        // failure in the assertion output.
        ASSERT_EQ(importKnowledgeWorkbook(*store, workbookFixture(name), owner, &report), 8)
            << report.message();
        EXPECT_EQ(items(), 8);
        // A new category is made once and reused in any letter case and after its line
        // break and blanks are gone.
        EXPECT_EQ(owner.categoriesCreated(), 2);
        // The sample names 售后服务 five times, once split by a line break. FAQ appears twice, once as
        // lowercase "faq" padded with a full-width space and a blank.
        EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where CateId = " +
                         std::to_string(categoryId("售后服务"))),
                  5);
        EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where CateId = " +
                         std::to_string(categoryId("FAQ"))),
                  2);
        // Without a current category (the one-click list) an empty category cell means 1.
        EXPECT_EQ(
            scalar("select CateId from T_Corvel_Knowledge_Info where Title = '没有分类的问题'"), 1);
        // Every imported item's showorder is expected to equal its KnowledgeId.
        EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where showorder <> "
                         "KnowledgeId"),
                  0);
        EXPECT_EQ(
            text("select Content from T_Corvel_Knowledge_Info where Title = 'It''s a ''quote'''"),
            "He said \"hi\" & <left>");
        // For this row, QuestionPyInfo is expected to be "jiage" followed by the answer "3.14",
        // and ShortPyInfo only "jg".
        EXPECT_EQ(text("select QuestionPyInfo || '|' || ShortPyInfo from T_Corvel_Knowledge_Info "
                       "where Title = '价格'"),
                  "jiage3.14|jg");
    }
}

// With a current category given to the owner, the empty category cell lands there. The existing
// lowercase "faq" takes both FAQ spellings, so only 售后服务 is created.
TEST_F(ImportTest, EmptyCategoryGoesToTheCurrentCategoryAndExistingNamesMatchInAnyCase) {
    const int current = store->addKnowledgeCategory("当前分类", false);
    const int faq = store->addKnowledgeCategory("faq", false);
    const int before = categories();
    StoreImportOwner owner(*store, current);
    ASSERT_EQ(importKnowledgeWorkbook(*store, workbookFixture("kb_sample.csv"), owner), 8);
    EXPECT_EQ(scalar("select CateId from T_Corvel_Knowledge_Info where Title = '没有分类的问题'"),
              current);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where CateId = " +
                     std::to_string(faq)),
              2);
    EXPECT_EQ(categories(), before + 1); // only 售后服务 is new
    // names() maps a category name to its id, and it answers -1 for a name it does not know, as
    // the rolled-back case below shows.
    EXPECT_EQ(owner.names().find("售后服务"), categoryId("售后服务"));
}

// kb_offset.xlsx still yields its two rows. A workbook with only a heading row, a blank one, or
// one without any sheet imports nothing and returns 0, not -1.
TEST_F(ImportTest, UsedRangeOffsetAndEmptyWorkbooks) {
    StoreImportOwner owner(*store);
    EXPECT_EQ(importKnowledgeWorkbook(*store, workbookFixture("kb_offset.xlsx"), owner), 2);
    EXPECT_EQ(text("select group_concat(Title || '=' || Content, ';') from "
                   "T_Corvel_Knowledge_Info"),
              "Q1=A1;Q2=A2");
    for (const char* name : {"kb_heading_only.xls", "kb_blank.xlsx", "kb_blank.xml"}) {
        EXPECT_EQ(importKnowledgeWorkbook(*store, workbookFixture(name), owner), 0) << name;
    }
    const std::string noSheets = dir.file("none.xml");
    test::writeBytes(noSheets,
                     "<?xml version=\"1.0\"?>"
                     "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"/>");
    EXPECT_EQ(importKnowledgeWorkbook(*store, noSheets, owner), 0);
    // The zero-row imports added nothing, so the two items from kb_offset.xlsx are all there is.
    EXPECT_EQ(items(), 2);
}

TEST_F(ImportTest, AFailedOrCancelledImportLeavesTheKnowledgeBaseAsItWas) {
    store->addKnowledgeItemEx("kept", "answer", 1, 0);
    const auto before = knowledge();
    const int categoriesBefore = categories();
    const auto unchanged = [&](const char* what) {
        EXPECT_EQ(knowledge(), before) << what;
        EXPECT_EQ(categories(), categoriesBefore) << what;
    };

    StoreImportOwner owner(*store);
    ImportReport report;
    // -1 is the failure return, and report.failure together with report.workbook.error says why.
    EXPECT_EQ(importKnowledgeWorkbook(*store, workbookFixture("kb_password.xls"), owner, &report),
              -1);
    EXPECT_EQ(report.failure, ImportFailure::Unreadable);
    EXPECT_EQ(report.workbook.error, WorkbookError::PasswordProtected);
    unchanged("password");

    // The database refuses the fifth row: the four before it and their new categories go too.
    exec("create trigger refuse before insert on T_Corvel_Knowledge_Info when new.Title = "
         "'没有分类的问题' begin select raise(abort, 'refused'); end");
    EXPECT_EQ(importKnowledgeWorkbook(*store, workbookFixture("kb_sample.xlsx"), owner, &report),
              -1);
    EXPECT_EQ(report.failure, ImportFailure::DatabaseError);
    EXPECT_NE(report.detail.find("refused"), std::string::npos);
    unchanged("refused row");
    EXPECT_EQ(owner.names().find("售后服务"), -1); // the rolled-back category is forgotten
    exec("drop trigger refuse");

    int calls = 0;
    // The callback returns false once done reaches 3, on its fourth call (done 0, 1, 2, 3). That
    // cancels the import, and none of the rows before it stays.
    owner.setProgress([&](int done, int) { return ++calls, done < 3; });
    EXPECT_EQ(importKnowledgeWorkbook(*store, workbookFixture("kb_sample.xml"), owner, &report),
              -1);
    EXPECT_EQ(report.failure, ImportFailure::Cancelled);
    EXPECT_EQ(calls, 4);
    unchanged("cancelled");

    // The connection is usable afterwards: the same import now goes through.
    owner.setProgress(nullptr);
    // Clearing the callback with nullptr lets the same import run to the end.
    EXPECT_EQ(importKnowledgeWorkbook(*store, workbookFixture("kb_sample.xml"), owner), 8);
}

// The callback runs once with done 0 before the first row and then once per row, so eight rows
// give nine calls, each with total 8.
TEST_F(ImportTest, ProgressCountsEveryRowAgainstTheTotal) {
    StoreImportOwner owner(*store);
    std::vector<std::pair<int, int>> seen;
    owner.setProgress([&](int done, int total) {
        seen.emplace_back(done, total);
        return true;
    });
    ASSERT_EQ(importKnowledgeWorkbook(*store, workbookFixture("kb_sample.xls"), owner), 8);
    ASSERT_EQ(seen.size(), 9u);
    for (int i = 0; i <= 8; ++i) {
        EXPECT_EQ(seen[static_cast<std::size_t>(i)], std::make_pair(i, 8));
    }
}

// Items with quotes, line breaks, characters outside GB2312, and an empty title or answer must
// come back from the .xls export unchanged. They are compared as sorted (title, content, category)
// triples.
TEST_F(ImportTest, ExportThenImportGivesBackTitlesAnswersAndCategories) {
    // Only category 1 is kept, so after the import the categories are exactly those recreated from
    // the file.
    exec("delete from T_Corvel_Knowledge_Cate where CateId > 1");
    const int a = store->addKnowledgeCategory("售后 服务", false);
    const int b = store->addKnowledgeCategory("O'Neil \"FAQ\"", false);
    const std::vector<std::tuple<std::string, std::string, int>> added = {
        {"如何退货？", "7天内\n无理由退货", a},
        {"It's 'quoted'", "say \"hi\"", b},
        {"表情 \xF0\x9F\x98\x80", "生僻字 \xF0\xA0\xAE\xB7", a},
        {"", "no question", b},
        {"   spaced   ", "", a},
    };
    for (const auto& [title, content, cate] : added) {
        ASSERT_GT(store->addKnowledgeItemEx(title, content, cate, 0), 0);
    }
    // The snapshot is captured before the delete, and the import must reproduce it exactly.
    const auto exported = knowledge();
    const std::string file = dir.file("知识库.xls");
    ASSERT_TRUE(exportKnowledgeBase(*store, file));

    exec("delete from T_Corvel_Knowledge_Info");
    exec("delete from T_Corvel_Knowledge_Cate where CateId > 1");
    StoreImportOwner owner(*store);
    ImportReport report;
    ASSERT_EQ(importKnowledgeWorkbook(*store, file, owner, &report), 5) << report.message();
    EXPECT_EQ(knowledge(), exported);
}

// Blanks at both ends are trimmed, including the full-width space and tabs, then CR and LF inside
// are removed, so "售后\r\n服务" joins up. Inner spaces stay.
TEST(ImportCategoryName, TrimsBlanksThenDropsLineBreaks) {
    const std::pair<const char*, const char*> cases[] = {
        {"  售后服务  ", "售后服务"},
        {"售后\r\n服务", "售后服务"},
        {"\xE3\x80\x80 FAQ\t\n", "FAQ"},
        {"a b", "a b"},
        {"\r\n", ""},
        {"", ""},
    };
    for (const auto& [cell, name] : cases) {
        EXPECT_EQ(importCategoryName(cell), name) << cell;
    }
    // lowerCaseName folds Latin, full-width, accented, Greek and Cyrillic letters and leaves
    // Chinese unchanged.
    EXPECT_EQ(lowerCaseName("FAQ Ａｂ ÄÖ Ωσ Дом 售后"), "faq ａｂ äö ωσ дом 售后");
}

} // namespace
} // namespace quillet
