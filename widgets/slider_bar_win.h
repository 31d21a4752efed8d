// CSliderBar: the splash's progress strip, a block gliding along a gradient track.
#pragma once

#include "widgets/slider_model.h"

#include <windows.h>

namespace quillet::widgets {

class CSliderBar {
public:
    // Answers the block's leading edge (for tests and tools).
    static constexpr UINT kGetPosition = WM_USER + 1;

    CSliderBar() = default;
    CSliderBar(const CSliderBar&) = delete;
    CSliderBar& operator=(const CSliderBar&) = delete;
    ~CSliderBar();

    // A visible child of `parent` over `rect`; false when the window cannot be made.
    bool Create(HWND parent, const RECT& rect);
    HWND hwnd() const { return hwnd_; }
    // Moves the block on and repaints.
    void Advance(int step);

private:
    static LRESULT CALLBACK windowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
    void paint(HDC dc, const RECT& client) const;

    HWND hwnd_ = nullptr;
    SliderModel model_;
};

} // namespace quillet::widgets
