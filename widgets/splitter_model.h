// A two-pane splitter without a window: where the panes and the bar go, and where the bar may be.
#pragma once

#include "platform/window_system.h"

namespace quillet::widgets {

class SplitterModel {
public:
    // Vertical: left and right panes; otherwise top and bottom.
    explicit SplitterModel(bool vertical, int barWidth = 4, int minPane = 20)
        : vertical_(vertical), bar_(barWidth), minPane_(minPane) {}

    bool Vertical() const { return vertical_; }
    // The bar's position in pixels from the left (top) edge: the first pane's size.
    int Position() const { return pos_; }
    void SetPosition(int pos) { pos_ = pos < 0 ? 0 : pos; }
    // Within a window of width x height the bar keeps both panes at least minPane big when it
    // can; in a window too small for that, the first pane keeps what there is.
    int Clamped(int width, int height) const;

    Rect FirstPane(int width, int height) const;
    Rect Bar(int width, int height) const;
    Rect SecondPane(int width, int height) const;
    bool OnBar(int x, int y, int width, int height) const {
        return !firstHidden_ && Bar(width, height).contains(x, y);
    }

    // With the first pane hidden the second takes the whole window; there is no bar to take,
    // and the position is kept for when the first pane comes back.
    void SetFirstPaneHidden(bool hidden) {
        firstHidden_ = hidden;
        if (hidden) {
            dragging_ = false;
        }
    }
    bool FirstPaneHidden() const { return firstHidden_; }

    // Dragging: the press on the bar, the move (returns the new position), the release.
    bool BeginDrag(int x, int y, int width, int height);
    int DragTo(int x, int y, int width, int height);
    void EndDrag() { dragging_ = false; }
    bool Dragging() const { return dragging_; }

private:
    bool vertical_;
    int bar_;
    int minPane_;
    int pos_ = 0;
    bool dragging_ = false;
    bool firstHidden_ = false;
    int grab_ = 0; // where in the bar it was taken
};

} // namespace quillet::widgets
