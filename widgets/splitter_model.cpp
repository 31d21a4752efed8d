// The splitter's geometry and dragging.
#include "widgets/splitter_model.h"

#include <algorithm>

namespace quillet::widgets {

// Vertical, width 200, bar 4, minimum pane 20: last = 176, so a position of 300 becomes 176 and 5
// becomes 20. At width 40, last = 16 < 20, and the position is only kept within [0, 36].
int SplitterModel::Clamped(int width, int height) const {
    const int extent = vertical_ ? width : height;
    const int last = extent - bar_ - minPane_;
    if (last < minPane_) {
        return std::clamp(pos_, 0, std::max(0, extent - bar_));
    }
    return std::clamp(pos_, minPane_, last);
}

Rect SplitterModel::FirstPane(int width, int height) const {
    if (firstHidden_) {
        return {0, 0, 0, 0};
    }
    const int p = Clamped(width, height);
    return vertical_ ? Rect{0, 0, p, height} : Rect{0, 0, width, p};
}

Rect SplitterModel::Bar(int width, int height) const {
    if (firstHidden_) {
        return {0, 0, 0, 0};
    }
    const int p = Clamped(width, height);
    return vertical_ ? Rect{p, 0, p + bar_, height} : Rect{0, p, width, p + bar_};
}

Rect SplitterModel::SecondPane(int width, int height) const {
    if (firstHidden_) {
        // With the first pane hidden, the second pane covers the whole window; negative sizes
        // count as 0.
        return {0, 0, std::max(0, width), std::max(0, height)};
    }
    // The second pane starts right after the bar. The max keeps its right (bottom) edge from
    // falling before its left (top) edge when the window is smaller than p.
    const int p = Clamped(width, height) + bar_;
    return vertical_ ? Rect{p, 0, std::max(p, width), height}
                     : Rect{0, p, width, std::max(p, height)};
}

bool SplitterModel::BeginDrag(int x, int y, int width, int height) {
    if (!OnBar(x, y, width, height)) {
        return false;
    }
    dragging_ = true;
    // grab_ is the cursor's offset into the bar, so dragging keeps that offset and the bar does
    // not jump to the cursor.
    grab_ = (vertical_ ? x : y) - Clamped(width, height);
    return true;
}

int SplitterModel::DragTo(int x, int y, int width, int height) {
    if (dragging_) {
        // Negative positions become 0, then the result is clamped to the window.
        pos_ = std::max(0, (vertical_ ? x : y) - grab_);
        pos_ = Clamped(width, height);
    }
    return pos_;
}

} // namespace quillet::widgets
