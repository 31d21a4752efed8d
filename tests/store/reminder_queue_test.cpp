// The reminder queue: due order, the release lead, changes and removals, and the reminder loop.
#include "store/reminder_queue.h"

#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

namespace quillet {
namespace {

using Ids = std::vector<int>;

// Turns a "YYYY-MM-DD hh:mm:ss" text into the queue's due key and fails the test if the text does
// not parse; tests use it to build the now value given to takeDue.
long long keyOf(const std::string& text) {
    LocalTime t;
    EXPECT_TRUE(parseDateTime(text, t)) << text;
    return dueKey(t);
}

// Used as now in takeDue, it makes every queued entry due, which is how drain empties a queue.
const long long kFarFuture = 1LL << 50; // later than any date a column can hold

// Builds a note whose qq and remark are derived from the id, so the fields differ from note to
// note. The owner defaults to 7, which the change test relies on to show that the owner is kept.
NoteReminder note(int noteId, const std::string& when, int userId = 7) {
    return {noteId, "qq" + std::to_string(noteId), "note " + std::to_string(noteId), when, userId};
}

// Takes every entry out, next due first.
std::vector<std::unique_ptr<ReminderEntry>> drain(ReminderQueue& queue) {
    std::vector<std::unique_ptr<ReminderEntry>> taken;
    // takeDue returns null once nothing is left, which ends the loop.
    while (auto entry = queue.takeDue(kFarFuture)) {
        taken.push_back(std::move(entry));
    }
    return taken;
}

Ids idsOf(const std::vector<std::unique_ptr<ReminderEntry>>& entries) {
    Ids ids;
    for (const auto& entry : entries) {
        ids.push_back(entry->noteId);
    }
    return ids;
}

TEST(ReminderQueueOrder, AddKeepsDueOrderWithTiesInQueueOrder) {
    ReminderQueue queue;
    const std::pair<int, const char*> added[] = {
        {1, "2011-03-05 10:00:00"}, {2, "2011-03-05 09:00:00"},
        {3, "2011-03-05 10:00:00"}, {4, "2011-03-05 11:00:00"},
        {5, "2011-03-05 10:00:00"}, {6, "2011-03-04 23:00:00"}, // an earlier day at a later hour
        {7, "2011-03-05 09:59:59"},
    };
    for (const auto& [id, when] : added) {
        ASSERT_TRUE(queue.add(note(id, when)));
    }
    // Due time decides first: 6 falls a day earlier, and 7 at 09:59:59 comes before the 10:00
    // notes. The three 10:00 notes, 1, 3 and 5, keep the order in which they were added.
    const Ids expected = {6, 2, 7, 1, 3, 5, 4};
    EXPECT_EQ(queue.pendingNoteIds(), expected);
    EXPECT_EQ(idsOf(drain(queue)), expected);
}

TEST(ReminderQueueOrder, ManyTiesKeepQueueOrder) {
    // Enough entries that an unstable sort would shuffle the ties.
    const char* const times[] = {"2011-03-05 12:00:00", "2011-03-05 08:00:00",
                                 "2011-03-05 10:00:00"};
    ReminderQueue queue;
    Ids expected[3];
    for (int id = 100; id < 160; ++id) {
        // (id * 7) % 3 cycles through 1, 2, 0 for ids 100, 101, 102, and so on, so each time slot
        // gets 20 interleaved ids.
        const int slot = (id * 7) % 3;
        ASSERT_TRUE(queue.add(note(id, times[slot])));
        expected[slot].push_back(id);
    }
    // The expected order is by time: slot 1 (08:00), then slot 2 (10:00), then slot 0 (12:00),
    // each slot in the order its ids were added.
    Ids order = expected[1];
    order.insert(order.end(), expected[2].begin(), expected[2].end());
    order.insert(order.end(), expected[0].begin(), expected[0].end());
    EXPECT_EQ(queue.pendingNoteIds(), order);
}

TEST(ReminderQueueOrder, AppendKeepsTheGivenOrderUntilTheNextAdd) {
    ReminderQueue queue;
    // append puts the note at the back without sorting, so the queue holds 3, 1, 2 even though 1
    // is due first.
    ASSERT_TRUE(queue.append(note(3, "2011-03-05 10:00:00")));
    ASSERT_TRUE(queue.append(note(1, "2011-03-05 09:00:00")));
    ASSERT_TRUE(queue.append(note(2, "2011-03-05 10:00:00")));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{3, 1, 2}));
    // The next add puts the whole queue back into due order: 1 (09:00), 4 (09:30), then the 10:00
    // notes 3 and 2 in their existing order.
    ASSERT_TRUE(queue.add(note(4, "2011-03-05 09:30:00")));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{1, 4, 3, 2}));
}

