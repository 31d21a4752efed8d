// The program's fonts, made once per process on first use and kept until it ends.
#pragma once

#include <windows.h>

namespace quillet::widgets {

// The system message font (non-client metrics): captions and normal text.
HFONT normalFont();
// The message font in bold (weight 700).
HFONT boldFont();
// The default GUI font in bold, and bold underlined: the element host's link text.
HFONT guiBoldFont();
HFONT guiBoldUnderlineFont();

} // namespace quillet::widgets
