// The composite list without a window: groups of items, selection, hover, scrolling, layout of
// the visible rows, hit testing, keyboard, sorting and what goes out to the owner.
#pragma once

#include "platform/window_system.h"
#include "skin/skin_ids.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillet::widgets {

// Sent by every list to its notify target: WPARAM = id of the selected item or -1, LPARAM =
// MAKELPARAM(list id, kind).
constexpr unsigned kMetaListNotify = 0x8000 + 2000; // WM_APP + 2000
constexpr int kNotifySelect = 0;
constexpr int kNotifyActivate = 1;
// Commands of the two reply buttons under the selected item.
constexpr int kCmdReplyDirect = 21006;
constexpr int kCmdReplyToInput = 21007;
// Tooltip timers.
constexpr unsigned kTipShowTimer = 438;
constexpr unsigned kTipHideTimer = 439;
constexpr unsigned kTipHideDelay = 5000;

using ListRect = Rect;

enum class ListFont { Normal, Bold };

// How a text sits in its rectangle.
enum class ListText {
    Line,        // one line, left, vertically centred, end ellipsis
    LineCentred, // one line, centred both ways, end ellipsis
    LineRight,   // one line, right-aligned, vertically centred, end ellipsis
    Wrapped      // word-wrapped from the top, end ellipsis
};

// What items and the list draw with: the skin scheme, GDI text and lines.
class ListPainter {
public:
    virtual ~ListPainter() = default;
    virtual bool hasSkin() const = 0;
    virtual void fill(const ListRect& rc, std::uint32_t colour) = 0;
    // The element's image stretched over dst; an empty dst draws it at its own size at dst's
    // top left.
    virtual void drawSkin(skin::ElementId element, const ListRect& dst) = 0;
    // The part src of the element's image over dst (same size: a tile).
    virtual void drawSkinSection(skin::ElementId element, const ListRect& dst,
                                 const ListRect& src) = 0;
    virtual std::optional<std::pair<int, int>> skinImageSize(skin::ElementId element) = 0;
    virtual std::optional<std::uint32_t> skinColour(skin::ElementId element, int property) = 0;
    virtual void drawText(const std::wstring& text, const ListRect& rc, ListFont font,
                          std::uint32_t colour, ListText how) = 0;
    // A dotted one-pixel line from (x1, y1) to (x2, y2), end point included.
    virtual void dottedLine(int x1, int y1, int x2, int y2, std::uint32_t colour) = 0;
};

constexpr std::uint32_t rgb(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | (static_cast<std::uint32_t>(g) << 8) |
           (static_cast<std::uint32_t>(b) << 16);
}

// Base of every list item. The list owns its items and deletes them.
class CMetaListItem {
public:
    CMetaListItem() = default;
    virtual ~CMetaListItem() = default;
    CMetaListItem(const CMetaListItem&) = delete;
    CMetaListItem& operator=(const CMetaListItem&) = delete;

    // Mode 1 compares sortKey, any other mode id; ascending.
    virtual bool Less(const CMetaListItem& other, int mode) const;
    // Draws the content over the background the list has painted; state 3, 4 or 5.
    virtual void Draw(ListPainter& painter, int state, int indexInGroup);
    virtual void DrawExtra(ListPainter&) {}
    virtual std::wstring GetTipText() const = 0;
    virtual std::wstring GetText() const { return {}; }

    ListRect rc;       // last painted rectangle, empty when not laid out
    ListRect rcCorner; // the corner box inside rc
    int id = -1;
    int sortKey = 0;

protected:
    // The dotted frame of the selected item; topOnEdge draws the top line on the top itself.
    void drawSelectionFrame(ListPainter& painter, bool topOnEdge = false) const;
};

// One answer with question and answer lines (knowledge manager).
class CFaqItemInfo : public CMetaListItem {
public:
    void Draw(ListPainter& painter, int state, int indexInGroup) override;
    std::wstring GetTipText() const override { return answer; }
    std::wstring GetText() const override { return answer; }

    std::wstring question;
    std::wstring answer;
    int cateId = 0;
    int importantType = 0;
    std::uint32_t questionColour = rgb(51, 51, 51);
    std::uint32_t answerColour = rgb(51, 51, 51);
};

// One numbered answer on one line (floating answer list); sortKey is its showorder.
class CFaqItemSingleLine : public CFaqItemInfo {
public:
    void Draw(ListPainter& painter, int state, int indexInGroup) override;
    // "01．answer" for the first item of a group.
    static std::wstring numbered(int indexInGroup, const std::wstring& answer);
};

