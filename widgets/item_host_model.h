// The element host without a window: the elements by id, the hot element, the pressed flag,
// and what the window has to repaint and post after each mouse event.
#pragma once

#include "widgets/item_elements.h"

#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace quillet::widgets {

// What the embedding window does after an event: repaint these rectangles, then post the
// command (WM_COMMAND with LPARAM 0) when there is one.
struct HostUpdate {
    std::vector<ItemRect> repaint;
    std::optional<int> command;
};

class ItemHostModel {
public:
    ItemHostModel() = default;
    ItemHostModel(const ItemHostModel&) = delete;
    ItemHostModel& operator=(const ItemHostModel&) = delete;

    // Takes the element (replacing one with the same id) and lays it out when the host has
    // been laid out before.
    CItemBase& Add(std::unique_ptr<CItemBase> item);
    CItemBase* Find(int id) const;
    void Clear();
    const std::map<int, std::unique_ptr<CItemBase>>& items() const { return items_; }

    HostUpdate Show(int id, bool visible);
    HostUpdate Enable(int id, bool enabled);
    void Layout(int width, int height);
    // Every element, hot = (its id is the hot id), pressed = hot and the pressed flag.
    void Paint(ItemPainter& painter) const;

    // The first element in ascending id order that is hit, or -1.
    int HitTest(int x, int y) const;
    HostUpdate OnMouseMove(int x, int y);
    HostUpdate OnLButtonDown(int x, int y);
    HostUpdate OnLButtonUp(int x, int y);
    // The mouse left the window: nothing stays hot.
    HostUpdate OnMouseLeave();

    int hotId() const { return hot_; }
    bool pressed() const { return pressed_; }

private:
    template <typename Event> void forEachVisible(Event event);
    void addRect(HostUpdate& update, int id) const;
    void collectRequests(HostUpdate& update) const;
    // Recomputes the hot element; repaints the old and new one when they differ or `always`.
    void updateHot(HostUpdate& update, int x, int y, bool always);

    std::map<int, std::unique_ptr<CItemBase>> items_;
    int hot_ = -1;
    bool pressed_ = false;
    std::optional<ItemSize> size_;
};

} // namespace quillet::widgets
