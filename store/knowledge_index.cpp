// In-memory index of the knowledge items' search fields, kept in step with the database.
#include "store/knowledge_index.h"

#include "platform/text.h"
#include "store/pinyin.h"
#include "store/sqlite_conn.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <sqlite3.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace quillet {

namespace {

// Only changes to this table in the main database are queued by the update hook. Changes to every
// other table only add to the reported total.
constexpr const char* kTable = "T_Corvel_Knowledge_Info";
// Column order matters: Row reads the id from column 0, the four search texts from columns 1 to 4
// and ClickNum from column 5. applyRow appends a where clause to this text to read a single row.
constexpr const char* kSelect =
    "select KnowledgeId, Title, Content, ShortPyInfo, QuestionPyInfo, ClickNum from "
    "T_Corvel_Knowledge_Info";

// Item flags: which fields are NULL (they match nothing, not even an empty keyword), whether
// QuestionPyInfo is the pinyin of the title and content, and whether the slot is in use.
constexpr std::uint8_t kTitleNull = 1;
constexpr std::uint8_t kContentNull = 2;
constexpr std::uint8_t kShortNull = 4;
constexpr std::uint8_t kPinyinNull = 8;
constexpr std::uint8_t kPinyinDerived = 16;
// removeSlot clears kLive along with every other flag. resort and compactIfWasteful skip slots
// that lack it.
constexpr std::uint8_t kLive = 32;
// An item whose four fields are all NULL is left out even of the empty keyword's result in search.
constexpr std::uint8_t kAllNull = kTitleNull | kContentNull | kShortNull | kPinyinNull;

// The n-gram numbering: ASCII characters, other characters hashed into buckets, ASCII pairs,
// ASCII triples over a 37-letter alphabet (a-z, 0-9, anything else).
constexpr std::uint32_t kBuckets = 512;
// Gram numbers: 0..127 is one ASCII unit; 128..639 is one non-ASCII unit by bucket; 640..17023 is
// an ordered ASCII pair (first unit times 128 plus second); 17024..67676 is a triple. kGrams,
// 67677, is the size rebuild gives postingOf_.
constexpr std::uint32_t kUniAscii = 0;
constexpr std::uint32_t kUniOther = 128;
constexpr std::uint32_t kPairs = kUniOther + kBuckets;
constexpr std::uint32_t kTriples = kPairs + 128 * 128;
constexpr std::uint32_t kGrams = kTriples + 37 * 37 * 37;

// Links: a character's pinyin and the first letter of the next character's pinyin, hashed.
constexpr std::uint32_t kLinkBuckets = 1024;

// Multiplies both inputs, mixes them and keeps the top 10 of the 32 bits, so a link falls in
// 0..1023, one of kLinkBuckets. Different pairs can share a bucket, so a link posting can only
// narrow candidates.
std::uint32_t linkOf(std::uint16_t segment, char next) {
    return ((segment * 2654435761u) ^ (static_cast<unsigned char>(next) * 2246822519u)) >> 22;
}

// kUnknownSegment marks an entry of segmentOfUnit_ not looked up yet. kNoSegment marks a unit
// without a usable pinyin: a surrogate half, or a pinyin too long or past the id limit. Both lie
// above every segment id, since ids stay below kNoSegment.
constexpr std::uint16_t kNoSegment = 0xFFFE;
constexpr std::uint16_t kUnknownSegment = 0xFFFF;

// Keeps the top 9 bits of the 32-bit product, giving 0..511. Distinct characters can share a
// bucket, so a non-ASCII gram only yields candidates, which textsContain then checks.
std::uint32_t bucketOf(char16_t unit) {
    return (static_cast<std::uint32_t>(unit) * 2654435761u) >> 23; // 9 bits
}

// Maps a unit to one of 37 classes: a-z to 0..25, 0-9 to 26..35, and everything else to 36. For
// example, '1' is class 27.
std::uint32_t tripleClass(char16_t c) {
    if (c >= 'a' && c <= 'z') {
        return c - 'a';
    }
    if (c >= '0' && c <= '9') {
        return 26 + (c - '0');
    }
    return 36;
}

// Folds only ASCII A-Z. The bytes of multi-byte UTF-8 sequences are all 0x80 or above and stay as
// they are, so a folded text is still the same UTF-8.
char foldByte(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

// Folds just the bytes it appended and leaves what out held before untouched. Short and kept
// pinyin fields and keywords are matched in this form.
void appendFolded(std::string& out, const unsigned char* text, std::size_t length) {
    const std::size_t start = out.size();
    out.append(reinterpret_cast<const char*>(text), length);
    for (std::size_t i = start; i < out.size(); ++i) {
        out[i] = foldByte(out[i]);
    }
}

// UTF-8 to UTF-16 units, ASCII letters folded to lower case. Each byte that does not belong to
// a well-formed sequence becomes a unit of its own in 0xDC80..0xDCFF, which no well-formed text
// produces on its own; a keyword that is well-formed UTF-8 then occurs in the units exactly
// where its bytes occur in the bytes. Returns false when such a byte was met.
bool appendUnits(std::u16string& out, const unsigned char* p, std::size_t n) {
    // clean stays true only while every byte belongs to a well-formed sequence.
    bool clean = true;
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        // ASCII maps to itself, one unit per byte, with A-Z folded to lower case.
        if (c < 0x80) {
            out += static_cast<char16_t>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
            ++i;
            continue;
        }
        std::size_t length = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // The lead byte fixes the sequence length. The narrowed second-byte ranges for E0, ED, F0
        // and F4 reject overlong forms, encoded surrogates and code points past U+10FFFF. Lone
        // continuation bytes, C0, C1 and F5..FF keep length 0 and so always count as stray.
        if (c >= 0xC2 && c <= 0xDF) {
            length = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            length = 3;
            low = c == 0xE0 ? 0xA0 : 0x80;
            high = c == 0xED ? 0x9F : 0xBF;
        } else if (c >= 0xF0 && c <= 0xF4) {
            length = 4;
            low = c == 0xF0 ? 0x90 : 0x80;
            high = c == 0xF4 ? 0x8F : 0xBF;
        }
        // A sequence cut off by the end of the text is stray too. Only its lead byte is taken
        // here; the bytes after it are judged on their own in the next rounds.
        bool ok = length != 0 && i + length <= n;
        if (ok) {
            ok = p[i + 1] >= low && p[i + 1] <= high;
            for (std::size_t k = 2; ok && k < length; ++k) {
                ok = p[i + k] >= 0x80 && p[i + k] <= 0xBF;
            }
        }
        if (!ok) {
            // For example, a stray 0xC3 becomes the unit 0xDCC3.
            out += static_cast<char16_t>(0xDC00 + c);
            clean = false;
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits: 0x1F for two bytes, 0x0F for three, 0x07
        // for four. For example, C3 89 gives 0x03, then 0x03 << 6 | 0x09 = 0xC9.
        char32_t cp = c & (0xFF >> (length + 1));
        for (std::size_t k = 1; k < length; ++k) {
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Beyond the BMP, U+1F600 becomes 0xF600 after the subtraction and is written as 0xD83D
        // then 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        i += length;
    }
    return clean;
}

// Calls visit(gram) for every n-gram of one field (repeats included).
template <class Visit> void gramsOf(std::u16string_view s, Visit&& visit) {
    // Worked example: "ab1" visits 'a', pair "ab", triple "ab1" (classes 0, 1, 27, offset
    // (0*37+1)*37+27 = 64), then 'b', pair "b1", then '1'. A non-ASCII unit contributes only its
    // bucket and breaks every pair and triple that would span it.
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t a = s[i];
        if (a >= 128) {
            visit(kUniOther + bucketOf(a));
            continue;
        }
        visit(kUniAscii + a);
        if (i + 1 < n && s[i + 1] < 128) {
            const char16_t b = s[i + 1];
            visit(kPairs + (static_cast<std::uint32_t>(a) << 7 | b));
            if (i + 2 < n && s[i + 2] < 128) {
                visit(kTriples + (tripleClass(a) * 37 + tripleClass(b)) * 37 +
                      tripleClass(s[i + 2]));
            }
        }
    }
}

// Holds the connection's own SQLite mutex for a scope, so hook changes and sync do not interleave
// with statements that other threads run on the same connection. Not copyable, so the mutex is
// left exactly once.
class DbLock {
public:
    explicit DbLock(sqlite3* db) : mutex_(sqlite3_db_mutex(db)) { sqlite3_mutex_enter(mutex_); }
    DbLock(const DbLock&) = delete;
    DbLock& operator=(const DbLock&) = delete;
    ~DbLock() { sqlite3_mutex_leave(mutex_); }

private:
    sqlite3_mutex* mutex_;
};

// Returns a prepared statement, which the caller must finalize, or null when the SQL does not
// compile; the failed statement is finalized here.
sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        sqlite3_finalize(statement);
        return nullptr;
    }
    return statement;
}

} // namespace

