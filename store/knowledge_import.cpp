// Imports knowledge items from a workbook's first sheet in one transaction.
#include "store/knowledge_import.h"

#include "platform/text.h"
#include "store/data_store.h"
#include "store/date_time.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace quillet {

// ---------------------------------------------------------------- category names

namespace {
char32_t lowerCase(char32_t c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7) || // Latin, Latin-1
        (c >= 0x391 && c <= 0x3AB && c != 0x3A2) ||                        // Greek
        (c >= 0x410 && c <= 0x42F)) {                                      // Cyrillic
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F) { // Cyrillic Ѐ to Џ
        return c + 0x50;
    }
    if (c >= 0xFF21 && c <= 0xFF3A) { // full-width Ａ to Ｚ
        return c + 0x20;
    }
    return c;
}

bool isBlank(char32_t c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0xA0 ||
           c == 0x3000;
}
} // namespace

std::string lowerCaseName(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::size_t start = pos;
        const char32_t c = nextCodePoint(utf8, pos);
        const char32_t lower = lowerCase(c);
        if (lower == c) {
            out.append(utf8.substr(start, pos - start)); // also keeps bytes that are not UTF-8
        } else {
            appendUtf8(out, lower);
        }
    }
    return out;
}

std::string importCategoryName(std::string_view cellText) {
    // Blanks at both ends first: the name runs from the first character that is not blank to
    // the end of the last one.
    std::size_t begin = cellText.size();
    std::size_t end = 0;
    for (std::size_t pos = 0; pos < cellText.size();) {
        const std::size_t start = pos;
        if (!isBlank(nextCodePoint(cellText, pos))) {
            begin = std::min(begin, start);
            end = pos;
        }
    }
    // Then every line break inside.
    std::string name;
    for (std::size_t i = begin; i < end; ++i) {
        if (cellText[i] != '\r' && cellText[i] != '\n') {
            name += cellText[i];
        }
    }
    return name;
}

void KnowledgeCategoryNames::clear() {
    idsByLowerName_.clear();
    names_.clear();
}

void KnowledgeCategoryNames::load(SQLiteConn& conn) {
    clear();
    SqlQuery q = conn.runQuery(" select * from T_Corvel_Knowledge_Cate order by CateId");
    while (!q.atEnd()) {
        add(q.intField("CateId"), q.textField("Name"));
        q.advance();
    }
}

int KnowledgeCategoryNames::find(std::string_view name) const {
    const auto it = idsByLowerName_.find(lowerCaseName(name));
    return it == idsByLowerName_.end() ? -1 : it->second;
}

const std::string* KnowledgeCategoryNames::nameOf(int cateId) const {
    const auto it = names_.find(cateId);
    return it == names_.end() ? nullptr : &it->second;
}

void KnowledgeCategoryNames::add(int cateId, const std::string& name) {
    // Two categories may share a name in different cases: the first one keeps the name.
    idsByLowerName_.emplace(lowerCaseName(name), cateId);
    names_[cateId] = name;
}

void KnowledgeCategoryNames::remove(int cateId) {
    const auto it = names_.find(cateId);
    if (it == names_.end()) {
        return;
    }
    const auto byName = idsByLowerName_.find(lowerCaseName(it->second));
    if (byName != idsByLowerName_.end() && byName->second == cateId) {
        idsByLowerName_.erase(byName);
    }
    names_.erase(it);
}

int KnowledgeCategoryNames::resolveImportCategory(DataStore& store, const std::string& name,
                                                  bool* created) {
    if (created) {
        *created = false;
    }
    if (name.empty()) {
        return -1;
    }
    const int found = find(name);
    if (found != -1) {
        return found;
    }
    const int id = store.addKnowledgeCategory(name, false);
    if (id < 0) {
        return -1;
    }
    add(id, name);
    if (created) {
        *created = true;
    }
    return id;
}

// ---------------------------------------------------------------- the import

std::string ImportReport::message() const {
    switch (failure) {
    case ImportFailure::None:
        return "imported " + std::to_string(result) + " rows";
    case ImportFailure::Unreadable:
        return describeWorkbookError(workbook);
    case ImportFailure::DatabaseError:
        return "the database refused the import, so nothing was imported" +
               (detail.empty() ? std::string() : " (" + detail + ")");
    case ImportFailure::Cancelled:
        return "the import was cancelled, so nothing was imported";
    }
    return {};
}

