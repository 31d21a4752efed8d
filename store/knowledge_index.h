// In-memory index of the knowledge items' search fields, kept in step with the database.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace quillet {

class SQLiteConn;

// Answers the keyword search of the knowledge items without reading every row.
//
// Each item keeps its Title and Content as UTF-16 (ASCII letters folded to lower case), its
// ShortPyInfo as bytes, and its QuestionPyInfo only when it is not the pinyin of its title
// and content (it almost always is; it is then "derived" and not kept).
//
// The kept texts carry posting lists of character n-grams, taken per field so no n-gram spans
// two fields: every ASCII character, pair and triple (exact), other characters hashed into
// buckets. A keyword's candidates are the items in all of its n-grams' lists; keywords of up
// to three ASCII characters need nothing more, longer ones are verified against the texts.
//
// A derived pinyin is the characters' own pinyin one after another, so it is searched through
// them: a posting list per character pinyin ("zhong"), and hashed links from a character's
// pinyin to the first letter of the next one's. A keyword inside one character's pinyin
// matches exactly the items in those lists; one that runs across characters must find each
// piece and the first link, and the few candidates left are verified.
//
// The matching items come out in the search's order: most used first, never used last, ties
// by KnowledgeId.
//
// Before every search the index catches up with the database. Writes on its own connection are
// reported row by row by SQLite's update hook and read again. A rebuild from the whole table
// follows a write by another connection ("PRAGMA data_version"), a change of the schema
// ("PRAGMA schema_version"), a write the hook does not report (a "delete from" without a where
// clause shows as a difference between the connection's change count and the rows reported),
// an update of a row that did not exist (a row given a new KnowledgeId is reported under the
// new one only), a rolled-back transaction that wrote items, and a read that failed. Rows
// deleted silently by "or replace" on a unique index other than KnowledgeId's would not be
// seen; the table has no such index.
class KnowledgeIndex {
public:
    // Attaches to the connection (its hooks); the connection must outlive the index.
    explicit KnowledgeIndex(SQLiteConn& conn);
    KnowledgeIndex(const KnowledgeIndex&) = delete;
    KnowledgeIndex& operator=(const KnowledgeIndex&) = delete;
    ~KnowledgeIndex();

    // The ids of the matching items in the search's order. False when the keyword is not
    // valid UTF-8 or holds a NUL character: the caller then scans the table itself.
    bool search(std::string_view keyword, std::vector<int>& ids);

    struct Stats {
        std::size_t items = 0;
        std::size_t memoryBytes = 0; // everything the index holds
        std::size_t textBytes = 0;   // the four search fields of every item, as stored
        std::size_t fullBuilds = 0;  // times the whole index was read from the database
    };
    // Catches up with the database first.
    Stats stats();

private:
    struct Item {
        int id = 0;
        long long clicks = -1;
        std::uint32_t unitOffset = 0; // title then content in units_
        std::uint32_t titleLength = 0;
        std::uint32_t contentLength = 0;
        std::uint32_t byteOffset = 0; // ShortPyInfo then a kept QuestionPyInfo in bytes_
        std::uint32_t shortLength = 0;
        std::uint32_t pinyinLength = 0;
        std::uint32_t textBytes = 0; // the four fields as stored
        std::uint8_t flags = 0;
    };
    struct Row; // one row as read from the table
    struct Change {
        long long rowid;
        bool update; // an update: the row may also have been given a new KnowledgeId
        bool removed;
    };
    struct Posting {
        std::vector<std::uint32_t> slots; // ascending, while sparse
        std::vector<std::uint64_t> bits;  // once dense
        std::uint32_t count = 0;
        std::uint32_t stamp = 0; // the last item that saw it (n-grams)
        bool dense = false;
    };

    // catching up
    void sync();
    void rebuild();
    void applyRow(long long rowid, bool keepOrder);
    bool movedRows(const std::vector<Change>& changes) const;
    void retryLater();
    void attachHooks();
    void detachHooks();
    static void onUpdateHook(void* self, int op, const char* db, const char* table,
                             long long rowid);
    static void onRollback(void* self);
    long long pragma(sqlite3_stmt* statement);

