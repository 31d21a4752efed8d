// CFaqDlg, the knowledge-base manager: search row, import and export, and CFaqManageView with
// the category pane CLeftFaqSortDlg and the answer pane CRightFaqDlg.
#pragma once

#include "app/win/dialog_win.h"
#include "app/win/message_loop_win.h"
#include "kb_ui/faq_import.h"
#include "kb_ui/faq_panes.h"
#include "widgets/hyperlink_win.h"
#include "widgets/meta_list_box_win.h"
#include "widgets/splitter_win.h"

#include <memory>
#include <thread>

namespace quillet::kb {

// Templates: the manager, and the empty child dialog the panes and views are made from.
constexpr int kFaqManagerTemplate = 260;
constexpr int kFaqChildTemplate = 261;

// Left pane -> view: show this category (WPARAM = CateId or -1).
constexpr UINT WM_FAQ_SHOW_CATEGORY = 2025;
// Import worker -> manager: the import has ended (WPARAM = rows, or -1).
constexpr UINT WM_FAQ_IMPORT_DONE = 0x83EE;

// Tells the floating answer list (when there is one) to read its categories again.
void reloadFloatingCategories();

class CLeftFaqSortDlg : public win::Dialog {
public:
    explicit CLeftFaqSortDlg(HWND view) : view_(view) {}
    HWND Create(HWND parent) { return createModeless(parent, kFaqChildTemplate); }
    FaqCategoryPane& Pane() { return pane_; }
    widgets::CMetaListBox& List() { return list_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onCommand(int id);
    HWND view_;
    widgets::CMetaListBox list_;
    FaqCategoryPane pane_{list_};
};

class CRightFaqDlg : public win::Dialog {
public:
    HWND Create(HWND parent) { return createModeless(parent, kFaqChildTemplate); }
    FaqAnswerPane& Pane() { return pane_; }
    widgets::CMetaListBox& List() { return list_; }
    int category = kOneClickCategory; // the view's current category

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onCommand(int id);
    widgets::CMetaListBox list_;
    FaqAnswerPane pane_{list_, FaqAnswerPane::Kind::Manager};
};

class CFaqManageView : public win::Dialog {
public:
    HWND Create(HWND parent) { return createModeless(parent, kFaqChildTemplate); }
    // Refills the answer pane from the current category.
    void RefreshItems(const std::wstring& keyword, bool scoped);
    int CurrentCategory() const { return current_; }
    CLeftFaqSortDlg& Left() { return *left_; }
    CRightFaqDlg& Right() { return right_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInitDialog();
    widgets::CMySplitterImpl splitter_{true};
    std::unique_ptr<CLeftFaqSortDlg> left_;
    CRightFaqDlg right_;
    int current_ = kOneClickCategory;
};

class CFaqDlg : public win::Dialog, public win::MessageFilter {
public:
    static constexpr int kRangeList = 1009;
    static constexpr int kKeywordEdit = 1011;
    static constexpr int kSearchButton = 1008;
    static constexpr int kExportButton = 1003;
    static constexpr int kImportButton = 1002;
    static constexpr int kTemplateLink = 1028;
    static constexpr int kImportProgress = 1030;
    static constexpr int kImportText = 1031;
    static constexpr int kCancelImport = 1032;
    static constexpr UINT_PTR kProgressTimer = 1;

    CFaqDlg() = default;
    ~CFaqDlg() override;

    // Creates a new manager without owner and shows it; it deletes itself when closed.
    static CFaqDlg* Open();
    HWND Create() { return createModeless(nullptr, kFaqManagerTemplate); }
    CFaqManageView& View() { return view_; }

    bool preTranslateMessage(MSG& msg) override;

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void onFinalMessage() override { delete this; }

private:
    void onInitDialog();
    void layout(int width, int height);
    void search(bool fromEnter);
    void exportAnswers();
    void startImport();
    void cancelImport();
    void onImportDone();
    void showProgress();
    static LRESULT CALLBACK hookProc(int code, WPARAM wParam, LPARAM lParam);
    bool onHookedMessage(MSG& msg);

    CFaqManageView view_;
    widgets::CMyHyperLink link_;
    HHOOK hook_ = nullptr;
    std::shared_ptr<KnowledgeImportJob> import_;
    std::shared_ptr<ImportOutcome> outcome_;
    std::thread worker_;
    bool importing_ = false;
};

} // namespace quillet::kb
