// The windowless elements of the element host: buttons and link text, drawn through a painter.
#pragma once

#include "platform/window_system.h"
#include "skin/skin_ids.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quillet::widgets {

// A rectangle in the host window's client coordinates (right and bottom excluded).
using ItemRect = Rect;

// An element's rectangle in a host of width x height: a negative left or top, and a right or
// bottom of 0 or less, count from the right or bottom edge.
ItemRect layoutItemRect(const ItemRect& layout, int width, int height);

// The skin state of a button: 4 disabled, 3 hot and pressed, 2 hot, 1 otherwise.
int itemState(bool enabled, bool hot, bool pressed);

struct ItemSize {
    int width = 0;
    int height = 0;
};

enum class ItemFont { Normal, Bold, BoldUnderline };
enum class TextPlacement {
    Centred,   // centred both ways, one line, end ellipsis
    LeftMiddle // from the left, vertically centred, one line
};

// What elements draw with: the skin scheme, the host's image list and the fonts.
class ItemPainter {
public:
    virtual ~ItemPainter() = default;
    virtual bool hasSkin() const = 0;
    virtual void drawSkinStretched(skin::ElementId element, const ItemRect& dst) = 0;
    virtual void drawSkinSection(skin::ElementId element, const ItemRect& dst,
                                 const ItemRect& src) = 0;
    virtual std::optional<ItemSize> skinImageSize(skin::ElementId element) = 0;
    // 0x00BBGGRR
    virtual std::optional<std::uint32_t> skinColour(skin::ElementId element, int property) = 0;
    // False when the host has no image list.
    virtual bool drawImageListIcon(int index, int x, int y) = 0;
    virtual void drawText(const std::wstring& text, const ItemRect& rc, ItemFont font,
                          std::uint32_t colour, TextPlacement placement) = 0;
};

// The common part of every element: its command id, texts, rectangles and flags.
class CItemBase {
public:
    CItemBase(int id, const ItemRect& layout);
    virtual ~CItemBase() = default;
    CItemBase(const CItemBase&) = delete;
    CItemBase& operator=(const CItemBase&) = delete;

    virtual void Draw(ItemPainter& painter, bool hot, bool pressed) = 0;
    // The mouse, in host coordinates; the results mean nothing to the host (-1 by default).
    virtual int OnMouseMove(int x, int y);
    virtual int OnLButtonUp(int x, int y);
    virtual int OnLButtonDown(int x, int y);
    virtual void Layout(int width, int height);
    // True when shown, enabled and (x, y) lies in the laid-out rectangle.
    virtual bool HitTest(int x, int y) const;

    int id() const { return id_; }
    const std::wstring& caption() const { return caption_; }
    void setCaption(std::wstring caption) { caption_ = std::move(caption); }
    const std::wstring& text2() const { return text2_; }
    void setText2(std::wstring text) { text2_ = std::move(text); }
    const ItemRect& rc() const { return rc_; }
    const ItemRect& rcSpec() const { return rcSpec_; }
    bool hidden() const { return hidden_; }
    bool enabled() const { return enabled_; }
    void setHidden(bool hidden) { hidden_ = hidden; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    // True once after the element changed its own look (a link turning hot).
    bool takeRepaintRequest();

protected:
    void requestRepaint() { repaint_ = true; }
    int state(bool hot, bool pressed) const { return itemState(enabled_, hot, pressed); }

private:
    int id_;
    std::wstring caption_;
    std::wstring text2_;
    ItemRect rc_;
    ItemRect rcSpec_;
    bool hidden_ = false;
    bool enabled_ = true;
    bool repaint_ = false;
};

// A push button with the skin's (1, 1, state) image, a caption and an optional icon.
class CItemButton : public CItemBase {
public:
    CItemButton(int id, std::wstring caption, const ItemRect& layout,
                skin::ElementId icon = {-1, -1, -1}, int iconIndex = -1);

    void Draw(ItemPainter& painter, bool hot, bool pressed) override;

    // The icon: the slice `index` of the triple's image strip, or, without a triple, the image
    // of that index in the host's image list; -1 = no icon.
    void SetIcon(skin::ElementId icon, int index);
    void SetIconSize(int pixels) { iconSize_ = pixels; }
    void SetIconOnRight(bool onRight) { iconOnRight_ = onRight; }
    skin::ElementId iconTriple() const { return icon_; }
    int iconIndex() const { return iconIndex_; }
    int iconSize() const { return iconSize_; }
    bool iconOnRight() const { return iconOnRight_; }

protected:
    virtual skin::ElementId background(int state) const;

private:
    skin::ElementId icon_;
    int iconIndex_;
    int iconSize_ = 16;
    bool iconOnRight_ = false;
};

// The panel's tool button: the skin's (51, 1, state) image, a 9-px icon on the right.
class CItemButtonTextIcon : public CItemButton {
public:
    CItemButtonTextIcon(int id, std::wstring caption, const ItemRect& layout,
                        skin::ElementId icon = {-1, -1, -1}, int iconIndex = -1);

protected:
    skin::ElementId background(int state) const override;
};

// A button that is only an image, one triple per state 0-4; no caption is drawn.
class CItemButtonBmp : public CItemBase {
public:
    CItemButtonBmp(int id, const ItemRect& layout, skin::ElementId triple);

    void Draw(ItemPainter& painter, bool hot, bool pressed) override;
    void SetStateImage(int state, skin::ElementId triple);
    skin::ElementId stateImage(int state) const;

private:
    std::array<skin::ElementId, 5> images_;
};

// One piece of a link line.
struct TextSegment {
    std::wstring text;
    std::wstring link; // empty: plain text
    ItemRect rc;       // laid out by the element
};

// A line of text segments side by side, each opening its link when clicked.
class CItemText : public CItemBase {
public:
    using Measure = std::function<int(const std::wstring&)>;
    using LinkOpener = std::function<void(const std::wstring&)>;

    // Segments are 20 px apart.
    static constexpr int kGap = 20;
    static constexpr std::uint32_t kFirstColour = 0xFFF072;    // RGB(114, 240, 255)
    static constexpr std::uint32_t kFirstHotColour = 0x00FFFF; // RGB(255, 255, 0)
    static constexpr std::uint32_t kOtherColour = 0xFFFFFF;    // RGB(255, 255, 255)
    static constexpr std::uint32_t kOtherHotColour = 0xFFF072; // RGB(114, 240, 255)

    CItemText(int id, const ItemRect& layout, std::vector<TextSegment> segments);

    void Draw(ItemPainter& painter, bool hot, bool pressed) override;
    int OnMouseMove(int x, int y) override;
    int OnLButtonDown(int x, int y) override;
    int OnLButtonUp(int x, int y) override;
    void Layout(int width, int height) override;

    // The width of a segment's text in the bold font; without it segments have no width.
    void SetMeasure(Measure measure) { measure_ = std::move(measure); }
    void SetLinkOpener(LinkOpener opener) { opener_ = std::move(opener); }

    // The segment under (x, y), or -1.
    int SegmentAt(int x, int y) const;
    const std::vector<TextSegment>& segments() const { return segments_; }
    int hotSegment() const { return hot_; }
    int pressedSegment() const { return pressed_; }

private:
    std::vector<TextSegment> segments_;
    Measure measure_;
    LinkOpener opener_;
    int hot_ = -1;
    int pressed_ = -1;
};

} // namespace quillet::widgets
