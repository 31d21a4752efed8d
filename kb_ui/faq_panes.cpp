// The knowledge panes: statements, list content and the buttons' checks.
#include "kb_ui/faq_panes.h"

#include "platform/text.h"
#include "store/data_store.h"

#include <utility>

namespace quillet::kb {

using widgets::CFaqItemInfo;
using widgets::CFaqItemSingleLine;
using widgets::CFaqSortItem;
using widgets::CMetaListItem;
using widgets::MetaListGroup;

namespace {
// Each single quote is written twice, so it's becomes it''s, which an SQL string literal reads
// back as one quote; every other character is copied unchanged.
std::wstring doubledQuotes(const std::wstring& text) {
    std::wstring out;
    out.reserve(text.size());
    for (wchar_t c : text) {
        out += c;
        if (c == L'\'') {
            out += L'\'';
        }
    }
    return out;
}

// The keyword is matched anywhere inside the title, the content and both pinyin columns, and any
// one of the four matching is enough.
std::wstring keywordClause(const std::wstring& keyword) {
    const std::wstring k = likeKeyword(keyword);
    return L"and  ( title like '%" + k + L"%' or content like '%" + k +
           L"%' or QuestionPyInfo like '%" + k + L"%' or ShortPyInfo like '%" + k + L"%' ) ";
}

// With a null store there is no connection, and each caller then either skips its query or treats
// the change as failed.
SQLiteConn* connectionOf(DataStore* store) {
    return store ? store->connection() : nullptr;
}
} // namespace

std::wstring likeKeyword(const std::wstring& keyword) {
    return doubledQuotes(keyword);
}

std::wstring managerItemsSql(const std::wstring& typed, bool scoped, int category) {
    // The condition 1 = 1 lets every optional clause begin with "and". For example,
    // managerItemsSql(L" tax ", true, 3) adds the clause for tax, then "and cateid = 3", then
    // newest first. With scoped false or category -2, no category filter is added.
    std::wstring sql = L"select * from  T_Corvel_Knowledge_Info where 1 = 1 ";
    const std::wstring keyword = trimBlanks(typed);
    if (!keyword.empty()) {
        sql += keywordClause(keyword);
    }
    if (scoped) {
        if (category >= 0) {
            sql += L" and cateid = " + std::to_wstring(category);
        } else if (category == kOneClickCategory) {
            sql += L" and importantType = 1";
        }
    }
    sql += L" order by CreateDate desc ";
    return sql;
}

std::wstring floatAnswersSql(int category, const std::wstring& keyword) {
    // Unlike the manager's statement, the keyword is not trimmed here and the category test always
    // applies. Category -2 matches neither branch, so every category is listed, in showorder.
    std::wstring sql = L"select * from  T_Corvel_Knowledge_Info where 1 = 1 ";
    if (!keyword.empty()) {
        sql += keywordClause(keyword);
    }
    if (category >= 0) {
        sql += L" and cateid = " + std::to_wstring(category);
    } else if (category == kOneClickCategory) {
        sql += L" and importantType = 1";
    }
    sql += L" order by showorder  ";
    return sql;
}

std::optional<std::wstring> searchKeyword(const std::wstring& typed, FaqPrompts& prompts) {
    // Blanks on both sides are dropped, so typed text of only blanks counts as empty and shows the
    // message.
    std::wstring keyword = trimBlanks(typed);
    if (keyword.empty()) {
        prompts.Message(kMsgNoKeyword, MessageIcon::Information);
        return std::nullopt;
    }
    return keyword;
}

// ---------------------------------------------------------------- categories

void FaqCategoryPane::Load(DataStore* store) {
    // The list and both lookup tables are cleared together so that they always describe the same
    // rows.
    list_.Clear();
    lowerNames_.clear();
    names_.clear();
    MetaListGroup group;
    group.id = kListGroup;
    group.name = kCategoryGroupName;
    // The one-click entry is placed first and is never entered in the name tables, so its name
    // cannot clash with a category name.
    auto oneClick = std::make_unique<CFaqSortItem>();
    oneClick->id = kOneClickCategory;
    oneClick->name = kOneClickName;
    group.items.push_back(std::move(oneClick));
    if (SQLiteConn* conn = connectionOf(store)) {
        SqlQuery q = conn->runQuery(" select * from T_Corvel_Knowledge_Cate order by CateId");
        // A read error ends the loop but keeps the rows already gathered, and the group is still
        // added below.
        try {
            while (!q.atEnd()) {
                const int id = q.intField("CateId");
                const std::wstring name = utf8ToWide(q.textField("Name"));
                auto item = std::make_unique<CFaqSortItem>();
                item->id = id;
                item->name = name;
                group.items.push_back(std::move(item));
                enter(id, name);
                q.advance();
            }
        } catch (const SqlError&) {
            // the rows read so far are listed
        }
    }
    list_.AddGroup(std::move(group));
    // Selection (0, 0) is the one-click entry, since it was pushed into the group first.
    list_.SetSelection(0, 0, false);
}

std::optional<int> FaqCategoryPane::SelectedCategory() const {
    if (const CMetaListItem* item = list_.GetSelectedItem()) {
        return item->id;
    }
    return std::nullopt;
}

// Every group and item is searched in order, and the first item with a matching id is selected.
bool FaqCategoryPane::SelectCategory(int cateId) {
    const auto& groups = list_.Groups();
    for (std::size_t g = 0; g < groups.size(); ++g) {
        for (std::size_t i = 0; i < groups[g].items.size(); ++i) {
            if (groups[g].items[i]->id == cateId) {
                list_.SetSelection(static_cast<int>(g), static_cast<int>(i), false);
                return true;
            }
        }
    }
    return false;
}

void FaqCategoryPane::enter(int cateId, const std::wstring& name) {
    // Two categories may share a name in different cases: the first one keeps the entry.
    lowerNames_.emplace(lowerName(name), cateId);
    // Unlike the name table, the id table is overwritten, so it always holds the latest name for
    // the id.
    names_[cateId] = name;
}

// The name entry is removed only when it points at this id, so the entry of another category whose
// lower-cased name is the same stays in place.
void FaqCategoryPane::forget(int cateId) {
    const auto it = names_.find(cateId);
    if (it == names_.end()) {
        return;
    }
    // The stored old name is used for the lookup, which is why Rename calls forget before enter
    // writes the new name.
    const auto byName = lowerNames_.find(lowerName(it->second));
    if (byName != lowerNames_.end() && byName->second == cateId) {
        lowerNames_.erase(byName);
    }
    names_.erase(it);
}

void FaqCategoryPane::Append(int cateId, const std::wstring& name) {
    auto item = std::make_unique<CFaqSortItem>();
    item->id = cateId;
    item->name = name;
    list_.AddItem(kListGroup, std::move(item));
    enter(cateId, name);
}

bool FaqCategoryPane::Add(DataStore* store, FaqPrompts& prompts) {
    // The dialog receives the lower-cased names for its duplicate check. A cancelled dialog, a
    // null store or -1 from the store all leave the list unchanged.
    const std::optional<std::wstring> name = prompts.CategoryName(L"", lowerNames_);
    if (!name || !store) {
        return false;
    }
    const int id = store->addKnowledgeCategory(wideToUtf8(*name), true);
    if (id == -1) {
        return false;
    }
    Append(id, *name);
    return true;
}

bool FaqCategoryPane::Rename(DataStore* store, FaqPrompts& prompts) {
    auto* item = dynamic_cast<CFaqSortItem*>(list_.GetSelectedItem());
    // The cast gives null when the selection is not a CFaqSortItem, and the one-click entry is
    // refused like no selection.
    if (!item || item->id == kOneClickCategory) {
        prompts.Message(kMsgPickCategoryToRename, MessageIcon::Error);
        return false;
    }
    const std::wstring old = item->name;
    const std::optional<std::wstring> name = prompts.CategoryName(old, lowerNames_);
    // An unchanged name is treated as no rename, and no statement runs.
    if (!name || *name == old) {
        return false;
    }
    SQLiteConn* conn = connectionOf(store);
    // The new name goes into the literal with its quotes doubled. A null connection gives 0
    // changed rows, which is reported as a failed rename.
    const int changed =
        conn ? conn->runStatement(wideToUtf8(L"update T_Corvel_Knowledge_Cate set name = '" +
                                             doubledQuotes(*name) + L"' where cateid = " +
                                             std::to_wstring(item->id)))
             : 0;
    if (changed != 1) {
        prompts.Message(kMsgRenameFailed, MessageIcon::Error);
        return false;
    }
    // Only after exactly one row changed are the tables moved from the old name to the new one and
    // the list item updated.
    forget(item->id);
    enter(item->id, *name);
    item->name = *name;
    list_.InvalidateItem(*item);
    return true;
}

std::optional<int> FaqCategoryPane::Delete(DataStore* store, FaqPrompts& prompts) {
    const CMetaListItem* item = list_.GetSelectedItem();
    if (!item || item->id == kOneClickCategory) {
        prompts.Message(kMsgPickCategoryToDelete, MessageIcon::Error);
        return std::nullopt;
    }
    if (!prompts.Confirm(kMsgConfirmDeleteCategory)) {
        return std::nullopt;
    }
    // The id comes from the item that DeleteSelectedItem removes. The row leaves the list and the
    // tables even when store is null.
    const int id = list_.DeleteSelectedItem();
    if (store) {
        store->deleteKnowledgeCategory(id);
    }
    forget(id);
    return SelectedCategory();
}

int FaqCategoryPane::ResolveImportCategory(DataStore* store, const std::wstring& name) {
    if (name.empty()) {
        return -1;
    }
    // The lookup ignores letter case, so "Billing" finds an existing "billing" and returns its id
    // without creating anything.
    const auto found = lowerNames_.find(lowerName(name));
    if (found != lowerNames_.end()) {
        return found->second;
    }
    const int id = store ? store->addKnowledgeCategory(wideToUtf8(name), false) : -1;
    // Any negative id from the store counts as a failed creation, and nothing is appended.
    if (id < 0) {
        return -1;
    }
    Append(id, name);
    return id;
}

// ---------------------------------------------------------------- answers

std::unique_ptr<CFaqItemInfo> FaqAnswerPane::makeItem() const {
    // Floating panes get single-line rows; the manager gets full CFaqItemInfo rows.
    if (kind_ == Kind::Floating) {
        return std::make_unique<CFaqItemSingleLine>();
    }
    return std::make_unique<CFaqItemInfo>();
}

void FaqAnswerPane::fill(DataStore* store, const std::wstring& sql) {
    list_.Clear();
    // The rows go into the group before the group goes into the list, so the list lays
    // itself out once, not once per row (tens of thousands of answers).
    MetaListGroup group;
    group.id = kListGroup;
    group.name = kAnswerGroupName;
    if (SQLiteConn* conn = connectionOf(store)) {
        SqlQuery q = conn->runQuery(wideToUtf8(sql));
        try {
            // Column indexes are looked up once, before the loop, rather than once per row. On an
            // empty result they stay -1 but are never used, because the loop does not run.
            const int idColumn = q.atEnd() ? -1 : q.columnIndex("KnowledgeId");
            const int cateColumn = q.atEnd() ? -1 : q.columnIndex("CateId");
            const int titleColumn = q.atEnd() ? -1 : q.columnIndex("Title");
            const int contentColumn = q.atEnd() ? -1 : q.columnIndex("Content");
            const int typeColumn = q.atEnd() ? -1 : q.columnIndex("importantType");
            const int orderColumn = q.atEnd() ? -1 : q.columnIndex("showorder");
            while (!q.atEnd()) {
                std::unique_ptr<CFaqItemInfo> item = makeItem();
                item->id = q.intField(idColumn);
                item->cateId = q.intField(cateColumn);
                item->question = utf8ToWide(q.textField(titleColumn));
                item->answer = utf8ToWide(q.textField(contentColumn));
                item->importantType = q.intField(typeColumn);
                item->sortKey = q.intField(orderColumn);
                group.items.push_back(std::move(item));
                q.advance();
            }
        } catch (const SqlError&) {
            // the rows read so far are listed
        }
    }
    list_.AddGroup(std::move(group));
    // Only the floating list selects its first row, and only when there is one; the manager's list
    // is left without a selection.
    if (kind_ == Kind::Floating && list_.ItemCount() > 0) {
        list_.SetSelection(0, 0, false);
    }
}

void FaqAnswerPane::Refresh(DataStore* store, const std::wstring& keyword, bool scoped,
                            int category) {
    // Refresh records its statement as well, so a later ShowAnswers compares against whatever ran
    // last.
    category_ = category;
    lastSql_ = managerItemsSql(keyword, scoped, category);
    ran_ = true;
    fill(store, lastSql_);
}

bool FaqAnswerPane::ShowAnswers(DataStore* store, int category, const std::wstring& keyword) {
    std::wstring sql = floatAnswersSql(category, keyword);
    // The same category and keyword produce the same statement, so nothing is reloaded. The first
    // call always runs because ran_ starts false.
    if (ran_ && sql == lastSql_) {
        return false;
    }
    category_ = category;
    lastSql_ = std::move(sql);
    ran_ = true;
    fill(store, lastSql_);
    return true;
}

int FaqAnswerPane::Add(DataStore* store, FaqPrompts& prompts) {
    FaqPrompts::Answer initial;
    // A negative current category (-1 for one-click, -2 for all) preselects 0 in the dialog.
    initial.cateId = category_ < 0 ? 0 : category_;
    const std::optional<FaqPrompts::Answer> answer = prompts.AnswerDialog(initial);
    if (!answer) {
        return -1;
    }
    const int id =
        store ? store->addKnowledgeItemEx(wideToUtf8(answer->question), wideToUtf8(answer->answer),
                                          answer->cateId, answer->importantType)
              : -1;
    if (id < 0) {
        prompts.Message(kMsgAnswerFailed, MessageIcon::Information);
        return -1;
    }
    // A new one-click answer belongs to the one-click list as much as to its category.
    const bool shown = answer->cateId == category_ ||
                       (category_ == kOneClickCategory && answer->importantType == 1);
    if (shown) {
        std::unique_ptr<CFaqItemInfo> item = makeItem();
        item->id = id;
        item->cateId = answer->cateId;
        item->question = answer->question;
        item->answer = answer->answer;
        item->importantType = answer->importantType;
        item->sortKey = id; // a new item's showorder is its id
        std::unique_ptr<CMetaListItem> base = std::move(item);
        list_.AddItem(kListGroup, base, true, false, true);
    }
    return id;
}

bool FaqAnswerPane::Edit(DataStore* store, FaqPrompts& prompts) {
    auto* item = dynamic_cast<CFaqItemInfo*>(list_.GetSelectedItem());
    if (!item) {
        prompts.Message(kMsgPickAnswer, MessageIcon::Information);
        return false;
    }
    // The values follow the field order of Answer: cateId, question, answer, importantType.
    const FaqPrompts::Answer initial{item->cateId, item->question, item->answer,
                                     item->importantType};
    const std::optional<FaqPrompts::Answer> answer = prompts.AnswerDialog(initial);
    if (!answer) {
        return false;
    }
    const std::string question = wideToUtf8(answer->question);
    const std::string text = wideToUtf8(answer->answer);
    const int result = store ? store->updateKnowledgeItem(item->id, answer->cateId, question, text,
                                                          answer->importantType)
                             : -1;
    // Only 0 from updateKnowledgeItem counts as saved.
    if (result != 0) {
        // The one-click list is only touched once the row has changed, so a failed save
        // leaves it as it was.
        prompts.Message(kMsgAnswerFailed, MessageIcon::Information);
        return false;
    }
    // The reply is removed and re-added only when the answer is still one-click, so an edited text
    // replaces the old reply and a cleared flag removes it.
    store->removeOneClickReply(item->id);
    if (answer->importantType == 1) {
        store->addOneClickReply(item->id, question, text);
    }
    // The item leaves the view when its category changed, or when the one-click list is shown and
    // its importantType is no longer 1. For example, moving an answer from category 3 to 5 while 3
    // is shown removes its row.
    const bool stays = answer->cateId == item->cateId &&
                       !(category_ == kOneClickCategory && answer->importantType != 1);
    if (!stays) {
        list_.DeleteSelectedItem();
        return true;
    }
    // cateId is not copied, since the item only stays when it is unchanged.
    item->question = answer->question;
    item->answer = answer->answer;
    item->importantType = answer->importantType;
    list_.InvalidateItem(*item);
    return true;
}

bool FaqAnswerPane::Delete(DataStore* store, FaqPrompts& prompts) {
    const CMetaListItem* item = list_.GetSelectedItem();
    if (!item) {
        prompts.Message(kMsgPickAnswer, MessageIcon::Information);
        return false;
    }
    if (!prompts.Confirm(kMsgConfirmDeleteAnswer)) {
        return false;
    }
    SQLiteConn* conn = connectionOf(store);
    const int id = item->id;
    const int deleted =
        conn ? conn->runStatement("delete from  T_Corvel_Knowledge_Info where KnowledgeId = " +
                                  std::to_string(id))
             : 0;
    // Zero rows deleted leaves both the list and the one-click list as they were and shows the
    // message.
    if (deleted <= 0) {
        prompts.Message(kMsgDeleteFailed, MessageIcon::Information);
        return false;
    }
    // Only an answer that is really gone leaves the one-click list.
    store->removeOneClickReply(id);
    list_.DeleteSelectedItem();
    return true;
}

bool FaqAnswerPane::Move(DataStore* store, bool up) {
    const widgets::ListSelection sel = list_.Selection();
    CMetaListItem* selected = list_.GetSelectedItem();
    if (!selected) {
        return false;
    }
    // Moving up from the first row, or down from the last, asks for an index with no item, so
    // GetItem gives null and nothing moves.
    const int neighbourIndex = sel.item + (up ? -1 : 1);
    CMetaListItem* neighbour = list_.GetItem(sel.group, neighbourIndex);
    if (!neighbour) {
        return false;
    }
    if (store) {
        // The two sort keys are exchanged. For example, if the selected row has 7 and its
        // neighbour 9, the store gets 9 for the selected row and 7 for the neighbour, and the
        // local swap below matches it.
        store->setKnowledgeOrder(selected->id, neighbour->sortKey);
        store->setKnowledgeOrder(neighbour->id, selected->sortKey);
    }
    std::swap(selected->sortKey, neighbour->sortKey);
    list_.SetSelection(sel.group, neighbourIndex, false);
    list_.SetSortMode(1);
    return true;
}

} // namespace quillet::kb
