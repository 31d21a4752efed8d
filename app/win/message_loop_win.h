// The user-interface thread's message loop with message filters and idle handlers.
#pragma once

#include <windows.h>

#include <vector>

namespace quillet::win {

class MessageFilter {
public:
    virtual ~MessageFilter() = default;
    // True when the message was taken (it is then neither translated nor dispatched).
    virtual bool preTranslateMessage(MSG& msg) = 0;
};

class IdleHandler {
public:
    virtual ~IdleHandler() = default;
    // True while there is more idle work to do.
    virtual bool onIdle(int count) = 0;
};

class MessageLoop {
public:
    void addFilter(MessageFilter* filter);
    void removeFilter(MessageFilter* filter);
    void addIdleHandler(IdleHandler* handler);
    void removeIdleHandler(IdleHandler* handler);

    // Runs until WM_QUIT; returns its exit code.
    int run();

    // The loop registered for the calling thread, or null.
    static MessageLoop* current();
    static void registerForThread(MessageLoop* loop);
    static void unregisterForThread();

private:
    bool isIdleMessage(const MSG& msg) const;

    std::vector<MessageFilter*> filters_;
    std::vector<IdleHandler*> idleHandlers_;
};

} // namespace quillet::win
