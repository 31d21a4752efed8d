// A window that follows the current chat: docked beside it, or parked out of sight without one.
#pragma once

#include "platform/window_system.h"

namespace quillet {

class ChatFollower {
public:
    virtual ~ChatFollower() = default;
    // Places the follower beside that chat window.
    virtual void dockTo(WindowId chat) = 0;
    // Moves the follower off screen to (-1000, -1000), still shown.
    virtual void park() = 0;
};

} // namespace quillet
