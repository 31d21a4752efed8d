// Placement of the web-page dialog and the names of its scripting methods.
#include "widgets/html_dlg_layout.h"

#include <algorithm>

namespace quillet::widgets {

namespace {

// The start of a span of `size` centred over [from, to), moved into [low, high).
int centredStart(long long from, long long to, long long size, long long low, long long high) {
    // Centres first, then clamps the end to `high`, then the start to `low`, so `low` wins when
    // the span is wider than the range. Example: owner [800,1000), size 400, range [0,1000): start
    // 700, min with 600 gives 600, max with 0 keeps 600. All of this is done in long long, so sums
    // of int-range values cannot overflow.
    long long start = from + (to - from - size) / 2;
    start = std::min(start, high - size);
    start = std::max(start, low);
    return static_cast<int>(start);
}

} // namespace

std::optional<Rect> htmlDialogRect(long long width, long long height, const Rect* owner,
                                   const Rect& workArea) {
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    // A negative work-area extent counts as zero, which shrinks the dialog to zero in that
    // direction.
    const long long areaWidth = std::max<long long>(0, workArea.width());
    const long long areaHeight = std::max<long long>(0, workArea.height());
    // The size is raised to the minimum first and then capped at the work area, so a work area
    // below 160 × 120 gives a dialog under the minimum. Example on 1920 wide: 100 becomes 160, and
    // 5000 becomes 1920.
    width = std::min(std::max<long long>(width, kHtmlDialogMinWidth), areaWidth);
    height = std::min(std::max<long long>(height, kHtmlDialogMinHeight), areaHeight);
    const Rect& around = owner ? *owner : workArea;
    Rect r;
    r.left = centredStart(around.left, around.right, width, workArea.left, workArea.right);
    r.top = centredStart(around.top, around.bottom, height, workArea.top, workArea.bottom);
    r.right = static_cast<int>(r.left + width);
    r.bottom = static_cast<int>(r.top + height);
    return r;
}

// Compares the whole name with ASCII letters folded to lower case and other bytes left as they
// are. The two-range std::equal also compares lengths, so a prefix or a longer name does not
// match.
std::optional<HtmlScriptMethod> htmlScriptMethod(const std::string& nameUtf8) {
    const auto same = [&](const char* known) {
        const std::string k(known);
        return std::equal(nameUtf8.begin(), nameUtf8.end(), k.begin(), k.end(), [](char a, char b) {
            const auto lower = [](char c) {
                return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
            };
            return lower(a) == lower(b);
        });
    };
    if (same("CloseHtmlDialog")) {
        return HtmlScriptMethod::CloseHtmlDialog;
    }
    if (same("ResizeHtmlDialog")) {
        return HtmlScriptMethod::ResizeHtmlDialog;
    }
    return std::nullopt;
}

unsigned htmlScriptArgumentCount(HtmlScriptMethod method) {
    return method == HtmlScriptMethod::ResizeHtmlDialog ? 2 : 0;
}

} // namespace quillet::widgets
