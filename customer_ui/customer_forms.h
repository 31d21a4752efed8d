// What the customer, note and reminder windows check, read and store, without windows.
#pragma once

#include "store/date_time.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace quillet {
class DataStore;
struct ReminderEntry;
namespace widgets {
class CRemarkListItem;
class CUserListItem;
} // namespace widgets
} // namespace quillet

namespace quillet::customer {

// The message box a check or a save asks for.
enum class MessageIcon { None, Information, Error };
struct Message {
    const wchar_t* text = nullptr; // null: nothing to say
    MessageIcon icon = MessageIcon::None;
    explicit operator bool() const { return text != nullptr; }
};

// ---------------------------------------------------------------- customers
struct CustomerCategory {
    int id = 0;
    std::wstring name;
};
// Every customer category in CateId order.
std::vector<CustomerCategory> loadCustomerCategories(DataStore* store);

// The genders of the gender list, in its order.
extern const wchar_t* const kGenders[3];
// "男" -> 0, "女" -> 1, anything else (empty too) -> 2 ("未知").
int genderIndex(const std::wstring& gender);

struct CustomerRecord {
    int userId = -1;
    std::wstring qq;
    std::wstring nick;
    std::wstring name; // ConName
    std::wstring mobile;
    std::wstring email;
    std::wstring remark;
    std::wstring gender;
    std::wstring company;
    int cateId = 0;
};
// The first record with that nick / QQ number.
std::optional<CustomerRecord> loadCustomerByNick(DataStore* store, const std::wstring& nick);
std::optional<CustomerRecord> loadCustomerByQq(DataStore* store, const std::wstring& qq);

// The customer dialog's save: the QQ number is trimmed; the row with that QQ number is
// updated, or one is inserted when none has it. `saved` is true when the dialog closes.
struct SaveResult {
    bool saved = false;
    bool focusQq = false;
    Message message;
};
SaveResult saveCustomer(DataStore* store, CustomerRecord& record);

// The new customer category dialog: a trimmed, non-empty name, stored in lower case, unique
// among `names` (the names as stored). The name it was opened with is accepted unchanged.
struct CategoryNameCheck {
    bool accepted = false;
    std::wstring name;
    Message message;
};
CategoryNameCheck checkNewCategoryName(const std::wstring& typed, const std::wstring& initial,
                                       const std::set<std::wstring>& names);
std::wstring lowerCase(const std::wstring& text);

// ---------------------------------------------------------------- customer lists
struct CustomerRow {
    int userId = -1;
    std::wstring qq;
    std::wstring nick;
    std::wstring company;
    std::wstring mobile;
    std::wstring email;
    std::wstring remark;
};
std::vector<CustomerRow> queryCustomers(DataStore* store, const std::string& sql);
// The customer list's type-ahead: the first row from `start` on, wrapping round to the top,
// whose QQ number begins with `typed` (is `typed`, when `whole`), Latin letters compared
// without regard to case; -1 when there is none.
int findCustomerRow(const std::vector<CustomerRow>& rows, int start, const std::wstring& typed,
                    bool whole);

// The note manager's customer list: a statement's customers in its order, of which only the
// UserID and the QQ number are read at once; the other cells are read a page at a time when
// the list shows them, and kept until the list is filled again.
class CustomerListSource {
public:
    static constexpr int kPage = 64;
    // At most this many rows are read for one hint of the list.
    static constexpr int kMostAtOnce = 1024;

