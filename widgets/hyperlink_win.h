// CMyHyperLink: a static control made into a link: blue underlined text, a darker blue under
// the mouse, the hand cursor, and WM_COMMAND with its id to the parent when clicked.
#pragma once

#include <windows.h>

namespace quillet::widgets {

class CMyHyperLink {
public:
    static constexpr COLORREF kTextColour = RGB(2, 128, 191);
    static constexpr COLORREF kHoverColour = RGB(11, 65, 114);

    CMyHyperLink() = default;
    ~CMyHyperLink();
    CMyHyperLink(const CMyHyperLink&) = delete;
    CMyHyperLink& operator=(const CMyHyperLink&) = delete;

    // Takes over a static control of a dialog.
    bool Attach(HWND control);
    HWND hwnd() const { return hwnd_; }
    bool Hover() const { return hover_; }

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    RECT textRect(HDC dc) const;
    void paint(HDC dc);
    void setHover(bool hover);

    HWND hwnd_ = nullptr;
    WNDPROC base_ = nullptr;
    bool hover_ = false;
    bool tracking_ = false;
};

// The message font underlined, made once per process.
HFONT linkFont();

} // namespace quillet::widgets