// The texts point into the statement's own buffers, which SQLite keeps only until the statement is
// next stepped, reset or finalized. A Row must therefore be used up before that, as addItem and
// applyRow do. A NULL column gives a null pointer and length 0.
struct KnowledgeIndex::Row {
    int id = 0;
    long long clicks = -1;
    const unsigned char* text[4] = {}; // Title, Content, ShortPyInfo, QuestionPyInfo
    std::size_t length[4] = {};

    // Reads the row the statement stands on (the columns of kSelect). The texts are read the
    // way the SQL function contains() reads its argument, so numbers and blobs match alike.
    explicit Row(sqlite3_stmt* q) {
        // Ids are read as int, the key type of slotOf_.
        id = sqlite3_column_int(q, 0);
        for (int f = 0; f < 4; ++f) {
            text[f] = sqlite3_column_text(q, f + 1);
            // sqlite3_column_bytes is asked after sqlite3_column_text, so the length is that of
            // the UTF-8 text just produced.
            length[f] = text[f] ? static_cast<std::size_t>(sqlite3_column_bytes(q, f + 1)) : 0;
        }
        // NULL clicks become -1, which sorts after every count of 0 or more in before().
        clicks = sqlite3_column_type(q, 5) == SQLITE_NULL ? -1 : sqlite3_column_int64(q, 5);
    }
};

// ---------------------------------------------------------------- life and hooks

KnowledgeIndex::KnowledgeIndex(SQLiteConn& conn) : db_(conn.database().nativeHandle()) {
    dataVersion_ = prepare(db_, "PRAGMA data_version");
    schemaVersion_ = prepare(db_, "PRAGMA schema_version");
    // One entry per UTF-16 unit, 65,536 in all, each filled on first lookup by segmentOf.
    segmentOfUnit_.assign(0x10000, kUnknownSegment);
    // The link tables have the fixed size kLinkBuckets; the gram table postingOf_ is sized by
    // rebuild.
    linkStamp_.assign(kLinkBuckets, 0);
    linkPostings_.assign(kLinkBuckets, Posting());
    // From here on, every row change on the connection is reported to onUpdateHook.
    attachHooks();
}

KnowledgeIndex::~KnowledgeIndex() {
    // The hooks go first, so no callback can reach this object while its statements are finalized.
    detachHooks();
    sqlite3_finalize(dataVersion_);
    sqlite3_finalize(schemaVersion_);
    sqlite3_finalize(readRow_);
}

// Both hooks are set under the connection mutex, so no statement is mid-way when the callbacks
// change. SQLite keeps one hook of each kind per connection, so any set before are replaced.
void KnowledgeIndex::attachHooks() {
    DbLock lock(db_);
    sqlite3_update_hook(db_, &KnowledgeIndex::onUpdateHook, this);
    sqlite3_rollback_hook(db_, &KnowledgeIndex::onRollback, this);
}

void KnowledgeIndex::detachHooks() {
    DbLock lock(db_);
    sqlite3_update_hook(db_, nullptr, nullptr);
    sqlite3_rollback_hook(db_, nullptr, nullptr);
}

void KnowledgeIndex::onUpdateHook(void* self, int op, const char* db, const char* table,
                                  sqlite3_int64 rowid) {
    // Runs on whatever thread executes the statement, in the middle of the write. It therefore
    // only records the change under pendingMutex_ and never reads the database.
    auto* index = static_cast<KnowledgeIndex*>(self);
    std::lock_guard<std::mutex> lock(index->pendingMutex_);
    // Every reported change of any table is counted. sync compares this count with
    // sqlite3_total_changes to detect writes that no hook call reported.
    ++index->reportedChanges_;
    if (sqlite3_stricmp(table, kTable) != 0 || sqlite3_stricmp(db, "main") != 0) {
        return;
    }
    // Counts this table's writes in the open transaction, so onRollback knows whether the index
    // may hold rows that no longer exist.
    ++index->uncommitted_;
    if (index->rebuildNeeded_) {
        return;
    }
    // 1 << 22 is 4,194,304 queued changes. Past that, the queue is dropped and its memory freed by
    // the swap, and the next sync reads the whole table.
    if (index->pending_.size() >= (1u << 22)) {
        // So many rows at once are read again faster as a whole.
        index->rebuildNeeded_ = true;
        std::vector<Change>().swap(index->pending_);
        return;
    }
    // An insert is recorded with both flags false. The queue keeps its order, which movedRows
    // relies on.
    index->pending_.push_back({rowid, op == SQLITE_UPDATE, op == SQLITE_DELETE});
}

void KnowledgeIndex::onRollback(void* self) {
    // Rows written in the transaction may already be in the index; which ones it is simplest
    // not to guess (a row that was given a new id, for one, was never reported under its old).
    auto* index = static_cast<KnowledgeIndex*>(self);
    std::lock_guard<std::mutex> lock(index->pendingMutex_);
    // A rollback of a transaction that never touched this table changes nothing, so the queue is
    // kept.
    if (index->uncommitted_ != 0) {
        index->rebuildNeeded_ = true;
        std::vector<Change>().swap(index->pending_);
    }
    // The next transaction starts counting from zero.
    index->uncommitted_ = 0;
}

// Only sets the flag, so the next sync rebuilds in full. It takes only pendingMutex_, so sync's
// own callees can call it while the connection lock is held.
void KnowledgeIndex::retryLater() {
    std::lock_guard<std::mutex> lock(pendingMutex_);
    rebuildNeeded_ = true;
}

// Replays the queue in order over a map of which ids exist, starting from the index's own slotOf_.
// Insert 9 then update 9 passes. Delete 5 then update 5, or an update of an id never indexed,
// returns true and forces a full read.
bool KnowledgeIndex::movedRows(const std::vector<Change>& changes) const {
    // An update of a row that does not exist at that point is a row that got a new id.
    std::unordered_map<long long, bool> exists;
    for (const Change& change : changes) {
        const auto known = exists.find(change.rowid);
        const bool there = known != exists.end()
                               ? known->second
                               : slotOf_.count(static_cast<int>(change.rowid)) != 0;
        if (change.update && !there) {
            return true;
        }
        exists[change.rowid] = !change.removed;
    }
    return false;
}

// Steps once, takes column 0 and resets, so the statement can be stepped again on the next sync. A
// missing statement or no row gives -1.
long long KnowledgeIndex::pragma(sqlite3_stmt* statement) {
    if (!statement) {
        return -1;
    }
    long long value = -1;
    if (sqlite3_step(statement) == SQLITE_ROW) {
        value = sqlite3_column_int64(statement, 0);
    }
    sqlite3_reset(statement);
    return value;
}

