// The composite list's model: layout of the visible rows, drawing through a painter, input.
#include "widgets/meta_list.h"

#include <algorithm>
#include <cstdio>

namespace quillet::widgets {

namespace {
constexpr int kGlyphSize = 9;
constexpr int kKeyReturn = 0x0D;
constexpr int kKeyUp = 0x26;
constexpr int kKeyDown = 0x28;
constexpr std::uint32_t kFrameColour = rgb(163, 186, 232);
constexpr std::uint32_t kWhite = rgb(255, 255, 255);

// Plain looks when no skin is present.
std::uint32_t plainItemColour(int state) {
    switch (state) {
    case 5:
        return rgb(214, 228, 247);
    case 4:
        return rgb(236, 243, 251);
    default:
        return kWhite;
    }
}
} // namespace

// ---------------------------------------------------------------- items

bool CMetaListItem::Less(const CMetaListItem& other, int mode) const {
    // Mode 1 orders by sortKey and every other mode by id, both ascending, and sortGroup passes
    // this to std::stable_sort, so items with equal keys keep their insertion order.
    return mode == 1 ? sortKey < other.sortKey : id < other.id;
}

void CMetaListItem::Draw(ListPainter&, int, int) {}

void CMetaListItem::drawSelectionFrame(ListPainter& p, bool topOnEdge) const {
    // With topOnEdge false the top line sits one pixel above rc, on the row above. Since
    // dottedLine includes its end point, using right - 1 and bottom - 1 keeps the other three
    // sides inside rc.
    const int top = topOnEdge ? rc.top : rc.top - 1;
    p.dottedLine(rc.left, top, rc.right - 1, top, kFrameColour);
    p.dottedLine(rc.right - 1, top, rc.right - 1, rc.bottom - 1, kFrameColour);
    p.dottedLine(rc.left, rc.bottom - 1, rc.right - 1, rc.bottom - 1, kFrameColour);
    p.dottedLine(rc.left, top, rc.left, rc.bottom - 1, kFrameColour);
}

void CFaqItemInfo::Draw(ListPainter& p, int state, int) {
    // The question line is 12 pixels high starting 5 below the top. The answer wraps from top + 22
    // down to 5 above the bottom, so the row height set on the list decides how much of it shows.
    const std::wstring line1 = (importantType == 1 ? L"【常用问题】问：" : L"问：") + question;
    p.drawText(line1, {rc.left + 5, rc.top + 5, rc.right - 5, rc.top + 17}, ListFont::Bold,
               questionColour, ListText::Line);
    p.drawText(L"答：" + answer, {rc.left + 5, rc.top + 22, rc.right - 5, rc.bottom - 5},
               ListFont::Normal, answerColour, ListText::Wrapped);
    if (state == 5) {
        drawSelectionFrame(p);
    }
    DrawExtra(p);
}

std::wstring CFaqItemSingleLine::numbered(int indexInGroup, const std::wstring& answer) {
    wchar_t number[16];
    // The number is one-based and at least two digits: index 0 gives "01", index 9 gives "10",
    // index 99 gives "100".
    std::swprintf(number, 16, L"%02d", indexInGroup + 1);
    return number + (L"．" + answer);
}

void CFaqItemSingleLine::Draw(ListPainter& p, int state, int indexInGroup) {
    p.drawText(numbered(indexInGroup, answer), {rc.left + 5, rc.top, rc.right - 5, rc.top + 30},
               ListFont::Normal, answerColour, ListText::Line);
    if (state == 5) {
        drawSelectionFrame(p);
    }
    DrawExtra(p);
}

void CFaqListItem::load() const {
    if (loader_) {
        // Moving out of the mutable loader_ empties it, so Load runs at most once per item. The
        // local copy keeps the loader alive for the call.
        const Loader loader = std::move(loader_);
        // Title and content are filled through a non-const alias so that the const accessors
        // Title, Content and GetText can trigger the lazy load.
        auto* self = const_cast<CFaqListItem*>(this);
        loader->Load(id, self->title, self->content);
    }
}

const std::wstring& CFaqListItem::Title() const {
    load();
    return title;
}

const std::wstring& CFaqListItem::Content() const {
    load();
    return content;
}

std::wstring CFaqListItem::GetTipText() const {
    return Title();
}

std::wstring CFaqListItem::GetText() const {
    return Content();
}

void CFaqListItem::Draw(ListPainter& p, int state, int) {
    // Drawing loads first, so a lazily fetched row is read the first time it becomes visible.
    load();
    // An item whose id is -3 gets its title drawn bold and red instead of in titleColour.
    const bool addRow = id == -3;
    p.drawText(title, {rc.left + 1, rc.top + 1, rc.right, rc.top + 13},
               addRow ? ListFont::Bold : ListFont::Normal, addRow ? rgb(255, 0, 0) : titleColour,
               ListText::Line);
    p.drawText(L" " + content, {rc.left + 1, rc.top + 13, rc.right, rc.top + 25}, ListFont::Bold,
               contentColour, ListText::Line);
    if (state == 5) {
        drawSelectionFrame(p);
    }
    DrawExtra(p);
}

void CFaqSortItem::Draw(ListPainter& p, int state, int) {
    // Only state 5 counts as selected here; it switches both the font and the colour, and it draws
    // the frame with its top line on rc.top.
    const bool selected = state == 5;
    p.drawText(name, rc, selected ? ListFont::Bold : ListFont::Normal,
               selected ? selectedColour : normalColour, ListText::LineCentred);
    if (selected) {
        drawSelectionFrame(p, true);
    }
    DrawExtra(p);
}

void CRemarkListItem::Draw(ListPainter& p, int state, int) {
    const ListRect line1{rc.left + 5, rc.top + 5, rc.right - 5, rc.top + 17};
    std::wstring first = L"日期：" + date;
    if (important == 1) {
        first += L" [重要度:高]";
    }
    p.drawText(first, line1, ListFont::Bold, line1Colour, ListText::Line);
    if (!notifyTime.empty()) {
        // The icon state is 7 when finished is 1 and 6 otherwise. It is drawn only for items that
        // have a reminder time.
        const skin::ElementId icon{skin::kProgramClass, skin::kIconStripPart,
                                   finished == 1 ? 7 : 6};
        // An empty destination draws the icon at its own size with its top left at (right - 205,
        // top + 3).
        p.drawSkin(icon, {rc.right - 205, rc.top + 3, rc.right - 205, rc.top + 3});
        // The reminder text shares line1 with the date but is right-aligned, so the two meet from
        // opposite ends of the same line.
        p.drawText(L"提醒时间：" + notifyTime, line1, ListFont::Bold, line1Colour,
                   ListText::LineRight);
    }
    const std::wstring second = showCustomer ? L"(" + qq + L")：" + remark : remark;
    p.drawText(second, {rc.left + 5, rc.top + 22, rc.right - 5, rc.bottom - 5}, ListFont::Normal,
               line2Colour, ListText::Wrapped);
    if (state == 5) {
        drawSelectionFrame(p);
    }
    DrawExtra(p);
}

void CUserListItem::Draw(ListPainter& p, int state, int) {
    // The icon element state is the item state plus 5 (3, 4, 5 become 8, 9, 10). It is drawn at
    // its own size at (left + 5, top + 5), and the nick line starts at left + 25 to clear it.
    p.drawSkin({skin::kProgramClass, skin::kUserIconPart, state + 5},
               {rc.left + 5, rc.top + 5, rc.left + 5, rc.top + 5});
    p.drawText(nick + L"(" + qq + L")", {rc.left + 25, rc.top + 5, rc.right - 5, rc.top + 17},
               ListFont::Bold, line1Colour, ListText::Line);
    p.drawText(remark, {rc.left + 5, rc.top + 22, rc.right - 5, rc.bottom - 5}, ListFont::Normal,
               line2Colour, ListText::Wrapped);
    if (state == 5) {
        drawSelectionFrame(p);
    }
    DrawExtra(p);
}

// ---------------------------------------------------------------- settings

void MetaListModel::SetSkinPart(int cls, int part, bool tileHeader, bool tileItems) {
    cls_ = cls;
    part_ = part;
    tileHeader_ = tileHeader;
    tileItems_ = tileItems;
}

void MetaListModel::SetRowMetrics(int headerHeight, int rowHeight) {
    // Negative header heights become 0, which hides headers. Row height is kept at least 1 because
    // layout divides the scroll offset by it.
    headerHeight_ = std::max(0, headerHeight);
    rowHeight_ = std::max(1, rowHeight);
}

void MetaListModel::SetMargins(int margin, int topInset) {
    margin_ = std::max(0, margin);
    topInset_ = std::max(0, topInset);
}

void MetaListModel::SetColumns(int columns) {
    // At least one column, since rowsOf and layout divide by columns_.
    columns_ = std::max(1, columns);
}

void MetaListModel::SetSortMode(int mode) {
    // Every group is re-sorted, but sel_ keeps its indices, so afterwards it names whatever item
    // now sits at that position.
    sortMode_ = mode;
    for (MetaListGroup& g : groups_) {
        sortGroup(g);
    }
    layout(nullptr);
    repaint();
}

// ---------------------------------------------------------------- content

void MetaListModel::AddGroup(MetaListGroup group) {
    // Header rectangles are cleared because they only become valid once layout places the header
    // in view.
    group.rcHeader = {};
    group.rcGlyph = {};
    groups_.push_back(std::move(group));
    // Adding a group always scrolls back to the top.
    scroll_ = 0;
    RecalcScroll();
    layout(nullptr);
    repaint();
    placeReplyButtons();
}

bool MetaListModel::AddItem(int groupId, std::unique_ptr<CMetaListItem>& item, bool select,
                            bool sort, bool atFront) {
    // The item is taken by reference so that on failure (no group with that id, or a null item)
    // the caller's unique_ptr still owns it.
    auto it = std::find_if(groups_.begin(), groups_.end(),
                           [&](const MetaListGroup& g) { return g.id == groupId; });
    if (it == groups_.end() || !item) {
        return false;
    }
    // The raw pointer is kept so the item can be found again after sorting may have moved it.
    CMetaListItem* added = item.get();
    added->rc = {};
    if (atFront) {
        it->items.push_front(std::move(item));
    } else {
        it->items.push_back(std::move(item));
    }
    if (sort) {
        sortGroup(*it);
    }
    if (select) {
        // Selection is by index, so the item's position after the optional sort is found by
        // pointer comparison.
        const auto pos = std::find_if(it->items.begin(), it->items.end(),
                                      [&](const auto& p) { return p.get() == added; });
        sel_ = {static_cast<int>(it - groups_.begin()), static_cast<int>(pos - it->items.begin())};
    }
    RecalcScroll();
    layout(nullptr);
    repaint();
    if (select) {
        placeReplyButtons();
    }
    return true;
}

void MetaListModel::Clear() {
    // Clearing laidOut_ and hover_ together with the groups leaves no pointer to a destroyed item.
    laidOut_.clear();
    groups_.clear();
    hover_ = nullptr;
    sel_ = {};
    scroll_ = 0;
    RecalcScroll();
    repaint();
    placeReplyButtons();
}

MetaListGroup* MetaListModel::FindGroup(int id) {
    for (MetaListGroup& g : groups_) {
        if (g.id == id) {
            return &g;
        }
    }
    return nullptr;
}

std::size_t MetaListModel::ItemCount() const {
    std::size_t n = 0;
    for (const MetaListGroup& g : groups_) {
        n += g.items.size();
    }
    return n;
}

void MetaListModel::sortGroup(MetaListGroup& group) {
    const int mode = sortMode_;
    std::stable_sort(group.items.begin(), group.items.end(),
                     [mode](const auto& a, const auto& b) { return a->Less(*b, mode); });
}

// ---------------------------------------------------------------- selection

CMetaListItem* MetaListModel::GetItem(int group, int item) const {
    // Out-of-range or negative indices give nullptr. GetSelectedItem relies on this because
    // sel_.item is -1 when a header is selected.
    if (group < 0 || item < 0 || static_cast<std::size_t>(group) >= groups_.size()) {
        return nullptr;
    }
    const MetaListGroup& g = groups_[static_cast<std::size_t>(group)];
    if (static_cast<std::size_t>(item) >= g.items.size()) {
        return nullptr;
    }
    return g.items[static_cast<std::size_t>(item)].get();
}

CMetaListItem* MetaListModel::GetSelectedItem() const {
    return GetItem(sel_.group, sel_.item);
}

std::wstring MetaListModel::GetSelectedText(int& id) const {
    const CMetaListItem* item = GetSelectedItem();
    if (!item) {
        return {};
    }
    // id is written only when an item is selected; otherwise the caller's value is left as it was.
    id = item->id;
    return item->GetText();
}

void MetaListModel::SetSelection(int group, int item, bool notify) {
    // The indices are stored without checking. Callers see nullptr from GetSelectedItem if they
    // are out of range. This lays out but does not repaint.
    sel_ = {group, item};
    layout(nullptr);
    if (notify) {
        NotifyOwner(kNotifySelect);
    }
}

int MetaListModel::DeleteSelectedItem() {
    CMetaListItem* item = GetSelectedItem();
    if (!item) {
        return -1;
    }
    const int id = item->id;
    // The hover pointer and the laid-out entry are dropped before the erase destroys the item, so
    // neither can point at freed memory.
    if (hover_ == item) {
        hover_ = nullptr;
    }
    laidOut_.erase(std::remove_if(laidOut_.begin(), laidOut_.end(),
                                  [&](const LaidOut& l) { return l.ptr == item; }),
                   laidOut_.end());
    MetaListGroup& g = groups_[static_cast<std::size_t>(sel_.group)];
    g.items.erase(g.items.begin() + sel_.item);
    // The selection moves to the new last item when the deleted one was last: deleting index 2 of
    // 3 selects index 1. Deleting a group's only item leaves -1, which selects the header.
    sel_.item = std::min(sel_.item, static_cast<int>(g.items.size()) - 1);
    RecalcScroll();
    layout(nullptr);
    repaint();
    placeReplyButtons();
    return id;
}

void MetaListModel::MoveSelection(int delta) {
    if (groups_.empty()) {
        return;
    }
    // With no selection the first group is used.
    const int group = sel_.group < 0 ? 0 : sel_.group;
    if (static_cast<std::size_t>(group) >= groups_.size() ||
        groups_[static_cast<std::size_t>(group)].items.empty()) {
        return;
    }
    const int last = static_cast<int>(groups_[static_cast<std::size_t>(group)].items.size()) - 1;
    // A header selection (-1) moves onto the first item in either direction: Down gives -1 + 1 =
    // 0, and Up gives -2, clamped to 0. Movement never crosses into another group.
    const long long wanted = static_cast<long long>(std::max(sel_.item, -1)) + delta;
    sel_ = {group, static_cast<int>(std::clamp<long long>(wanted, 0, last))};
    // Bring the item into view: the least scrolling that shows it whole.
    const std::optional<Placement> p = place(sel_.group, sel_.item);
    // For example, with top 300, bottom 330, scroll 0 and height 200, the item is below the view
    // and scrollTo(130) puts its bottom on the view's bottom edge.
    if (p && p->top < scroll_) {
        scrollTo(p->top);
    } else if (p && p->bottom > scroll_ + height_) {
        scrollTo(p->bottom - height_);
    } else {
        // When no scroll is needed the list is still recalculated and laid out, because an
        // expanding list changes heights when the selection moves.
        RecalcScroll();
        layout(nullptr);
        repaint();
    }
    placeReplyButtons();
}

void MetaListModel::NotifyOwner(int kind) {
    // Nothing is posted unless notification is switched on and a host exists. Without a selected
    // item the id sent is -1.
    if (!notify_ || !host_) {
        return;
    }
    const CMetaListItem* item = GetSelectedItem();
    host_->PostNotify(item ? item->id : -1, listId_, kind);
}

void MetaListModel::InvalidateItem(const CMetaListItem& item) {
    // Only items laid out by the last layout have a non-empty rc, so off-screen items cause no
    // repaint.
    if (host_ && item.rc.width() > 0) {
        host_->RepaintRect(item.rc);
    }
}

// ---------------------------------------------------------------- geometry

int MetaListModel::rowsOf(const MetaListGroup& group) const {
    const long long n = static_cast<long long>(group.items.size());
    // This is a ceiling division: 5 items in 2 columns take 3 rows, and an empty group takes 0.
    return static_cast<int>((n + columns_ - 1) / columns_);
}

int MetaListModel::TotalHeight() const {
    long long total = 0;
    for (const MetaListGroup& g : groups_) {
        total += headerHeight_;
        if (g.state != kGroupCollapsed) {
            // Collapsed groups contribute only their header.
            total += static_cast<long long>(rowHeight_) * rowsOf(g);
        }
    }
    // An expanding list always reserves one extra row here, whether or not any item is selected.
    if (expandSelected_) {
        total += rowHeight_;
    }
    // The total is capped so that it fits an int and the scroll bar.
    return static_cast<int>(std::min<long long>(total, 0x3FFFFFFF));
}

// Height of a group as laid out: the selected item of an expanding list takes a second row.
int MetaListModel::groupHeight(std::size_t g) const {
    const MetaListGroup& group = groups_[g];
    long long h = headerHeight_;
    if (group.state != kGroupCollapsed) {
        h += static_cast<long long>(rowHeight_) * rowsOf(group);
        // The extra row is added only when the selection is a valid item of this group, which
        // matches the rows layout actually shifts.
        if (expandSelected_ && sel_.group == static_cast<int>(g) && sel_.item >= 0 &&
            static_cast<std::size_t>(sel_.item) < group.items.size()) {
            h += rowHeight_;
        }
    }
    return static_cast<int>(std::min<long long>(h, 0x3FFFFFFF));
}

std::optional<MetaListModel::Placement> MetaListModel::place(int group, int item) const {
    if (group < 0 || static_cast<std::size_t>(group) >= groups_.size()) {
        return std::nullopt;
    }
    const MetaListGroup& g = groups_[static_cast<std::size_t>(group)];
    if (g.state == kGroupCollapsed || item < 0 ||
        static_cast<std::size_t>(item) >= g.items.size()) {
        return std::nullopt;
    }
    long long top = 0;
    // The item's top is the sum of the heights of all groups before it, then this group's header,
    // then full rows above it.
    for (int i = 0; i < group; ++i) {
        top += groupHeight(static_cast<std::size_t>(i));
    }
    top += headerHeight_;
    const int row = item / columns_;
    top += static_cast<long long>(row) * rowHeight_;
    const bool expanded = expandSelected_ && sel_.group == group && sel_.item >= 0;
    // An expanded selected row above this one pushes it down by one row. The selected item itself
    // is two rows tall.
    if (expanded && sel_.item / columns_ < row) {
        top += rowHeight_;
    }
    long long bottom = top + rowHeight_;
    if (expanded && sel_.item == item) {
        bottom += rowHeight_;
    }
    return Placement{group, item, static_cast<int>(top), static_cast<int>(bottom)};
}

void MetaListModel::SetClientSize(int width, int height) {
    width_ = std::max(0, width);
    height_ = std::max(0, height);
    RecalcScroll();
    layout(nullptr);
    repaint();
    placeReplyButtons();
}

void MetaListModel::RecalcScroll() {
    const int total = TotalHeight();
    // The page is one pixel more than the view height, and OnScroll pages by the same amount.
    const int page = height_ + 1;
    scrollMax_ = total;
    if (total < page) {
        scroll_ = 0;
    } else {
        // For example, a total of 500 with height 200 allows scroll positions 0 to 300. Content
        // shorter than the page always sits at 0.
        scroll_ = std::clamp(scroll_, 0, total - height_);
    }
    if (host_) {
        host_->SetScrollBar(total, page, scroll_);
    }
}

void MetaListModel::scrollTo(int position) {
    // The last position shows the end of the content at the bottom of the view.
    const int last = std::max(0, TotalHeight() - height_);
    scroll_ = std::clamp(position, 0, last);
    RecalcScroll();
    layout(nullptr);
    repaint();
    placeReplyButtons();
}

void MetaListModel::OnScroll(Scroll code, int trackPos) {
    switch (code) {
    case Scroll::LineUp:
        scrollTo(scroll_ - rowHeight_);
        break;
    case Scroll::LineDown:
        scrollTo(scroll_ + rowHeight_);
        break;
    case Scroll::PageUp:
        // Page steps use height_ + 1, the same page given to the scroll bar in RecalcScroll.
        scrollTo(scroll_ - (height_ + 1));
        break;
    case Scroll::PageDown:
        scrollTo(scroll_ + (height_ + 1));
        break;
    case Scroll::Track:
        scrollTo(trackPos);
        break;
    }
}

void MetaListModel::OnWheel(int delta, int x, int y) {
    // The wheel is ignored when the content is shorter than the view.
    if (TotalHeight() < height_) {
        return;
    }
    if (host_) {
        host_->TakeFocus();
    }
    OnScroll(delta > 0 ? Scroll::LineUp : Scroll::LineDown);
    // The hover is re-evaluated because scrolling moves a different item under the pointer.
    OnMouseMove(x, y);
}

// ---------------------------------------------------------------- layout and painting

void MetaListModel::clearLaidOut() {
    for (const LaidOut& l : laidOut_) {
        // Items that were visible last time get empty rectangles again, so anything layout does
        // not reach this time reports no position.
        l.ptr->rc = {};
        l.ptr->rcCorner = {};
    }
    laidOut_.clear();
    for (MetaListGroup& g : groups_) {
        g.rcHeader = {};
        g.rcGlyph = {};
    }
}

void MetaListModel::Layout() {
    layout(nullptr);
}

void MetaListModel::Paint(ListPainter& painter) {
    const ListRect client{0, 0, width_, height_};
    // The background colour is the skin's text colour property of element state 0, with white when
    // the skin has none.
    const std::optional<std::uint32_t> bg = painter.skinColour(element(0), skin::kTextColour);
    painter.fill(client, bg ? *bg : kWhite);
    layout(&painter);
}

void MetaListModel::drawHeader(ListPainter& p, const MetaListGroup& g, bool selected) {
    // Header element states are 2 when the group itself (item -1) is selected and 1 otherwise. The
    // glyph uses the group's own state, 6 or 7.
    const int state = selected ? 2 : 1;
    const ListRect& h = g.rcHeader;
    if (p.hasSkin()) {
        const auto size = p.skinImageSize(element(state));
        if (tileHeader_ && size && size->first > 0) {
            // Tiling repeats the image at its own width across the header. A zero or missing width
            // falls back to stretching.
            for (int x = h.left; x < h.right; x += size->first) {
                p.drawSkin(element(state), {x, h.top, x + size->first, h.bottom});
            }
        } else {
            p.drawSkin(element(state), h);
        }
        p.drawSkin(element(g.state),
                   {g.rcGlyph.left, g.rcGlyph.top, g.rcGlyph.left, g.rcGlyph.top});
    } else {
        p.fill(h, selected ? rgb(205, 222, 243) : rgb(232, 239, 248));
        p.drawText(g.state == kGroupCollapsed ? L"+" : L"-", g.rcGlyph, ListFont::Bold,
                   rgb(60, 60, 60), ListText::LineCentred);
    }
    const auto colour = p.skinColour(element(state), skin::kTextColour);
    // The name starts at 6 * 2 + kGlyphSize = 21 pixels from the header's left, past the glyph and
    // a margin on each side of it.
    p.drawText(g.name, {h.left + 6 * 2 + kGlyphSize, h.top, h.right, h.bottom}, ListFont::Bold,
               colour ? *colour : rgb(0, 0, 0), ListText::Line);
}

void MetaListModel::drawItemBackground(ListPainter& p, const ListRect& rc, int state) {
    if (!p.hasSkin()) {
        p.fill(rc, plainItemColour(state));
        return;
    }
    const auto size = p.skinImageSize(element(state));
    if (tileItems_ && size && size->first > 0) {
        for (int x = rc.left; x < rc.right; x += size->first) {
            // The last tile is cut to fit: a 100-pixel row with a 40-pixel image draws 40, 40 and
            // 20 pixels.
            const int w = std::min(size->first, rc.right - x);
            p.drawSkinSection(element(state), {x, rc.top, x + w, rc.bottom},
                              {0, 0, w, size->second});
        }
    } else {
        p.drawSkin(element(state), rc);
    }
}

void MetaListModel::layout(ListPainter* painter) {
    // Layout always starts from cleared rectangles. With no client area it stops there, so nothing
    // is hit-testable.
    clearLaidOut();
    if (width_ <= 0 || height_ <= 0) {
        return;
    }
    // For example, width 300, margin 10 and 2 columns give columns 140 wide starting at x = 10 and
    // x = 150.
    const int columnWidth = (width_ - 2 * margin_) / columns_;
    long long groupTop = 0; // content coordinates
    for (std::size_t gi = 0; gi < groups_.size(); ++gi) {
        MetaListGroup& g = groups_[gi];
        const long long height = groupHeight(gi);
        const long long headerTop = groupTop - scroll_;
        // Groups are walked in order, so once one header starts below the view no later group can
        // be visible.
        if (headerTop >= height_) {
            return; // the header lies below the view
        }
        if (groupTop + height <= scroll_) {
            groupTop += height;
            continue; // wholly above the view
        }
        // The header is placed only if some part of it lies below the view's top edge. The glyph
        // is centred vertically 6 pixels from the left.
        if (headerHeight_ > 0 && headerTop + headerHeight_ > 0) {
            const int top = static_cast<int>(headerTop);
            g.rcHeader = {0, top, width_, top + headerHeight_};
            const int glyphTop = top + (headerHeight_ - kGlyphSize) / 2;
            g.rcGlyph = {6, glyphTop, 6 + kGlyphSize, glyphTop + kGlyphSize};
            if (painter) {
                drawHeader(*painter, g, sel_.group == static_cast<int>(gi) && sel_.item < 0);
            }
        }
        if (g.state != kGroupCollapsed && !g.items.empty()) {
            const long long rowsTop = groupTop + headerHeight_;
            const int rows = rowsOf(g);
            const bool expandedHere = expandSelected_ && sel_.group == static_cast<int>(gi) &&
                                      sel_.item >= 0 &&
                                      static_cast<std::size_t>(sel_.item) < g.items.size();
            const int selRow = expandedHere ? sel_.item / columns_ : -1;
            // This is an estimate of the first visible row, with one row of slack for a shift
            // caused by an expanded row. For example, scroll 95, rowsTop 20 and row height 30 give
            // 75 / 30 - 1 = 1. A negative difference truncates toward zero and is clamped to 0.
            long long first = (scroll_ - rowsTop) / rowHeight_ - 1;
            first = std::clamp<long long>(first, 0, rows);
            for (long long r = first; r < rows; ++r) {
                long long rowTop = rowsTop + r * rowHeight_;
                if (expandedHere && selRow < r) {
                    rowTop += rowHeight_;
                }
                const long long viewTop = rowTop - scroll_;
                if (viewTop >= height_) {
                    return; // painting ends at the first row below the view
                }
                const bool rowExpanded = expandedHere && selRow == r;
                // A row is skipped only when its bottom, two rows down if it is the expanded one,
                // is at or above the view's top.
                if (viewTop + rowHeight_ * (rowExpanded ? 2 : 1) <= 0) {
                    continue; // above the view
                }
                for (int c = 0; c < columns_; ++c) {
                    const long long index = r * columns_ + c;
                    if (index >= static_cast<long long>(g.items.size())) {
                        break;
                    }
                    CMetaListItem* item = g.items[static_cast<std::size_t>(index)].get();
                    const bool selected = sel_.group == static_cast<int>(gi) && sel_.item == index;
                    const int left = margin_ + c * columnWidth;
                    const int top = static_cast<int>(viewTop);
                    int bottom = top + rowHeight_;
                    if (selected && expandSelected_) {
                        bottom += rowHeight_;
                    }
                    // The top inset shrinks the item from above only. The expanded selected item
                    // gets a second row of height.
                    item->rc = {left, top + topInset_, left + columnWidth, bottom};
                    // The corner box is 11 by 11, set 5 pixels in from the item's top right.
                    // OnLButtonDown tests clicks against it.
                    item->rcCorner = {item->rc.right - 16, item->rc.top + 5, item->rc.right - 5,
                                      item->rc.top + 16};
                    laidOut_.push_back({static_cast<int>(gi), static_cast<int>(index), item});
                    if (painter) {
                        // Item states are 5 for selected, 4 for hovered and 3 otherwise. They pick
                        // both the background element and how Draw renders.
                        const int state = selected ? 5 : (item == hover_ ? 4 : 3);
                        drawItemBackground(*painter, item->rc, state);
                        item->Draw(*painter, state, static_cast<int>(index));
                    }
                }
            }
        }
        groupTop += height;
    }
}

// ---------------------------------------------------------------- input

MetaListModel::Hit MetaListModel::HitTest(int x, int y) const {
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const MetaListGroup& group = groups_[g];
        // Headers are tested first, and only those laid out have a non-empty rectangle. A hit
        // inside the glyph is flagged so a button release can toggle the group.
        if (headerHeight_ > 0 && group.rcHeader.contains(x, y)) {
            return {static_cast<int>(g), -1, group.rcGlyph.contains(x, y)};
        }
    }
    // Only items placed by the last layout can be hit.
    for (const LaidOut& l : laidOut_) {
        if (l.ptr->rc.contains(x, y)) {
            return {l.group, l.item, false};
        }
    }
    return {};
}

