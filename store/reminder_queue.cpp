// Keeping the pending reminders in due order and releasing them from the reminder thread.
#include "store/reminder_queue.h"

#include <algorithm>

namespace quillet {
namespace {

std::unique_ptr<ReminderEntry> makeEntry(const NoteReminder& note) {
    LocalTime time;
    if (!parseDateTime(note.notifyDateTime, time)) {
        return nullptr;
    }
    auto entry = std::make_unique<ReminderEntry>();
    entry->noteId = note.noteId;
    entry->remark = note.remark;
    entry->qq = note.qq;
    entry->notifyTime = time;
    entry->dueKey = dueKey(time);
    entry->userId = note.userId;
    return entry;
}

} // namespace

bool ReminderQueue::append(const NoteReminder& note) {
    auto entry = makeEntry(note);
    if (!entry) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    // NoteId is the table's key, so loading never repeats one; should it, the later row wins
    // rather than leaving an entry the map no longer reaches.
    eraseLocked(note.noteId);
    appendLocked(std::move(entry));
    return true;
}

bool ReminderQueue::add(const NoteReminder& note) {
    auto entry = makeEntry(note);
    std::lock_guard<std::mutex> lock(mutex_);
    // A note rescheduled while its old reminder is still pending: keeping both would remind
    // twice, and the old one could no longer be changed or removed through the map. The old
    // entry goes and the new one is placed as if freshly added (behind equal due keys). When
    // the new time does not parse the old entry still goes, as in change().
    eraseLocked(note.noteId);
    if (!entry) {
        return false;
    }
    appendLocked(std::move(entry));
    sortLocked();
    return true;
}

bool ReminderQueue::change(const NoteReminder& note) {
    LocalTime time;
    const bool parsed = parseDateTime(note.notifyDateTime, time);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = byNoteId_.find(note.noteId);
    if (found == byNoteId_.end()) {
        return false;
    }
    if (!parsed) {
        // The stored note now has a time that is skipped at start-up; do the same here instead
        // of reminding at the time the operator replaced.
        eraseLocked(note.noteId);
        return false;
    }
    ReminderEntry& entry = *found->second;
    entry.qq = note.qq;
    entry.remark = note.remark;
    entry.notifyTime = time;
    entry.dueKey = dueKey(time);
    sortLocked();
    return true;
}

bool ReminderQueue::remove(int noteId) {
    std::lock_guard<std::mutex> lock(mutex_);
    return eraseLocked(noteId);
}

void ReminderQueue::removeNotes(const std::vector<int>& noteIds) {
    std::lock_guard<std::mutex> lock(mutex_);
    for (int noteId : noteIds) {
        eraseLocked(noteId);
    }
}

void ReminderQueue::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    byNoteId_.clear();
    entries_.clear();
}

std::size_t ReminderQueue::size() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

std::vector<int> ReminderQueue::pendingNoteIds() const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int> ids;
    ids.reserve(entries_.size());
    for (const auto& entry : entries_) {
        ids.push_back(entry->noteId);
    }
    return ids;
}

std::unique_ptr<ReminderEntry> ReminderQueue::takeDue(long long nowKey) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.empty() || entries_.front()->dueKey - nowKey > kLeadSeconds) {
        return nullptr;
    }
    std::unique_ptr<ReminderEntry> entry = std::move(entries_.front());
    entries_.erase(entries_.begin());
    byNoteId_.erase(entry->noteId);
    return entry;
}

void ReminderQueue::appendLocked(std::unique_ptr<ReminderEntry> entry) {
    byNoteId_[entry->noteId] = entry.get();
    entries_.push_back(std::move(entry));
}

bool ReminderQueue::eraseLocked(int noteId) {
    const auto found = byNoteId_.find(noteId);
    if (found == byNoteId_.end()) {
        return false;
    }
    const ReminderEntry* target = found->second;
    byNoteId_.erase(found);
    entries_.erase(std::find_if(entries_.begin(), entries_.end(),
                                [target](const auto& entry) { return entry.get() == target; }));
    return true;
}

void ReminderQueue::sortLocked() {
    std::stable_sort(entries_.begin(), entries_.end(),
                     [](const auto& a, const auto& b) { return a->dueKey < b->dueKey; });
}

void runReminderLoop(ReminderQueue& queue, StopEvent& stop,
                     const std::function<long long()>& nowKey,
                     const std::function<void(std::unique_ptr<ReminderEntry>)>& deliver,
                     std::chrono::milliseconds period) {
    // A zero or negative period would spin.
    period = std::max(period, std::chrono::milliseconds(1));
    try {
        while (!stop.isSignalled()) {
            try {
                // takeDue has released the lock by the time the entry is delivered.
                if (std::unique_ptr<ReminderEntry> entry = queue.takeDue(nowKey())) {
                    deliver(std::move(entry));
                }
            } catch (...) {
                // A failed clock reading or delivery costs at most this one reminder.
            }
            if (stop.waitFor(period)) {
                return;
            }
        }
    } catch (...) {
        // Only waiting on the event can get here (a system error from its mutex); the loop
        // cannot wait any more, so it ends as if stopped.
    }
}

} // namespace quillet