TEST(ReminderQueueOrder, UnparsableTimesAreNotQueued) {
    ReminderQueue queue;
    // A date without a time, an impossible day, free text and the empty string all fail to parse.
    for (const char* when : {"", "2011-03-05", "2011-02-30 10:00:00", "not a time"}) {
        SCOPED_TRACE(when);
        EXPECT_FALSE(queue.add(note(1, when)));
        EXPECT_FALSE(queue.append(note(2, when)));
        EXPECT_EQ(queue.size(), 0u);
        EXPECT_FALSE(queue.remove(1)); // nothing half-registered either
        EXPECT_FALSE(queue.remove(2));
    }
}

TEST(ReminderQueueTakeDue, ReleasesTheFrontTwoSecondsEarly) {
    struct Case {
        const char* due;
        const char* now;
        bool released;
    };
    // The front entry is released once now reaches due minus two seconds. 09:59:57 is three
    // seconds early and stays queued; 09:59:58 is released. Near midnight, 23:59:59 is two seconds
    // before 00:00:01 of the next day, so the key counts seconds straight across days.
    const Case cases[] = {
        {"2011-03-05 10:00:00", "2011-03-05 09:59:57", false},
        {"2011-03-05 10:00:00", "2011-03-05 09:59:58", true},
        {"2011-03-05 10:00:00", "2011-03-05 10:00:00", true},
        {"2011-03-05 10:00:00", "2011-03-06 09:00:00", true}, // overdue
        {"2011-03-06 00:00:01", "2011-03-05 23:59:58", false},
        {"2011-03-06 00:00:01", "2011-03-05 23:59:59", true}, // across midnight
        {"2011-03-05 10:00:00", "2011-03-04 10:00:00", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.due) + " at " + c.now);
        ReminderQueue queue;
        ASSERT_TRUE(queue.add(note(1, c.due)));
        const auto entry = queue.takeDue(keyOf(c.now));
        EXPECT_EQ(entry != nullptr, c.released);
        // A released entry leaves the queue; one that is held back stays in it.
        EXPECT_EQ(queue.size(), c.released ? 0u : 1u);
    }
}

TEST(ReminderQueueTakeDue, HandsOverOneWholeEntryPerCallAndForgetsIt) {
    ReminderQueue queue;
    // An empty queue gives null rather than waiting.
    EXPECT_EQ(queue.takeDue(kFarFuture), nullptr);
    ASSERT_TRUE(queue.add({5, "12345", "回电话确认订单", "2011-03-05 09:07:02", 42}));
    ASSERT_TRUE(queue.add(note(6, "2011-03-05 09:07:02")));
    ASSERT_TRUE(queue.add(note(7, "2011-03-05 18:00:00")));
    // now equals the due time of notes 5 and 6, so both are due, but each call hands over only
    // one.
    const long long now = keyOf("2011-03-05 09:07:02");

    const auto entry = queue.takeDue(now);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->noteId, 5);
    EXPECT_EQ(entry->qq, "12345");
    EXPECT_EQ(entry->remark, "回电话确认订单");
    EXPECT_EQ(entry->userId, 42);
    // The key is the number of seconds from 1970-01-01 00:00:00 to the due time, read without any
    // zone offset: 1299283200 for midnight on that day plus 32822 seconds for 09:07:02.
    EXPECT_EQ(entry->dueKey, 1299316022);
    EXPECT_EQ(formatDateTime(entry->notifyTime), "2011-03-05 09:07:02");
    // 2011-03-05 is a Saturday, which is 6 when Sunday counts as 0.
    EXPECT_EQ(entry->notifyTime.dayOfWeek, 6);

    // A released note is out of reach: changing or removing it does nothing to the rest.
    EXPECT_FALSE(queue.change(note(5, "2011-03-05 08:00:00")));
    EXPECT_FALSE(queue.remove(5));
    // removeNotes with only the released id leaves notes 6 and 7 as they were.
    queue.removeNotes({5});
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{6, 7}));

    const auto next = queue.takeDue(now);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->noteId, 6);
    // Note 7, due at 18:00, is not yet due, so the third call gives null and leaves it queued.
    EXPECT_EQ(queue.takeDue(now), nullptr);
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{7}));
}