void MetaListModel::toggle(int group) {
    MetaListGroup& g = groups_[static_cast<std::size_t>(group)];
    g.state = g.state == kGroupCollapsed ? kGroupExpanded : kGroupCollapsed;
    // A hovered item inside a group that is being collapsed loses the hover, since it will no
    // longer be laid out.
    if (g.state == kGroupCollapsed && hover_) {
        for (const auto& item : g.items) {
            if (item.get() == hover_) {
                hover_ = nullptr;
            }
        }
    }
    RecalcScroll();
    layout(nullptr);
    repaint();
}

void MetaListModel::OnLButtonDown(int x, int y) {
    if (host_) {
        host_->TakeFocus();
    }
    const Hit hit = HitTest(x, y);
    // A header click selects the group itself with item -1. A click on empty space keeps the
    // selection but still lays out, repaints and notifies.
    if (hit.group >= 0 && hit.item < 0) {
        sel_ = {hit.group, -1};
    } else if (hit.group >= 0) {
        sel_ = {hit.group, hit.item};
        const CMetaListItem* item = GetSelectedItem();
        // The corner command goes to the parent only when one is configured and the press lands in
        // the hit item's corner box.
        if (item && cornerCommand_ != 0 && item->rcCorner.contains(x, y) && host_) {
            host_->PostCommandToParent(cornerCommand_);
        }
    }
    layout(nullptr);
    repaint();
    NotifyOwner(kNotifySelect);
    placeReplyButtons();
}