// ---------------------------------------------------------------- catching up

void KnowledgeIndex::sync() {
    // Holding the connection's own lock keeps another thread's statements on this connection
    // (the import worker) out until the index has caught up.
    DbLock lock(db_);
    // data_version changes when another connection commits to the file, and schema_version when
    // the schema changes. No hook reports either kind of write, so each one forces a full read.
    const long long dataVersion = pragma(dataVersion_);
    const long long schemaVersion = pragma(schemaVersion_);
    // Counts the rows this connection has inserted, updated or deleted since it opened.
    const long long totalChanges = sqlite3_total_changes(db_);
    std::vector<Change> changes;
    bool full = false;
    long long reported = 0;
    {
        std::lock_guard<std::mutex> pendingLock(pendingMutex_);
        // Swapping hands the hook an empty queue and lets the taken changes be applied without
        // holding pendingMutex_.
        changes.swap(pending_);
        full = rebuildNeeded_;
        rebuildNeeded_ = false;
        reported = reportedChanges_;
        if (sqlite3_get_autocommit(db_) != 0) {
            uncommitted_ = 0; // no transaction is open: what was written is for good
        }
    }
    // A full read happens for any of these: a flagged rebuild; a write by another connection; a
    // schema change; changes the hook missed (the two counters grew by different amounts); a queue
    // larger than half the index plus 1,000 (over 6,000 for 10,000 items); or a row that changed
    // its id.
    full = full || dataVersion != seenDataVersion_ || schemaVersion != seenSchemaVersion_ ||
           totalChanges - seenTotalChanges_ != reported - seenReported_ ||
           changes.size() > slotOf_.size() / 2 + 1000 || movedRows(changes);
    // The baselines are recorded before the rebuild. A rebuild that fails calls retryLater and is
    // redone on the next sync.
    seenDataVersion_ = dataVersion;
    seenSchemaVersion_ = schemaVersion;
    seenTotalChanges_ = totalChanges;
    seenReported_ = reported;
    if (full) {
        rebuild();
        return;
    }
    if (changes.empty()) {
        return;
    }
    std::vector<long long> rows;
    rows.reserve(changes.size());
    for (const Change& change : changes) {
        rows.push_back(change.rowid);
    }
    // Several changes to one row collapse into one read of its current state.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // Up to 64 rows are moved in order_ one by one. With more, order_ is left unsorted until the
    // single resort after the loop.
    const bool keepOrder = rows.size() <= 64;
    for (const long long rowid : rows) {
        applyRow(rowid, keepOrder);
    }
    if (!keepOrder) {
        resort();
    }
    // Replaced and removed items leave dead text in units_ and bytes_, which only compaction
    // reclaims.
    compactIfWasteful();
}

// Reads the whole table again. segments_, segmentIds_ and segmentOfUnit_ are kept, since they
// depend only on characters and not on items.
void KnowledgeIndex::rebuild() {
    ++fullBuilds_;
    items_.clear();
    freeSlots_.clear();
    slotOf_.clear();
    order_.clear();
    units_.clear();
    bytes_.clear();
    liveUnits_ = liveBytes_ = textBytes_ = 0;
    postings_.clear();
    // Every gram starts without a posting; gramPosting creates one on first use.
    postingOf_.assign(kGrams, -1);
    segmentPostings_.clear();
    linkPostings_.assign(kLinkBuckets, Posting());
    sqlite3_stmt* q = prepare(db_, kSelect);
    if (q) {
        int rc;
        // Rows are added with appending true. Each takes the next slot, so slots ascend and
        // posting lists grow by push_back alone.
        while ((rc = sqlite3_step(q)) == SQLITE_ROW) {
            addItem(Row(q), true);
        }
        sqlite3_finalize(q);
        if (rc != SQLITE_DONE) {
            retryLater(); // the file was busy or failed: read it all again next time
        }
    }
    // Each list ends in the form that suits its size: a sorted slot list when it holds at most one
    // item in 32, otherwise a bitmap. With 6,400 items, a gram in 200 items keeps a list and one
    // in 201 items gets a bitmap. A bitmap gets one word per 64 slots plus one.
    for (std::vector<Posting>* list : {&postings_, &segmentPostings_, &linkPostings_}) {
        for (Posting& posting : *list) {
            if (static_cast<std::size_t>(posting.count) * 32 <= items_.size()) {
                sparsify(posting);
                posting.slots.shrink_to_fit();
            } else {
                if (!posting.dense) {
                    densify(posting);
                }
                posting.bits.resize(items_.size() / 64 + 1, 0);
                posting.bits.shrink_to_fit();
            }
        }
    }
    units_.shrink_to_fit();
    bytes_.shrink_to_fit();
    items_.shrink_to_fit();
    // order_ is built once, from the final items.
    resort();
}

// With keepOrder false, the caller resorts order_ afterwards, so order_ is not touched here.
void KnowledgeIndex::applyRow(long long rowid, bool keepOrder) {
    if (!readRow_) {
        // Prepared on first use and kept until the destructor. If it fails to prepare, the index
        // falls back to reading everything.
        readRow_ = prepare(db_, (std::string(kSelect) + " where KnowledgeId = ?1").c_str());
        if (!readRow_) {
            rebuild();
            return;
        }
    }
    sqlite3_bind_int64(readRow_, 1, rowid);
    const int rc = sqlite3_step(readRow_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        // Not read (busy, for one): the item stays as it was and everything is read again
        // next time.
        sqlite3_reset(readRow_);
        retryLater();
        return;
    }
    // rc is now SQLITE_ROW for a row that exists, or SQLITE_DONE for one that was deleted.
    const auto found = slotOf_.find(static_cast<int>(rowid));
    if (rc == SQLITE_ROW) {
        const Row row(readRow_);
        if (found != slotOf_.end()) {
            Item& item = items_[found->second];
            std::u16string units;
            std::string bytes;
            const Item fresh = makeItem(row, units, bytes);
            // When the texts are the same, only ClickNum can differ, and the gram, segment and
            // link postings stay as they are.
            if (sameTexts(item, fresh, units, bytes)) {
                if (item.clicks != fresh.clicks) {
                    // The slot is erased while it still carries its old count, because orderErase
                    // finds it by binary search with before(). It is then inserted under the new
                    // count.
                    if (keepOrder) {
                        orderErase(found->second);
                    }
                    item.clicks = fresh.clicks;
                    if (keepOrder) {
                        orderInsert(found->second);
                    }
                }
                sqlite3_reset(readRow_);
                return;
            }
            if (keepOrder) {
                orderErase(found->second);
            }
            // When the texts changed, the old item is taken out of every posting and the row is
            // added afresh, possibly into the same or another free slot.
            removeSlot(found->second);
        }
        const std::uint32_t slot = addItem(row, false);
        if (keepOrder) {
            orderInsert(slot);
        }
    } else if (found != slotOf_.end()) {
        if (keepOrder) {
            orderErase(found->second);
        }
        removeSlot(found->second);
    }
    // Resetting ends the read. The Row's text pointers are not used past this point.
    sqlite3_reset(readRow_);
}

// ---------------------------------------------------------------- items