// One search result: title line and content line. Title and content may come from a loader
// when the item is first drawn or asked for its text (long result lists fetch rows lazily).
class CFaqListItem : public CMetaListItem {
public:
    using Loader = std::shared_ptr<const class FaqRowLoader>;

    void Draw(ListPainter& painter, int state, int indexInGroup) override;
    std::wstring GetTipText() const override;
    std::wstring GetText() const override;
    void SetLoader(Loader loader) { loader_ = std::move(loader); }
    const std::wstring& Title() const;
    const std::wstring& Content() const;

    std::wstring title;
    std::wstring content;
    std::uint32_t titleColour = rgb(50, 113, 192);
    std::uint32_t contentColour = rgb(65, 65, 65);

private:
    void load() const;
    mutable Loader loader_;
};

// Fills title and content of a result by its id.
class FaqRowLoader {
public:
    virtual ~FaqRowLoader() = default;
    virtual void Load(int id, std::wstring& title, std::wstring& content) const = 0;
};

// A category.
class CFaqSortItem : public CMetaListItem {
public:
    void Draw(ListPainter& painter, int state, int indexInGroup) override;
    std::wstring GetTipText() const override { return name; }
    std::wstring GetText() const override { return name; }

    std::wstring name;
    std::uint32_t normalColour = rgb(0, 0, 0);
    std::uint32_t selectedColour = rgb(60, 66, 139);
};

// A note.
class CRemarkListItem : public CMetaListItem {
public:
    void Draw(ListPainter& painter, int state, int indexInGroup) override;
    std::wstring GetTipText() const override { return remark; }
    std::wstring GetText() const override { return remark; }

    std::wstring qq;
    std::wstring date;
    std::wstring remark;
    std::wstring notifyTime; // empty: no reminder
    int important = 0;
    bool showCustomer = false;
    int finished = 0;
    int userId = -1;
    std::uint32_t line1Colour = rgb(51, 51, 51);
    std::uint32_t line2Colour = rgb(51, 51, 51);
};

// A customer.
class CUserListItem : public CMetaListItem {
public:
    void Draw(ListPainter& painter, int state, int indexInGroup) override;
    std::wstring GetTipText() const override { return remark; }
    std::wstring GetText() const override { return remark; }

    std::wstring qq;
    std::wstring nick;
    std::wstring remark;
    std::uint32_t line1Colour = rgb(51, 51, 51);
    std::uint32_t line2Colour = rgb(51, 51, 51);
};

constexpr int kGroupExpanded = 6;
constexpr int kGroupCollapsed = 7;

struct MetaListGroup {
    int id = 0;
    std::wstring name;
    int state = kGroupExpanded;
    std::deque<std::unique_ptr<CMetaListItem>> items;
    ListRect rcHeader;
    ListRect rcGlyph;
};

// The window side of the list: what the model asks of it.
class MetaListHost {
public:
    virtual ~MetaListHost() = default;
    virtual void Repaint() = 0;
    virtual void RepaintRect(const ListRect& rc) = 0;
    // Scroll bar: minimum 0, maximum, page, position.
    virtual void SetScrollBar(int maximum, int page, int position) = 0;
    // WM_METALIST_NOTIFY to the notify target (posted).
    virtual void PostNotify(int itemId, int listId, int kind) = 0;
    // WM_COMMAND (LPARAM 0), posted to the parent (corner box) or the notify target (reply
    // buttons).
    virtual void PostCommandToParent(int command) = 0;
    // Reply buttons: "直接回复" at (directX, y), "发送到输入框" at (inputX, y).
    virtual void MoveReplyButtons(int directX, int inputX, int y) = 0;
    virtual void TakeFocus() = 0;
};

struct ListSelection {
    int group = -1;
    int item = -1;
};

class MetaListModel {
public:
    explicit MetaListModel(MetaListHost* host = nullptr) : host_(host) {}
    MetaListModel(const MetaListModel&) = delete;
    MetaListModel& operator=(const MetaListModel&) = delete;

    void SetHost(MetaListHost* host) { host_ = host; }

    // ---- settings
    void SetSkinPart(int cls, int part, bool tileHeader, bool tileItems);
    void SetRowMetrics(int headerHeight, int rowHeight);
    void SetMargins(int margin, int topInset);
    void SetColumns(int columns);
    void SetExpandSelected(bool on) { expandSelected_ = on; }
    bool ExpandSelected() const { return expandSelected_; }
    void SetNotify(bool on) { notify_ = on; }
    void SetListId(int id) { listId_ = id & 0xFFFF; }
    int ListId() const { return listId_; }
    void SetCornerCommand(int id) { cornerCommand_ = id; }
    void SetSortMode(int mode);
    int RowHeight() const { return rowHeight_; }
    int HeaderHeight() const { return headerHeight_; }