// Notes 1, 2 and 3 due at 09:00, 10:00 and 11:00.
void queueThree(ReminderQueue& queue) {
    ASSERT_TRUE(queue.add(note(1, "2011-03-05 09:00:00")));
    ASSERT_TRUE(queue.add(note(2, "2011-03-05 10:00:00")));
    ASSERT_TRUE(queue.add(note(3, "2011-03-05 11:00:00")));
}

// Fixture whose queue starts with notes 1, 2 and 3 from queueThree.
class ReminderQueueEdit : public ::testing::Test {
protected:
    void SetUp() override { queueThree(queue); }
    ReminderQueue queue;
};

TEST(ReminderQueueChange, MovesTheNoteToItsNewPlace) {
    struct Case {
        int id;
        const char* when;
        Ids order;
    };
    const Case cases[] = {
        {3, "2011-03-05 08:00:00", {3, 1, 2}},
        {1, "2011-03-05 12:00:00", {2, 3, 1}},
        {2, "2011-03-04 23:00:00", {2, 1, 3}},
        {3, "2011-03-05 10:00:00", {1, 2, 3}}, // a tie: it stays behind the note it followed
        {1, "2011-03-05 10:00:00", {1, 2, 3}}, // and ahead of the one it preceded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.id) + " to " + c.when);
        // Each case starts from its own queue of the same three notes, so the cases do not affect
        // one another.
        ReminderQueue fresh;
        queueThree(fresh);
        ASSERT_TRUE(fresh.change(note(c.id, c.when)));
        EXPECT_EQ(fresh.pendingNoteIds(), c.order);
    }
}

TEST_F(ReminderQueueEdit, ChangeTakesTheNewTextButKeepsTheOwner) {
    // The owner given here, 99, is ignored; only the time, qq and remark are taken.
    ASSERT_TRUE(queue.change({2, "888", "new text", "2011-03-05 08:30:00", 99}));
    const auto taken = drain(queue);
    ASSERT_EQ(idsOf(taken), (Ids{2, 1, 3}));
    EXPECT_EQ(taken[0]->qq, "888");
    EXPECT_EQ(taken[0]->remark, "new text");
    EXPECT_EQ(taken[0]->dueKey, keyOf("2011-03-05 08:30:00"));
    EXPECT_EQ(formatDateTime(taken[0]->notifyTime), "2011-03-05 08:30:00");
    // The owner stays 7, from the original add.
    EXPECT_EQ(taken[0]->userId, 7);
}

TEST_F(ReminderQueueEdit, ChangeOfANoteNotQueuedDoesNothing) {
    // Changing a note that was never queued returns false, and so does changing one that has been
    // removed.
    EXPECT_FALSE(queue.change(note(9, "2011-03-05 08:00:00")));
    ASSERT_TRUE(queue.remove(2));
    EXPECT_FALSE(queue.change(note(2, "2011-03-05 08:00:00")));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{1, 3}));
}

TEST_F(ReminderQueueEdit, AnUnparsableNewTimeDropsTheQueuedNote) {
    // A change whose new time does not parse returns false and still drops the note. An add with
    // an empty time does the same to note 3, which was already queued.
    EXPECT_FALSE(queue.change(note(2, "2011-02-30 10:00:00")));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{1, 3}));
    EXPECT_FALSE(queue.add(note(3, "")));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{1}));
}

