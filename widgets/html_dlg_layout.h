// The web-page dialog without a window: where it goes for a size, and the calls its pages
// may make on the scripting object.
#pragma once

#include "platform/window_system.h"

#include <optional>
#include <string>

namespace quillet::widgets {

// The smallest window a page or an owner can ask for; a smaller request is raised to it.
constexpr int kHtmlDialogMinWidth = 160;
constexpr int kHtmlDialogMinHeight = 120;

// The window rectangle of a web-page dialog asked to be `width` x `height` pixels (outer
// size): centred over `owner` when one is given (a visible owner), otherwise over the work
// area; never larger than the work area and moved into it. Nothing (keep the size) when
// either value is not positive. The values may come from a page: any int is safe here.
std::optional<Rect> htmlDialogRect(long long width, long long height, const Rect* owner,
                                   const Rect& workArea);

// The methods of the scripting object, by dispatch id.
enum class HtmlScriptMethod : int {
    CloseHtmlDialog = 1,  // no arguments: the page asks its dialog to close
    ResizeHtmlDialog = 2, // (width, height): the page asks for another window size
};

// The dispatch id of a method name (ASCII letters in any case), or nothing.
std::optional<HtmlScriptMethod> htmlScriptMethod(const std::string& nameUtf8);
// How many arguments a method takes.
unsigned htmlScriptArgumentCount(HtmlScriptMethod method);

} // namespace quillet::widgets
