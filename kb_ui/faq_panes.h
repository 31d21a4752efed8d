// The knowledge manager's two panes and the floating list's answer pane, without windows: what
// they list, the statements they run, the checks and messages of their buttons.
#pragma once

#include "kb_ui/faq_forms.h"
#include "widgets/meta_list.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quillet {
class DataStore;
}

namespace quillet::kb {

// The list ids and the category of the one-click answers.
constexpr int kOneClickCategory = -1;
constexpr int kAllCategories = -2;
constexpr const wchar_t* kOneClickName = L"【常用问题】";

// Messages of the panes.
constexpr const wchar_t* kMsgPickCategoryToRename = L"请选择一个要修改的分类";
constexpr const wchar_t* kMsgPickCategoryToDelete = L"请选择一个要删除的分类";
constexpr const wchar_t* kMsgRenameFailed = L"修改分类失败";
constexpr const wchar_t* kMsgConfirmDeleteCategory =
    L"确定要删除选中分类吗？删除后该分类下所有知识库信息将被清空";
constexpr const wchar_t* kMsgPickAnswer = L"请您选择一条待修改的数据。";
constexpr const wchar_t* kMsgConfirmDeleteAnswer =
    L"数据删除后将无法恢复，您确定要删除选中的数据吗？";
constexpr const wchar_t* kMsgDeleteFailed = L"删除数据是发生错误。";
constexpr const wchar_t* kMsgAnswerFailed = L"增加知识问题时发生错误。";
constexpr const wchar_t* kMsgNoKeyword = L"请您输入查询条件。";

enum class MessageIcon { None, Error, Information };

// What the panes ask of the operator: message boxes and the two small dialogs.
class FaqPrompts {
public:
    virtual ~FaqPrompts() = default;
    virtual void Message(const wchar_t* text, MessageIcon icon) = 0;
    // A yes/no question; true for yes.
    virtual bool Confirm(const wchar_t* text) = 0;
    // The category name dialog opened with `current`; the accepted name, or nothing.
    virtual std::optional<std::wstring> CategoryName(const std::wstring& current,
                                                     const CategoryNames& names) = 0;
    // The answer dialog opened with these values; the accepted ones, or nothing.
    struct Answer {
        int cateId = 0;
        std::wstring question;
        std::wstring answer;
        int importantType = 0;
    };
    virtual std::optional<Answer> AnswerDialog(const Answer& initial) = 0;
};

// The search keyword in a LIKE pattern: the text as typed with each quote doubled, so a quote
// finds itself instead of breaking the statement.
std::wstring likeKeyword(const std::wstring& keyword);

// The manager's item statement: the keyword (trimmed) over title, answer and both pinyin
// fields; scoped to `category` (a CateId, or -1 for the one-click answers); newest first.
std::wstring managerItemsSql(const std::wstring& keyword, bool scoped, int category);
// The floating list's answer statement: category -2 searches every category; in the
// operator's order.
std::wstring floatAnswersSql(int category, const std::wstring& keyword);

// The search of the manager's "立即查找": the keyword trimmed of blanks; nothing (after the
// message "请您输入查询条件。") when it is empty.
std::optional<std::wstring> searchKeyword(const std::wstring& typed, FaqPrompts& prompts);

// ---------------------------------------------------------------- the category pane

// The category list of the manager's left pane and of the floating list's top pane, with the
// lookup tables the left pane keeps in step with every change.
class FaqCategoryPane {
public:
    explicit FaqCategoryPane(widgets::MetaListModel& list) : list_(list) {}

    // Clears the list and reads it again: "【常用问题】" (-1), then every category in CateId
    // order; "【常用问题】" is selected without notification.
    void Load(DataStore* store);
    // The selected category's id, or nothing without a selection.
    std::optional<int> SelectedCategory() const;
    // Selects the item of that category (without notification); false when it is not listed.
    bool SelectCategory(int cateId);

    const CategoryNames& Names() const { return lowerNames_; }
    const std::map<int, std::wstring>& NamesById() const { return names_; }

    // "增加": a new category from the name dialog, appended (not selected). True when added.
    bool Add(DataStore* store, FaqPrompts& prompts);
    // "修改" (also a double click): a new name for the selected category. True when renamed.
    bool Rename(DataStore* store, FaqPrompts& prompts);
    // "删除": after the question, the selected category goes; the category that then stands
    // selected (the same place, or the one before when the last went) is returned for the
    // answer pane; nothing when nothing was deleted.
    std::optional<int> Delete(DataStore* store, FaqPrompts& prompts);
    // An imported category, appended and entered in both tables.
    void Append(int cateId, const std::wstring& name);
    // For the import on the user-interface thread: the category of that name (any letter
    // case), created when it is new and not empty; -1 for an empty name or a failed creation.
    int ResolveImportCategory(DataStore* store, const std::wstring& name);

private:
    void enter(int cateId, const std::wstring& name);
    void forget(int cateId);

    widgets::MetaListModel& list_;
    CategoryNames lowerNames_;
    std::map<int, std::wstring> names_;
};

// ---------------------------------------------------------------- the answer panes

// The manager's right pane (CFaqItemInfo rows, newest first) and the floating list's answer
// pane (CFaqItemSingleLine rows in the operator's order, with move up and down).
class FaqAnswerPane {
public:
    enum class Kind { Manager, Floating };
    FaqAnswerPane(widgets::MetaListModel& list, Kind kind) : list_(list), kind_(kind) {}

    // The manager's RefreshItems: always runs the statement.
    void Refresh(DataStore* store, const std::wstring& keyword, bool scoped, int category);
    // The floating list's ShowAnswers: nothing when the statement equals the last one run;
    // true when it ran.
    bool ShowAnswers(DataStore* store, int category, const std::wstring& keyword);
    int Category() const { return category_; }
    const std::wstring& LastSql() const { return lastSql_; }

    // "增加": the answer dialog with the current category preselected (0 for a negative
    // one); the new item goes to the front, selected, when it belongs to the category shown.
    // The new id, or -1.
    int Add(DataStore* store, FaqPrompts& prompts);
    // "修改" (the manager's double click too). True when the item was changed.
    bool Edit(DataStore* store, FaqPrompts& prompts);
    // "删除". True when the item was deleted.
    bool Delete(DataStore* store, FaqPrompts& prompts);
    // "上移" / "下移": exchanges showorder with the neighbour in the group. True when moved.
    bool Move(DataStore* store, bool up);

private:
    std::unique_ptr<widgets::CFaqItemInfo> makeItem() const;
    void fill(DataStore* store, const std::wstring& sql);

    widgets::MetaListModel& list_;
    Kind kind_;
    int category_ = kOneClickCategory;
    std::wstring lastSql_;
    bool ran_ = false;
};

// The one group each list holds.
constexpr int kListGroup = 0;
constexpr const wchar_t* kCategoryGroupName = L"知识库分类";
constexpr const wchar_t* kAnswerGroupName = L"分类知识库";

} // namespace quillet::kb
