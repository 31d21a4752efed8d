// CSearcListCtrl: the borderless popup under the quick-reply search box that holds its results.
#pragma once

#include "widgets/meta_list_box_win.h"

#include <windows.h>

namespace quillet::kb {

class CSearcListCtrl {
public:
    CSearcListCtrl();
    ~CSearcListCtrl();
    CSearcListCtrl(const CSearcListCtrl&) = delete;
    CSearcListCtrl& operator=(const CSearcListCtrl&) = delete;

    // Hidden at creation. `receiver` gets WM_QUICK_ANSWER_CHOSEN; `edit` is the box's edit.
    HWND Create(HWND owner, HWND receiver, HWND edit);
    HWND hwnd() const { return hwnd_; }
    widgets::CMetaListBox& List() { return list_; }
    // Where the next WM_QUICK_POPUP_SHOW puts the popup (screen coordinates).
    void SetPlacement(const RECT& rc) { placement_ = rc; }

    static constexpr const wchar_t* kClassName = L"QuilletQuickSearchList";

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void paintFrame(HDC dc);

    HWND hwnd_ = nullptr;
    HWND receiver_ = nullptr;
    HWND edit_ = nullptr;
    RECT placement_{};
    widgets::CMetaListBox list_;
};

} // namespace quillet::kb
