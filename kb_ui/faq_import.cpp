// The manager's import: read and convert, then one short transaction on its own connection.
#include "kb_ui/faq_import.h"

#include "store/data_store.h"
#include "store/date_time.h"
#include "store/sqlite_conn.h"

#include <memory>

namespace quillet::kb {

namespace {
// The timestamp ?4 is bound once and fills both createdate and updatedate. DelFlag is written as
// 0, and showorder is left out so that the update after the loop can set it.
constexpr const char* kInsertItem =
    "insert into T_Corvel_Knowledge_Info ( "
    "cateid,Title,Content,createdate,updatedate,DelFlag,QuestionPyInfo,ShortPyInfo )  values ( "
    "?1,?2,?3,?4,?4,0,?5,?6 )";
// The new CateId comes back through the returning clause as a one-row result, which write reads
// from column 0.
constexpr const char* kInsertCategory =
    "insert into T_Corvel_Knowledge_Cate ( cateid,name,createdate,updatedate )  values ( "
    "NULL,?1,?2,?2 ) returning CateId";
// How many rows are written between two looks at the cancel flag.
constexpr int kCancelCheckRows = 512;
} // namespace

// The whole sheet is read and every data row converted in memory before write opens the database,
// so cancelling during conversion touches nothing stored. Any exception ends as DatabaseError with
// result -1 and no categories reported.
ImportOutcome KnowledgeImportJob::Run() noexcept {
    ImportOutcome out;
    try {
        SheetCells cells;
        out.workbook = readFirstSheet(workbookPath_, cells);
        if (!out.workbook.ok()) {
            out.failure = ImportFailure::Unreadable;
            return out;
        }
        const int rows = cells.rowCount();
        // Row 1 is taken as the heading, so a sheet of 5 rows gives 4 data rows, and a sheet of 0
        // or 1 rows gives 0.
        out.rowsInFile = rows > 1 ? rows - 1 : 0;
        // total_ is set before the loop so that Total() already holds the count while rows are
        // converted.
        total_ = out.rowsInFile;
        if (!out.workbook.hasSheet || out.rowsInFile == 0) {
            // Result 0 tells an empty workbook apart from a failure, which leaves -1.
            out.result = 0;
            return out;
        }
        std::vector<Row> converted;
        converted.reserve(static_cast<std::size_t>(out.rowsInFile));
        // Sheet rows and columns count from 1 and data starts at row 2, with title, content and
        // category name in columns 1 to 3.
        for (int r = 2; r <= rows; ++r) {
            if (cancel_) {
                out.failure = ImportFailure::Cancelled;
                return out;
            }
            Row row;
            row.title = cells.text(r, 1);
            row.content = cells.text(r, 2);
            row.category = importCategoryName(cells.text(r, 3));
            PinyinFields pinyin = pinyinFieldsOf(row.title, row.content);
            row.pinyinFull = std::move(pinyin.full);
            row.pinyinInitials = std::move(pinyin.initials);
            converted.push_back(std::move(row));
            // done_ counts data rows, so it reads 1 after sheet row 2 and rowsInFile after the
            // last row.
            done_ = r - 1;
            if (onRow) {
                onRow(r - 1, out.rowsInFile);
            }
        }
        cells.clear();
        if (!write(converted, out)) {
            // A false write has not committed, so the categories it recorded were never kept and
            // are not reported.
            out.createdCategories.clear();
            return out;
        }
        out.result = static_cast<int>(converted.size());
    } catch (const std::exception& e) {
        out.failure = ImportFailure::DatabaseError;
        out.detail = e.what();
        out.createdCategories.clear();
        out.result = -1;
    } catch (...) {
        out.failure = ImportFailure::DatabaseError;
        out.createdCategories.clear();
        out.result = -1;
    }
    return out;
}

bool KnowledgeImportJob::write(const std::vector<Row>& rows, ImportOutcome& out) {
    // A connection of its own keeps this transaction apart from the store's connection used on the
    // user-interface thread.
    std::unique_ptr<SQLiteConn> conn = SQLiteConn::open(databaseFile_);
    if (!conn) {
        out.failure = ImportFailure::DatabaseError;
        out.detail = "the database cannot be opened";
        return false;
    }
    try {
        SqlTransaction transaction(*conn);
        // The category names as they stand inside this transaction.
        KnowledgeCategoryNames names;
        // The names are read inside the transaction, and each category created below is added to
        // them, so later rows with the same name reuse it instead of inserting again.
        names.load(*conn);
        SqlStatement insertCategory = conn->compileStatement(kInsertCategory);
        SqlStatement insertItem = conn->compileStatement(kInsertItem);
        const std::string now = nowText();
        int written = 0;
        for (const Row& row : rows) {
            // The flag is read only on every 512th row, counting rows 512, 1024 and so on, because
            // the count is incremented before the test.
            if (++written % kCancelCheckRows == 0 && cancel_) {
                out.failure = ImportFailure::Cancelled;
                return false; // the transaction rolls back
            }
            // A row without a category name skips both the lookup and the insert and goes straight
            // to the fallbacks.
            int cateId = row.category.empty() ? -1 : names.find(row.category);
            if (cateId == -1 && !row.category.empty()) {
                insertCategory.bindText(1, row.category);
                insertCategory.bindText(2, now);
                {
                    // The result lives in its own block, so it is gone before the statement is
                    // rewound and bound again for the next row.
                    SqlQuery made = insertCategory.runQuery();
                    if (!made.atEnd()) {
                        cateId = made.intField(0, -1);
                    }
                }
                insertCategory.rewind();
                // A CateId that is not positive counts as a failed creation, and the row then
                // falls back like one without a category.
                if (cateId > 0) {
                    names.add(cateId, row.category);
                    out.createdCategories.emplace_back(cateId, row.category);
                } else {
                    cateId = -1;
                }
            }
            // The fallbacks are the manager's current category, then CateId 1. For example, while
            // the one-click list is shown (currentCategory_ -1), a row without a category goes to
            // 1.
            if (cateId == -1) {
                cateId = currentCategory_;
            }
            if (cateId == -1) {
                cateId = 1;
            }
            insertItem.bindInt(1, cateId);
            insertItem.bindText(2, row.title);
            insertItem.bindText(3, row.content);
            insertItem.bindText(4, now);
            insertItem.bindText(5, row.pinyinFull);
            insertItem.bindText(6, row.pinyinInitials);
            // Anything but one changed row throws SqlError, which is caught below and fails the
            // whole import.
            if (insertItem.runStatement() != 1) {
                throw SqlError(kSqlWrapperError, "an item was not inserted");
            }
            insertItem.rewind();
        }
        insertItem.finish();
        insertCategory.finish();
        // Every new item's showorder is its id (and rows that never got one get theirs).
        conn->database().runStatement(
            "update T_Corvel_Knowledge_Info set showorder = KnowledgeId where showorder = 0 or "
            "showorder is null");
        // beforeCommit runs with the transaction still open, so a Cancel() made from it is
        // honoured by the check that follows.
        if (beforeCommit) {
            beforeCommit();
        }
        if (cancel_) {
            out.failure = ImportFailure::Cancelled;
            return false;
        }
        transaction.commit();
    } catch (const SqlError& e) {
        out.failure = ImportFailure::DatabaseError;
        out.detail = e.message();
        return false;
    }
    return true;
}

} // namespace quillet::kb
