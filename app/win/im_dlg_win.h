// The docked panel: a bar under the chat window with the one-click, note, search, customer and
// "更多" controls.
#pragma once

#include "app/win/dialog_win.h"
#include "kb_ui/win/search_combox_win.h"
#include "qq/chat_context.h"
#include "qq/docking.h"
#include "widgets/item_host_win.h"

#include <memory>

namespace quillet::win {

class MainDialog;

class ImDialog : public Dialog, public ChatFollower, private SearchBoxHooks {
public:
    static constexpr UINT kQuickAnswerChosen = WM_APP + 1002;
    static constexpr UINT_PTR kPasteTimer = 1;

    explicit ImDialog(MainDialog& main) : main_(main) {}

    HWND create() { return createModeless(nullptr, 201); }
    // The search box's result list (none until the search box exists).
    HWND searchListWindow() const { return search_ ? search_->PopupWindow() : nullptr; }
    // The search box (tests and the demo type into its edit).
    HWND searchEditWindow() const { return search_ ? search_->EditWindow() : nullptr; }

    // Follows the chat window / goes out of sight.
    void dockTo(WindowId chat) override;
    void park() override;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInitDialog();
    void layout(int width, int height);
    void paintBackground(HDC dc);
    void showOneClickMenu();
    void showMoreMenu();
    void onCommand(UINT id);
    void inject(int knowledgeId, const std::string& text, bool sendDirectly);
    void delayedPaste();
    // The note (modeless) or customer (modal) window for the current chat's peer.
    void openCustomerWindow(bool note);
    void onQuickAnswerChosen();

    // SearchBoxHooks (the docking asks while the panel moves)
    bool hasText() override;
    void placeResultList() override;

    MainDialog& main_;
    widgets::CItemHost buttons_;
    std::unique_ptr<kb::CSearchComboxCtrl> search_;
    std::unique_ptr<PanelDock> dock_;
};

} // namespace quillet::win
