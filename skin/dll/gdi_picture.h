// Skin pictures made into GDI bitmaps: the canvas, its text drawn with system fonts.
#pragma once

#include "platform/win/handles_win.h"
#include "skin/art/skin_art.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace quillet::skin::dll {

// A 32-bit top-down DIB section with premultiplied alpha.
struct GdiPicture {
    win::UniqueBitmap bitmap;
    int width = 0;
    int height = 0;
    bool translucent = false;
};

// The element at that size (0 = natural), with its text; nothing for an unknown element.
std::optional<GdiPicture> makeGdiPicture(ElementId id, int width, int height);

// Draws the text runs into the canvas (grey-scale anti-aliased, blended in the run's colour).
void drawTextRuns(Canvas& canvas, const std::vector<TextRun>& runs);

// A copy of the picture's pixels as a new DIB section (for CreateElementBitmap).
HBITMAP copyPicture(const GdiPicture& picture);

} // namespace quillet::skin::dll
