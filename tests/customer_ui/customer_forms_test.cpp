// The customer, note, reminder and note manager logic against a real database.
#include "customer_ui/customer_forms.h"

#include "platform/text.h"
#include "store/xml_spreadsheet.h"
#include "support/store_fixture.h"
#include "widgets/meta_list.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>

namespace quillet::customer {
namespace {

class CustomerFormsTest : public test::StoreTest {
protected:
    // Parses a "YYYY-MM-DD HH:MM:SS" text. A parse failure is a non-fatal expectation that names
    // the text, and the default LocalTime is returned so the test runs on.
    LocalTime at(const char* text) {
        LocalTime t;
        EXPECT_TRUE(parseDateTime(text, t)) << text;
        return t;
    }
    // Inserts a customer with raw SQL so tests can set up rows without the code under test. Values
    // go through sqlQuote, so quotes in them are safe in the statement. Remark is always 'r'. The
    // returned rowid is what tests compare with the userId of rows the code loads.
    int addCustomer(const std::string& qq, const std::string& nick, int cateId = 1,
                    const std::string& updated = "2012-01-01 10:00:00") {
        exec("insert into T_Corvel_Customer_Info (qq, Customer_Nick, CateId, UpdateDate, Remark) "
             "values (" +
             sqlQuote(qq) + "," + sqlQuote(nick) + "," + std::to_string(cateId) + "," +
             sqlQuote(updated) + ", 'r')");
        return store->connection()->lastInsertRowId();
    }
    // Inserts a note with ImportantFlag 0 and NotifyDateTime left unset, and returns its rowid,
    // which tests use as the noteId.
    int addNote(int userId, const std::string& qq, const std::string& text,
                const std::string& updated = "2012-01-05 12:00:00") {
        exec("insert into T_Corvel_Note_Info (userid, qq, Remark, UpdateDate, ImportantFlag) "
             "values (" +
             std::to_string(userId) + "," + sqlQuote(qq) + "," + sqlQuote(text) + "," +
             sqlQuote(updated) + ",0)");
        return store->connection()->lastInsertRowId();
    }
    // Reduces rows to their userIds, in order, so a whole result and its order can be checked with
    // one EXPECT_EQ.
    std::vector<int> ids(const std::vector<CustomerRow>& rows) {
        std::vector<int> out;
        for (const CustomerRow& r : rows) {
            out.push_back(r.userId);
        }
        return out;
    }
};

// Saves one customer twice through saveCustomer and checks that the second save updates the same
// row. The record passed in is written back: its qq comes back trimmed and its userId is filled
// in. The second save keeps that userId and changes only company and cateId. Quotes in nick and
// company must reach the database and come back unchanged.
TEST_F(CustomerFormsTest, SaveUpdatesByQqNumberAndNeverInsertsASecondRow) {
    DataStore& s = start();
    CustomerRecord r;
    r.qq = L"  10001 ";
    r.nick = L"O'Brien";
    r.name = L"张三";
    r.company = L"Shop's";
    r.gender = L"女";
    SaveResult first = saveCustomer(&s, r);
    EXPECT_TRUE(first.saved);
    EXPECT_STREQ(first.message.text, L"保存数据成功。");
    EXPECT_EQ(r.qq, L"10001");
    EXPECT_GT(r.userId, 0);
    // SQLite evaluates the comparison to 1 when both columns are equal, so a first save stamps
    // both dates with the same value.
    EXPECT_EQ(text("select CreateDate = UpdateDate from T_Corvel_Customer_Info"), "1");

    r.company = L"新公司";
    r.cateId = 0;
    EXPECT_TRUE(saveCustomer(&s, r).saved);
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 1);
    // The result is tested as a boolean and then dereferenced, so an unknown qq yields an empty
    // result rather than a row.
    auto loaded = loadCustomerByQq(&s, L"10001");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->nick, L"O'Brien");
    EXPECT_EQ(loaded->company, L"新公司");
    EXPECT_EQ(loaded->name, L"张三");
    EXPECT_EQ(genderIndex(loaded->gender), 1);
    auto byNick = loadCustomerByNick(&s, L"O'Brien");
    ASSERT_TRUE(byNick);
    EXPECT_EQ(byNick->userId, r.userId);
}