KnowledgeIndex::Item KnowledgeIndex::makeItem(const Row& row, std::u16string& units,
                                              std::string& bytes) {
    // units receives title then content as folded UTF-16. bytes receives the folded ShortPyInfo,
    // followed by the folded QuestionPyInfo when it is not derivable. Both are the caller's
    // buffers and are overwritten.
    Item item;
    item.id = row.id;
    item.clicks = row.clicks;
    item.flags = kLive;
    // The raw byte total of the four fields, used by stats and compared by sameTexts.
    item.textBytes =
        static_cast<std::uint32_t>(row.length[0] + row.length[1] + row.length[2] + row.length[3]);
    if (!row.text[0]) {
        item.flags |= kTitleNull;
    }
    if (!row.text[1]) {
        item.flags |= kContentNull;
    }
    if (!row.text[2]) {
        item.flags |= kShortNull;
    }
    if (!row.text[3]) {
        item.flags |= kPinyinNull;
    }
    units.clear();
    // clean becomes false when title or content held bytes outside well-formed UTF-8. Such an item
    // never gets a derived pinyin.
    bool clean = appendUnits(units, row.text[0], row.length[0]);
    item.titleLength = static_cast<std::uint32_t>(units.size());
    clean = appendUnits(units, row.text[1], row.length[1]) && clean;
    item.contentLength = static_cast<std::uint32_t>(units.size()) - item.titleLength;
    bytes.clear();
    appendFolded(bytes, row.text[2], row.length[2]);
    item.shortLength = static_cast<std::uint32_t>(bytes.size());
    if (row.text[3]) {
        std::string pinyin;
        appendFolded(pinyin, row.text[3], row.length[3]);
        const std::u16string_view all(units);
        // When the characters' pinyin run together gives exactly the stored QuestionPyInfo, only
        // the flag is kept, and searchPinyin finds the item through segment and link postings.
        // Otherwise the pinyin is stored after the short text and searched as plain bytes.
        // derivedPinyin also caches every character of the item in segmentOfUnit_.
        if (clean &&
            derivedPinyin(all.substr(0, item.titleLength), all.substr(item.titleLength),
                          scratchPinyin_) &&
            scratchPinyin_ == pinyin) {
            item.flags |= kPinyinDerived;
        } else {
            bytes += pinyin;
            item.pinyinLength = static_cast<std::uint32_t>(pinyin.size());
        }
    }
    return item;
}

// appending is true only during rebuild. The item's text always goes to the end of units_ and
// bytes_, and its offsets are stored in the item.
std::uint32_t KnowledgeIndex::addItem(const Row& row, bool appending) {
    // The scratch buffers are members, so their capacity is reused from row to row.
    std::u16string& units = scratchUnits_;
    std::string& bytes = scratchBytes_;
    Item item = makeItem(row, units, bytes);
    const auto existing = slotOf_.find(item.id);
    if (existing != slotOf_.end()) {
        // The same id twice in one read (cannot happen for a rowid table; kept safe).
        removeSlot(existing->second);
        orderErase(existing->second);
    }
    item.unitOffset = static_cast<std::uint32_t>(units_.size());
    item.byteOffset = static_cast<std::uint32_t>(bytes_.size());
    units_ += units;
    bytes_ += bytes;
    liveUnits_ += units.size();
    liveBytes_ += bytes.size();
    textBytes_ += item.textBytes;
    std::uint32_t slot;
    // Outside a full read, a freed slot is reused before the item table grows.
    if (!appending && !freeSlots_.empty()) {
        slot = freeSlots_.back();
        freeSlots_.pop_back();
        items_[slot] = item;
    } else {
        slot = static_cast<std::uint32_t>(items_.size());
        items_.push_back(item);
    }
    // From here the item is found by id. Its postings are registered next by walking its stored
    // text.
    slotOf_[item.id] = slot;
    // postingAdd may grow a bitmap to items_.size(), which already counts this slot.
    forEachGram(items_[slot], [&](Posting& posting) { postingAdd(posting, slot, appending); });
    forEachSegment(items_[slot], [&](std::uint16_t segment) {
        postingAdd(segmentPosting(segment), slot, appending);
    });
    forEachLink(items_[slot],
                [&](std::uint32_t link) { postingAdd(linkPostings_[link], slot, appending); });
    return slot;
}

// Must run while the item's text is still in units_ and bytes_, since the walks work out from it
// which postings hold the slot. The text stays behind as dead space. order_ is not touched here:
// callers erase the slot from it themselves or resort.
void KnowledgeIndex::removeSlot(std::uint32_t slot) {
    Item& item = items_[slot];
    forEachGram(item, [&](Posting& posting) { postingRemove(posting, slot); });
    forEachSegment(item,
                   [&](std::uint16_t segment) { postingRemove(segmentPosting(segment), slot); });
    forEachLink(item, [&](std::uint32_t link) { postingRemove(linkPostings_[link], slot); });
    // The live totals drive compactIfWasteful.
    liveUnits_ -= item.titleLength + item.contentLength;
    liveBytes_ -= item.shortLength + item.pinyinLength;
    textBytes_ -= item.textBytes;
    slotOf_.erase(item.id);
    // Clearing the flags drops kLive, so resort and compaction skip the slot until it is reused.
    item.flags = 0;
    freeSlots_.push_back(slot);
}

// Compares everything a posting depends on: the flags (NULL fields and whether the pinyin is
// derived), the raw byte total, and each stored field against the freshly built buffers.
bool KnowledgeIndex::sameTexts(const Item& item, const Item& fresh, const std::u16string& units,
                               const std::string& bytes) const {
    const std::u16string_view u(units);
    const std::string_view b(bytes);
    return item.flags == fresh.flags && item.textBytes == fresh.textBytes &&
           titleOf(item) == u.substr(0, fresh.titleLength) &&
           contentOf(item) == u.substr(fresh.titleLength, fresh.contentLength) &&
           shortOf(item) == b.substr(0, fresh.shortLength) &&
           keptPinyinOf(item) == b.substr(fresh.shortLength, fresh.pinyinLength);
}

void KnowledgeIndex::compactIfWasteful() {
    // Compacts when either buffer exceeds twice its live size plus 65,536; with 100,000 live
    // units, that is once units_ passes 265,536. Both buffers are then rewritten.
    if (units_.size() <= 2 * liveUnits_ + 65536 && bytes_.size() <= 2 * liveBytes_ + 65536) {
        return;
    }
    std::u16string units;
    std::string bytes;
    units.reserve(liveUnits_);
    bytes.reserve(liveBytes_);
    // Live texts are copied in slot order into new buffers, and each item's offsets move to its
    // new place. Views taken with titleOf and the like before this point are no longer valid.
    for (Item& item : items_) {
        if (!(item.flags & kLive)) {
            continue;
        }
        const std::uint32_t unitOffset = static_cast<std::uint32_t>(units.size());
        const std::uint32_t byteOffset = static_cast<std::uint32_t>(bytes.size());
        units.append(units_, item.unitOffset, item.titleLength + item.contentLength);
        bytes.append(bytes_, item.byteOffset, item.shortLength + item.pinyinLength);
        item.unitOffset = unitOffset;
        item.byteOffset = byteOffset;
    }
    units_.swap(units);
    bytes_.swap(bytes);
}

// These views point into units_ and bytes_ and stay valid only until those buffers are next
// appended to or swapped.
std::u16string_view KnowledgeIndex::titleOf(const Item& item) const {
    return std::u16string_view(units_).substr(item.unitOffset, item.titleLength);
}

std::u16string_view KnowledgeIndex::contentOf(const Item& item) const {
    return std::u16string_view(units_).substr(item.unitOffset + item.titleLength,
                                              item.contentLength);
}

std::string_view KnowledgeIndex::shortOf(const Item& item) const {
    return std::string_view(bytes_).substr(item.byteOffset, item.shortLength);
}

std::string_view KnowledgeIndex::keptPinyinOf(const Item& item) const {
    return std::string_view(bytes_).substr(item.byteOffset + item.shortLength, item.pinyinLength);
}

