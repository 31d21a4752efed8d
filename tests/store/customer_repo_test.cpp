// Customers, their categories and notes, and what deleting them does to reminders.
#include "support/store_fixture.h"

namespace quillet {
namespace {

using test::StoreTest;

// Each test starts from a freshly started store.
class CustomerTest : public StoreTest {
protected:
    void SetUp() override { start(); }
    // Inserts a note row directly by SQL with remark "n". Only when a notify time is given does it
    // register a reminder under the new row id; a null time writes SQL NULL and queues nothing.
    // Returns the new NoteId.
    int addNote(int userId, const std::string& qq, const char* notify) {
        exec("insert into T_Corvel_Note_Info (qq, Remark, userid, NotifyDateTime) values (" +
             sqlQuote(qq) + ", 'n', " + std::to_string(userId) + ", " +
             (notify ? sqlQuote(notify) : std::string("NULL")) + ")");
        const int id = store->connection()->lastInsertRowId();
        if (notify) {
            store->addReminder({id, qq, "n", notify, userId});
        }
        return id;
    }
};

// The first touch inserts the row with CreateDate, UpdateDate and LastSyncDate equal, and returns
// its id. A later touch of the same number returns −1 but still updates the nick and UpdateDate
// without adding a row.
TEST_F(CustomerTest, TouchCreatesOnceThenRefreshes) {
    const int id = store->touchCustomer("12345", "阿明");
    ASSERT_GT(id, 0);
    EXPECT_EQ(
        scalar("select count(*) from T_Corvel_Customer_Info where qq = '12345' and "
               "Customer_Nick = '阿明' and CreateDate = UpdateDate and UpdateDate = LastSyncDate"),
        1);
    // Backdating UpdateDate makes it visible whether the second touch refreshes it.
    exec("update T_Corvel_Customer_Info set UpdateDate = '2000-01-01 00:00:00'");
    EXPECT_EQ(store->touchCustomer("12345", "new nick"), -1);
    EXPECT_EQ(text("select Customer_Nick from T_Corvel_Customer_Info"), "new nick");
    EXPECT_NE(text("select UpdateDate from T_Corvel_Customer_Info"), "2000-01-01 00:00:00");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 1);
    // ensureCustomer returns the existing id instead of creating another row.
    EXPECT_EQ(store->ensureCustomer("12345", "x"), id);
}

TEST_F(CustomerTest, ContactWithoutNumberIsKeyedByNick) {
    // The nicks contain a single quote, the SQL wildcard characters "%" and "_", double quotes and
    // a four-byte UTF-8 character. All of them must round-trip unchanged.
    for (const std::string& nick :
         {std::string("O'Neil"), std::string("plain"), std::string("100%_\"x\"\xF0\x9F\x98\x80")}) {
        // With an empty number, the nick is stored in the qq column and serves as the key.
        const int id = store->touchCustomer("", nick);
        ASSERT_GT(id, 0) << nick;
        EXPECT_EQ(
            text("select qq from T_Corvel_Customer_Info where UserID = " + std::to_string(id)),
            nick);
        EXPECT_EQ(store->touchCustomer("", nick), -1);
        EXPECT_EQ(store->findCustomerIdByNick(nick), id);
        EXPECT_EQ(store->ensureCustomer("", nick), id);
    }
    EXPECT_EQ(store->findCustomerIdByNick("nobody"), -1);
    // Three distinct nicks produce exactly three rows; the repeated touches add none.
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 3);
}

// A single quote in both number and nick must neither break the statement nor be doubled in the
// stored value.
TEST_F(CustomerTest, QuoteInNumberIsStoredIntact) {
    const int id = store->touchCustomer("12'3", "n'ick");
    ASSERT_GT(id, 0);
    EXPECT_EQ(store->touchCustomer("12'3", "n'ick"), -1);
    EXPECT_EQ(store->findCustomerIdByNick("n'ick"), id);
    EXPECT_EQ(text("select qq from T_Corvel_Customer_Info"), "12'3");
}

TEST_F(CustomerTest, CategoriesAddAndDeleteToCategoryOne) {
    const int cate = store->addCustomerCategory("VIP's");
    // Category 1 already exists, so a new category gets an id above 1.
    ASSERT_GT(cate, 1);
    EXPECT_EQ(
        text("select Name from T_Corvel_Customer_Cate where CateId = " + std::to_string(cate)),
        "VIP's");
    const int user = store->touchCustomer("1", "a");
    exec("update T_Corvel_Customer_Info set CateId = " + std::to_string(cate));
    // Deleting the category reports 1, moves its customers to category 1 and removes the category
    // row.
    EXPECT_EQ(store->deleteCustomerCategory(cate), 1);
    EXPECT_EQ(
        scalar("select CateId from T_Corvel_Customer_Info where UserID = " + std::to_string(user)),
        1);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Cate where CateId = " +
                     std::to_string(cate)),
              0);
}

// Deleting "gone" removes its row, both its notes and the queued reminder of the timed note. The
// reminder of "kept"'s note stays queued.
TEST_F(CustomerTest, DeletingACustomerTakesItsNotesAndTheirReminders) {
    const int gone = store->touchCustomer("1", "gone");
    const int kept = store->touchCustomer("2", "kept");
    addNote(gone, "1", "2040-01-01 10:00:00");
    addNote(gone, "1", nullptr);
    const int other = addNote(kept, "2", "2040-01-01 11:00:00");
    EXPECT_EQ(store->deleteCustomer(gone), 1);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 1);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Note_Info"), 1);
    EXPECT_EQ(store->reminders().pendingNoteIds(), (std::vector<int>{other}));
}

TEST_F(CustomerTest, FailedCustomerDeletionChangesNothing) {
    const int user = store->touchCustomer("1", "kept");
    const int note = addNote(user, "1", "2040-01-01 10:00:00");
    // The trigger aborts any customer delete, so the store's deletion fails partway.
    exec("create trigger refuse before delete on T_Corvel_Customer_Info begin "
         "select raise(abort, 'refused'); end");
    // A result of 0 with notes, customer and reminder all still present means the note and
    // reminder removal is undone together with the failed customer delete.
    EXPECT_EQ(store->deleteCustomer(user), 0);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Note_Info"), 1);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 1);
    EXPECT_EQ(store->reminders().pendingNoteIds(), (std::vector<int>{note}));
    exec("drop trigger refuse");
    // After the trigger is dropped the same delete succeeds, so the failure left no transaction
    // open.
    EXPECT_EQ(store->deleteCustomer(user), 1); // nothing left open by the failure
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 0);
}

TEST_F(CustomerTest, DeletingANoteDropsItsReminder) {
    const int user = store->touchCustomer("1", "a");
    const int first = addNote(user, "1", "2040-01-01 10:00:00");
    const int second = addNote(user, "1", "2040-01-01 09:00:00");
    // Pending ids come in notify-time order: "second" at 09:00 comes before "first" at 10:00.
    EXPECT_EQ(store->reminders().pendingNoteIds(), (std::vector<int>{second, first}));
    EXPECT_EQ(store->deleteNote(second), 1);
    EXPECT_EQ(store->reminders().pendingNoteIds(), (std::vector<int>{first}));
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Note_Info"), 1);
    // An id with no note still returns 1.
    EXPECT_EQ(store->deleteNote(4242), 1);
}

} // namespace
} // namespace quillet