void MetaListModel::OnLButtonUp(int x, int y) {
    const Hit hit = HitTest(x, y);
    // Toggling happens on release over the glyph, and it leaves the group header selected.
    if (hit.group >= 0 && hit.glyph) {
        sel_ = {hit.group, -1};
        toggle(hit.group);
        placeReplyButtons();
    }
}

void MetaListModel::OnLButtonDblClk(int x, int y) {
    const Hit hit = HitTest(x, y);
    // A double-click on a header toggles the group without notifying. Elsewhere it activates the
    // current selection, even when the click missed every item.
    if (hit.group >= 0 && hit.item < 0) {
        toggle(hit.group);
        placeReplyButtons();
        return;
    }
    if (hit.group >= 0) {
        sel_ = {hit.group, hit.item};
    }
    layout(nullptr);
    repaint();
    NotifyOwner(kNotifyActivate);
    placeReplyButtons();
}

MetaListModel::HoverChange MetaListModel::OnMouseMove(int x, int y) {
    const Hit hit = HitTest(x, y);
    CMetaListItem* item = hit.item >= 0 ? GetItem(hit.group, hit.item) : nullptr;
    // Leaving the items clears the hover without repainting, so a hover background can remain
    // until the next paint.
    if (!item) {
        hover_ = nullptr;
        return HoverChange::None;
    }
    if (item == hover_) {
        return HoverChange::Same;
    }
    hover_ = item;
    // A change of hovered item repaints the whole list.
    repaint();
    return HoverChange::Other;
}

