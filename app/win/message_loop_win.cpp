// Message loop: filters first, then translate and dispatch; idle handlers between messages.
#include "app/win/message_loop_win.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace quillet::win {

namespace {
// Maps thread ids to loops under the mutex; current() finds only the loop registered from the
// calling thread.
std::mutex gLoopsMutex;
std::map<DWORD, MessageLoop*> gLoops;

template <typename T> void removeFrom(std::vector<T*>& list, T* item) {
    // Erase-remove drops every copy of item; an item that is not in the list changes nothing.
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

void MessageLoop::addFilter(MessageFilter* filter) {
    // Neither filters nor handlers are owned. Adding one twice lists it twice, and removal drops
    // both.
    filters_.push_back(filter);
}
void MessageLoop::removeFilter(MessageFilter* filter) {
    removeFrom(filters_, filter);
}
void MessageLoop::addIdleHandler(IdleHandler* handler) {
    idleHandlers_.push_back(handler);
}
void MessageLoop::removeIdleHandler(IdleHandler* handler) {
    removeFrom(idleHandlers_, handler);
}

MessageLoop* MessageLoop::current() {
    std::lock_guard<std::mutex> lock(gLoopsMutex);
    const auto it = gLoops.find(GetCurrentThreadId());
    return it == gLoops.end() ? nullptr : it->second;
}

void MessageLoop::registerForThread(MessageLoop* loop) {
    std::lock_guard<std::mutex> lock(gLoopsMutex);
    gLoops[GetCurrentThreadId()] = loop;
}

void MessageLoop::unregisterForThread() {
    std::lock_guard<std::mutex> lock(gLoopsMutex);
    gLoops.erase(GetCurrentThreadId());
}

// True means the idle handlers run again once the queue empties. Mouse moves, paints and system
// timer ticks do not restart the idle rounds.
bool MessageLoop::isIdleMessage(const MSG& msg) const {
    switch (msg.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE:
    case WM_PAINT:
    case 0x0118: // the system timer message
        return false;
    default:
        return true;
    }
}

int MessageLoop::run() {
    bool idle = true;
    int idleCount = 0;
    MSG msg{};
    for (;;) {
        // Idle rounds run only while the queue is empty, and continue only while some handler
        // reports more work. idleCount counts the rounds since the last message that restarted
        // them.
        while (idle && !PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            bool more = false;
            // A handler may unregister itself while running: walk a copy.
            const std::vector<IdleHandler*> handlers = idleHandlers_;
            for (IdleHandler* handler : handlers) {
                more = handler->onIdle(idleCount) || more;
            }
            ++idleCount;
            if (!more) {
                idle = false;
            }
        }
        const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
        // An error from GetMessageW is skipped. Zero means WM_QUIT, whose wParam is the exit code.
        if (got == -1) {
            continue;
        }
        if (!got) {
            return static_cast<int>(msg.wParam);
        }
        bool taken = false;
        const std::vector<MessageFilter*> filters = filters_;
        // Filters are asked newest first, and the first one that takes the message stops the walk.
        for (auto it = filters.rbegin(); it != filters.rend() && !taken; ++it) {
            taken = (*it)->preTranslateMessage(msg);
        }
        if (!taken) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (isIdleMessage(msg)) {
            idle = true;
            idleCount = 0;
        }
    }
}

} // namespace quillet::win