// Tab and the ideographic space U+3000 count as blank here, as well as an ordinary space. A blank
// qq is refused with focusQq set so the dialog can return the caret to that field.
TEST_F(CustomerFormsTest, BlankQqNumberIsRefusedAndNothingIsStored) {
    DataStore& s = start();
    CustomerRecord r;
    r.qq = L" \t\u3000";
    r.nick = L"nick";
    const SaveResult result = saveCustomer(&s, r);
    EXPECT_FALSE(result.saved);
    EXPECT_TRUE(result.focusQq);
    EXPECT_STREQ(result.message.text, L"QQ号不能为空。");
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 0);
    // Without a database the dialog stays open silently.
    CustomerRecord other;
    other.qq = L"123";
    // With a null store the save fails, and the message is empty (it tests false), so nothing is
    // shown.
    const SaveResult none = saveCustomer(nullptr, other);
    EXPECT_FALSE(none.saved);
    EXPECT_FALSE(none.message);
}

// Only the two exact gender strings get indexes 0 and 1. Anything else, including the empty
// string, maps to 2.
TEST(CustomerGender, UnknownAndEmptyAreTheThirdEntry) {
    EXPECT_EQ(genderIndex(L"男"), 0);
    EXPECT_EQ(genderIndex(L"女"), 1);
    EXPECT_EQ(genderIndex(L""), 2);
    EXPECT_EQ(genderIndex(L"x"), 2);
}

// The typed name is trimmed and lowercased, then looked up in the set as stored. "VIP" collides
// with "vip", but "Gold" becomes "gold", which is not in a set holding "Gold". An accepted name
// comes back lowercased. The exception is a trimmed name equal to the initial one: " Same "
// becomes "Same", matches the initial "Same" and is accepted as is.
TEST(CustomerCategoryName, UniqueWithoutRegardToCaseAndStoredLowerCase) {
    const std::set<std::wstring> names{L"vip", L"Gold", L"默认分类"};
    struct Case {
        const wchar_t* typed;
        const wchar_t* initial;
        bool accepted;
        const wchar_t* result;
    } cases[] = {
        {L"  ", L"", false, L"请输入分类名称"},
        {L"VIP", L"", false, L"该分类名称已经存在,请输入其他分类名称"},
        {L" 默认分类 ", L"", false, L"该分类名称已经存在,请输入其他分类名称"},
        {L"Gold", L"", true, L"gold"}, // stored with capitals: not matched
        {L"New", L"", true, L"new"},
        {L" Same ", L"Same", true, L"Same"},
    };
    for (const Case& c : cases) {
        const CategoryNameCheck check = checkNewCategoryName(c.typed, c.initial, names);
        EXPECT_EQ(check.accepted, c.accepted) << c.typed;
        // Either the accepted name or the refusal text is compared, so each case needs only one
        // expected string.
        EXPECT_EQ(check.accepted ? check.name : std::wstring(check.message.text), c.result);
    }
}

// The search is a case-insensitive prefix match, or an exact match when whole is set. It starts at
// start itself and wraps past the end. From 3, "ABD" fails "12", so the search wraps to row 0. "9"
// matches nothing because "abc99" only contains it. An empty text, or an empty list, gives -1. A
// start of -5 or 99 still finds the single matching row.
TEST(CustomerListTypeAhead, FindsTheNextRowBeginningWithTheTypedText) {
    std::vector<CustomerRow> rows(4);
    rows[0].qq = L"12345";
    rows[1].qq = L"abc99";
    rows[2].qq = L"12";
    rows[3].qq = L"ABD";
    struct Case {
        int start;
        const wchar_t* typed;
        bool whole;
        int expected;
    } cases[] = {
        {0, L"12", false, 0},   {1, L"12", false, 2}, {3, L"12", false, 0}, // wraps round
        {0, L"12", true, 2},    {0, L"AB", false, 1}, {2, L"ab", false, 3}, {-5, L"abd", true, 3},
        {99, L"123", false, 0}, {0, L"9", false, -1}, {0, L"", false, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findCustomerRow(rows, c.start, c.typed, c.whole), c.expected)
            << c.start << " " << wideToUtf8(c.typed) << " " << c.whole;
    }
    EXPECT_EQ(findCustomerRow({}, 0, L"1", false), -1);
}

