// The element host's rules: hot tracking in id order, press and release, commands, repaints.
#include "widgets/item_host_model.h"

namespace quillet::widgets {
namespace {

// A point no element contains.
constexpr int kNowhere = -1000000;

} // namespace

// The reference is taken before the move; the element object itself does not move, so it stays
// valid. An element with the same id is destroyed by the assignment below.
CItemBase& ItemHostModel::Add(std::unique_ptr<CItemBase> item) {
    CItemBase& added = *item;
    if (size_) {
        added.Layout(size_->width, size_->height);
    }
    // A replacement never starts out hot.
    if (hot_ == added.id()) {
        hot_ = -1;
    }
    items_[added.id()] = std::move(item);
    return added;
}

CItemBase* ItemHostModel::Find(int id) const {
    const auto it = items_.find(id);
    return it == items_.end() ? nullptr : it->second.get();
}

void ItemHostModel::Clear() {
    items_.clear();
    hot_ = -1;
    pressed_ = false;
}

HostUpdate ItemHostModel::Show(int id, bool visible) {
    HostUpdate update;
    CItemBase* item = Find(id);
    // Hidden equal to visible means the state really changes; otherwise nothing is repainted.
    if (item && item->hidden() == visible) {
        item->setHidden(!visible);
        // A hidden element can no longer be hot.
        if (!visible && hot_ == id) {
            hot_ = -1;
        }
        update.repaint.push_back(item->rc());
    }
    return update;
}

HostUpdate ItemHostModel::Enable(int id, bool enabled) {
    HostUpdate update;
    CItemBase* item = Find(id);
    if (item && item->enabled() != enabled) {
        item->setEnabled(enabled);
        if (!enabled && hot_ == id) {
            hot_ = -1;
        }
        update.repaint.push_back(item->rc());
    }
    return update;
}

void ItemHostModel::Layout(int width, int height) {
    size_ = ItemSize{width, height};
    for (auto& [id, item] : items_) {
        item->Layout(width, height);
    }
}

void ItemHostModel::Paint(ItemPainter& painter) const {
    // Elements are drawn in ascending id order, so a higher id paints over a lower one where they
    // overlap.
    for (const auto& [id, item] : items_) {
        const bool hot = id == hot_;
        item->Draw(painter, hot, hot && pressed_);
    }
}

int ItemHostModel::HitTest(int x, int y) const {
    // Where elements overlap, the lowest id takes the mouse.
    for (const auto& [id, item] : items_) {
        if (item->HitTest(x, y)) {
            return id;
        }
    }
    return -1;
}

template <typename Event> void ItemHostModel::forEachVisible(Event event) {
    for (auto& [id, item] : items_) {
        if (!item->hidden()) {
            event(*item);
        }
    }
}

void ItemHostModel::addRect(HostUpdate& update, int id) const {
    if (const CItemBase* item = Find(id)) {
        update.repaint.push_back(item->rc());
    }
}

void ItemHostModel::collectRequests(HostUpdate& update) const {
    for (const auto& [id, item] : items_) {
        if (item->takeRepaintRequest()) {
            update.repaint.push_back(item->rc());
        }
    }
}

// With `always`, the old element is repainted even when it stays hot, so press and release redraw
// it. An id of -1 adds nothing.
void ItemHostModel::updateHot(HostUpdate& update, int x, int y, bool always) {
    const int old = hot_;
    hot_ = HitTest(x, y);
    if (always || old != hot_) {
        addRect(update, old);
        if (hot_ != old) {
            addRect(update, hot_);
        }
    }
}

HostUpdate ItemHostModel::OnMouseMove(int x, int y) {
    HostUpdate update;
    forEachVisible([x, y](CItemBase& item) { item.OnMouseMove(x, y); });
    updateHot(update, x, y, false);
    collectRequests(update);
    return update;
}

HostUpdate ItemHostModel::OnLButtonDown(int x, int y) {
    HostUpdate update;
    forEachVisible([x, y](CItemBase& item) { item.OnLButtonDown(x, y); });
    pressed_ = true;
    updateHot(update, x, y, true);
    collectRequests(update);
    return update;
}

// The command is the element under the release point, enabled and shown, whatever was pressed.
HostUpdate ItemHostModel::OnLButtonUp(int x, int y) {
    HostUpdate update;
    forEachVisible([x, y](CItemBase& item) { item.OnLButtonUp(x, y); });
    pressed_ = false;
    updateHot(update, x, y, true);
    collectRequests(update);
    if (hot_ != -1) {
        update.command = hot_;
    }
    return update;
}

HostUpdate ItemHostModel::OnMouseLeave() {
    // kNowhere hits nothing, so the hot id and every text's hot segment go to -1.
    return OnMouseMove(kNowhere, kNowhere);
}

} // namespace quillet::widgets
