// The knowledge panes' questions to the operator as message boxes and the two small dialogs.
#pragma once

#include "kb_ui/faq_panes.h"

#include <windows.h>

namespace quillet::kb {

class WinFaqPrompts : public FaqPrompts {
public:
    WinFaqPrompts(HWND owner, DataStore* store) : owner_(owner), store_(store) {}

    void Message(const wchar_t* text, MessageIcon icon) override;
    bool Confirm(const wchar_t* text) override;
    std::optional<std::wstring> CategoryName(const std::wstring& current,
                                             const CategoryNames& names) override;
    std::optional<Answer> AnswerDialog(const Answer& initial) override;

private:
    HWND owner_;
    DataStore* store_;
};

// Buttons and plain controls made in code take their dialog's font.
HWND createChildControl(HWND parent, const wchar_t* className, const wchar_t* text, DWORD style,
                        const RECT& rc, int id);

} // namespace quillet::kb
