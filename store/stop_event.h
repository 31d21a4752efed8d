// A manual-reset event that tells the background loops to end.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quillet {

// Created unsignalled; once signalled it stays signalled and releases every waiter.
class StopEvent {
public:
    StopEvent() = default;
    StopEvent(const StopEvent&) = delete;
    StopEvent& operator=(const StopEvent&) = delete;

    void signal() {
        std::lock_guard<std::mutex> lock(mutex_);
        signalled_ = true;
        // Notified under the lock: a waiter cannot return (and its owner destroy the event)
        // before this call is done with the members.
        changed_.notify_all();
    }

    bool isSignalled() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return signalled_;
    }

    // True as soon as the event is signalled (at once when it already is), false when
    // `timeout` passes first.
    bool waitFor(std::chrono::milliseconds timeout) {
        using Clock = std::chrono::steady_clock;
        std::unique_lock<std::mutex> lock(mutex_);
        const Clock::time_point now = Clock::now();
        if (timeout >=
            std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now)) {
            // A deadline past the clock's range would overflow: wait without one.
            changed_.wait(lock, [this] { return signalled_; });
            return true;
        }
        return changed_.wait_until(lock, now + timeout, [this] { return signalled_; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool signalled_ = false;
};

} // namespace quillet
