// CFaqItemAddDlg: adds or edits one answer: category, question, answer and the one-click box.
#pragma once

#include "app/win/dialog_win.h"
#include "kb_ui/faq_forms.h"
#include "widgets/hyperlink_win.h"

namespace quillet::kb {

class CFaqItemAddDlg : public win::Dialog {
public:
    static constexpr int kTemplate = 230;
    static constexpr int kOneClickBox = 1003;
    static constexpr int kQuestionEdit = 1005;
    static constexpr int kAnswerEdit = 1006;
    static constexpr int kCategoryList = 1010;
    static constexpr int kAddCategoryLink = 1015;

    // The values it opens with; after OK the accepted ones are in Form().
    CFaqItemAddDlg(DataStore* store, int cateId, std::wstring question, std::wstring answer,
                   int importantType)
        : store_(store), cateId_(cateId), question_(std::move(question)),
          answer_(std::move(answer)), importantType_(importantType) {}

    INT_PTR Run(HWND owner) { return runModal(owner, kTemplate); }
    const FaqItemForm& Form() const { return form_; }

protected:
    std::optional<LRESULT> onMessage(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void onInitDialog();
    void onOk();
    void addCategory();

    DataStore* store_;
    int cateId_;
    std::wstring question_;
    std::wstring answer_;
    int importantType_;
    FaqItemForm form_;
    widgets::CMyHyperLink link_;
};

} // namespace quillet::kb