    // items
    Item makeItem(const Row& row, std::u16string& units, std::string& bytes);
    std::uint32_t addItem(const Row& row, bool appending);
    void removeSlot(std::uint32_t slot);
    bool sameTexts(const Item& item, const Item& fresh, const std::u16string& units,
                   const std::string& bytes) const;
    void compactIfWasteful();
    std::u16string_view titleOf(const Item& item) const;
    std::u16string_view contentOf(const Item& item) const;
    std::string_view shortOf(const Item& item) const;
    std::string_view keptPinyinOf(const Item& item) const;
    // The pinyin made from the title and content units, or false when a unit has none.
    bool derivedPinyin(std::u16string_view title, std::u16string_view content, std::string& out);
    std::uint16_t segmentOf(char16_t unit);

    // n-grams
    void nextStamp();
    template <class Visit> void forEachGram(const Item& item, Visit visit);
    template <class Visit> void forEachSegment(const Item& item, Visit visit);
    template <class Visit> void forEachLink(const Item& item, Visit visit);
    Posting& gramPosting(std::uint32_t gram);
    Posting& segmentPosting(std::uint16_t segment);
    void postingAdd(Posting& posting, std::uint32_t slot, bool appending);
    void postingRemove(Posting& posting, std::uint32_t slot);
    void densify(Posting& posting);
    void sparsify(Posting& posting);
    bool postingHas(const Posting& posting, std::uint32_t slot) const;

    // ordering
    bool before(std::uint32_t a, std::uint32_t b) const;
    void orderInsert(std::uint32_t slot);
    void orderErase(std::uint32_t slot);
    void resort();

    // searching
    bool textsContain(const Item& item, std::string_view keyword, std::u16string_view units) const;
    void searchTexts(std::u16string_view units, std::string_view folded,
                     std::vector<std::uint64_t>& hits) const;
    void searchPinyin(std::string_view keyword, std::vector<std::uint64_t>& hits) const;
    bool pinyinContains(const Item& item, std::string_view keyword,
                        const std::uint8_t* startsByUnit) const;

    sqlite3* db_;
    sqlite3_stmt* dataVersion_ = nullptr;
    sqlite3_stmt* schemaVersion_ = nullptr;
    sqlite3_stmt* readRow_ = nullptr;
    std::mutex mutex_; // one search or catch-up at a time

    // What the hooks report (under pendingMutex_; the hooks run inside SQLite's calls).
    std::mutex pendingMutex_;
    std::vector<Change> pending_; // rows to read again, in the order written
    std::size_t uncommitted_ = 0; // rows of the table written, perhaps in an open transaction
    long long reportedChanges_ = 0;
    bool rebuildNeeded_ = true;

    // Where the index stands.
    long long seenDataVersion_ = 0;
    long long seenSchemaVersion_ = 0;
    long long seenTotalChanges_ = 0;
    long long seenReported_ = 0;
    std::size_t fullBuilds_ = 0;

    std::vector<Item> items_;
    std::vector<std::uint32_t> freeSlots_;
    std::unordered_map<int, std::uint32_t> slotOf_;
    std::vector<std::uint32_t> order_; // live slots in the search's order
    std::u16string units_;
    std::string bytes_;
    std::size_t liveUnits_ = 0;
    std::size_t liveBytes_ = 0;
    std::size_t textBytes_ = 0;

    std::vector<std::int32_t> postingOf_; // gram -> index into postings_, -1 when none
    std::vector<Posting> postings_;
    std::vector<Posting> segmentPostings_; // character pinyin -> items with a derived pinyin
    std::vector<std::uint32_t> segmentStamp_;
    std::vector<Posting> linkPostings_; // a character's pinyin and the next one's first letter
    std::vector<std::uint32_t> linkStamp_;
    std::uint32_t stamp_ = 0;

    // Pinyin of single characters: unit -> segment, segment texts.
    std::vector<std::uint16_t> segmentOfUnit_;
    std::vector<std::string> segments_;
    std::unordered_map<std::string, std::uint16_t> segmentIds_;

    // Reused buffers.
    std::u16string scratchUnits_;
    std::u16string scratchGramUnits_;
    std::string scratchBytes_;
    std::string scratchPinyin_;
};

} // namespace quillet
