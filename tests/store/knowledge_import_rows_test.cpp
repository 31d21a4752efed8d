// The rows an import stores: the same pinyin, order and dates as an item added by hand, also
// for text that code page 936 cannot hold.
#include "store/knowledge_import.h"
#include "support/store_fixture.h"

#include <vector>

namespace quillet {
namespace {

class ImportedRowsTest : public test::StoreTest {};

TEST_F(ImportedRowsTest, EachRowIsStoredAsTheManagerStoresAnItem) {
    start();
    exec("delete from T_Corvel_Knowledge_Info");
    struct Row {
        std::string title;
        std::string content;
        const char* pinyin;   // QuestionPyInfo
        const char* initials; // ShortPyInfo
    };
    const Row rows[] = {
        {"退货😀𠀀", "请在7天内", "tuihuo??qingzai7tiannei", "th"},
        // 丂 (0x81 0x40) is no GB2312 pair: its lead byte goes and "@" stays; € (0x80) goes;
        // · is GB2312 without a syllable.
        {"Hello 客服", "丂€·", "hello kefu@?", "kf"},
        {"𠀀𠀁𠀂", "😀🙂", "?????", ""},
        {"发货时间", "一般24小时内发货", "fahuoshijianyiban24xiaoshineifahuo", "fhsj"},
    };
    std::string csv = "问题,答案,分类\r\n";
    for (const Row& r : rows) {
        csv += r.title + "," + r.content + ",导入\r\n";
    }
    test::writeBytes(dir.file("rows.csv"), csv);
    StoreImportOwner owner(*store);
    ASSERT_EQ(importKnowledgeWorkbook(*store, dir.file("rows.csv"), owner), 4);

    for (const Row& r : rows) {
        SCOPED_TRACE(r.title);
        const std::string where = " from T_Corvel_Knowledge_Info where Title = '" + r.title + "'";
        EXPECT_EQ(text("select Content" + where), r.content);
        EXPECT_EQ(text("select QuestionPyInfo" + where), r.pinyin);
        EXPECT_EQ(text("select ShortPyInfo" + where), r.initials);
        EXPECT_EQ(scalar("select showorder = KnowledgeId" + where), 1);
        EXPECT_EQ(scalar("select createdate = updatedate and length(createdate) = 19" + where), 1);
        EXPECT_EQ(text("select Name from T_Corvel_Knowledge_Cate where CateId = (select CateId" +
                       where + ")"),
                  "导入");
        // The same fields as the manager's own add.
        const PinyinFields fields = pinyinFieldsOf(r.title, r.content);
        EXPECT_EQ(fields.full, r.pinyin);
        EXPECT_EQ(fields.initials, r.initials);
    }
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where DelFlag = 0"), 4);
}

// The manager's own statements run on the same connection while an import is under way (the
// import runs on a worker): an item added in between takes the id the import was about to use.
class AddsBetweenRows : public StoreImportOwner {
public:
    explicit AddsBetweenRows(DataStore& store) : StoreImportOwner(store), store_(store) {}
    int resolveImportCategory(const std::string& name) override {
        added.push_back(store_.addKnowledgeItemEx("手工添加", "内容", 1, 0));
        return StoreImportOwner::resolveImportCategory(name);
    }
    std::vector<int> added;

private:
    DataStore& store_;
};

TEST_F(ImportedRowsTest, ItemsAddedDuringTheImportKeepTheirIdsAndTheImportGoesOn) {
    start();
    test::writeBytes(dir.file("rows.csv"), "问题,答案\r\n甲,一\r\n乙,二\r\n丙,三\r\n");
    const int before = scalar("select count(*) from T_Corvel_Knowledge_Info");
    AddsBetweenRows owner(*store);
    ASSERT_EQ(importKnowledgeWorkbook(*store, dir.file("rows.csv"), owner), 3);
    ASSERT_EQ(owner.added.size(), 3u);
    for (const int id : owner.added) {
        EXPECT_GT(id, 0);
        EXPECT_EQ(text("select Title from T_Corvel_Knowledge_Info where KnowledgeId = " +
                       std::to_string(id)),
                  "手工添加");
    }
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info"), before + 6);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Knowledge_Info where showorder = KnowledgeId"),
              before + 6);
    // Rows in sheet order, each after the item added just before it.
    EXPECT_LT(scalar("select KnowledgeId from T_Corvel_Knowledge_Info where Title = '甲'"),
              scalar("select KnowledgeId from T_Corvel_Knowledge_Info where Title = '乙'"));
    EXPECT_GT(scalar("select KnowledgeId from T_Corvel_Knowledge_Info where Title = '丙'"),
              owner.added[2]);
}

} // namespace
} // namespace quillet