// Looks a unit up once and caches the answer in segmentOfUnit_, kNoSegment included. A surrogate
// half, which includes every stray-byte unit, has no pinyin of its own.
std::uint16_t KnowledgeIndex::segmentOf(char16_t unit) {
    std::uint16_t& known = segmentOfUnit_[unit];
    if (known != kUnknownSegment) {
        return known;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) {
        return known = kNoSegment;
    }
    // The pinyin of one character, made the way an item's pinyin is made from its text.
    std::string utf8;
    // The single unit is turned into UTF-8 and converted on its own by a fresh converter.
    appendUtf8(utf8, unit);
    PinyinConverter converter;
    const std::string segment = converter.convert(toAnsi(utf8));
    // Characters with the same pinyin share one segment id, so a segment posting groups items by
    // sound.
    const auto found = segmentIds_.find(segment);
    if (found != segmentIds_.end()) {
        return known = found->second;
    }
    if (segments_.size() >= kNoSegment || segment.size() > 8) {
        // (A character's pinyin is at most six letters; the search keeps offsets in 8 bits.)
        return known = kNoSegment;
    }
    // Ids are dense from 0 and index segments_, segmentPostings_ and segmentStamp_.
    const auto id = static_cast<std::uint16_t>(segments_.size());
    segments_.push_back(segment);
    segmentIds_.emplace(segment, id);
    return known = id;
}

// Fails at the first unit without a pinyin. Every unit it reaches is cached in segmentOfUnit_ on
// the way.
bool KnowledgeIndex::derivedPinyin(std::u16string_view title, std::u16string_view content,
                                   std::string& out) {
    out.clear();
    for (const std::u16string_view text : {title, content}) {
        for (const char16_t unit : text) {
            const std::uint16_t segment = segmentOf(unit);
            if (segment == kNoSegment) {
                return false;
            }
            out += segments_[segment];
        }
    }
    return true;
}

// ---------------------------------------------------------------- n-grams

void KnowledgeIndex::nextStamp() {
    // Stamps mark postings already visited in the current walk, so each is visited once per item
    // without building a set. After the wrap, the stamp restarts at 1 with all marks at 0, so no
    // old mark can equal it.
    if (++stamp_ != 0) {
        return;
    }
    // After four billion items every mark is cleared once.
    for (Posting& posting : postings_) {
        posting.stamp = 0;
    }
    std::fill(segmentStamp_.begin(), segmentStamp_.end(), 0);
    std::fill(linkStamp_.begin(), linkStamp_.end(), 0);
    stamp_ = 1;
}

template <class Visit> void KnowledgeIndex::forEachGram(const Item& item, Visit visit) {
    // Each distinct n-gram of the item's texts once. A derived pinyin is not among them: it is
    // found through the characters' pinyin (forEachSegment).
    nextStamp();
    // gramPosting may add to postings_ and move its elements, so the reference is used at once and
    // never kept.
    auto once = [&](std::uint32_t gram) {
        Posting& posting = gramPosting(gram);
        if (posting.stamp != stamp_) {
            posting.stamp = stamp_;
            visit(posting);
        }
    };
    // Title and content are walked apart, so no gram spans the two; holds() also searches them
    // apart.
    gramsOf(titleOf(item), once);
    gramsOf(contentOf(item), once);
    std::u16string& units = scratchGramUnits_;
    units.clear();
    const std::string_view shortText = shortOf(item);
    // The byte fields are turned into units first, so their grams use the same numbering as a
    // keyword's. The result flag is ignored, because stray bytes simply become units of their own.
    appendUnits(units, reinterpret_cast<const unsigned char*>(shortText.data()), shortText.size());
    gramsOf(units, once);
    if ((item.flags & kPinyinNull) || (item.flags & kPinyinDerived)) {
        return;
    }
    units.clear();
    const std::string_view pinyin = keptPinyinOf(item);
    appendUnits(units, reinterpret_cast<const unsigned char*>(pinyin.data()), pinyin.size());
    gramsOf(units, once);
}

template <class Visit> void KnowledgeIndex::forEachSegment(const Item& item, Visit visit) {
    // Each distinct character pinyin of an item whose QuestionPyInfo is derived, once.
    if (!(item.flags & kPinyinDerived)) {
        return;
    }
    // segmentOf may have made new segments since the last walk, so the marks are grown to match.
    if (segmentStamp_.size() < segments_.size()) {
        segmentStamp_.resize(segments_.size(), 0);
    }
    nextStamp();
    // derivedPinyin cached every unit of a derived item, so segmentOfUnit_ holds a real id here
    // for each one.
    const char16_t* units = units_.data() + item.unitOffset;
    for (std::size_t i = 0; i < item.titleLength + item.contentLength; ++i) {
        const std::uint16_t segment = segmentOfUnit_[units[i]];
        if (segmentStamp_[segment] != stamp_) {
            segmentStamp_[segment] = stamp_;
            visit(segment);
        }
    }
}

template <class Visit> void KnowledgeIndex::forEachLink(const Item& item, Visit visit) {
    // Each distinct link of an item whose QuestionPyInfo is derived, once. Characters without
    // pinyin (an empty one) sit between the two without breaking the link.
    if (!(item.flags & kPinyinDerived)) {
        return;
    }
    nextStamp();
    const char16_t* units = units_.data() + item.unitOffset;
    // Example: characters with pinyin "zhong" then "guo" add the link linkOf(id of "zhong", 'g').
    // A character with an empty pinyin is skipped and does not reset previous.
    std::uint16_t previous = kNoSegment;
    for (std::size_t i = 0; i < item.titleLength + item.contentLength; ++i) {
        const std::uint16_t segment = segmentOfUnit_[units[i]];
        const std::string& text = segments_[segment];
        if (text.empty()) {
            continue;
        }
        if (previous != kNoSegment) {
            const std::uint32_t link = linkOf(previous, text[0]);
            if (linkStamp_[link] != stamp_) {
                linkStamp_[link] = stamp_;
                visit(link);
            }
        }
        previous = segment;
    }
}

// A gram gets a posting only when first met; a gram never met keeps -1.
KnowledgeIndex::Posting& KnowledgeIndex::gramPosting(std::uint32_t gram) {
    std::int32_t& at = postingOf_[gram];
    if (at < 0) {
        at = static_cast<std::int32_t>(postings_.size());
        postings_.emplace_back();
    }
    return postings_[static_cast<std::size_t>(at)];
}

KnowledgeIndex::Posting& KnowledgeIndex::segmentPosting(std::uint16_t segment) {
    // Grown to cover every segment known so far, which includes the id asked for.
    if (segmentPostings_.size() <= segment) {
        segmentPostings_.resize(segments_.size());
    }
    return segmentPostings_[segment];
}

// count rises on every call. The walks call once per item and posting, so count equals the number
// of slots held.
void KnowledgeIndex::postingAdd(Posting& posting, std::uint32_t slot, bool appending) {
    ++posting.count;
    if (posting.dense) {
        // A bitmap made earlier may be shorter than the new slot, so it is grown to the current
        // item count, which includes this slot.
        if (posting.bits.size() <= slot / 64) {
            posting.bits.resize(items_.size() / 64 + 1, 0);
        }
        posting.bits[slot / 64] |= std::uint64_t{1} << (slot % 64);
        return;
    }
    if (appending) {
        // A full read: a list that is already long for the items read so far turns into a
        // bitmap now rather than at the end (the end puts each list in its final form).
        posting.slots.push_back(slot);
        // Switches at 256 entries or more when they exceed one per 32 of the slots read so far. At
        // slot 4,999, for example, 256 entries (256*32 = 8,192 > 5,000) become a bitmap.
        if (posting.count >= 256 && static_cast<std::size_t>(posting.count) * 32 > slot + 1u) {
            densify(posting);
        }
        return;
    }
    // Slot lists stay sorted for binary search; a reused free slot may land inside the list.
    if (posting.slots.empty() || posting.slots.back() < slot) {
        posting.slots.push_back(slot);
    } else {
        posting.slots.insert(std::lower_bound(posting.slots.begin(), posting.slots.end(), slot),
                             slot);
    }
    // Incremental additions switch only with a margin of 1,024 over the rebuild's one-in-32 rule:
    // with 10,000 items, at the 345th entry (345*32 = 11,040 > 11,024). Bitmaps turn back into
    // lists only in rebuild.
    if (static_cast<std::size_t>(posting.count) * 32 > items_.size() + 1024) {
        densify(posting);
    }
}

