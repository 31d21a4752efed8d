// CMySplitterImpl: a window with two panes and a bar between them that the mouse can drag.
#pragma once

#include "widgets/splitter_model.h"

#include <windows.h>

namespace quillet::widgets {

class CMySplitterImpl {
public:
    // barWidth: the bar's thickness in pixels.
    explicit CMySplitterImpl(bool vertical, int barWidth = 4) : model_(vertical, barWidth) {}
    ~CMySplitterImpl();
    CMySplitterImpl(const CMySplitterImpl&) = delete;
    CMySplitterImpl& operator=(const CMySplitterImpl&) = delete;

    HWND Create(HWND parent, const RECT& rc, int controlId);
    HWND hwnd() const { return hwnd_; }
    // The panes become the splitter's children and follow the bar.
    void SetPanes(HWND first, HWND second);
    // The bar's position in pixels; also what a double click on the bar returns to.
    void SetSplitterPos(int pixels);
    int SplitterPos() const { return model_.Position(); }
    // Hides (shows again) the first pane and the bar; the second pane takes the whole window
    // meanwhile, and the bar comes back where it was.
    void SetFirstPaneHidden(bool hidden);
    bool FirstPaneHidden() const { return model_.FirstPaneHidden(); }
    const SplitterModel& Model() const { return model_; }

    static constexpr const wchar_t* kClassName = L"QuilletSplitter";

private:
    static LRESULT CALLBACK proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void layout();
    void paintBar(HDC dc);

    HWND hwnd_ = nullptr;
    HWND first_ = nullptr;
    HWND second_ = nullptr;
    SplitterModel model_;
    int initial_ = 0;
};

} // namespace quillet::widgets
