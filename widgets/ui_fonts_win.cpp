// Process-wide fonts derived from the system message font and the default GUI font.
#include "widgets/ui_fonts_win.h"

#include "platform/win/handles_win.h"

namespace quillet::widgets {
namespace {

LOGFONTW guiFont() {
    LOGFONTW lf{};
    ::GetObjectW(::GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
    return lf;
}

LOGFONTW messageFont() {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof metrics;
    if (::SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) {
        return metrics.lfMessageFont;
    }
    return guiFont();
}

HFONT make(LOGFONTW lf, LONG weight, bool underline) {
    if (weight) {
        lf.lfWeight = weight;
    }
    lf.lfUnderline = underline ? TRUE : FALSE;
    return ::CreateFontIndirectW(&lf);
}

// Kept in a static: the fonts live until the process ends.
struct Fonts {
    win::UniqueFont normal{make(messageFont(), 0, false)};
    win::UniqueFont bold{make(messageFont(), FW_BOLD, false)};
    win::UniqueFont guiBold{make(guiFont(), FW_BOLD, false)};
    win::UniqueFont guiBoldUnderline{make(guiFont(), FW_BOLD, true)};
};

const Fonts& fonts() {
    static const Fonts f;
    return f;
}

} // namespace

HFONT normalFont() {
    return fonts().normal.get();
}
HFONT boldFont() {
    return fonts().bold.get();
}
HFONT guiBoldFont() {
    return fonts().guiBold.get();
}
HFONT guiBoldUnderlineFont() {
    return fonts().guiBoldUnderline.get();
}

} // namespace quillet::widgets
