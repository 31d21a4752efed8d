// What the docked panel shows and does, without its window: menus, layout, command mapping.
#pragma once

#include "platform/window_system.h"
#include "store/data_store.h"

#include <string>
#include <vector>

namespace quillet {

struct PanelMenuItem {
    int id = 0; // 0 for a separator
    std::string caption;
};

constexpr int kOneClickAddCommand = 2024;
constexpr int kOneClickFirstCommand = 2025;
constexpr int kOneClickLastCommand = 3024;

// The one-click menu: one item per reply captioned with its answer text, then a separator
// and "点击添加常用问题"; with no replies only the longer invitation.
std::vector<PanelMenuItem> oneClickMenuItems(const std::vector<OneClickReply>& replies);

// Index into the one-click list for a menu command, or -1 when the command is not one of
// its entries or the list has become shorter since the menu was built.
int oneClickIndex(int commandId, std::size_t listSize);

// The search box between "备注" and "用户": x 137, y 2, width W - 254, height 22.
Rect searchBoxRect(int clientWidth);

// Where the "更多" menu opens: the panel's screen rectangle moved right by its width - 57,
// its top at the panel's bottom - 1. The one-click menu opens 3 pixels right of the panel.
Rect moreMenuAnchor(const Rect& panelOnScreen);
Rect oneClickMenuAnchor(const Rect& panelOnScreen);

// The program a "常用工具" command starts, or nullptr.
const char* toolProgram(int commandId);

} // namespace quillet