// CustomerListSource fills lazily. After Fill only userIds and QQ numbers are held, and
// LoadedCount stays 0. Row loads a page of kPage rows around the index asked for. Load(first,
// last) loads an inclusive range: 0..9 adds 10 rows, and none of them are in the page around 130.
// Rows already loaded are not read again.
TEST_F(CustomerFormsTest, ManagerCustomerListReadsOnlyTheRowsItShows) {
    DataStore& s = start();
    // Minutes cycle through 10..59. The list and queryCustomers must return the same order for the
    // index-by-index check below.
    for (int i = 0; i < 200; ++i) {
        addCustomer(std::to_string(10000 + i), "客户" + std::to_string(i), 1,
                    "2012-01-01 10:" + std::to_string(10 + i % 50) + ":00");
    }
    // Company and Mobile are derived from UserID, so a cell loaded for the wrong row would show.
    exec("update T_Corvel_Customer_Info set Company = 'c' || UserID, Mobile = 'm' || UserID");
    const std::string sql = categoryViewSql(1, DataStore::kRecentNotesLength).sql;
    const std::vector<CustomerRow> all = queryCustomers(&s, sql);
    ASSERT_EQ(all.size(), 200u);

    CustomerListSource list;
    list.Fill(&s, sql);
    ASSERT_EQ(list.Count(), 200);
    EXPECT_EQ(list.LoadedCount(), 0);
    for (int r = 0; r < 200; ++r) {
        ASSERT_EQ(list.UserIdAt(r), all[static_cast<std::size_t>(r)].userId) << r;
    }
    // Type-ahead needs nothing more than the QQ numbers.
    EXPECT_EQ(list.UserIdAt(list.Find(0, all[150].qq, true)), all[150].userId);
    EXPECT_EQ(list.LoadedCount(), 0);
    // One row brings its page; the list's hint brings the rows it names.
    const CustomerRow& row = list.Row(&s, 130);
    EXPECT_EQ(row.nick, all[130].nick);
    EXPECT_EQ(row.company, all[130].company);
    EXPECT_EQ(row.mobile, all[130].mobile);
    EXPECT_EQ(list.LoadedCount(), CustomerListSource::kPage);
    list.Load(&s, 0, 9);
    EXPECT_EQ(list.LoadedCount(), CustomerListSource::kPage + 10);
    EXPECT_EQ(list.Row(&s, 9).remark, all[9].remark);
    EXPECT_EQ(list.LoadedCount(), CustomerListSource::kPage + 10);

    // Changes made through the window keep rows and their cells together.
    CustomerRow added;
    added.userId = 999;
    added.qq = L"99999";
    added.nick = L"新";
    // InsertTop shifts every row and its loaded cells down by one: old row 130 reads back at 131.
    // Erase(0) restores the original indexes before Replace.
    list.InsertTop({added});
    EXPECT_EQ(list.Count(), 201);
    EXPECT_EQ(list.Row(&s, 0).nick, L"新");
    EXPECT_EQ(list.Row(&s, 131).nick, all[130].nick);
    list.Erase(0);
    CustomerRow edited = list.Row(&s, 5);
    edited.company = L"改过";
    list.Replace(5, edited);
    EXPECT_EQ(list.Row(&s, 5).company, L"改过");
    EXPECT_EQ(list.UserIdAt(6), all[6].userId);
    // A customer deleted since the fill shows its QQ number and nothing else.
    exec("delete from T_Corvel_Customer_Info where UserID = " + std::to_string(all[199].userId));
    EXPECT_EQ(list.Row(&s, 199).qq, all[199].qq);
    EXPECT_EQ(list.Row(&s, 199).nick, L"");
    // Out of range, and a fill again starts afresh.
    EXPECT_EQ(list.Row(&s, 200).userId, -1);
    EXPECT_EQ(list.UserIdAt(-1), -1);
    list.Fill(&s, " select * from T_Corvel_Customer_Info where Cateid = 7");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LoadedCount(), 0);
}

