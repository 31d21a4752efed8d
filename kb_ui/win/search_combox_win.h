// CSearchComboxCtrl: the panel's quick-reply search box. Every change of its text searches the
// knowledge base and shows the results in its popup; arrows, Enter and Escape work from the box.
#pragma once

#include "kb_ui/win/search_list_win.h"
#include "widgets/cue_edit.h"

#include <windows.h>

#include <string>

namespace quillet {
class DataStore;
}

namespace quillet::kb {

class CSearchComboxCtrl {
public:
    explicit CSearchComboxCtrl(DataStore* store);
    ~CSearchComboxCtrl();
    CSearchComboxCtrl(const CSearchComboxCtrl&) = delete;
    CSearchComboxCtrl& operator=(const CSearchComboxCtrl&) = delete;

    // Before Create.
    void SetCueText(const std::wstring& cue) { cue_.SetCueText(cue); }
    // A child of `parent` (which receives the box's messages), with its edit and its popup.
    HWND Create(HWND parent, const RECT& rc);
    HWND hwnd() const { return hwnd_; }
    HWND EditWindow() const { return edit_; }
    HWND PopupWindow() const { return popup_.hwnd(); }

    // Places and shows the popup; -1 reuses the last row count (re-placing after a move).
    void ShowResults(int rowCount, bool takeForeground);
    widgets::CMetaListBox& GetResultList() { return popup_.List(); }
    // Whether the operator has typed text (the cue text counts as none).
    bool HasText() const;
    // The text typed (empty while the cue shows).
    std::wstring SearchText() const;

    static constexpr const wchar_t* kClassName = L"QuilletQuickSearchBox";

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onEditMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onTextChanged();
    void search();
    void setEditText(const std::wstring& text);
    // Cue mode off and the edit emptied, when the cue shows.
    void leaveCue();
    std::wstring editText() const;
    void layout(int width, int height);
    bool paint(HDC dc);

    DataStore* store_;
    widgets::CueEdit cue_;
    HWND hwnd_ = nullptr;
    HWND parent_ = nullptr;
    HWND edit_ = nullptr;
    WNDPROC editDefault_ = nullptr;
    HBRUSH editBrush_ = nullptr;
    CSearcListCtrl popup_;
};

} // namespace quillet::kb
