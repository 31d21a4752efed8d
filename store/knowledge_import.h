// The knowledge-base import from a workbook: categories by name, one transaction, progress.
#pragma once

#include "store/workbook_reader.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace quillet {

class DataStore;
class SQLiteConn;

// What the import needs from the knowledge-base manager that runs it. The import calls these
// on its own thread.
class KnowledgeImportOwner {
public:
    virtual ~KnowledgeImportOwner() = default;
    // The CateId for a row's category name, or -1 for an empty name or a failed creation.
    virtual int resolveImportCategory(const std::string& name) = 0;
    // The manager's current category: a CateId, or -1 while the one-click list is shown.
    virtual int currentCategoryId() const = 0;
    // Rows done out of the total: once with 0 before the first row, then after every row.
    // Returning false cancels the import, which then rolls back.
    virtual bool importProgress(int done, int total) {
        (void)done;
        (void)total;
        return true;
    }
    // The import rolled back: categories it created through resolveImportCategory are gone.
    virtual void importRolledBack() {}
};

// The manager's lookup tables of category names: lower-cased name to CateId, and CateId to
// name, kept in step with every change.
class KnowledgeCategoryNames {
public:
    // Rebuilds both tables from " select * from T_Corvel_Knowledge_Cate order by CateId".
    void load(SQLiteConn& conn);
    void clear();
    // The CateId of a name in any letter case, or -1.
    int find(std::string_view name) const;
    const std::string* nameOf(int cateId) const;
    void add(int cateId, const std::string& name);
    void remove(int cateId);
    std::size_t size() const { return names_.size(); }

    // The category of an imported row: the one of that name (in any letter case); otherwise,
    // for a name that is not empty, a new one made with addKnowledgeCategory(name, false) and
    // entered in both tables. -1 for an empty name or a failed creation. `created` tells
    // whether a category was made.
    int resolveImportCategory(DataStore& store, const std::string& name, bool* created = nullptr);

private:
    std::map<std::string, int> idsByLowerName_;
    std::map<int, std::string> names_;
};

// The form names are compared in: letters of the Latin (also full-width), Greek and Cyrillic
// alphabets in lower case, every other character as it is.
std::string lowerCaseName(std::string_view utf8);

// The category name of an imported row: blanks (also the ideographic and no-break spaces)
// removed at both ends, then every line feed and carriage return removed.
std::string importCategoryName(std::string_view cellText);

enum class ImportFailure {
    None,
    Unreadable,    // the workbook cannot be read: see ImportReport::workbook
    DatabaseError, // a statement failed; everything was rolled back
    Cancelled,     // stopped through importProgress; everything was rolled back
};

struct ImportReport {
    int result = -1;
    ImportFailure failure = ImportFailure::None;
    WorkbookReadResult workbook;
    int rowsInFile = 0; // data rows of the used range (the heading row not counted)
    std::string detail; // the database's error text
    // One English line for a failure, e.g. "unknown file type: ...".
    std::string message() const;
};

// Imports the first sheet of the workbook at a UTF-8 path into the knowledge base: row 1 of
// the sheet's used range is the heading row; every later row becomes one item with the used
// range's columns 1, 2 and 3 as question, answer and category name. Returns the number of rows
// imported, 0 for a workbook without sheets, an empty sheet or a store without a database,
// and -1 when the workbook cannot be read or the import failed or was cancelled; then nothing
// at all was written.
int importKnowledgeWorkbook(DataStore& store, const std::string& pathUtf8,
                            KnowledgeImportOwner& owner, ImportReport* report = nullptr);

// An owner for callers without a manager window (the command-line tool, tests): the category
// tables loaded from the store, a fixed current category and an optional progress function.
class StoreImportOwner : public KnowledgeImportOwner {
public:
    explicit StoreImportOwner(DataStore& store, int currentCategoryId = -1);

    int resolveImportCategory(const std::string& name) override;
    int currentCategoryId() const override { return current_; }
    bool importProgress(int done, int total) override;
    void importRolledBack() override;

    void setProgress(std::function<bool(int done, int total)> progress) {
        progress_ = std::move(progress);
    }
    const KnowledgeCategoryNames& names() const { return names_; }
    // Categories made by the import (none after a rollback).
    int categoriesCreated() const { return created_; }

private:
    DataStore& store_;
    int current_;
    KnowledgeCategoryNames names_;
    std::function<bool(int, int)> progress_;
    int created_ = 0;
};

} // namespace quillet
