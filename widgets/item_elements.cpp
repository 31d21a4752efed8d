// Element layout, hit testing and drawing decisions; the painter does the pixels.
#include "widgets/item_elements.h"

namespace quillet::widgets {
namespace {

constexpr int kIconMargin = 5;

int anchor(int coordinate, int extent, bool farEdge) {
    // Near edges (left, top) count from the far side only when negative, far edges (right, bottom)
    // also when 0. With extent 200: left -30 gives 170, left 0 stays 0, right -10 gives 190, right
    // 0 gives 200.
    if (farEdge ? coordinate <= 0 : coordinate < 0) {
        return coordinate + extent;
    }
    return coordinate;
}

} // namespace

ItemRect layoutItemRect(const ItemRect& layout, int width, int height) {
    return {anchor(layout.left, width, false), anchor(layout.top, height, false),
            anchor(layout.right, width, true), anchor(layout.bottom, height, true)};
}

// Disabled wins over everything, and pressed only shows while the element is also hot, so a press
// dragged off the element looks hot-free and normal.
int itemState(bool enabled, bool hot, bool pressed) {
    if (!enabled) {
        return skin::kStateDisabled;
    }
    if (hot && pressed) {
        return skin::kStatePressed;
    }
    return hot ? skin::kStateHot : skin::kStateNormal;
}

// ---------------------------------------------------------------- CItemBase

CItemBase::CItemBase(int id, const ItemRect& layout) : id_(id), rcSpec_(layout) {}

int CItemBase::OnMouseMove(int, int) {
    return -1;
}
int CItemBase::OnLButtonUp(int, int) {
    return -1;
}
int CItemBase::OnLButtonDown(int, int) {
    return -1;
}

void CItemBase::Layout(int width, int height) {
    rc_ = layoutItemRect(rcSpec_, width, height);
}

bool CItemBase::HitTest(int x, int y) const {
    return !hidden_ && enabled_ && rc_.contains(x, y);
}

// Reading clears the flag, so the host reports each self-requested repaint once.
bool CItemBase::takeRepaintRequest() {
    const bool r = repaint_;
    repaint_ = false;
    return r;
}

// ---------------------------------------------------------------- buttons

CItemButton::CItemButton(int id, std::wstring caption, const ItemRect& layout, skin::ElementId icon,
                         int iconIndex)
    : CItemBase(id, layout), icon_(icon), iconIndex_(iconIndex) {
    setCaption(std::move(caption));
}

void CItemButton::SetIcon(skin::ElementId icon, int index) {
    icon_ = icon;
    iconIndex_ = index;
}

skin::ElementId CItemButton::background(int state) const {
    return {skin::kPushButtonClass, 1, state};
}

void CItemButton::Draw(ItemPainter& painter, bool hot, bool pressed) {
    // Without a skin scheme nothing is drawn, not even the caption or an image-list icon.
    if (hidden() || !painter.hasSkin()) {
        return;
    }
    const ItemRect& r = rc();
    const skin::ElementId back = background(state(hot, pressed));
    painter.drawSkinStretched(back, r);

    if (!caption().empty()) {
        ItemRect text = r;
        // The caption area gives up the icon's width plus the margin on the icon's side, so it
        // centres in what is left; a 16-px icon takes 21 px.
        if (iconIndex_ >= 0 && iconOnRight_) {
            text.right -= iconSize_ + kIconMargin;
        } else if (iconIndex_ >= 0) {
            text.left += iconSize_ + kIconMargin;
        }
        // A skin without this text colour gives 0, black.
        const std::uint32_t colour = painter.skinColour(back, skin::kTextColour).value_or(0);
        painter.drawText(caption(), text, ItemFont::Normal, colour, TextPlacement::Centred);
    }

    if (iconIndex_ < 0) {
        return;
    }
    // The icon sits kIconMargin in from the edge it is on, e.g. right edge 100 with a 9-px icon
    // gives x 86.
    const int x = iconOnRight_ ? r.right - iconSize_ - kIconMargin : r.left + kIconMargin;
    // A triple with a class above 0 means a skin image strip; the default {-1, -1, -1} falls to
    // the host's image list.
    if (icon_.cls > 0) {
        const std::optional<ItemSize> strip = painter.skinImageSize(icon_);
        if (!strip) {
            return;
        }
        // The strip's full height is drawn, centred vertically: a 24-px button and a 9-px strip
        // give top + 7.
        const int y = r.top + (r.height() - strip->height) / 2;
        // Slices are iconSize_ wide side by side, so index 2 of 9-px slices reads source x 18 to
        // 27.
        const int sx = iconSize_ * iconIndex_;
        painter.drawSkinSection(icon_, {x, y, x + iconSize_, y + strip->height},
                                {sx, 0, sx + iconSize_, strip->height});
    } else {
        painter.drawImageListIcon(iconIndex_, x, r.top + (r.height() - iconSize_) / 2);
    }
}

CItemButtonTextIcon::CItemButtonTextIcon(int id, std::wstring caption, const ItemRect& layout,
                                         skin::ElementId icon, int iconIndex)
    : CItemButton(id, std::move(caption), layout, icon, iconIndex) {
    SetIconSize(9);
    SetIconOnRight(true);
}

skin::ElementId CItemButtonTextIcon::background(int state) const {
    return {skin::kProgramClass, skin::kToolButtonPart, state};
}

CItemButtonBmp::CItemButtonBmp(int id, const ItemRect& layout, skin::ElementId triple)
    : CItemBase(id, layout) {
    images_.fill(triple);
}

void CItemButtonBmp::SetStateImage(int state, skin::ElementId triple) {
    // States outside 0-4 are ignored.
    if (state >= 0 && state < static_cast<int>(images_.size())) {
        images_[static_cast<size_t>(state)] = triple;
    }
}

skin::ElementId CItemButtonBmp::stateImage(int state) const {
    if (state < 0 || state >= static_cast<int>(images_.size())) {
        // Out-of-range states get a default ElementId.
        return {};
    }
    return images_[static_cast<size_t>(state)];
}

void CItemButtonBmp::Draw(ItemPainter& painter, bool hot, bool pressed) {
    if (hidden() || !painter.hasSkin()) {
        return;
    }
    painter.drawSkinStretched(stateImage(state(hot, pressed)), rc());
}

// ---------------------------------------------------------------- link text

CItemText::CItemText(int id, const ItemRect& layout, std::vector<TextSegment> segments)
    : CItemBase(id, layout), segments_(std::move(segments)) {}

void CItemText::Layout(int width, int height) {
    CItemBase::Layout(width, height);
    // Segments run left to right from the element's left edge, each as tall as the element. Widths
    // 50 and 30 from left 10 give 10-60 and 80-110.
    int x = rc().left;
    for (TextSegment& s : segments_) {
        // Without a measure every segment is empty, so SegmentAt never finds one.
        const int w = measure_ ? measure_(s.text) : 0;
        s.rc = {x, rc().top, x + w, rc().bottom};
        x += w + kGap;
    }
}

int CItemText::SegmentAt(int x, int y) const {
    for (size_t i = 0; i < segments_.size(); ++i) {
        if (segments_[i].rc.contains(x, y)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// The host calls this on every visible element whatever the mouse is over, so leaving the line
// resets hot_ to -1; a change asks the host for a repaint.
int CItemText::OnMouseMove(int x, int y) {
    const int hot = SegmentAt(x, y);
    if (hot != hot_) {
        hot_ = hot;
        requestRepaint();
    }
    return hot_;
}

int CItemText::OnLButtonDown(int x, int y) {
    pressed_ = SegmentAt(x, y);
    return pressed_;
}

int CItemText::OnLButtonUp(int x, int y) {
    const int released = SegmentAt(x, y);
    const int pressed = pressed_;
    pressed_ = -1;
    // A link opens only when press and release land on the same segment; clearing pressed_ first
    // keeps a later release without a press from opening it.
    if (released >= 0 && released == pressed) {
        const std::wstring& link = segments_[static_cast<size_t>(released)].link;
        if (!link.empty() && opener_) {
            opener_(link);
        }
    }
    return released;
}

// The host's hot and pressed flags are unused: the look follows this element's own hot segment.
void CItemText::Draw(ItemPainter& painter, bool, bool) {
    if (hidden()) {
        return;
    }
    for (size_t i = 0; i < segments_.size(); ++i) {
        const TextSegment& s = segments_[i];
        const bool hot = static_cast<int>(i) == hot_;
        // The first segment has its own pair of colours; the rest share another.
        const std::uint32_t colour = i == 0 ? (hot ? kFirstHotColour : kFirstColour)
                                            : (hot ? kOtherHotColour : kOtherColour);
        // Only a hot segment with a link is underlined; plain text stays bold.
        const ItemFont font = hot && !s.link.empty() ? ItemFont::BoldUnderline : ItemFont::Bold;
        painter.drawText(s.text, s.rc, font, colour, TextPlacement::LeftMiddle);
    }
}

} // namespace quillet::widgets
