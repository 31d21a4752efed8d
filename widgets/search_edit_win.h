// CSearchEditCtrl: an edit with cue text and, at its right, a flat button (2029) that clears
// the search and may drop down a menu. Every text change goes to the parent as EN_CHANGE.
#pragma once

#include "widgets/cue_edit.h"

#include <windows.h>
// (needs the declarations of windows.h)
#include <commctrl.h>

#include <string>

namespace quillet::widgets {

class CSearchEditCtrl {
public:
    static constexpr int kButtonId = 2029;
    static constexpr int kNotifyId = 33769;
    static constexpr int kBitmapId = 205;

    CSearchEditCtrl() : cue_(L"查找...") {}
    ~CSearchEditCtrl();
    CSearchEditCtrl(const CSearchEditCtrl&) = delete;
    CSearchEditCtrl& operator=(const CSearchEditCtrl&) = delete;

    // Before Create.
    void SetCueText(const std::wstring& cue) { cue_.SetCueText(cue); }
    // The drop-down menu's resource (0 = none): its first submenu opens under the button.
    void SetMenu(int menuId) { menuId_ = menuId; }

    HWND Create(HWND parent, const RECT& rc, int controlId);
    HWND hwnd() const { return hwnd_; }
    HWND EditWindow() const { return edit_; }
    HWND ToolbarWindow() const { return toolbar_; }

    // The edit's text, or empty text while the cue shows.
    std::wstring GetSearchText() const;
    // Back to the cue text (the button does this).
    void ClearSearch();
    bool CueMode() const { return cue_.CueMode(); }
    // The button's image: 1 while the edit holds text, 0 while it is empty.
    int ButtonImage() const { return image_; }

    static constexpr const wchar_t* kClassName = L"QuilletSearchEdit";

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK editProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onEditMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void layout(int width, int height);
    void setText(const std::wstring& text);
    void leaveCue();
    std::wstring text() const;
    void updateImage();
    void dropDown();

    CueEdit cue_;
    int menuId_ = 0;
    HWND hwnd_ = nullptr;
    HWND edit_ = nullptr;
    HWND toolbar_ = nullptr;
    HIMAGELIST images_ = nullptr;
    WNDPROC editDefault_ = nullptr;
    int image_ = 0;
    bool pressed_ = false;
    bool hover_ = false;
    bool tracking_ = false;
};

} // namespace quillet::widgets