TEST_F(ReminderQueueEdit, AddingAQueuedNoteReschedulesItInsteadOfQueueingItTwice) {
    ASSERT_TRUE(queue.add(note(3, "2011-03-05 08:00:00")));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{3, 1, 2}));
    ASSERT_TRUE(queue.add(note(3, "2011-03-05 10:00:00"))); // freshly added: behind the tie
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{1, 2, 3}));
    // append of a note that is already queued also replaces it: 1 moves to the back at 12:00, and
    // no second copy is left.
    ASSERT_TRUE(queue.append(note(1, "2011-03-05 12:00:00")));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{2, 3, 1}));
    // Removing it leaves no older copy behind to fire later.
    ASSERT_TRUE(queue.remove(3));
    EXPECT_EQ(idsOf(drain(queue)), (Ids{2, 1}));
}

TEST_F(ReminderQueueEdit, RemoveAndRemoveNotesTakeOnlyQueuedNotes) {
    ASSERT_TRUE(queue.add(note(4, "2011-03-05 12:00:00")));
    ASSERT_TRUE(queue.add(note(5, "2011-03-05 13:00:00")));
    EXPECT_TRUE(queue.remove(3));
    EXPECT_FALSE(queue.remove(3));
    EXPECT_FALSE(queue.remove(99));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{1, 2, 4, 5}));

    // Unknown ids and repeated ids are ignored, and 3 is already gone, so only 5 and 1 are taken
    // out.
    queue.removeNotes({5, 99, 1, 5, 3});
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{2, 4}));
    // An empty list removes nothing.
    queue.removeNotes({});
    EXPECT_EQ(queue.size(), 2u);

    queue.clear();
    EXPECT_EQ(queue.size(), 0u);
    EXPECT_EQ(queue.takeDue(kFarFuture), nullptr);
    EXPECT_FALSE(queue.remove(2));
    // Cleared through and through: the same notes queue afresh.
    ASSERT_TRUE(queue.add(note(2, "2011-03-05 10:00:00")));
    ASSERT_TRUE(queue.add(note(4, "2011-03-05 09:00:00")));
    EXPECT_EQ(queue.pendingNoteIds(), (Ids{4, 2}));
}

TEST(StopEvent, OnceSignalledReleasesEveryWaiterAndStaysSignalled) {
    // Shared with the waiters, so a waiter that never wakes fails the test instead of hanging.
    auto event = std::make_shared<StopEvent>();
    EXPECT_FALSE(event->isSignalled());
    // Before the signal, waits time out and return false, whether the wait is zero or short.
    EXPECT_FALSE(event->waitFor(std::chrono::milliseconds(0)));
    EXPECT_FALSE(event->waitFor(std::chrono::milliseconds(1)));

    // One hour and the largest millisecond count: neither wait can end by timing out within the
    // test, so each waiter can return only through the signal.
    const std::chrono::milliseconds waits[] = {std::chrono::hours(1),
                                               std::chrono::milliseconds::max()};
    std::vector<std::future<bool>> woken;
    std::vector<std::thread> waiters;
    for (const auto wait : waits) {
        std::promise<bool> result;
        woken.push_back(result.get_future());
        // Each waiter reports waitFor's result through its own promise, and holds its own copy of
        // the shared_ptr so the event outlives a detached thread.
        waiters.emplace_back([event, wait, result = std::move(result)]() mutable {
            result.set_value(event->waitFor(wait));
        });
    }
    // Give the waiters time to be waiting (a wait that cannot hold that long fails then); the
    // outcome must be the same whichever comes first.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    event->signal();
    for (std::size_t i = 0; i < waiters.size(); ++i) {
        // A waiter that has not returned within 30 seconds is detached and reported, so the test
        // ends instead of blocking forever on join.
        if (woken[i].wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            waiters[i].detach();
            ADD_FAILURE() << "waiter " << i << " was not released";
            continue;
        }
        waiters[i].join();
        EXPECT_TRUE(woken[i].get());
    }
    EXPECT_TRUE(event->isSignalled());
    // Once signalled, every wait returns true at once, even one of zero length.
    EXPECT_TRUE(event->waitFor(std::chrono::milliseconds(0)));
    EXPECT_TRUE(event->waitFor(std::chrono::milliseconds::max()));
}

