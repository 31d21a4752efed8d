// The docked panel's menus, layout and command mapping.
#include "app/panel_model.h"

namespace quillet {

std::vector<PanelMenuItem> oneClickMenuItems(const std::vector<OneClickReply>& replies) {
    std::vector<PanelMenuItem> items;
    if (replies.empty()) {
        // With no replies the menu holds only this invitation, with no separator.
        items.push_back({kOneClickAddCommand, "您目前还没有添加常用问题，点击添加常用问题"});
        return items;
    }
    // Reply ids run from 2025 to 3024, so the third reply gets 2027.
    int id = kOneClickFirstCommand;
    for (const OneClickReply& reply : replies) {
        if (id > kOneClickLastCommand) {
            break; // the menu has room for 1000 replies
        }
        items.push_back({id++, reply.content});
    }
    // A zero id becomes a separator when the menu is built.
    items.push_back({0, {}});
    items.push_back({kOneClickAddCommand, "点击添加常用问题"});
    return items;
}

int oneClickIndex(int commandId, std::size_t listSize) {
    if (commandId < kOneClickFirstCommand || commandId > kOneClickLastCommand) {
        return -1;
    }
    const auto index = static_cast<std::size_t>(commandId - kOneClickFirstCommand);
    // Example: 2027 gives index 2 when the list still has at least 3 entries, else -1.
    return index < listSize ? static_cast<int>(index) : -1;
}

Rect searchBoxRect(int clientWidth) {
    // Example: a width of 400 gives a box from x 137 to 283; the width is not clamped here.
    return {137, 2, 137 + (clientWidth - 254), 24};
}

Rect moreMenuAnchor(const Rect& panel) {
    // Example: a panel 400 wide gives a shift of 343, so the menu's rectangle starts 343 pixels
    // right of the panel's left edge.
    const int shift = panel.width() - 57;
    return {panel.left + shift, panel.top, panel.right + shift, panel.bottom - 1};
}

Rect oneClickMenuAnchor(const Rect& panel) {
    return {panel.left + 3, panel.top, panel.right + 3, panel.bottom - 1};
}

const char* toolProgram(int commandId) {
    switch (commandId) {
    case 32794:
        return "notepad.exe";
    case 32796:
        return "calc.exe";
    case 32797:
        return "mspaint.exe";
    default:
        // Unknown ids give nullptr so the caller can try other command ranges.
        return nullptr;
    }
}

} // namespace quillet