// A bitmap only loses the bit and stays a bitmap. count drops only if the bit was set, so removing
// a slot that is not held changes nothing.
void KnowledgeIndex::postingRemove(Posting& posting, std::uint32_t slot) {
    if (posting.dense) {
        if (slot / 64 < posting.bits.size()) {
            std::uint64_t& word = posting.bits[slot / 64];
            const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
            posting.count -= (word & bit) ? 1 : 0;
            word &= ~bit;
        }
        return;
    }
    const auto it = std::lower_bound(posting.slots.begin(), posting.slots.end(), slot);
    if (it != posting.slots.end() && *it == slot) {
        posting.slots.erase(it);
        --posting.count;
    }
}

// Every listed slot is below items_.size(), so a bitmap of items_.size()/64 + 1 words holds them
// all. The swap releases the list's memory.
void KnowledgeIndex::densify(Posting& posting) {
    posting.bits.assign(items_.size() / 64 + 1, 0);
    for (const std::uint32_t slot : posting.slots) {
        posting.bits[slot / 64] |= std::uint64_t{1} << (slot % 64);
    }
    std::vector<std::uint32_t>().swap(posting.slots);
    posting.dense = true;
}

// Walks the set bits from low to high, so the list comes out sorted.
void KnowledgeIndex::sparsify(Posting& posting) {
    if (!posting.dense) {
        return;
    }
    posting.slots.clear();
    posting.slots.reserve(posting.count);
    for (std::size_t w = 0; w < posting.bits.size(); ++w) {
        for (std::uint64_t bits = posting.bits[w]; bits; bits &= bits - 1) {
            posting.slots.push_back(static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits)));
        }
    }
    std::vector<std::uint64_t>().swap(posting.bits);
    posting.dense = false;
}

// Bits past a bitmap's end count as unset.
bool KnowledgeIndex::postingHas(const Posting& posting, std::uint32_t slot) const {
    if (posting.dense) {
        return slot / 64 < posting.bits.size() && (posting.bits[slot / 64] >> (slot % 64) & 1) != 0;
    }
    return std::binary_search(posting.slots.begin(), posting.slots.end(), slot);
}

// ---------------------------------------------------------------- ordering

bool KnowledgeIndex::before(std::uint32_t a, std::uint32_t b) const {
    // Most used first; never used (NULL, read as -1) last; ties in table order.
    const Item& x = items_[a];
    const Item& y = items_[b];
    return x.clicks != y.clicks ? x.clicks > y.clicks : x.id < y.id;
}

// Requires order_ to be sorted by before(), and keeps it so.
void KnowledgeIndex::orderInsert(std::uint32_t slot) {
    order_.insert(std::lower_bound(order_.begin(), order_.end(), slot,
                                   [&](std::uint32_t a, std::uint32_t b) { return before(a, b); }),
                  slot);
}

void KnowledgeIndex::orderErase(std::uint32_t slot) {
    auto it = std::lower_bound(order_.begin(), order_.end(), slot,
                               [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
    // The binary search misses when order_ is not sorted by the item's current values, as while
    // several rows change without keepOrder. A linear scan then finds the slot; a slot not in
    // order_ is left alone.
    if (it == order_.end() || *it != slot) {
        it = std::find(order_.begin(), order_.end(), slot);
    }
    if (it != order_.end()) {
        order_.erase(it);
    }
}

// Rebuilt from the live slots only.
void KnowledgeIndex::resort() {
    order_.clear();
    order_.reserve(slotOf_.size());
    for (std::uint32_t slot = 0; slot < items_.size(); ++slot) {
        if (items_[slot].flags & kLive) {
            order_.push_back(slot);
        }
    }
    std::sort(order_.begin(), order_.end(),
              [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
}

// ---------------------------------------------------------------- searching

bool KnowledgeIndex::pinyinContains(const Item& item, std::string_view keyword,
                                    const std::uint8_t* startsByUnit) const {
    // The pinyin is the characters' pinyin one after another; the keyword may begin inside
    // one character's pinyin and run on through the next ones. startsByUnit gives, for each
    // character, the offsets in its pinyin (bit o for offset o) where the keyword could begin.
    const char16_t* units = units_.data() + item.unitOffset;
    const std::size_t n = item.titleLength + item.contentLength;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t starts = startsByUnit[units[i]];
        if (starts == 0) {
            continue;
        }
        for (unsigned left = starts; left != 0; left &= left - 1) {
            std::size_t from = static_cast<std::size_t>(__builtin_ctz(left));
            std::size_t matched = 0;
            std::size_t j = i;
            while (matched < keyword.size() && j < n) {
                const std::string& s = segments_[segmentOfUnit_[units[j]]];
                const std::size_t take = std::min(s.size() - from, keyword.size() - matched);
                if (s.compare(from, take, keyword.data() + matched, take) != 0) {
                    break;
                }
                matched += take;
                ++j;
                from = 0;
            }
            if (matched == keyword.size()) {
                return true;
            }
        }
    }
    return false;
}

namespace {

// Whether a UTF-16 text holds the units; one unit is looked for 8 at a time.
bool holds(std::u16string_view text, std::u16string_view units) {
    // Several units are found with the ordinary find.
    if (units.size() != 1) {
        return text.find(units) != std::u16string_view::npos;
    }
    const char16_t c = units[0];
    std::size_t i = 0;
#ifdef __SSE2__
    // Eight 16-bit lanes are compared per 128-bit load, and any equal lane sets mask bits. The
    // scalar loop covers the remaining units, or all of them without SSE2.
    const __m128i wanted = _mm_set1_epi16(static_cast<short>(c));
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(block, wanted)) != 0) {
            return true;
        }
    }
#endif
    for (; i < text.size(); ++i) {
        if (text[i] == c) {
            return true;
        }
    }
    return false;
}

} // namespace

// folded and units hold the same keyword. The byte fields are searched with the folded bytes,
// title and content with the folded units. A derived pinyin is never checked here; searchPinyin
// covers it.
bool KnowledgeIndex::textsContain(const Item& item, std::string_view keyword,
                                  std::u16string_view units) const {
    if (!(item.flags & kShortNull) && shortOf(item).find(keyword) != std::string_view::npos) {
        return true;
    }
    if (!(item.flags & kTitleNull) && holds(titleOf(item), units)) {
        return true;
    }
    if (!(item.flags & kContentNull) && holds(contentOf(item), units)) {
        return true;
    }
    return !(item.flags & (kPinyinNull | kPinyinDerived)) &&
           keptPinyinOf(item).find(keyword) != std::string_view::npos;
}

namespace {

// All sparse slots must lie below into.size() * 64. Bitmap words beyond the end of into are
// dropped.
void orPosting(std::vector<std::uint64_t>& into, const std::vector<std::uint64_t>& bits,
               const std::vector<std::uint32_t>& slots, bool dense) {
    if (dense) {
        const std::size_t common = std::min(into.size(), bits.size());
        for (std::size_t w = 0; w < common; ++w) {
            into[w] |= bits[w];
        }
    } else {
        for (const std::uint32_t slot : slots) {
            into[slot / 64] |= std::uint64_t{1} << (slot % 64);
        }
    }
}

} // namespace