// The picker searches both qq and nick, with LIKE wildcards matched literally. "%_" and "_" find
// only the nick "100%_a", and "'" finds "O'Neil". Search returns false when the keyword equals the
// current one, which starts as the constructor's keyword. The expected orders follow UpdateDate,
// newest first: b (01-03), a (01-02), c (01-01).
TEST_F(CustomerFormsTest, PickerMatchesLiterallyAndCreatesAMissingCustomer) {
    DataStore& s = start();
    const int a = addCustomer("10001", "100%_a", 1, "2012-01-02 00:00:00");
    const int b = addCustomer("10002", "O'Neil", 1, "2012-01-03 00:00:00");
    const int c = addCustomer("20003", "x1y", 1, "2012-01-01 00:00:00");
    {
        CustomerPicker picker(L"", L"");
        EXPECT_FALSE(picker.Search(&s, L"")); // the initial keyword: nothing to do
        EXPECT_TRUE(picker.Rows().empty());
        EXPECT_TRUE(picker.Search(&s, L"1000"));
        EXPECT_EQ(ids(picker.Rows()), (std::vector<int>{b, a}));
        EXPECT_TRUE(picker.Search(&s, L"%_"));
        EXPECT_EQ(ids(picker.Rows()), (std::vector<int>{a}));
        EXPECT_TRUE(picker.Search(&s, L"'"));
        EXPECT_EQ(ids(picker.Rows()), (std::vector<int>{b}));
        EXPECT_TRUE(picker.Search(&s, L"_"));
        EXPECT_EQ(ids(picker.Rows()), (std::vector<int>{a}));
        EXPECT_TRUE(picker.Search(&s, L""));
        EXPECT_EQ(ids(picker.Rows()), (std::vector<int>{b, a, c}));
    }
    // The picker is built with a qq and nick that no customer has. Searching that qq creates the
    // customer with that nick and lists it.
    CustomerPicker fresh(L"55555", L"新客户");
    EXPECT_TRUE(fresh.Search(&s, L"55555"));
    ASSERT_EQ(fresh.Rows().size(), 1u);
    EXPECT_EQ(fresh.Rows()[0].nick, L"新客户");
    EXPECT_EQ(text("select Customer_Nick from T_Corvel_Customer_Info where UserID = " +
                   std::to_string(fresh.Rows()[0].userId)),
              "新客户");
}

// saveEditedNote refuses a reminder at or before now and accepts one a second later. Only the
// accepted save queues the note. The chosen time is written back into the NoteRow in "YYYY-MM-DD
// HH:MM:SS" form.
TEST_F(CustomerFormsTest, EditorAcceptsAReminderOnlyOneSecondAhead) {
    DataStore& s = start();
    const int user = addCustomer("10001", "n");
    NoteRow note;
    note.noteId = addNote(user, "10001", "old");
    note.userId = user;
    const LocalTime now = at("2030-05-05 10:00:00");
    struct Case {
        const char* chosen;
        bool saved;
    } cases[] = {{"2030-05-05 09:59:59", false},
                 {"2030-05-05 10:00:00", false},
                 {"2030-05-05 10:00:01", true}};
    for (const Case& c : cases) {
        const NoteSave r = saveEditedNote(&s, note, L"text", false, true, at(c.chosen), now);
        EXPECT_EQ(r.saved, c.saved) << c.chosen;
        if (!c.saved) {
            EXPECT_STREQ(r.message.text, L"设置的提醒时间要晚于当前时间");
        }
    }
    EXPECT_EQ(s.reminders().pendingNoteIds(), std::vector<int>{note.noteId});
    EXPECT_EQ(note.notifyDateTime, L"2030-05-05 10:00:01");
    // Blank text is refused; a quote is stored intact.
    EXPECT_STREQ(saveEditedNote(&s, note, L" \n", false, false, now, now).message.text,
                 L"请输入备注信息");
    EXPECT_TRUE(saveEditedNote(&s, note, L" it's ", true, false, now, now).saved);
    EXPECT_EQ(text("select Remark from T_Corvel_Note_Info"), "it's");
    EXPECT_EQ(text("select NotifyDateTime is null from T_Corvel_Note_Info"), "1");
    EXPECT_EQ(scalar("select ImportantFlag from T_Corvel_Note_Info"), 1);
    EXPECT_TRUE(s.reminders().pendingNoteIds().empty()); // unchecked: dropped from the queue
    // A note that is gone cannot be updated.
    NoteRow gone = note;
    gone.noteId = 9999;
    EXPECT_STREQ(saveEditedNote(&s, gone, L"x", false, false, now, now).message.text,
                 L"修改备注失败。");
}

