// CMetaListBox: the composite list as a child window. It paints the model double-buffered
// through the skin, forwards input to it, posts its notifications and keeps its tooltip.
#pragma once

#include "widgets/meta_list.h"

#include <windows.h>

#include <string>

namespace quillet::widgets {

class CMetaListBox : public MetaListModel, private MetaListHost {
public:
    CMetaListBox();
    ~CMetaListBox() override;
    CMetaListBox(const CMetaListBox&) = delete;
    CMetaListBox& operator=(const CMetaListBox&) = delete;

    // Child, visible, clip-siblings, clip-children, with a vertical scroll bar. Settings are
    // made before.
    HWND Create(HWND parent, const RECT& rc, int controlId);
    HWND hwnd() const { return hwnd_; }
    HWND TipWindow() const { return tip_; }
    // Where notifications and the reply buttons' commands go (the parent when unset).
    void SetNotifyTarget(HWND target) { target_ = target; }

    // The list's class name, for tests that look for it.
    static constexpr const wchar_t* kClassName = L"QuilletMetaListBox";

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onCreate();
    void paint(HDC dc);
    void onMouseMove(int x, int y);
    void hideTip();
    HWND notifyTarget() const;

    // MetaListHost
    void Repaint() override;
    void RepaintRect(const ListRect& rc) override;
    void SetScrollBar(int maximum, int page, int position) override;
    void PostNotify(int itemId, int listId, int kind) override;
    void PostCommandToParent(int command) override;
    void MoveReplyButtons(int directX, int inputX, int y) override;
    void TakeFocus() override;

    HWND hwnd_ = nullptr;
    HWND target_ = nullptr;
    HWND tip_ = nullptr;
    HWND direct_ = nullptr;
    HWND toInput_ = nullptr;
    bool tracking_ = false;
    bool tipShown_ = false;
    std::wstring tipText_;
};

} // namespace quillet::widgets