// Every occurrence of the keyword in a field puts all of the keyword's grams into that item's
// postings. Only items that hold every gram can therefore match.
void KnowledgeIndex::searchTexts(std::u16string_view units, std::string_view folded,
                                 std::vector<std::uint64_t>& hits) const {
    // The keyword's n-grams and their posting lists, shortest first.
    std::vector<const Posting*> lists;
    bool missing = false;
    gramsOf(units, [&](std::uint32_t gram) {
        const std::int32_t at = postingOf_[gram];
        if (at < 0 || postings_[static_cast<std::size_t>(at)].count == 0) {
            // If no item has some gram, no item holds the keyword in these fields, and hits stays
            // as it is.
            missing = true;
            return;
        }
        const Posting* posting = &postings_[static_cast<std::size_t>(at)];
        if (std::find(lists.begin(), lists.end(), posting) == lists.end()) {
            lists.push_back(posting);
        }
    });
    if (missing) {
        return;
    }
    // The shortest list bounds the candidates and drives the walk; the other lists only filter it.
    std::sort(lists.begin(), lists.end(),
              [](const Posting* a, const Posting* b) { return a->count < b->count; });
    // Up to three ASCII characters the lists answer exactly (a triple only over a-z and 0-9).
    const std::size_t n = units.size();
    // At these sizes the gram is the keyword itself; for example, "ab" is exactly the pair gram of
    // 'a' and 'b'. A triple with a character outside a-z and 0-9 shares class 36 with others, so
    // it is checked with textsContain, as is any longer or non-ASCII keyword.
    const bool exact = (n == 1 && units[0] < 128) || (n == 2 && units[0] < 128 && units[1] < 128) ||
                       (n == 3 && tripleClass(units[0]) < 36 && tripleClass(units[1]) < 36 &&
                        tripleClass(units[2]) < 36);
    auto take = [&](std::uint32_t slot) {
        if (exact || textsContain(items_[slot], folded, units)) {
            hits[slot / 64] |= std::uint64_t{1} << (slot % 64);
        }
    };
    const Posting& first = *lists.front();
    // Probing is used for a sparse first list, or for a bitmap holding fewer than one item in 16.
    // With 100,000 items, a bitmap of 5,000 (80,000 < 100,000) is still walked.
    if (!first.dense || static_cast<std::size_t>(first.count) * 16 < items_.size()) {
        // Few candidates: walk the shortest list and look each one up in the others.
        auto consider = [&](std::uint32_t slot) {
            for (std::size_t k = 1; k < lists.size(); ++k) {
                if (!postingHas(*lists[k], slot)) {
                    return;
                }
            }
            take(slot);
        };
        if (first.dense) {
            for (std::size_t w = 0; w < first.bits.size(); ++w) {
                for (std::uint64_t bits = first.bits[w]; bits; bits &= bits - 1) {
                    consider(static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits)));
                }
            }
        } else {
            for (const std::uint32_t slot : first.slots) {
                consider(slot);
            }
        }
        return;
    }
    // Many candidates: intersect bitmaps word by word.
    const std::size_t words = hits.size();
    std::vector<std::uint64_t> candidates(words, 0);
    std::copy(first.bits.begin(), first.bits.begin() + std::min(words, first.bits.size()),
              candidates.begin());
    std::vector<std::uint64_t> scratch;
    for (std::size_t k = 1; k < lists.size(); ++k) {
        const Posting& other = *lists[k];
        if (other.dense) {
            const std::size_t common = std::min(words, other.bits.size());
            for (std::size_t w = 0; w < common; ++w) {
                candidates[w] &= other.bits[w];
            }
            // Words past that bitmap's end hold no slots.
            std::fill(candidates.begin() + static_cast<std::ptrdiff_t>(common), candidates.end(),
                      0);
        } else {
            // A sparse list keeps only those candidate bits whose slot it holds.
            scratch.assign(words, 0);
            for (const std::uint32_t slot : other.slots) {
                const std::uint64_t bit = std::uint64_t{1} << (slot % 64);
                scratch[slot / 64] |= candidates[slot / 64] & bit;
            }
            candidates.swap(scratch);
        }
    }
    for (std::size_t w = 0; w < words; ++w) {
        if (exact) {
            hits[w] |= candidates[w];
            continue;
        }
        for (std::uint64_t bits = candidates[w]; bits; bits &= bits - 1) {
            take(static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits)));
        }
    }
}

// hits arrives holding searchTexts' matches. Items already set there are not verified again.
void KnowledgeIndex::searchPinyin(std::string_view keyword,
                                  std::vector<std::uint64_t>& hits) const {
    // Only derived pinyin is searched here; it is the characters' pinyin one after another.
    const std::size_t words = hits.size();
    const std::size_t n = keyword.size();
    const std::size_t segmentCount = std::min(segments_.size(), segmentPostings_.size());
    std::vector<std::uint16_t> chosen;
    // Sets into to the OR of the postings of every segment whose pinyin passes wanted. chosen then
    // lists those segments until the next call overwrites it.
    auto itemsWith = [&](auto&& wanted, std::vector<std::uint64_t>& into) {
        into.assign(words, 0);
        chosen.clear();
        for (std::size_t s = 0; s < segmentCount; ++s) {
            const Posting& posting = segmentPostings_[s];
            if (posting.count != 0 && wanted(segments_[s])) {
                orPosting(into, posting.bits, posting.slots, posting.dense);
                chosen.push_back(static_cast<std::uint16_t>(s));
            }
        }
        return !chosen.empty();
    };
    // The keyword inside one character's pinyin: those items match, nothing to verify.
    std::vector<std::uint64_t> inside;
    if (itemsWith([&](const std::string& s) { return s.find(keyword) != std::string::npos; },
                  inside)) {
        for (std::size_t w = 0; w < words; ++w) {
            hits[w] |= inside[w];
        }
    }
    // A keyword of one letter, if it is anywhere, lies within a single character's pinyin.
    if (n < 2) {
        return;
    }
    // The keyword across characters: it begins with the end of one character's pinyin and goes
    // on with whole ones, up to the beginning of a last one. An item that matches so holds all
    // of those characters' pinyin; such items are the candidates, verified one by one.
    // rest[i]: items holding what the keyword from i on needs.
    std::vector<std::vector<std::uint64_t>> rest(n);
    std::vector<std::uint8_t> state(n, 0); // 0 not computed, 1 empty, 2 some
    std::vector<std::uint64_t> part;
    // Memoized on i, so each suffix is computed once and the recursion goes at most n deep.
    // rest[i] is the OR of two things: items with a pinyin that begins with the whole tail, and,
    // for each j where keyword[i..j) is exactly some character's pinyin, items with that pinyin
    // that are also in rest[j].
    std::function<bool(std::size_t)> from = [&](std::size_t i) -> bool {
        if (state[i] != 0) {
            return state[i] == 2;
        }
        const std::string_view tail = keyword.substr(i);
        std::vector<std::uint64_t>& r = rest[i];
        bool any = itemsWith(
            [&](const std::string& s) {
                return s.size() >= tail.size() && s.compare(0, tail.size(), tail) == 0;
            },
            r);
        for (std::size_t j = i + 1; j < n; ++j) {
            // For example, with keyword "ongguoren", from(3) takes "guo" as a whole pinyin and
            // asks from(6) for "ren".
            const auto whole = segmentIds_.find(std::string(keyword.substr(i, j - i)));
            if (whole == segmentIds_.end() || whole->second >= segmentCount ||
                segmentPostings_[whole->second].count == 0 || !from(j)) {
                continue;
            }
            const Posting& posting = segmentPostings_[whole->second];
            part.assign(words, 0);
            orPosting(part, posting.bits, posting.slots, posting.dense);
            for (std::size_t w = 0; w < words; ++w) {
                const std::uint64_t both = part[w] & rest[j][w];
                r[w] |= both;
                any = any || both != 0;
            }
        }
        state[i] = any ? 2 : 1;
        return any;
    };
    std::vector<std::uint64_t> candidates(words, 0);
    std::vector<std::uint64_t> starts;
    std::vector<std::uint64_t> linked;
    bool anyCandidate = false;
    // Each split takes keyword[0..split) as the end of a first character's pinyin. For example,
    // "ongguo" with split 3 needs a pinyin ending in "ong", plus from(3) for "guo".
    for (std::size_t split = 1; split < n; ++split) {
        const std::string_view head = keyword.substr(0, split);
        if (!itemsWith(
                [&](const std::string& s) {
                    return s.size() >= head.size() &&
                           s.compare(s.size() - head.size(), head.size(), head) == 0;
                },
                starts)) {
            continue;
        }
        // The first character's pinyin must be followed by one that begins with the letter
        // after the split.
        const std::vector<std::uint16_t> firsts = chosen;
        if (!from(split)) {
            continue;
        }
        // With at most 16 first pinyins, starts is narrowed to items in which one of them is
        // followed by a pinyin beginning with keyword[split]. Hashed links may let extra items
        // through but never drop one. With more, the filter is skipped and only verification costs
        // more.
        if (firsts.size() <= 16) {
            linked.assign(words, 0);
            for (const std::uint16_t first : firsts) {
                const Posting& posting = linkPostings_[linkOf(first, keyword[split])];
                orPosting(linked, posting.bits, posting.slots, posting.dense);
            }
            for (std::size_t w = 0; w < words; ++w) {
                starts[w] &= linked[w];
            }
        }
        for (std::size_t w = 0; w < words; ++w) {
            // Items already in hits are left out, so each item is verified at most once.
            const std::uint64_t both = starts[w] & rest[split][w] & ~hits[w];
            candidates[w] |= both;
            anyCandidate = anyCandidate || both != 0;
        }
    }
    if (!anyCandidate) {
        return;
    }
    // Where in each character's pinyin the keyword could begin.
    std::vector<std::uint8_t> startsInSegment(segments_.size(), 0);
    // Bit o of a segment is set when its pinyin from offset o and the keyword agree over their
    // common length. Only offsets 0..7 fit in the 8 bits, and segmentOf keeps no pinyin longer
    // than 8.
    for (std::size_t s = 0; s < segments_.size(); ++s) {
        const std::string& segment = segments_[s];
        for (std::size_t o = 0; o < segment.size() && o < 8; ++o) {
            const std::size_t m = std::min(segment.size() - o, n);
            if (segment.compare(o, m, keyword.data(), m) == 0) {
                startsInSegment[s] |= static_cast<std::uint8_t>(1u << o);
            }
        }
    }
    // One byte per unit, 65,536 in all, lets pinyinContains skip a character without a segment
    // lookup. Units without a segment get 0.
    std::vector<std::uint8_t> startsByUnit(0x10000, 0);
    for (std::size_t u = 0; u < startsByUnit.size(); ++u) {
        const std::uint16_t segment = segmentOfUnit_[u];
        if (segment < startsInSegment.size()) {
            startsByUnit[u] = startsInSegment[segment];
        }
    }
    for (std::size_t w = 0; w < words; ++w) {
        for (std::uint64_t bits = candidates[w]; bits; bits &= bits - 1) {
            const auto slot = static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits));
            // Each candidate is confirmed on its actual sequence of characters, since the bitmaps
            // only say which pinyin occur somewhere in the item.
            if (pinyinContains(items_[slot], keyword, startsByUnit.data())) {
                hits[w] |= std::uint64_t{1} << (slot % 64);
            }
        }
    }
}