// When opened with only a nick, the form finds the existing customer and fills in its userId and
// qq. The label then reads nick(qq)[category name]. Pick shows the picked customer's label without
// a category and lists only that customer's notes. SwitchTo brings the category back.
TEST_F(CustomerFormsTest, NewNoteTakesTheExistingCustomersIdAndKeepsItsNick) {
    DataStore& s = start();
    const int user = addCustomer("10001", "老客户");
    {
        NewNoteForm form;
        form.nick = L"老客户";
        form.Open(&s);
        EXPECT_EQ(form.userId, user);
        EXPECT_EQ(form.qq, L"10001");
        EXPECT_EQ(form.Label(), L"老客户(10001)[默认分类]");
        const auto added = form.Add(&s, L" O'Brien's note ", true, false, {});
        ASSERT_TRUE(added.note);
        EXPECT_EQ(added.note->userId, user);
        EXPECT_EQ(added.note->remark, L"O'Brien's note");
        ASSERT_EQ(form.Notes(&s).size(), 1u);
        // Picked in the picker: nick(qq) alone; its own notes and description.
        const int other = addCustomer("30003", "别人");
        form.Pick(&s, other, L"30003", L"别人");
        EXPECT_EQ(form.Label(), L"别人(30003)");
        EXPECT_TRUE(form.Notes(&s).empty());
        // Back through the customer dialog: the category shows again.
        form.SwitchTo(&s, user, L"10001", L"老客户");
        EXPECT_EQ(form.Label(), L"老客户(10001)[默认分类]");
    }
    {
        // Opened by the note manager: UserID only, no nick.
        NewNoteForm form;
        form.userId = user;
        form.Open(&s);
        // Unlike saveEditedNote, Add here accepts a reminder time in the past and queues it.
        const auto added = form.Add(&s, L"second", false, true, at("2001-01-01 00:00:00"));
        ASSERT_TRUE(added.note);
        EXPECT_EQ(added.note->userId, user);
        // The note is added for the existing customer, and its stored nick is not overwritten.
        EXPECT_EQ(text("select Customer_Nick from T_Corvel_Customer_Info"), "老客户");
        // A past reminder is accepted here, and queued.
        EXPECT_EQ(s.reminders().pendingNoteIds(), std::vector<int>{added.note->noteId});
    }
    {
        // A nick and qq with no matching customer leave userId at -1 and the label without a
        // category. The first successful Add creates the customer and stores its id in the form.
        // The final count of 3 is the first customer, the picked one and this new one.
        NewNoteForm form;
        form.nick = L"新人";
        form.qq = L"20002";
        form.Open(&s);
        EXPECT_EQ(form.userId, -1);
        EXPECT_EQ(form.Label(), L"新人(20002)");
        EXPECT_STREQ(form.Add(&s, L"  ", false, false, {}).message.text, L"请输入备注信息");
        const auto added = form.Add(&s, L"hi", false, false, {});
        ASSERT_TRUE(added.note);
        EXPECT_GT(added.note->userId, 0);
        EXPECT_EQ(form.userId, added.note->userId);
        EXPECT_EQ(form.Notes(&s).size(), 1u);
    }
    EXPECT_EQ(scalar("select count(*) from T_Corvel_Customer_Info"), 3);
}

