// The rows an import stores: the same pinyin, order and dates as an item added by hand, also
// for text that code page 936 cannot hold.
#include "store/knowledge_import.h"
#include "support/store_fixture.h"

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

} // namespace
} // namespace quillet