// Returns false, with ids empty, for a keyword that holds a NUL byte or is not well-formed UTF-8.
// Otherwise returns true with the matching ids in before() order.
bool KnowledgeIndex::search(std::string_view keyword, std::vector<int>& ids) {
    ids.clear();
    std::u16string units;
    if (keyword.find('\0') != std::string_view::npos ||
        !appendUnits(units, reinterpret_cast<const unsigned char*>(keyword.data()),
                     keyword.size())) {
        return false;
    }
    std::string folded;
    appendFolded(folded, reinterpret_cast<const unsigned char*>(keyword.data()), keyword.size());

    // mutex_ keeps searches and stats apart. sync then brings the index up to date with the
    // database before the search reads it.
    std::lock_guard<std::mutex> lock(mutex_);
    sync();
    // An empty keyword is contained in every field that is not NULL.
    if (units.empty()) {
        // Every item with a search field that is not NULL.
        ids.reserve(order_.size());
        for (const std::uint32_t slot : order_) {
            if ((items_[slot].flags & kAllNull) != kAllNull) {
                ids.push_back(items_[slot].id);
            }
        }
        return true;
    }
    // One bit per slot, sized to cover every slot of items_.
    std::vector<std::uint64_t> hits(items_.size() / 64 + 1, 0);
    searchTexts(units, folded, hits);
    // Pinyin is searched only for an all-ASCII keyword.
    if (std::all_of(folded.begin(), folded.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 128; })) {
        searchPinyin(folded, hits); // a derived pinyin holds nothing but ASCII
    }
    std::size_t count = 0;
    for (const std::uint64_t word : hits) {
        count += static_cast<std::size_t>(__builtin_popcountll(word));
    }
    ids.reserve(count);
    // With more hits than one in 8 items, order_ is walked: 2,000 of 10,000 gives 16,000 > 10,000.
    // Fewer hits, such as 500, are sorted on their own.
    if (count * 8 > order_.size()) {
        // Many matches: the order list filtered by them.
        for (const std::uint32_t slot : order_) {
            if (hits[slot / 64] >> (slot % 64) & 1) {
                ids.push_back(items_[slot].id);
            }
        }
        return true;
    }
    std::vector<std::uint32_t> found;
    found.reserve(count);
    for (std::size_t w = 0; w < hits.size(); ++w) {
        for (std::uint64_t bits = hits[w]; bits; bits &= bits - 1) {
            found.push_back(static_cast<std::uint32_t>(w * 64 + __builtin_ctzll(bits)));
        }
    }
    std::sort(found.begin(), found.end(),
              [&](std::uint32_t a, std::uint32_t b) { return before(a, b); });
    for (const std::uint32_t slot : found) {
        ids.push_back(items_[slot].id);
    }
    return true;
}

// Brings the index up to date first, then estimates memory from capacities. The per-node and
// per-segment figures are approximations, not measurements.
KnowledgeIndex::Stats KnowledgeIndex::stats() {
    std::lock_guard<std::mutex> lock(mutex_);
    sync();
    Stats s;
    s.items = slotOf_.size();
    s.textBytes = textBytes_;
    s.fullBuilds = fullBuilds_;
    std::size_t bytes = sizeof(*this);
    bytes += items_.capacity() * sizeof(Item) + freeSlots_.capacity() * 4 + order_.capacity() * 4;
    // An unordered_map node holds the pair and a next pointer (and usually the hash).
    bytes += slotOf_.size() * (sizeof(std::pair<const int, std::uint32_t>) + 2 * sizeof(void*)) +
             slotOf_.bucket_count() * sizeof(void*);
    bytes += units_.capacity() * sizeof(char16_t) + bytes_.capacity();
    bytes += postingOf_.capacity() * 4 + 0;
    for (const std::vector<Posting>* list : {&postings_, &segmentPostings_, &linkPostings_}) {
        bytes += list->capacity() * sizeof(Posting);
        for (const Posting& posting : *list) {
            bytes += posting.slots.capacity() * 4 + posting.bits.capacity() * 8;
        }
    }
    bytes += segmentStamp_.capacity() * 4 + linkStamp_.capacity() * 4;
    bytes += segmentOfUnit_.capacity() * 2;
    for (const std::string& segment : segments_) {
        bytes += sizeof(std::string) + segment.capacity() + 48; // and its map entry
    }
    s.memoryBytes = bytes;
    return s;
}

} // namespace quillet