// Both notes get a past NotifyDateTime, and restart reloads the queue from the database, so two
// reminders are due. A finished reminder is not reloaded at the next restart. A rescheduled one is
// written to the database and the queue. One that is taken but left unchanged is loaded again.
// Deleting a note, or its customer, removes its entry from the queue.
TEST_F(CustomerFormsTest, ReminderTransitions) {
    start();
    const int user = addCustomer("10001", "n");
    const int a = addNote(user, "10001", "a");
    const int b = addNote(user, "10001", "b");
    exec("update T_Corvel_Note_Info set NotifyDateTime = '2001-01-01 00:00:00'");
    restart();
    DataStore& s2 = *store;
    ASSERT_EQ(s2.reminders().size(), 2u);

    // Shown and finished: not loaded again.
    auto first = s2.reminders().takeDue(nowDueKey());
    ASSERT_TRUE(first);
    // finishReminder returns 1 here, for the one note it updates.
    EXPECT_EQ(finishReminder(&s2, first->noteId), 1);
    // Shown and re-scheduled: back in the queue and in the database.
    auto second = s2.reminders().takeDue(nowDueKey());
    ASSERT_TRUE(second);
    EXPECT_TRUE(rescheduleReminder(&s2, *second, at("2031-02-03 04:05:06")));
    EXPECT_EQ(s2.reminders().pendingNoteIds(), std::vector<int>{second->noteId});
    EXPECT_EQ(text("select NotifyDateTime from T_Corvel_Note_Info where NoteId = " +
                   std::to_string(second->noteId)),
              "2031-02-03 04:05:06");
    restart();
    EXPECT_EQ(store->reminders().pendingNoteIds(), std::vector<int>{second->noteId});

    // Shown and closed with Esc: nothing changes, so it comes back at the next start.
    auto again = store->reminders().takeDue(dueKey(at("2031-02-03 04:05:06")));
    ASSERT_TRUE(again);
    restart();
    EXPECT_EQ(store->reminders().size(), 1u);

    // Deleting the note, or its customer, drops its reminder.
    deleteNote(store.get(), second->noteId);
    EXPECT_EQ(store->reminders().size(), 0u);
    const int c = addNote(user, "10001", "c");
    NoteRow row;
    row.noteId = c;
    row.userId = user;
    ASSERT_TRUE(
        saveEditedNote(store.get(), row, L"c", false, true, at("2035-01-01 00:00:00"), localNow())
            .saved);
    EXPECT_EQ(store->reminders().size(), 1u);
    store->deleteCustomer(user);
    EXPECT_EQ(store->reminders().size(), 0u);
    (void)a;
    (void)b;
}

// checkReminderTime returns true for a time equal to now and false for one a second later.
// combineDateTime takes the date from its first argument and the time of day from its second:
// 2031-01-01 with 23:59:59.
TEST(CustomerReminderTime, MustBeAtLeastOneSecondAhead) {
    LocalTime now;
    ASSERT_TRUE(parseDateTime("2030-12-31 23:59:59", now));
    LocalTime next;
    ASSERT_TRUE(parseDateTime("2031-01-01 00:00:00", next));
    EXPECT_FALSE(checkReminderTime(next, now));
    EXPECT_TRUE(checkReminderTime(now, now));
    const LocalTime combined = combineDateTime(next, now);
    EXPECT_EQ(formatDateTime(combined), "2031-01-01 23:59:59");
}

