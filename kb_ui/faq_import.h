// The knowledge manager's import, run on its worker thread: the workbook is read and every row
// converted first (the long part, with progress and cancel), then written in one short
// transaction on a connection of the worker's own. Nothing the user-interface thread runs on
// the store's connection ever joins that transaction, and a rollback takes nothing of it.
#pragma once

#include "store/knowledge_import.h"

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace quillet::kb {

struct ImportOutcome {
    // Rows imported, 0 for a workbook without sheets or data rows, -1 on failure or cancel.
    int result = -1;
    ImportFailure failure = ImportFailure::None;
    WorkbookReadResult workbook;
    int rowsInFile = 0;
    std::string detail;
    // Categories the import made, for the manager's list (CateId, name).
    std::vector<std::pair<int, std::string>> createdCategories;
};

class KnowledgeImportJob {
public:
    // The store's database file, the workbook (UTF-8 paths) and the manager's current category
    // (-1 while the one-click list is shown).
    KnowledgeImportJob(std::string databaseFile, std::string workbookPath, int currentCategory)
        : databaseFile_(std::move(databaseFile)), workbookPath_(std::move(workbookPath)),
          currentCategory_(currentCategory) {}

    // Runs the whole import on the calling thread. Never throws.
    ImportOutcome Run() noexcept;

    // From any thread: the import stops at the next row and rolls back.
    void Cancel() { cancel_ = true; }
    bool Cancelled() const { return cancel_; }
    // Rows read and converted so far, of the data rows in the sheet (0 of 0 while the file is
    // being read).
    int Done() const { return done_; }
    int Total() const { return total_; }

    // For tests: called after every converted row (on the import's thread), and once after the
    // rows are written, before the commit.
    std::function<void(int done, int total)> onRow;
    std::function<void()> beforeCommit;

private:
    struct Row {
        std::string title;
        std::string content;
        std::string category;
        std::string pinyinFull;
        std::string pinyinInitials;
    };
    bool write(const std::vector<Row>& rows, ImportOutcome& out);

    std::string databaseFile_;
    std::string workbookPath_;
    int currentCategory_;
    std::atomic<bool> cancel_{false};
    std::atomic<int> done_{0};
    std::atomic<int> total_{0};
};

} // namespace quillet::kb
