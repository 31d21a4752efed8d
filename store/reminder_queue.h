// The queue of pending note reminders and the reminder thread's loop that releases them.
#pragma once

#include "store/date_time.h"
#include "store/stop_event.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace quillet {

struct ReminderEntry {
    int noteId = 0;
    std::string remark;   // note text
    std::string qq;       // customer's QQ number
    LocalTime notifyTime; // parsed from NotifyDateTime
    long long dueKey = 0;
    int userId = 0; // owning customer
};

// A note as handed to the queue when it is loaded, added or changed.
struct NoteReminder {
    int noteId = 0;
    std::string qq;
    std::string remark;
    std::string notifyDateTime; // "2011-03-05 09:07:02"
    int userId = 0;
};

// Pending reminders in ascending order of due key (the front is the next one due); entries
// with the same due key keep the order they were queued in. Every member is safe to call
// from any thread: one mutex guards the whole queue for the whole of each call.
class ReminderQueue {
public:
    // A reminder is released this many seconds before it is due.
    static constexpr long long kLeadSeconds = 2;

    // Start-up loading: the rows come ordered by NotifyDateTime, so the entry goes to the back
    // without sorting. False, and nothing queued, when the time does not parse.
    bool append(const NoteReminder& note);
    // Queues a new reminder at its place by due key, behind those due at the same second.
    // A note already queued is rescheduled: its old entry goes, so a note never has two.
    // False, and nothing queued, when the time does not parse (a queued note is dropped then,
    // as by change()).
    bool add(const NoteReminder& note);
    // Gives a queued note its new QQ, text and time and moves it to its new place; the owner is
    // kept. False when the note is not queued (never was, removed, or already released). A
    // queued note whose new time does not parse is dropped (false): it can no longer be due.
    bool change(const NoteReminder& note);
    // False when the note is not queued.
    bool remove(int noteId);
    // Drops the pending reminders of all these notes (a customer deleted with its notes).
    void removeNotes(const std::vector<int>& noteIds);
    void clear();

    std::size_t size() const;
    // Queued note ids, next due first.
    std::vector<int> pendingNoteIds() const;

    // Takes the front entry out of the queue when it is due within kLeadSeconds of `nowKey`
    // (or overdue); nullptr otherwise. The caller owns what it gets.
    std::unique_ptr<ReminderEntry> takeDue(long long nowKey);

private:
    void appendLocked(std::unique_ptr<ReminderEntry> entry);
    bool eraseLocked(int noteId);
    void sortLocked();

    mutable std::mutex mutex_;
    std::vector<std::unique_ptr<ReminderEntry>> entries_;
    std::unordered_map<int, ReminderEntry*> byNoteId_;
};

// The reminder thread: releases the front entry to `deliver` when it is due, then waits
// `period` on `stop`, until `stop` is signalled. At most one reminder goes out per period,
// earliest first; `deliver` runs with the queue unlocked, so it may call back into the queue.
// Nothing is delivered once `stop` is signalled before an iteration starts. Exceptions from
// `nowKey` or `deliver` are swallowed (the entry being delivered is lost) and the loop goes
// on; it never throws.
void runReminderLoop(ReminderQueue& queue, StopEvent& stop,
                     const std::function<long long()>& nowKey,
                     const std::function<void(std::unique_ptr<ReminderEntry>)>& deliver,
                     std::chrono::milliseconds period = std::chrono::seconds(1));

} // namespace quillet