// Kind 0 selects customers through a subquery on notes, and kind 1 matches customer fields. Range
// 1 appends "Cateid = currentCategory". Timed adds a period from 00:00:01 of the start day to
// 23:59:59 of the end day. The keyword is trimmed, wrapped in % and given an escape of '\'. Kind 0
// with no period uses " 1 = 1 ". The expected strings are exact, including doubled spaces.
TEST(NoteManagerSearch, StatementForEachKindAndRange) {
    const DateOnly day{2012, 1, 5};
    const std::string period =
        " UpdateDate >= '2012-01-05 00:00:01' and UpdateDate <= '2012-01-05 23:59:59' ";
    const std::string like = " like '%退款%' escape '\\'";
    struct Case {
        int kind;
        int range;
        bool timed;
        const wchar_t* keyword;
        std::string sql;
    } cases[] = {
        {0, 0, false, L" 退款 ",
         "SELECT * FROM T_Corvel_Customer_Info where UserID in ( select userid from "
         "T_Corvel_Note_Info where  1 = 1  and  Remark" +
             like + " )"},
        {0, 1, true, L"",
         "SELECT * FROM T_Corvel_Customer_Info where UserID in ( select userid from "
         "T_Corvel_Note_Info where " +
             period + " ) and  Cateid = 7"},
        {1, 0, true, L"", " SELECT * FROM T_Corvel_Customer_Info where " + period},
        {1, 0, false, L"退款",
         " SELECT * FROM T_Corvel_Customer_Info where  ( Customer_Nick" + like + " or qq" + like +
             " or Mobile" + like + " or Email" + like + " or Company" + like + " or Remark" + like +
             " or ConName" + like + " )"},
        {1, 1, true, L"退款",
         " SELECT * FROM T_Corvel_Customer_Info where " + period + "and ( Customer_Nick" + like +
             " or qq" + like + " or Mobile" + like + " or Email" + like + " or Company" + like +
             " or Remark" + like + " or ConName" + like + " ) and  Cateid = 7"},
    };
    for (const Case& c : cases) {
        NoteSearch s;
        s.kind = c.kind;
        s.range = c.range;
        s.timed = c.timed;
        s.start = s.end = day;
        s.keyword = c.keyword;
        s.currentCategory = 7;
        const SearchStatement st = noteSearchSql(s);
        EXPECT_FALSE(st.message);
        EXPECT_EQ(st.sql, c.sql) << c.kind << c.range << c.timed;
    }
    // An empty keyword is refused only when no period is set; a timed search with an empty keyword
    // succeeds above. A start day after the end day is refused with an empty statement.
    NoteSearch refused;
    EXPECT_STREQ(noteSearchSql(refused).message.text, L"请输入查找内容");
    refused.timed = true;
    refused.start = {2012, 1, 6};
    refused.end = {2012, 1, 5};
    EXPECT_STREQ(noteSearchSql(refused).message.text, L"开始时间大于结束时间，请选择正确的时间段");
    EXPECT_TRUE(noteSearchSql(refused).sql.empty());
}

// a's note, at 2012-01-04 23:59:59, lies outside the day, while b's lies inside. "%" matches only
// b's literal "100%", and "'" matches nothing without breaking the query. In kind 1 the period
// applies to the customers' UpdateDate: a's 00:00:00 falls before the 00:00:01 start, and b's
// 00:00:01 is inside. A currentCategory of -1 with range 1 matches no customer.
TEST_F(CustomerFormsTest, NoteManagerFindsCustomersByNoteTextAndDateRange) {
    DataStore& s = start();
    const int a = addCustomer("10001", "a", 1, "2012-01-05 00:00:00");
    const int b = addCustomer("10002", "b", 2, "2012-01-05 00:00:01");
    addNote(a, "10001", "要求退款", "2012-01-04 23:59:59");
    addNote(b, "10002", "100% 满意", "2012-01-05 23:59:59");
    auto run = [&](int kind, int range, bool timed, const wchar_t* kw) {
        NoteSearch search;
        search.kind = kind;
        search.range = range;
        search.timed = timed;
        search.start = search.end = {2012, 1, 5};
        search.keyword = kw;
        search.currentCategory = -1;
        return ids(queryCustomers(&s, noteSearchSql(search).sql));
    };
    EXPECT_EQ(run(0, 0, false, L"退款"), std::vector<int>{a});
    EXPECT_EQ(run(0, 0, false, L"%"), std::vector<int>{b});
    EXPECT_EQ(run(0, 0, false, L"'"), std::vector<int>{});
    EXPECT_EQ(run(0, 0, true, L""), std::vector<int>{b});
    EXPECT_EQ(run(1, 0, true, L""), std::vector<int>{b});
    EXPECT_EQ(run(1, 0, false, L"1000"), (std::vector<int>{a, b}));
    EXPECT_EQ(run(1, 1, false, L"1000"), std::vector<int>{}); // the pseudo category
}