namespace {
// New rows get the id SQLite would choose, one above the largest, named in the statement so
// that the item's showorder, which is its own id, is written with the row rather than by a
// second statement. Whether the row went in is told by this statement's own result, so a
// statement that another thread runs on the shared connection cannot mislead it; an id that
// such a statement took in the meantime is refused (SQLITE_CONSTRAINT) and the next free one
// is asked for.
constexpr const char* kInsertItem =
    "insert into T_Corvel_Knowledge_Info ( "
    "KnowledgeId,cateid,Title,Content,createdate,updatedate,DelFlag,QuestionPyInfo,ShortPyInfo,"
    "showorder )  values ( ?7,?1,?2,?3,?4,?4,0,?5,?6,?7 )";
constexpr const char* kNextItemId =
    "select ifnull(max(KnowledgeId), 0) + 1 from T_Corvel_Knowledge_Info";
constexpr int kSqliteConstraint = 19;

// The date and time text of now, formatted again only when the second changes. The second is
// read from the system clock: time() also works out daylight saving on every call, which under
// Wine reads the time zone file twice per row.
class ClockText {
public:
    const std::string& now() {
        const long long second = std::chrono::duration_cast<std::chrono::seconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count();
        if (text_.empty() || second != second_) {
            second_ = second;
            text_ = nowText();
        }
        return text_;
    }

private:
    long long second_ = 0;
    std::string text_;
};
} // namespace

int importKnowledgeWorkbook(DataStore& store, const std::string& pathUtf8,
                            KnowledgeImportOwner& owner, ImportReport* report) {
    ImportReport local;
    ImportReport& rep = report ? *report : local;
    rep = ImportReport();

    SheetCells cells;
    rep.workbook = readFirstSheet(pathUtf8, cells);
    if (!rep.workbook.ok()) {
        rep.failure = ImportFailure::Unreadable;
        return rep.result = -1;
    }
    const int rows = cells.rowCount();
    rep.rowsInFile = rows > 1 ? rows - 1 : 0;
    SQLiteConn* conn = store.connection();
    if (!rep.workbook.hasSheet || !conn || rep.rowsInFile == 0) {
        return rep.result = 0;
    }
    const int total = rep.rowsInFile;

    int n = 0;
    bool cancelled = false;
    try {
        SqlTransaction transaction(*conn);
        SqlStatement insert = conn->compileStatement(kInsertItem);
        int nextId = conn->runScalar(kNextItemId);
        ClockText clock;
        cancelled = !owner.importProgress(0, total);
        for (int r = 2; r <= rows && !cancelled; ++r) {
            const std::string& title = cells.text(r, 1);
            const std::string& content = cells.text(r, 2);
            int cateId = owner.resolveImportCategory(importCategoryName(cells.text(r, 3)));
            if (cateId == -1) {
                cateId = owner.currentCategoryId();
            }
            if (cateId == -1) {
                cateId = 1;
            }
            const PinyinFields pinyin = pinyinFieldsOf(title, content);
            insert.bindInt(1, cateId);
            // The texts stay put until the row is written: the cells, the clock's text and
            // this row's pinyin.
            insert.bindKeptText(2, title);
            insert.bindKeptText(3, content);
            insert.bindKeptText(4, clock.now());
            insert.bindKeptText(5, pinyin.full);
            insert.bindKeptText(6, pinyin.initials);
            for (int attempt = 0;; ++attempt) {
                if (nextId <= 0) {
                    throw SqlError(kSqlWrapperError, "no id for a new item");
                }
                insert.bindInt(7, nextId);
                try {
                    insert.runStatement();
                    break;
                } catch (const SqlError& e) {
                    if ((e.code() & 0xFF) != kSqliteConstraint || attempt >= 3) {
                        throw;
                    }
                    nextId = conn->runScalar(kNextItemId);
                }
            }
            nextId = nextId < std::numeric_limits<int>::max() ? nextId + 1 : 0;
            ++n;
            cancelled = !owner.importProgress(n, total);
        }
        if (!cancelled) {
            insert.finish();
            transaction.commit();
        }
    } catch (const SqlError& e) {
        rep.failure = ImportFailure::DatabaseError;
        rep.detail = e.message();
        owner.importRolledBack();
        return rep.result = -1;
    }
    if (cancelled) {
        rep.failure = ImportFailure::Cancelled;
        owner.importRolledBack();
        return rep.result = -1;
    }
    conn->runStatement(
        "update T_Corvel_Knowledge_Info set showorder = KnowledgeId where showorder = 0");
    return rep.result = n;
}

// ---------------------------------------------------------------- StoreImportOwner

StoreImportOwner::StoreImportOwner(DataStore& store, int currentCategoryId)
    : store_(store), current_(currentCategoryId) {
    if (SQLiteConn* conn = store_.connection()) {
        names_.load(*conn);
    }
}

int StoreImportOwner::resolveImportCategory(const std::string& name) {
    bool created = false;
    const int id = names_.resolveImportCategory(store_, name, &created);
    created_ += created ? 1 : 0;
    return id;
}

bool StoreImportOwner::importProgress(int done, int total) {
    return !progress_ || progress_(done, total);
}

void StoreImportOwner::importRolledBack() {
    created_ = 0;
    names_.clear();
    if (SQLiteConn* conn = store_.connection()) {
        names_.load(*conn);
    }
}

} // namespace quillet