void MetaListModel::OnMouseLeave() {
    hover_ = nullptr;
    repaint();
}

bool MetaListModel::OnKeyDown(int key) {
    switch (key) {
    case kKeyDown:
        // Up and Down always notify a selection, even when MoveSelection found nothing to move.
        MoveSelection(1);
        NotifyOwner(kNotifySelect);
        return true;
    case kKeyUp:
        MoveSelection(-1);
        NotifyOwner(kNotifySelect);
        return true;
    case kKeyReturn:
        NotifyOwner(kNotifyActivate);
        return true;
    default:
        return false;
    }
}

void MetaListModel::placeReplyButtons() {
    // The buttons are managed only for expanding lists. With no laid-out selected item they are
    // parked at -1000 so they fall outside the view.
    if (!expandSelected_ || !host_) {
        return;
    }
    const CMetaListItem* item = GetSelectedItem();
    if (!item || item->rc.width() <= 0) {
        host_->MoveReplyButtons(-1000, -1000, -1000);
        return;
    }
    // The direct-reply button goes 77 pixels from the item's right edge and the input button 180
    // pixels from it, both 24 above the item's bottom.
    host_->MoveReplyButtons(item->rc.right - 77, item->rc.right - 180, item->rc.bottom - 24);
}

void MetaListModel::repaint() {
    if (host_) {
        host_->Repaint();
    }
}

} // namespace quillet::widgets
