// Knowledge base: items, categories, usage counts, the one-click list and the keyword search.
#include "store/data_store.h"

#include "platform/text.h"
#include "store/date_time.h"
#include "store/pinyin.h"

#include <algorithm>
#include <iterator>
#include <unordered_map>

namespace quillet {

// Two converters are needed because convert() overwrites the converter's initials. The title's
// converter is used only once, so its initials() still hold the title's initials after the content
// has gone through the other converter. The full field is the title pinyin followed directly by
// the content pinyin, with no separator, and the initials come from the title alone.
PinyinFields pinyinFieldsOf(const std::string& title, const std::string& content) {
    // The converter reads code page 936; what it gives back is plain ASCII, the same in
    // every encoding, so it goes into the UTF-8 statement unchanged.
    PinyinConverter titleConverter;
    PinyinConverter contentConverter;
    PinyinFields fields;
    fields.full = titleConverter.convert(toAnsi(title));
    fields.full += contentConverter.convert(toAnsi(content));
    fields.initials = titleConverter.initials();
    return fields;
}

void DataStore::addKnowledgeItem(int cateId, const std::string& title, const std::string& content) {
    if (!conn_) {
        return;
    }
    const PinyinFields py = pinyinFieldsOf(title, content);
    // One timestamp serves both createdate and updatedate, so a new row starts with the two equal.
    const std::string now = sqlQuote(nowText());
    const int id =
        insertRow("insert into T_Corvel_Knowledge_Info ( "
                  "cateid,Title,Content,createdate,updatedate,DelFlag,QuestionPyInfo,ShortPyInfo ) "
                  " values ( " +
                  std::to_string(cateId) + "," + sqlQuote(title) + "," + sqlQuote(content) + "," +
                  now + "," + now + ",0," + sqlQuote(py.full) + "," + sqlQuote(py.initials) + " )");
    // Only a positive id is taken as a row to order; its showorder then starts at its own id.
    if (id > 0) {
        setKnowledgeOrder(id, id);
    }
}

int DataStore::addKnowledgeItemEx(const std::string& title, const std::string& content, int cateId,
                                  int importantType) {
    if (!conn_) {
        return -1;
    }
    const PinyinFields py = pinyinFieldsOf(title, content);
    const std::string now = sqlQuote(nowText());
    // The result is the new id, or -1 without a connection or when insertRow gives a negative id.
    const int id = insertRow(
        "insert into T_Corvel_Knowledge_Info ( cateid,Title,Content,DelFlag,createdate,updatedate,"
        "QuestionPyInfo,ShortPyInfo,importantType )  values ( " +
        std::to_string(cateId) + "," + sqlQuote(title) + "," + sqlQuote(content) + ",0," + now +
        "," + now + "," + sqlQuote(py.full) + "," + sqlQuote(py.initials) + "," +
        std::to_string(importantType) + " )");
    if (id < 0) {
        return -1;
    }
    setKnowledgeOrder(id, id);
    // An item marked importantType 1 also joins the in-memory one-click list at once, the same
    // list that loadOneClickReplies fills from rows with importantType = 1.
    if (importantType == 1) {
        addOneClickReply(id, title, content);
    }
    return id;
}

int DataStore::updateKnowledgeItem(int knowledgeId, int cateId, const std::string& title,
                                   const std::string& content, int importantType) {
    if (!conn_) {
        return -1;
    }
    const PinyinFields py = pinyinFieldsOf(title, content);
    const int changed = conn_->runStatement(
        "update T_Corvel_Knowledge_Info set title=" + sqlQuote(title) +
        ", Content=" + sqlQuote(content) + ", CateId=" + std::to_string(cateId) +
        ", QuestionPyInfo = " + sqlQuote(py.full) + ", ShortPyInfo = " + sqlQuote(py.initials) +
        ", importantType = " + std::to_string(importantType) +
        " where KnowledgeId =" + std::to_string(knowledgeId));
    // 0 when the update changed exactly one row. -2 for any other count, such as no item with that
    // id. -1 is returned earlier when there is no connection.
    return changed == 1 ? 0 : -2;
}

void DataStore::setKnowledgeOrder(int knowledgeId, int showOrder) {
    if (!conn_) {
        return;
    }
    conn_->runStatement(
        "update  T_Corvel_Knowledge_Info set showorder =  " + std::to_string(showOrder) +
        " where KnowledgeId = " + std::to_string(knowledgeId));
}

int DataStore::addKnowledgeCategory(const std::string& name, bool reportFailure) {
    if (!conn_) {
        return -1;
    }
    const std::string now = sqlQuote(nowText());
    // The id column gets NULL so the database assigns it. The failure message is shown only when
    // the caller passes reportFailure and a reportFailure_ handler is set.
    const int id = insertRow("insert into T_Corvel_Knowledge_Cate ( "
                             "cateid,name,createdate,updatedate )  values ( NULL," +
                             sqlQuote(name) + "," + now + "," + now + " )");
    if (id < 0 && reportFailure && reportFailure_) {
        reportFailure_("新增分类失败");
    }
    return id;
}

int DataStore::deleteKnowledgeCategory(int cateId) {
    if (!conn_) {
        return 0;
    }
    const std::string id = std::to_string(cateId);
    conn_->runStatement("delete from  T_Corvel_Knowledge_Cate where cateid =" + id);
    // Items of the deleted category are moved to category 1. The result is 1 whatever the two
    // statements did, and 0 only without a connection.
    conn_->runStatement("update   T_Corvel_Knowledge_Info set Cateid = 1 where cateid =" + id);
    return 1;
}

void DataStore::recordClick(int knowledgeId) {
    if (!conn_) {
        return;
    }
    const std::string id = std::to_string(knowledgeId);
    // The first update matches only rows whose count is not NULL. When it changes nothing (count
    // still NULL, or no such item), the second update sets the count to 1. Example: NULL becomes 1
    // and 4 becomes 5; for a missing id both updates change nothing.
    if (conn_->runStatement("update T_Corvel_Knowledge_Info set ClickNum = ClickNum + 1 where "
                            "ClickNum is not NULL and KnowledgeId = " +
                            id) == 0) {
        conn_->runStatement(
            "update T_Corvel_Knowledge_Info set ClickNum =  1 where KnowledgeId = " + id);
    }
}

int DataStore::searchKnowledgeIds(const std::string& keyword, std::vector<int>& ids) {
    ids.clear();
    if (!conn_) {
        return 0;
    }
    // The index is built on first use against the open connection and kept for later searches and
    // for knowledgeIndexStats.
    if (!knowledgeIndex_) {
        knowledgeIndex_ = std::make_unique<KnowledgeIndex>(*conn_);
    }
    // When the index cannot answer the keyword, the table scan fills ids instead. The result is 1
    // whenever there is a connection, even with no hits.
    if (!knowledgeIndex_->search(keyword, ids)) {
        scanKnowledgeIds(keyword, ids);
    }
    return 1;
}

KnowledgeIndex::Stats DataStore::knowledgeIndexStats() {
    if (!conn_) {
        return {};
    }
    if (!knowledgeIndex_) {
        knowledgeIndex_ = std::make_unique<KnowledgeIndex>(*conn_);
    }
    return knowledgeIndex_->stats();
}

void DataStore::scanKnowledgeIds(const std::string& keyword, std::vector<int>& ids) {
    // Every row read: the keyword is matched literally (quotes, "%" and "_" find themselves),
    // ASCII letters in either case, like the LIKE search it replaces. The index answers every
    // keyword that is UTF-8 text; this serves the rest.
    const std::string k = sqlQuote(keyword);
    SqlQuery q =
        conn_->runQuery("select KnowledgeId, ClickNum from  T_Corvel_Knowledge_Info where ( "
                        "contains(ShortPyInfo, " +
                        k + ") or contains(title, " + k + ") or contains(QuestionPyInfo, " + k +
                        ") or contains(content, " + k + ") )");
    // Most used first, never used (NULL) last, ties in table order.
    struct Hit {
        long long clicks;
        int id;
    };
    std::vector<Hit> hits;
    while (!q.atEnd()) {
        // A NULL ClickNum reads as -1, so it sorts after any real count, including 0. Example:
        // clicks 5, NULL, 0, 5 in table order give the first 5, then the second 5, then 0, then
        // NULL.
        hits.push_back({q.int64Field(1, -1), q.intField(0)});
        q.advance();
    }
    // stable_sort keeps table order among equal counts.
    std::stable_sort(hits.begin(), hits.end(),
                     [](const Hit& a, const Hit& b) { return a.clicks > b.clicks; });
    ids.reserve(hits.size());
    for (const Hit& hit : hits) {
        ids.push_back(hit.id);
    }
}

namespace {
// From this many ids on, reading the whole table once is faster than a lookup per id
// (some 3 microseconds each against about 80 ms for 100,000 items).
constexpr std::size_t kRowsReadByScan = 20000;
} // namespace

std::vector<OneClickReply> DataStore::knowledgeRowsById(const std::vector<int>& ids) {
    // Every row carries its id from the start, so the result always has one row per requested id,
    // in the same order, even when a text is never read.
    std::vector<OneClickReply> rows(ids.size());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        rows[i].knowledgeId = ids[i];
    }
    if (!conn_ || ids.empty()) {
        return rows;
    }
    try {
        // More than 20000 ids take the scan path; exactly 20000 still use a lookup per id.
        if (ids.size() > kRowsReadByScan) {
            // Very many rows: one pass over the table beats a lookup per row.
            std::unordered_map<int, std::size_t> at;
            at.reserve(ids.size());
            for (std::size_t i = 0; i < ids.size(); ++i) {
                // emplace keeps the first index when an id repeats, so the scan fills only the
                // first occurrence. Example: ids {7,3,7} map 7 to 0 and 3 to 1; the loop below
                // then gives row 2 the texts of row 0.
                at.emplace(ids[i], i);
            }
            SqlQuery q =
                conn_->runQuery("select KnowledgeId, Title, Content from T_Corvel_Knowledge_Info");
            while (!q.atEnd()) {
                const auto found = at.find(q.intField(0));
                if (found != at.end()) {
                    rows[found->second].title = q.textField(1);
                    rows[found->second].content = q.textField(2);
                }
                q.advance();
            }
            // The same id asked for twice gets its text twice.
            for (std::size_t i = 0; i < ids.size(); ++i) {
                const std::size_t first = at[ids[i]];
                if (first != i) {
                    rows[i].title = rows[first].title;
                    rows[i].content = rows[first].content;
                }
            }
            return rows;
        }
        // One compiled statement is reused for every id. An id with no row keeps an empty title
        // and content.
        SqlStatement read = conn_->compileStatement(
            "select Title, Content from T_Corvel_Knowledge_Info where KnowledgeId = ?1");
        for (OneClickReply& row : rows) {
            read.bindInt(1, row.knowledgeId);
            {
                SqlQuery q = read.runQuery();
                if (!q.atEnd()) {
                    row.title = q.textField(0);
                    row.content = q.textField(1);
                }
            }
            read.rewind();
        }
    } catch (const SqlError&) {
        // The rows not read keep empty texts.
    }
    return rows;
}

