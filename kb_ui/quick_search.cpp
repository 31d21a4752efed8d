// The quick-reply search: the popup's place and the rows of its list.
#include "kb_ui/quick_search.h"

#include "platform/text.h"
#include "store/data_store.h"

#include <algorithm>

namespace quillet::kb {

namespace {
// Process-wide row count shared by every search box; it starts at 1 so a re-placing before any
// search still gives a one-row popup.
int lastRowCount = 1;

// Fetches the title and content of a result when its row is first drawn or chosen.
class StoreRowLoader final : public widgets::FaqRowLoader {
public:
    // The store pointer may be null, and then Load leaves title and content untouched.
    explicit StoreRowLoader(DataStore* store) : store_(store) {}
    void Load(int id, std::wstring& title, std::wstring& content) const override {
        if (!store_) {
            return;
        }
        // Asks for a one-id list and uses only the first row returned; when no row comes back,
        // title and content stay as they were.
        const std::vector<OneClickReply> rows = store_->knowledgeRowsById({id});
        if (!rows.empty()) {
            title = utf8ToWide(rows.front().title);
            content = utf8ToWide(rows.front().content);
        }
    }

private:
    DataStore* store_;
};

// Builds a row whose texts are already filled, so the fixed rows of an empty result need no
// loader.
std::unique_ptr<widgets::CMetaListItem> row(int id, std::wstring title, std::wstring content) {
    auto item = std::make_unique<widgets::CFaqListItem>();
    item->id = id;
    item->title = std::move(title);
    item->content = std::move(content);
    return item;
}
} // namespace

// A negative count keeps the remembered one. The result is at least 1: rememberRowCount(0) stores
// 0 and returns 1, and a later rememberRowCount(-1) also returns 1.
int rememberRowCount(int rowCount) {
    if (rowCount >= 0) {
        lastRowCount = rowCount;
    }
    return std::max(1, lastRowCount);
}

Rect quickPopupRect(const Rect& box, int rowCount, const Rect& workArea) {
    // Rows are clamped to 1..kQuickMaxRows, so a count of 5 gives 3 rows and a list height of 90.
    const int rows = std::clamp(rowCount, 1, kQuickMaxRows);
    const int listHeight = kQuickRowHeight * rows;
    // For box {200,100,400,124} the popup spans x 63 to 517.
    Rect r{box.left - 137, 0, box.right + 117, 0};
    // With work-area bottom 200 and height 90, 124+90=214 overflows, so the popup goes above: top
    // 100-90-4=6, bottom 100. Otherwise it spans 125 to 124+90+5=219.
    if (workArea.bottom < box.bottom + listHeight) {
        r.top = box.top - listHeight - 4;
        r.bottom = box.top;
    } else {
        r.top = box.bottom + 1;
        r.bottom = box.bottom + listHeight + 5;
    }
    return r;
}

int showQuickRows(widgets::MetaListModel& list, const std::vector<int>& ids,
                  const std::wstring& keyword,
                  std::shared_ptr<const widgets::FaqRowLoader> loader) {
    // Clearing first makes each call replace the whole list with a single expanded group of id 0.
    list.Clear();
    widgets::MetaListGroup group;
    group.id = 0;
    group.name = L"搜索结果";
    group.state = widgets::kGroupExpanded;
    // An empty result gives one row, or three when a keyword was typed: the typed-text row carries
    // the keyword as its content.
    if (ids.empty()) {
        group.items.push_back(row(kNoMatchRow, L"没有找到匹配的信息,请输入其他关键字", {}));
        if (!keyword.empty()) {
            group.items.push_back(row(kTypedTextRow, L"选中可直接回复下面输入内容", keyword));
            group.items.push_back(
                row(kAddNewRow, L"  鼠标或键盘上下键选中[本行]可直接新增知识库", {}));
        }
    } else {
        // Result rows hold only their id and the shared loader. Duplicate ids give duplicate rows.
        for (const int id : ids) {
            auto item = std::make_unique<widgets::CFaqListItem>();
            item->id = id;
            item->SetLoader(loader);
            group.items.push_back(std::move(item));
        }
    }
    // The count is taken before the group is moved into the list.
    const int rows = static_cast<int>(group.items.size());
    list.AddGroup(std::move(group));
    return rows;
}

// With a null store no search runs, so the no-match rows are shown.
int fillQuickResults(widgets::MetaListModel& list, DataStore* store, const std::wstring& keyword) {
    std::vector<int> ids;
    if (store) {
        store->searchKnowledgeIds(wideToUtf8(keyword), ids);
    }
    return showQuickRows(list, ids, keyword, std::make_shared<StoreRowLoader>(store));
}

QuickChoice quickChoice(const widgets::MetaListModel& list) {
    QuickChoice choice;
    const widgets::CMetaListItem* item = list.GetSelectedItem();
    if (!item) {
        return choice; // Enter before any arrow key: nothing is chosen
    }
    // The id is copied even for the fixed negative rows.
    choice.knowledgeId = item->id;
    // The add-new row needs no text.
    if (item->id == kAddNewRow) {
        choice.action = QuickChoice::Action::AddNew;
        return choice;
    }
    const std::wstring text = item->GetText();
    // A chosen no-match row or a row with empty text leaves the action at Nothing.
    if (item->id == kNoMatchRow || text.empty()) {
        return choice; // nothing to paste: the operator's clipboard stays as it is
    }
    choice.action = QuickChoice::Action::Inject;
    choice.text = wideToUtf8(text);
    return choice;
}

} // namespace quillet::kb
