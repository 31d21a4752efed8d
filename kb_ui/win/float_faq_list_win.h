// CFloatFaqListDlg, the floating answer list beside the chat: CFaqListView with the category
// list on top and the answer pane CFaqItemDlg below, expanded or collapsed by its button.
#pragma once

#include "app/win/dialog_win.h"
#include "kb_ui/faq_panes.h"
#include "qq/chat_follower.h"
#include "qq/docking.h"
#include "widgets/item_host_win.h"
#include "widgets/meta_list_box_win.h"
#include "widgets/search_edit_win.h"
#include "widgets/splitter_win.h"

#include <memory>

namespace quillet::kb {

constexpr int kFloatListTemplate = 262;
// Sent to the floating list when the categories changed elsewhere.
constexpr UINT kFloatReloadCategories = WM_APP + 2030;
// Its button's command.
constexpr int kCmdExpandCollapse = 21008;

class CFaqListView;

// The answer pane: search box, answer list and the five buttons.
class CFaqItemDlg : public win::Dialog {
public:
    static constexpr int kAdd = 1002;
    static constexpr int kEdit = 1009;
    static constexpr int kDelete = 1008;
    static constexpr int kUp = 1003;
    static constexpr int kDown = 1004;
    static constexpr int kSearchId = 1100;

    explicit CFaqItemDlg(CFaqListView& view) : view_(view) {}
    HWND Create(HWND parent);
    FaqAnswerPane& Pane() { return pane_; }
    widgets::CMetaListBox& List() { return list_; }
    widgets::CSearchEditCtrl& Search() { return search_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void layout(int width, int height);
    void paint(HDC dc);
    CFaqListView& view_;
    widgets::CSearchEditCtrl search_;
    widgets::CMetaListBox list_;
    FaqAnswerPane pane_{list_, FaqAnswerPane::Kind::Floating};
};

class CFaqListView : public win::Dialog {
public:
    CFaqListView() : items_(*this) {}
    HWND Create(HWND parent);
    void ReloadCategories();
    // The search box's text changed.
    void OnSearchChanged();
    // Add, edit, delete, move up, move down from the answer pane's buttons.
    void OnAnswerCommand(int id);
    widgets::CMetaListBox& Categories() { return categories_; }
    CFaqItemDlg& Items() { return items_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInitDialog();
    void showSelectedCategory();
    void inject(bool sendDirectly);
    widgets::CMySplitterImpl splitter_{false};
    widgets::CMetaListBox categories_;
    FaqCategoryPane categoryPane_{categories_};
    CFaqItemDlg items_;
};

class CFloatFaqListDlg : public win::Dialog, public ChatFollower {
public:
    CFloatFaqListDlg() = default;
    ~CFloatFaqListDlg() override;

    // Created without owner, expanded, shown and parked.
    HWND Create();
    bool Expanded() const { return expanded_; }
    CFaqListView& View() { return view_; }

    // ChatFollower: beside that chat (300 wide, or 100 x 150 collapsed), or out of sight.
    void dockTo(WindowId chat) override;
    void park() override;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInitDialog();
    void rebuildButton();
    void toggle();
    void layout(int width, int height);
    void paint(HDC dc);

    bool expanded_ = true;
    std::unique_ptr<FloatListDock> dock_;
    widgets::CItemHost host_;
    CFaqListView view_;
};

} // namespace quillet::kb