// Category -1 yields a notes view, and 120 notes come back as 100 rows. A real category yields
// customers. managerNotesSql returns all 120 notes of the customer, highest noteId first.
// noteHeader picks its label by its first argument and puts the count in it.
TEST_F(CustomerFormsTest, CategoryViewsAndNoteHeaders) {
    DataStore& s = start();
    const int a = addCustomer("10001", "a", 1);
    for (int i = 0; i < 120; ++i) {
        addNote(a, "10001", "n" + std::to_string(i),
                "2012-01-05 12:00:" + std::string(i % 60 < 10 ? "0" : "") + std::to_string(i % 60));
    }
    const CategoryView recent = categoryViewSql(-1, DataStore::kRecentNotesLength);
    EXPECT_TRUE(recent.notes);
    EXPECT_EQ(queryNotes(&s, recent.sql).size(), 100u);
    const CategoryView cat = categoryViewSql(1, 100);
    EXPECT_FALSE(cat.notes);
    EXPECT_EQ(ids(queryCustomers(&s, cat.sql)), std::vector<int>{a});
    EXPECT_TRUE(queryCustomers(&s, categoryViewSql(5, 100).sql).empty());
    const auto notes = queryNotes(&s, managerNotesSql(a));
    ASSERT_EQ(notes.size(), 120u);
    EXPECT_GT(notes.front().noteId, notes.back().noteId);
    EXPECT_EQ(noteHeader(1, 100), L"搜索结果(共计：100条)");
    EXPECT_EQ(noteHeader(0, 0), L"用户备注(共计：0条)");
    const auto item = makeNoteItem(notes.front());
    EXPECT_EQ(item->id, notes.front().noteId);
    EXPECT_EQ(noteOf(*item).remark, notes.front().remark);
}

// Renaming returns the number of categories changed: 1 for an existing id and 0 for an unknown
// one. The quote is stored intact. The renamed category comes second, after the one the store
// starts with.
TEST_F(CustomerFormsTest, CategoryRenameKeepsQuotes) {
    DataStore& s = start();
    const int id = s.addCustomerCategory("vip");
    EXPECT_EQ(renameCustomerCategory(&s, id, L"Tom's"), 1);
    EXPECT_EQ(text("select Name from T_Corvel_Customer_Cate where CateId = " + std::to_string(id)),
              "Tom's");
    EXPECT_EQ(renameCustomerCategory(&s, 999, L"x"), 0);
    const auto categories = loadCustomerCategories(&s);
    ASSERT_EQ(categories.size(), 2u);
    EXPECT_EQ(categories[1].name, L"Tom's");
}

// The export is read back through gbkToUtf8. '<', '&' and '>' in the nick come out as their
// full-width forms. exportFileName adds ".xls" when the name has no extension, and a dot in a
// folder name does not count as one. ".xlsx" is kept. The second argument forces ".xlsx",
// replacing ".xls".
TEST_F(CustomerFormsTest, ExportedNotesReadBack) {
    DataStore& s = start();
    const int a = addCustomer("10001", "昵称<&>", 1);
    addNote(a, "10001", "备注 it's");
    const std::string file = dir.path() + "notes.xls";
    ASSERT_TRUE(exportNotes(s, file));
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string doc = gbkToUtf8(bytes);
    EXPECT_NE(doc.find("客户qq"), std::string::npos);
    EXPECT_NE(doc.find("10001"), std::string::npos);
    EXPECT_NE(doc.find("昵称＜＆＞"), std::string::npos);
    EXPECT_NE(doc.find("备注 it's"), std::string::npos);
    EXPECT_EQ(exportFileName(L"C:\\a\\notes"), L"C:\\a\\notes.xls");
    EXPECT_EQ(exportFileName(L"C:\\a.b\\notes"), L"C:\\a.b\\notes.xls");
    EXPECT_EQ(exportFileName(L"C:\\a\\notes.xlsx"), L"C:\\a\\notes.xlsx");
    EXPECT_EQ(exportFileName(L"C:\\a\\notes", true), L"C:\\a\\notes.xlsx");
    EXPECT_EQ(exportFileName(L"C:\\a\\notes.xls", true), L"C:\\a\\notes.xlsx");
    EXPECT_EQ(exportFileName(L"C:\\a\\notes.xls"), L"C:\\a\\notes.xls");
}

} // namespace
} // namespace quillet::customer