int DataStore::searchKnowledge(const std::string& keyword, std::vector<OneClickReply>& results) {
    std::vector<int> ids;
    // searchKnowledgeIds returns 0 only without a connection.
    if (searchKnowledgeIds(keyword, ids) == 0) {
        return 0;
    }
    std::vector<OneClickReply> rows = knowledgeRowsById(ids);
    // Results are appended after whatever the caller already holds, never replacing it.
    results.reserve(results.size() + rows.size());
    std::move(rows.begin(), rows.end(), std::back_inserter(results));
    return 1;
}

void DataStore::loadOneClickReplies() {
    // The list is emptied first, so without a connection it ends up empty rather than stale.
    clearOneClickReplies();
    if (!conn_) {
        return;
    }
    SqlQuery q = conn_->runQuery(
        "select * from  T_Corvel_Knowledge_Info where importantType = 1 order by ClickNum desc");
    while (!q.atEnd()) {
        oneClick_.push_back(
            {q.intField("KnowledgeId"), q.textField("Title"), q.textField("Content")});
        q.advance();
    }
}

void DataStore::addOneClickReply(int knowledgeId, const std::string& title,
                                 const std::string& content) {
    // There is no check for an id already in the list, so adding twice gives two entries.
    oneClick_.push_back({knowledgeId, title, content});
}

void DataStore::removeOneClickReply(int knowledgeId) {
    // Only the first entry with this id is removed.
    const auto it = std::find_if(oneClick_.begin(), oneClick_.end(), [&](const OneClickReply& r) {
        return r.knowledgeId == knowledgeId;
    });
    if (it != oneClick_.end()) {
        oneClick_.erase(it);
    }
}

void DataStore::clearOneClickReplies() {
    oneClick_.clear();
}

} // namespace quillet