// Runs runReminderLoop on a thread of its own with a scripted clock: reading number n (from 1,
// one reading per iteration) gives clock(n). Everything the thread touches is shared with it,
// so a loop that does not stop is left behind and the test fails instead of hanging.
class LoopRun {
public:
    struct Delivery {
        int noteId;
        int reading; // the clock reading of the iteration that released it
        bool operator==(const Delivery& o) const {
            return noteId == o.noteId && reading == o.reading;
        }
    };
    // State held jointly by the test and the loop thread through a shared_ptr, so a detached
    // thread never touches freed memory.
    struct Shared {
        ReminderQueue queue;
        StopEvent stop;
        // clock maps a reading number to a due key. afterDelivery runs on the loop thread after
        // the delivery has been recorded, and tests use it to signal stop or to throw.
        std::function<long long(int reading)> clock;
        std::function<void(Shared&, int noteId)> afterDelivery;
        // The loop's clock call increments readings before calling clock, so the first reading is
        // 1. deliveredCount lets the test check progress without taking the mutex.
        std::atomic<int> readings{0};
        std::atomic<int> deliveredCount{0};
        // Guards delivered, which the loop thread writes and the test reads through deliveries().
        std::mutex mutex;
        std::vector<Delivery> delivered;

        std::vector<Delivery> deliveries() {
            std::lock_guard<std::mutex> lock(mutex);
            return delivered;
        }
    };

    LoopRun() : shared_(std::make_shared<Shared>()) {}
    // If the loop is still running, stop is signalled and finished() waits for it, detaching after
    // the watchdog. Destroying a joinable std::thread would call std::terminate.
    ~LoopRun() {
        if (thread_.joinable()) {
            shared_->stop.signal();
            finished();
        }
    }
    Shared& shared() { return *shared_; }

    void start(std::chrono::milliseconds period) {
        std::promise<void> done;
        finished_ = done.get_future();
        // The thread copies the shared_ptr and takes done by move; done is set only after
        // runReminderLoop returns, which finished() waits for.
        thread_ = std::thread([s = shared_, period, done = std::move(done)]() mutable {
            runReminderLoop(
                s->queue, s->stop, [&s] { return s->clock(++s->readings); },
                [&s](std::unique_ptr<ReminderEntry> entry) {
                    {
                        std::lock_guard<std::mutex> lock(s->mutex);
                        // The delivery is tagged with the reading count at that moment, that is,
                        // the iteration whose clock reading released it.
                        s->delivered.push_back({entry->noteId, s->readings.load()});
                    }
                    ++s->deliveredCount;
                    if (s->afterDelivery) {
                        s->afterDelivery(*s, entry->noteId);
                    }
                },
                period);
            done.set_value();
        });
    }

    // True when the loop has ended (within a watchdog far beyond any expected wait).
    bool finished() {
        // After 30 seconds the thread is detached rather than joined, so a loop that never stops
        // fails the test instead of hanging it.
        if (finished_.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
            thread_.detach();
            return false;
        }
        thread_.join();
        return true;
    }

private:
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::future<void> finished_;
};

using Deliveries = std::vector<LoopRun::Delivery>;

