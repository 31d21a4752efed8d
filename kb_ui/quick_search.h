// The quick-reply search without windows: where the popup goes, and what its list shows.
#pragma once

#include "platform/window_system.h"
#include "widgets/meta_list.h"

#include <memory>
#include <string>
#include <vector>

namespace quillet {
class DataStore;
}

namespace quillet::kb {

// Messages between the search box, its popup and the panel.
constexpr unsigned kQuickSearchId = 33769;      // IDC_QUICK_SEARCH, EN_CHANGE to the parent
constexpr unsigned kQuickAnswerChosen = 0x83EA; // WM_QUICK_ANSWER_CHOSEN
constexpr unsigned kQuickPopupHide = 0x83EB;    // WM_QUICK_POPUP_HIDE
constexpr unsigned kQuickPopupShow = 0x83EC;    // WM_QUICK_POPUP_SHOW
constexpr const wchar_t* kPanelCueText = L"输入关键字或拼音搜索;键盘上,下按键可选择答案";
constexpr const wchar_t* kDefaultCueText = L"请输入查询条件...";

// Ids of the rows shown when nothing matches.
constexpr int kNoMatchRow = -1;
constexpr int kTypedTextRow = -2;
constexpr int kAddNewRow = -3;

constexpr int kQuickRowHeight = 30;
constexpr int kQuickMaxRows = 3;
constexpr int kFrameX = 5; // the popup's frame around its list, left and right
constexpr int kFrameY = 2; // top and bottom

// The popup's rectangle in screen coordinates for a search box whose client rectangle lies at
// `box` (screen coordinates): 137 px wider to the left and 117 px to the right, below the box,
// or above it when the work area ends sooner; at most three rows high, at least one.
Rect quickPopupRect(const Rect& box, int rowCount, const Rect& workArea);

// The row count a re-placing without a new search uses: the last one shown (shared by every
// search box of the process).
int rememberRowCount(int rowCount);

// The popup's list: cleared and filled with one group "搜索结果" for the keyword. Results are
// fetched as they come into view. Returns the number of rows.
int fillQuickResults(widgets::MetaListModel& list, DataStore* store, const std::wstring& keyword);

// The list filled with the given result ids (their texts come from the loader as rows come
// into view), or with the rows of an empty result for the keyword. Returns the number of rows.
int showQuickRows(widgets::MetaListModel& list, const std::vector<int>& ids,
                  const std::wstring& keyword, std::shared_ptr<const widgets::FaqRowLoader> loader);

// What the panel does with the chosen row.
struct QuickChoice {
    enum class Action { Nothing, Inject, AddNew } action = Action::Nothing;
    int knowledgeId = -1;
    std::string text; // UTF-8, for injection
};
QuickChoice quickChoice(const widgets::MetaListModel& list);

} // namespace quillet::kb
