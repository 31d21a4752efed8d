// CItemHost: skinned buttons and link text drawn inside another window, without child
// windows. The embedding window forwards its size, paint and mouse messages and receives
// WM_COMMAND (LPARAM 0) with the element's id when one is clicked.
#pragma once

#include "widgets/item_host_model.h"

#include <windows.h>
// (needs the declarations of windows.h)
#include <commctrl.h>

#include <functional>
#include <string>
#include <vector>

namespace quillet::widgets {

class CItemHost {
public:
    using LinkOpener = std::function<void(const std::wstring&)>;

    CItemHost();
    ~CItemHost();
    CItemHost(const CItemHost&) = delete;
    CItemHost& operator=(const CItemHost&) = delete;

    // The window that embeds the host: repaints go to it, commands are posted to it.
    void Bind(HWND owner) { owner_ = owner; }
    HWND Owner() const { return owner_; }

    // A button: plain makes a CItemButton (skin (1, 1, state), 16-px icon on the left),
    // otherwise a CItemButtonTextIcon (skin (51, 1, state), 9-px icon on the right). The
    // icon is the slice iconIndex of the icon triple's strip (-1 = no icon); SetIconSize and
    // SetIconOnRight on the result change the defaults. Layout coordinates may be negative
    // (counted from the right or bottom edge).
    CItemButton* AddButton(int id, const std::wstring& caption, const RECT& layout,
                           skin::ElementId icon = {-1, -1, -1}, bool visible = true,
                           bool plain = true, int iconIndex = -1);
    // An image-only button; the same triple for all five states (SetStateImage changes one).
    CItemButtonBmp* AddBmpButton(int id, const RECT& layout, skin::ElementId triple);
    // A line of text segments; a segment with a link opens it when clicked.
    CItemText* AddText(int id, const RECT& layout, std::vector<TextSegment> segments);

    CItemBase* Find(int id) const { return model_.Find(id); }
    void Show(int id, bool visible);
    void Enable(int id, bool enabled);
    // From WM_SIZE.
    void Layout(int width, int height);
    // From WM_PAINT or WM_ERASEBKGND, into the window's (or an off-screen) device context.
    void Paint(HDC dc);

    // From the mouse messages (client coordinates).
    void OnMouseMove(int x, int y);
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    // From WM_MOUSELEAVE (the host asks for it while an element is hot).
    void OnMouseLeave();
    // From WM_SETCURSOR: true when the cursor is over a text segment and has been set to the
    // hand (the window then returns TRUE).
    bool OnSetCursor();

    // The element at (x, y) that would take a click, or -1 (for dragging on empty space).
    int HitTest(int x, int y) const { return model_.HitTest(x, y); }
    int HotId() const { return model_.hotId(); }

    // Deletes every element and the image list.
    void Clear();
    // Icons of buttons without an icon triple; the host destroys the list.
    void SetImageList(HIMAGELIST images);
    // How link text opens its links; by default the program's web-link routine.
    void SetLinkOpener(LinkOpener opener);

private:
    void apply(const HostUpdate& update);
    void trackLeave();
    // Sets the hand cursor when (x, y) is over a segment of link text.
    bool handOver(int x, int y) const;

    HWND owner_ = nullptr;
    ItemHostModel model_;
    HIMAGELIST images_ = nullptr;
    LinkOpener opener_;
    bool tracking_ = false;
};

} // namespace quillet::widgets