    void Fill(DataStore* store, const std::string& sql);
    int Count() const { return static_cast<int>(rows_.size()); }
    int UserIdAt(int row) const { return inRange(row) ? rows_[at(row)].userId : -1; }
    // The row with every cell, read with its page when it was not read yet; an empty row out
    // of range. A customer gone since the fill keeps its QQ number and empty cells.
    const CustomerRow& Row(DataStore* store, int row);
    // Reads the rows first..last that were not read yet, in one statement.
    void Load(DataStore* store, int first, int last);
    // Rows read in full by the caller, put in front.
    void InsertTop(const std::vector<CustomerRow>& rows);
    void Replace(int row, CustomerRow values);
    void Erase(int row);
    // Type-ahead on the QQ numbers (see findCustomerRow); reads nothing.
    int Find(int start, const std::wstring& typed, bool whole) const {
        return findCustomerRow(rows_, start, typed, whole);
    }
    // How many rows have been read in full.
    int LoadedCount() const;

private:
    bool inRange(int row) const { return row >= 0 && row < Count(); }
    static std::size_t at(int row) { return static_cast<std::size_t>(row); }
    std::vector<CustomerRow> rows_;
    std::vector<char> loaded_;
};

std::unique_ptr<widgets::CUserListItem> makeCustomerItem(const CustomerRow& row);

// The picker: a search by QQ number or nick, most recently updated first; the keyword is
// matched literally.
std::string pickerSql(const std::wstring& keyword);

class CustomerPicker {
public:
    CustomerPicker(std::wstring qq, std::wstring nick)
        : qq_(std::move(qq)), nick_(std::move(nick)) {}
    // False when the keyword is the last one searched (nothing to do). Otherwise the rows to
    // show; when none matched and the picker was opened for a QQ number, that customer is
    // created and is the only row.
    bool Search(DataStore* store, const std::wstring& keyword);
    const std::vector<CustomerRow>& Rows() const { return rows_; }
    void Forget() { lastKeyword_.reset(); }

private:
    std::wstring qq_;
    std::wstring nick_;
    std::optional<std::wstring> lastKeyword_ = std::wstring();
    std::vector<CustomerRow> rows_;
};

// ---------------------------------------------------------------- notes
struct NoteRow {
    int noteId = 0;
    std::wstring qq;
    std::wstring remark;
    std::wstring updateDate;
    std::wstring notifyDateTime; // empty: no reminder
    int important = 0;
    int finished = 0;
    int userId = -1;
};
std::vector<NoteRow> queryNotes(DataStore* store, const std::string& sql);
std::unique_ptr<widgets::CRemarkListItem> makeNoteItem(const NoteRow& row);
NoteRow noteOf(const widgets::CRemarkListItem& item);

// The notes of one customer as the customer dialog lists them (latest update first).
std::string customerNotesSql(int userId);

// A reminder time must be at least one second after `now`.
Message checkReminderTime(const LocalTime& chosen, const LocalTime& now);
// The date of one picker with the time of the other.
LocalTime combineDateTime(const LocalTime& date, const LocalTime& time);

// The note editor's save: the text (trimmed, quotes kept), the flag and the reminder are
// written and the reminder queue follows. `note` takes the new values when saved.
struct NoteSave {
    bool saved = false;
    Message message;
};
NoteSave saveEditedNote(DataStore* store, NoteRow& note, const std::wstring& text, bool important,
                        bool reminderOn, const LocalTime& chosen, const LocalTime& now);
// The editor's delete (after the operator said yes).
void deleteNote(DataStore* store, int noteId);

// The new-note window's customer and its notes.
class NewNoteForm {
public:
    // Finds the customer (by UserID, else by nick) and reads its QQ number, description and
    // category.
    void Open(DataStore* store);
    // Another customer (after the customer dialog saved it): its row is read again.
    void SwitchTo(DataStore* store, int userId, const std::wstring& qq, const std::wstring& nick);
    // The customer chosen in the picker: as SwitchTo, but the label is nick(qq) alone.
    void Pick(DataStore* store, int userId, const std::wstring& qq, const std::wstring& nick);
    // nick(qq), followed by [category] when the customer's row was found (and it was not
    // chosen in the picker).
    std::wstring Label() const;
    std::wstring GroupName() const { return L"用户备注：" + remark_; }
    std::vector<NoteRow> Notes(DataStore* store) const;
    // "添加备注": the stored note, or the message saying why not (no database: neither).
    struct Added {
        std::optional<NoteRow> note;
        Message message;
    };
    Added Add(DataStore* store, const std::wstring& text, bool important, bool reminderOn,
              const LocalTime& chosen);

    std::wstring qq;
    std::wstring nick;
    int userId = -1;

private:
    void loadCustomer(DataStore* store);
    std::wstring remark_;
    std::wstring category_;
    bool found_ = false;
    bool picked_ = false;
};

// ---------------------------------------------------------------- reminders
// "我知道了,已处理": the note is finished. Rows changed.
int finishReminder(DataStore* store, int noteId);
// "稍后再提醒我": the note's reminder moves to `when` and is queued again.
bool rescheduleReminder(DataStore* store, const ReminderEntry& entry, const LocalTime& when);

// ---------------------------------------------------------------- note manager
// What choosing a category shows: customers, or (the recent notes) notes.
struct CategoryView {
    bool notes = false;
    std::string sql;
};
CategoryView categoryViewSql(int cateId, int recentNotes);
// The notes of one customer in the manager (latest note first).
std::string managerNotesSql(int userId);
std::wstring noteHeader(int mode, std::size_t count);

struct DateOnly {
    int year = 0;
    int month = 0;
    int day = 0;
};
struct NoteSearch {
    int kind = 0;  // 0 查找备注, 1 查找用户
    int range = 0; // 0 所有用户, 1 当前分类
    bool timed = false;
    DateOnly start;
    DateOnly end;
    std::wstring keyword;
    int currentCategory = -1;
};
struct SearchStatement {
    std::string sql; // empty when refused
    Message message;
};
SearchStatement noteSearchSql(const NoteSearch& search);

// Renames a customer category; rows changed.
int renameCustomerCategory(DataStore* store, int cateId, const std::wstring& name);

// The note export: the file name with ".xls" (".xlsx" when the workbook type was chosen) added
// when it has no extension; a workbook name the dialog gave its default ".xls" gets ".xlsx".
std::wstring exportFileName(const std::wstring& chosen, bool workbook = false);

} // namespace quillet::customer