    // ---- content
    void AddGroup(MetaListGroup group);
    // False when no group has that id (the caller keeps the item then).
    bool AddItem(int groupId, std::unique_ptr<CMetaListItem>& item, bool select, bool sort,
                 bool atFront);
    bool AddItem(int groupId, std::unique_ptr<CMetaListItem>&& item, bool select = false,
                 bool sort = false, bool atFront = false) {
        return AddItem(groupId, item, select, sort, atFront);
    }
    void Clear();
    const std::deque<MetaListGroup>& Groups() const { return groups_; }
    MetaListGroup* FindGroup(int id);
    std::size_t ItemCount() const;

    // ---- selection
    CMetaListItem* GetSelectedItem() const;
    CMetaListItem* GetItem(int group, int item) const;
    // The selected item's text and id; empty text and id untouched without one.
    std::wstring GetSelectedText(int& id) const;
    ListSelection Selection() const { return sel_; }
    void SetSelection(int group, int item, bool notify);
    // Id of the deleted item, or -1.
    int DeleteSelectedItem();
    void MoveSelection(int delta);
    void NotifyOwner(int kind);
    void InvalidateItem(const CMetaListItem& item);

    // ---- geometry
    void SetClientSize(int width, int height);
    int ClientWidth() const { return width_; }
    int ClientHeight() const { return height_; }
    int ScrollPos() const { return scroll_; }
    int ScrollMax() const { return scrollMax_; }
    int TotalHeight() const;
    void RecalcScroll();
    // Scroll-bar requests.
    enum class Scroll { LineUp, LineDown, PageUp, PageDown, Track };
    void OnScroll(Scroll code, int trackPos = 0);
    // One line per wheel message, only when the content is at least as high as the view.
    void OnWheel(int delta, int x, int y);

    // Lays out the visible rows (as painting does) and draws them.
    void Paint(ListPainter& painter);
    // Lays out without drawing (what the last paint would have written).
    void Layout();

    // ---- input (client coordinates)
    void OnLButtonDown(int x, int y);
    void OnLButtonUp(int x, int y);
    void OnLButtonDblClk(int x, int y);
    // What the hover did: the window hides its tooltip on None and restarts it on Other.
    enum class HoverChange { None, Same, Other };
    HoverChange OnMouseMove(int x, int y);
    void OnMouseLeave();
    CMetaListItem* Hovered() const { return hover_; }
    // Arrow keys and Enter; true when the key was the list's.
    bool OnKeyDown(int virtualKey);

    struct Hit {
        int group = -1;
        int item = -1; // -1 with a group: the header
        bool glyph = false;
    };
    Hit HitTest(int x, int y) const;

private:
    struct Placement {
        int group;
        int item;
        int top; // in content coordinates (before scrolling)
        int bottom;
    };
    // Content-coordinate rectangle of an item (without top inset), whether laid out or not.
    std::optional<Placement> place(int group, int item) const;
    int groupHeight(std::size_t g) const;
    int rowsOf(const MetaListGroup& group) const;
    void layout(ListPainter* painter);
    void drawHeader(ListPainter& painter, const MetaListGroup& group, bool selected);
    void drawItemBackground(ListPainter& painter, const ListRect& rc, int state);
    void clearLaidOut();
    void sortGroup(MetaListGroup& group);
    void scrollTo(int position);
    void toggle(int group);
    void placeReplyButtons();
    void repaint();
    skin::ElementId element(int state) const { return {cls_, part_, state}; }

    MetaListHost* host_;
    int cls_ = -1;
    int part_ = -1;
    bool tileHeader_ = false;
    bool tileItems_ = false;
    int headerHeight_ = 0;
    int rowHeight_ = 30;
    int margin_ = 0;
    int topInset_ = 0;
    int columns_ = 1;
    bool expandSelected_ = false;
    bool notify_ = false;
    int listId_ = 0;
    int cornerCommand_ = 0;
    int sortMode_ = 0;

    std::deque<MetaListGroup> groups_;
    ListSelection sel_;
    CMetaListItem* hover_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    int scroll_ = 0;
    int scrollMax_ = 0;
    struct LaidOut {
        int group;
        int item;
        CMetaListItem* ptr;
    };
    std::vector<LaidOut> laidOut_;
};

} // namespace quillet::widgets