TEST(ReminderLoop, ReleasesOneDueEntryPerPeriodEarliestFirst) {
    LoopRun run;
    auto& s = run.shared();
    const long long start = keyOf("2011-03-05 09:59:50");
    // Reading n gives start + n - 1, so reading 1 is 09:59:50 and each further reading adds a
    // second.
    s.clock = [start](int reading) { return start + reading - 1; }; // a second per reading
    // Signalling after the last note is delivered ends the run; no other stop is sent.
    s.afterDelivery = [](LoopRun::Shared& shared, int noteId) {
        if (noteId == 3) {
            shared.stop.signal();
        }
    };
    ASSERT_TRUE(s.queue.add(note(3, "2011-03-05 10:00:05")));
    ASSERT_TRUE(s.queue.add(note(1, "2011-03-05 10:00:00")));
    ASSERT_TRUE(s.queue.add(note(2, "2011-03-05 10:00:00")));
    ASSERT_TRUE(s.queue.add(note(4, "2011-03-05 09:00:00"))); // overdue
    run.start(std::chrono::milliseconds(5));
    // Note 4, which is overdue, goes at reading 1. Notes 1 and 2 both become due at reading 9, but
    // only one entry is released per iteration, so 2 waits until reading 10. Note 3, due at
    // 10:00:05, is released at 10:00:03.
    ASSERT_TRUE(run.finished());
    // Readings: 1 = 09:59:50, 9 = 09:59:58 (two seconds ahead of 10:00:00), 14 = 10:00:03.
    EXPECT_EQ(s.deliveries(), (Deliveries{{4, 1}, {1, 9}, {2, 10}, {3, 14}}));
    EXPECT_EQ(s.readings.load(), 14); // the signal ended the loop before another reading
    EXPECT_EQ(s.queue.size(), 0u);
}

TEST(ReminderLoop, EndsAtTheSignalWithoutWaitingOutItsPeriod) {
    LoopRun run;
    auto& s = run.shared();
    const long long now = keyOf("2011-03-05 10:00:00");
    // The clock stands still at 10:00, so both notes, due at 09:00, are due from the first
    // reading.
    s.clock = [now](int) { return now; };
    auto firstDelivery = std::make_shared<std::promise<void>>();
    s.afterDelivery = [firstDelivery](LoopRun::Shared&, int) { firstDelivery->set_value(); };
    ASSERT_TRUE(s.queue.add(note(1, "2011-03-05 09:00:00")));
    ASSERT_TRUE(s.queue.add(note(2, "2011-03-05 09:00:00")));
    run.start(std::chrono::hours(1)); // far longer than the watchdog
    ASSERT_EQ(firstDelivery->get_future().wait_for(std::chrono::seconds(30)),
              std::future_status::ready);
    // The loop is now in its hour-long wait; the signal must wake it at once. Only note 1 has been
    // delivered, so note 2 stays queued.
    s.stop.signal();
    ASSERT_TRUE(run.finished());
    EXPECT_EQ(s.deliveries(), (Deliveries{{1, 1}}));
    EXPECT_EQ(s.queue.pendingNoteIds(), (Ids{2}));
}

TEST(ReminderLoop, SignalledBeforeItStartsItReleasesNothing) {
    LoopRun run;
    auto& s = run.shared();
    s.clock = [](int) { return kFarFuture; };
    ASSERT_TRUE(s.queue.add(note(1, "2011-03-05 09:00:00")));
    // Signalled before the thread starts: the loop ends without a single clock reading, so
    // readings stays 0 and the note stays queued.
    s.stop.signal();
    run.start(std::chrono::hours(1));
    ASSERT_TRUE(run.finished());
    EXPECT_TRUE(s.deliveries().empty());
    EXPECT_EQ(s.readings.load(), 0);
    EXPECT_EQ(s.queue.size(), 1u);
}

TEST(ReminderLoop, AFailingClockOrDeliveryDoesNotEndIt) {
    LoopRun run;
    auto& s = run.shared();
    // Reading 1 throws, and the loop goes on; later readings lie far in the future, so every
    // queued note is due.
    s.clock = [](int reading) -> long long {
        if (reading == 1) {
            throw std::runtime_error("clock");
        }
        return kFarFuture;
    };
    // Delivering note 1 throws after it has been recorded. Note 2 comes on the next iteration, and
    // its delivery stops the loop.
    s.afterDelivery = [](LoopRun::Shared& shared, int noteId) {
        if (noteId == 1) {
            throw std::runtime_error("window");
        }
        shared.stop.signal();
    };
    ASSERT_TRUE(s.queue.add(note(1, "2011-03-05 09:00:00")));
    ASSERT_TRUE(s.queue.add(note(2, "2011-03-05 09:00:01")));
    run.start(std::chrono::milliseconds(5));
    ASSERT_TRUE(run.finished());
    // Note 1 goes at reading 2 because reading 1 threw, and note 2 follows at reading 3, one per
    // iteration.
    EXPECT_EQ(s.deliveries(), (Deliveries{{1, 2}, {2, 3}}));
    EXPECT_EQ(s.queue.size(), 0u);
}

// Meant for the sanitizer builds: edits race the loop's releases. With the clock standing still,
// even notes are due and odd ones never are; every even note must end up exactly once
// delivered, removed or still queued, and the odd ones left must be just those not removed.
TEST(ReminderLoop, EditsWhileTheLoopRunsKeepEveryNoteAccountedFor) {
    LoopRun run;
    auto& s = run.shared();
    const long long now = keyOf("2011-03-05 10:00:00");
    s.clock = [now](int) { return now; };
    // The loop starts on an empty queue; the edits below race against its releases.
    run.start(std::chrono::milliseconds(1));

    std::set<int> evens;
    std::set<int> removedEvens;
    std::set<int> oddsLeft;
    // At least 2000 ids are used, and more until 20 deliveries have been seen. The 200000 cap
    // makes sure the loop always ends.
    for (int id = 0; id < 2000 || (s.deliveredCount.load() < 20 && id < 200000); ++id) {
        const bool even = id % 2 == 0;
        // Even ids are due at 09:00, before the fixed 10:00 clock; odd ids are due at 11:00, after
        // it, so only even notes can be delivered.
        ASSERT_TRUE(s.queue.add(note(id, even ? "2011-03-05 09:00:00" : "2011-03-05 11:00:00")));
        (even ? evens : oddsLeft).insert(id);
        if (id % 5 == 0) {
            // Every fifth id changes the note two below it, which has the same parity, so the new
            // time keeps it on its side of the clock. The change simply fails if that note is
            // already gone.
            s.queue.change(note(id - 2, even ? "2011-03-05 09:00:01" : "2011-03-05 11:00:01"));
        }
        // An even note counts as removed only if remove found it still queued; a note the loop has
        // already delivered makes remove return false.
        if (even && id >= 4 && s.queue.remove(id - 4)) {
            removedEvens.insert(id - 4);
        }
        if (!even && id % 3 == 0) {
            // Odd notes are never delivered, so these ids leave oddsLeft whether or not they were
            // still queued.
            s.queue.removeNotes({id - 2, id - 4, id - 6});
            for (int gone : {id - 2, id - 4, id - 6}) {
                oddsLeft.erase(gone);
            }
        }
    }
    s.stop.signal();
    ASSERT_TRUE(run.finished());

    const auto rest = drain(s.queue);
    std::set<int> oddsQueued;
    // A multiset, so a note counted twice, such as one both delivered and still queued, shows up
    // as an extra element and fails the final comparison.
    std::multiset<int> evensSeen(removedEvens.begin(), removedEvens.end());
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (i > 0) {
            // Whatever is left drains in non-decreasing due order, even after the concurrent
            // edits.
            EXPECT_LE(rest[i - 1]->dueKey, rest[i]->dueKey);
        }
        if (rest[i]->noteId % 2 == 0) {
            evensSeen.insert(rest[i]->noteId);
        } else {
            oddsQueued.insert(rest[i]->noteId);
        }
    }
    for (const auto& d : s.deliveries()) {
        ASSERT_EQ(d.noteId % 2, 0) << d.noteId;
        evensSeen.insert(d.noteId);
    }
    EXPECT_EQ(oddsQueued, oddsLeft);
    // Each even id must appear exactly once across the removed, delivered and still-queued notes.
    EXPECT_EQ(evensSeen, std::multiset<int>(evens.begin(), evens.end()));
}

} // namespace
} // namespace quillet
