// The customer, note and reminder windows' checks and statements.
#include "customer_ui/customer_forms.h"

#include "platform/text.h"
#include "store/data_store.h"
#include "widgets/meta_list.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace quillet::customer {

namespace {

// Converts to UTF-8 and makes an SQL string literal; statements in this file are built by
// concatenation, so operator text goes through this or like().
std::string q(const std::wstring& text) {
    return sqlQuote(wideToUtf8(text));
}

// A literal substring match of the operator's keyword.
std::string like(const char* column, const std::wstring& keyword) {
    // The escape clause makes backslash the LIKE escape character, so a backslash before % or _
    // makes it match itself.
    return std::string(column) + " like " + sqlQuote(likeContains(wideToUtf8(keyword))) +
           " escape '\\'";
}

std::wstring wideField(const SqlQuery& row, const char* name) {
    return utf8ToWide(row.textField(name));
}

// A null store gives a null connection, which the callers treat as "do nothing" and return an
// empty result.
SQLiteConn* connOf(DataStore* store) {
    return store ? store->connection() : nullptr;
}

// Reads by column name; a missing UserID reads as -1 and a missing CateId as 0.
CustomerRecord recordOf(const SqlQuery& row) {
    CustomerRecord r;
    r.userId = row.intField("UserID", -1);
    r.qq = wideField(row, "qq");
    r.nick = wideField(row, "Customer_Nick");
    r.name = wideField(row, "ConName");
    r.mobile = wideField(row, "Mobile");
    r.email = wideField(row, "Email");
    r.remark = wideField(row, "Remark");
    r.gender = wideField(row, "Gender");
    r.company = wideField(row, "Company");
    r.cateId = row.intField("CateId", 0);
    return r;
}

// Only the first row is used; there is no value when there is no store or the query returns no
// rows.
std::optional<CustomerRecord> loadCustomer(DataStore* store, const std::string& sql) {
    SQLiteConn* conn = connOf(store);
    if (!conn) {
        return std::nullopt;
    }
    SqlQuery row = conn->runQuery(sql);
    if (row.atEnd()) {
        return std::nullopt;
    }
    return recordOf(row);
}

// Pads the year to four digits and the month and day to two, then adds the given time text after a
// space; snprintf truncates to fit the 48-byte buffer.
std::string dateText(const DateOnly& d, const char* time) {
    char text[48];
    std::snprintf(text, sizeof text, "%4d-%02d-%02d %s", d.year, d.month, d.day, time);
    return text;
}

} // namespace

std::vector<CustomerCategory> loadCustomerCategories(DataStore* store) {
    std::vector<CustomerCategory> out;
    SQLiteConn* conn = connOf(store);
    if (!conn) {
        return out;
    }
    SqlQuery row = conn->runQuery(" select * from T_Corvel_Customer_Cate order by CateId ");
    while (!row.atEnd()) {
        out.push_back({row.intField("CateId"), wideField(row, "Name")});
        row.advance();
    }
    return out;
}

// Three gender labels; index 2 is the catch-all for anything else.
const wchar_t* const kGenders[3] = {L"男", L"女", L"未知"};

// Any text other than the first two labels, including an empty one, maps to index 2.
int genderIndex(const std::wstring& gender) {
    if (gender == kGenders[0]) {
        return 0;
    }
    return gender == kGenders[1] ? 1 : 2;
}

// When several rows share the nick, ordering by UserID makes the lowest UserID win.
std::optional<CustomerRecord> loadCustomerByNick(DataStore* store, const std::wstring& nick) {
    return loadCustomer(store, " select * from T_Corvel_Customer_Info where Customer_Nick=" +
                                   q(nick) + " order by UserID");
}

std::optional<CustomerRecord> loadCustomerByQq(DataStore* store, const std::wstring& qq) {
    return loadCustomer(store, " select * from T_Corvel_Customer_Info where qq=" + q(qq) +
                                   " order by UserID");
}

// Trims qq in place and saves by qq: it updates the row with that qq and inserts a new one only
// when the update changed nothing.
SaveResult saveCustomer(DataStore* store, CustomerRecord& r) {
    r.qq = trimBlanks(r.qq);
    if (r.qq.empty()) {
        return {false, true, {L"QQ号不能为空。", MessageIcon::Information}};
    }
    SQLiteConn* conn = connOf(store);
    if (!conn) {
        // Without a store, this returns a default SaveResult.
        return {};
    }
    // On insert, the same timestamp fills both CreateDate and UpdateDate.
    const std::string now = sqlQuote(nowText());
    const std::string cate = std::to_string(r.cateId);
    int changed = conn->runStatement(
        "update T_Corvel_Customer_Info set Customer_Nick=" + q(r.nick) + ", Mobile=" + q(r.mobile) +
        ",Email=" + q(r.email) + ", ConName=" + q(r.name) + ", Gender=" + q(r.gender) +
        ",Cateid=" + cate + ",Remark=" + q(r.remark) + ",Company=" + q(r.company) +
        ",UpdateDate=" + now + " where qq = " + q(r.qq));
    // Zero means no row has this qq. An update that changes several rows with the same qq still
    // counts as saved.
    if (changed == 0) {
        changed = conn->runStatement(
            "insert into T_Corvel_Customer_Info ( Customer_Nick,qq,Mobile,Email,Cateid,Company,"
            "ConName,Gender,Remark,CreateDate,UpdateDate)  values ( " +
            q(r.nick) + "," + q(r.qq) + "," + q(r.mobile) + "," + q(r.email) + "," + cate + "," +
            q(r.company) + "," + q(r.name) + "," + q(r.gender) + "," + q(r.remark) + "," + now +
            "," + now + " )");
        // An insert must report exactly one row, or the save is reported as failed.
        if (changed != 1) {
            return {false, false, {L"保存数据失败。", MessageIcon::Information}};
        }
    }
    // Reads the row back by qq to learn its UserID, whether new or existing; if the read finds
    // nothing, r.userId is left as it was.
    if (auto stored = loadCustomerByQq(store, r.qq)) {
        r.userId = stored->userId;
    }
    return {true, false, {L"保存数据成功。", MessageIcon::Information}};
}

// Shifts ASCII A-Z and fullwidth A-Z (U+FF21 to U+FF3A) up by 0x20 to their lowercase forms, e.g.
// 0x41 becomes 0x61 and 0xFF21 becomes 0xFF41; all other characters are unchanged.
std::wstring lowerCase(const std::wstring& text) {
    std::wstring out = text;
    for (wchar_t& c : out) {
        if ((c >= L'A' && c <= L'Z') || (c >= 0xFF21 && c <= 0xFF3A)) {
            c = static_cast<wchar_t>(c + 0x20);
        }
    }
    return out;
}

// Trims the typed name. A name equal to the initial one passes as typed, without case folding.
// Otherwise the lowercased name is checked against names and returned. For example, initial "Vip"
// and typed " VIP " give "VIP", which differs from "Vip", so "vip" is looked up in names.
CategoryNameCheck checkNewCategoryName(const std::wstring& typed, const std::wstring& initial,
                                       const std::set<std::wstring>& names) {
    const std::wstring name = trimBlanks(typed);
    if (name.empty()) {
        return {false, {}, {L"请输入分类名称", MessageIcon::Error}};
    }
    if (name == initial) {
        return {true, name, {}};
    }
    const std::wstring lower = lowerCase(name);
    if (names.count(lower) != 0) {
        return {false, {}, {L"该分类名称已经存在,请输入其他分类名称", MessageIcon::Error}};
    }
    return {true, lower, {}};
}

// Column positions are looked up once from the first row, because the statements passed in select
// different columns.
std::vector<CustomerRow> queryCustomers(DataStore* store, const std::string& sql) {
    std::vector<CustomerRow> out;
    SQLiteConn* conn = connOf(store);
    if (!conn) {
        return out;
    }
    SqlQuery row = conn->runQuery(sql);
    if (row.atEnd()) {
        return out;
    }
    // Statements that list only some columns leave the others empty.
    auto column = [&row](const char* name) {
        // Matches the first column whose name is exactly equal, case included; -1 when there is
        // none.
        for (int i = 0; i < row.columnCount(); ++i) {
            if (std::string_view(row.columnName(i)) == name) {
                return i;
            }
        }
        return -1;
    };
    const int cols[] = {column("UserID"),  column("qq"),     column("Customer_Nick"),
                        column("Company"), column("Mobile"), column("Email"),
                        column("Remark")};
    auto text = [&row](int i) { return i < 0 ? std::wstring() : utf8ToWide(row.textField(i)); };
    while (!row.atEnd()) {
        CustomerRow c;
        // Without a UserID column, every row gets -1.
        c.userId = cols[0] < 0 ? -1 : row.intField(cols[0], -1);
        c.qq = text(cols[1]);
        c.nick = text(cols[2]);
        c.company = text(cols[3]);
        c.mobile = text(cols[4]);
        c.email = text(cols[5]);
        c.remark = text(cols[6]);
        out.push_back(std::move(c));
        row.advance();
    }
    return out;
}

// Searches in a circle from start. With 5 rows and start 3, it checks 3, 4, 0, 1, 2. A start out
// of range begins at 0. whole asks for an exact, case-folded qq; otherwise it looks for a prefix.
// Returns the first hit, or -1.
int findCustomerRow(const std::vector<CustomerRow>& rows, int start, const std::wstring& typed,
                    bool whole) {
    // long long keeps first + i from overflowing before the modulo.
    const long long count = static_cast<long long>(rows.size());
    if (count == 0 || typed.empty()) {
        return -1;
    }
    const std::wstring wanted = lowerCase(typed);
    const long long first = start < 0 || start >= count ? 0 : start;
    for (long long i = 0; i < count; ++i) {
        const long long row = (first + i) % count;
        const std::wstring qq = lowerCase(rows[static_cast<std::size_t>(row)].qq);
        // For the prefix test, a qq shorter than the typed text never matches, since compare then
        // sets the whole qq against a longer string.
        if (whole ? qq == wanted : qq.compare(0, wanted.size(), wanted) == 0) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

// Fills the list lazily. The first pass keeps only each row's UserID and qq and marks it unloaded
// in the parallel loaded_ flags. Row() and Load() later read full rows by UserID, a page at a
// time.
void CustomerListSource::Fill(DataStore* store, const std::string& sql) {
    rows_.clear();
    loaded_.clear();
    SQLiteConn* conn = connOf(store);
    if (!conn) {
        return;
    }
    int idColumn = -1;
    int qqColumn = -1;
    {
        // The inner scope closes this query before the fallback runs the same SQL again.
        SqlQuery row = conn->runQuery(sql);
        if (row.atEnd()) {
            return;
        }
        for (int i = 0; i < row.columnCount(); ++i) {
            const std::string_view name = row.columnName(i);
            // If a name appears more than once, as a join can produce, the first column with it is
            // used.
            if (name == "UserID" && idColumn < 0) {
                idColumn = i;
            } else if (name == "qq" && qqColumn < 0) {
                qqColumn = i;
            }
        }
        // Only these two columns are taken from each row; the others stay unread.
        while (idColumn >= 0 && !row.atEnd()) {
            CustomerRow c;
            c.userId = row.intField(idColumn, -1);
            if (qqColumn >= 0) {
                c.qq = utf8ToWide(row.textField(qqColumn));
            }
            rows_.push_back(std::move(c));
            row.advance();
        }
    }
    // Reads every column of every row at once, and marks all rows as loaded.
    if (idColumn < 0) {
        // Without the UserID a row cannot be read again later: everything now.
        rows_ = queryCustomers(store, sql);
        loaded_.assign(rows_.size(), 1);
        return;
    }
    loaded_.assign(rows_.size(), 0);
}

// An out-of-range row returns one shared empty row. Touching an unloaded row loads its whole page.
// With a page size of 50, row 123 loads rows 100 to 149.
const CustomerRow& CustomerListSource::Row(DataStore* store, int row) {
    static const CustomerRow none;
    if (!inRange(row)) {
        return none;
    }
    if (!loaded_[at(row)]) {
        const int first = row - row % kPage;
        Load(store, first, first + kPage - 1);
    }
    return rows_[at(row)];
}

// Limits the range to existing rows and to at most kMostAtOnce rows. It then reads the unloaded
// ones with one IN query, and marks each of them as loaded even when its UserID is no longer in
// the table. Such rows keep only their UserID and qq.
void CustomerListSource::Load(DataStore* store, int first, int last) {
    first = std::max(first, 0);
    last = std::min({last, Count() - 1, first + kMostAtOnce - 1});
    std::string ids;
    for (int r = first; r <= last; ++r) {
        if (!loaded_[at(r)]) {
            ids += (ids.empty() ? "" : ",") + std::to_string(rows_[at(r)].userId);
        }
    }
    if (ids.empty()) {
        return;
    }
    // emplace keeps the first row read for a repeated UserID.
    std::map<int, CustomerRow> read;
    for (CustomerRow& c : queryCustomers(
             store, "select * from T_Corvel_Customer_Info where UserID in (" + ids + ")")) {
        read.emplace(c.userId, std::move(c));
    }
    for (int r = first; r <= last; ++r) {
        if (loaded_[at(r)]) {
            continue;
        }
        const auto found = read.find(rows_[at(r)].userId);
        if (found != read.end()) {
            rows_[at(r)] = found->second;
        }
        loaded_[at(r)] = 1;
    }
}

// The rows inserted at the top arrive complete, so they are marked as loaded; every existing row
// moves down by rows.size().
void CustomerListSource::InsertTop(const std::vector<CustomerRow>& rows) {
    rows_.insert(rows_.begin(), rows.begin(), rows.end());
    loaded_.insert(loaded_.begin(), rows.size(), 1);
}

// A replaced row counts as loaded, since the caller supplies its full values.
void CustomerListSource::Replace(int row, CustomerRow values) {
    if (inRange(row)) {
        rows_[at(row)] = std::move(values);
        loaded_[at(row)] = 1;
    }
}

// Removes the row and its flag together, keeping rows_ and loaded_ the same length.
void CustomerListSource::Erase(int row) {
    if (inRange(row)) {
        rows_.erase(rows_.begin() + row);
        loaded_.erase(loaded_.begin() + row);
    }
}

int CustomerListSource::LoadedCount() const {
    return static_cast<int>(std::count(loaded_.begin(), loaded_.end(), 1));
}

// Copies only the id, qq, nick and remark into the list item.
std::unique_ptr<widgets::CUserListItem> makeCustomerItem(const CustomerRow& row) {
    auto item = std::make_unique<widgets::CUserListItem>();
    item->id = row.userId;
    item->qq = row.qq;
    item->nick = row.nick;
    item->remark = row.remark;
    return item;
}

// Selects four columns, with the most recently updated first; a keyword filters to rows whose qq
// or nick contains it.
std::string pickerSql(const std::wstring& keyword) {
    const std::string head = " select UserID, qq,Customer_Nick,Remark from T_Corvel_Customer_Info ";
    if (keyword.empty()) {
        return head + "order by UpdateDate desc";
    }
    return head + "where " + like("qq", keyword) + " or " + like("Customer_Nick", keyword) +
           " order by UpdateDate desc";
}

// Returns false without querying when the keyword equals the last one; lastKeyword_ starts empty,
// so the first call always queries, even with an empty keyword. When nothing is found and a qq_ is
// set, ensureCustomer supplies a single row to offer.
bool CustomerPicker::Search(DataStore* store, const std::wstring& keyword) {
    if (lastKeyword_ && *lastKeyword_ == keyword) {
        return false;
    }
    lastKeyword_ = keyword;
    rows_ = queryCustomers(store, pickerSql(keyword));
    if (rows_.empty() && !qq_.empty() && connOf(store)) {
        const int id = store->ensureCustomer(wideToUtf8(qq_), wideToUtf8(nick_));
        if (id >= 0) {
            CustomerRow created;
            created.userId = id;
            created.qq = qq_;
            created.nick = nick_;
            rows_.push_back(std::move(created));
        }
    }
    return true;
}

// Reads by column name; a missing userid reads as -1.
std::vector<NoteRow> queryNotes(DataStore* store, const std::string& sql) {
    std::vector<NoteRow> out;
    SQLiteConn* conn = connOf(store);
    if (!conn) {
        return out;
    }
    SqlQuery row = conn->runQuery(sql);
    while (!row.atEnd()) {
        NoteRow n;
        n.noteId = row.intField("NoteId");
        n.qq = wideField(row, "qq");
        n.remark = wideField(row, "Remark");
        n.updateDate = wideField(row, "UpdateDate");
        n.notifyDateTime = wideField(row, "NotifyDateTime");
        n.important = row.intField("ImportantFlag");
        n.finished = row.intField("FinishedFlag");
        n.userId = row.intField("userid", -1);
        out.push_back(std::move(n));
        row.advance();
    }
    return out;
}

std::unique_ptr<widgets::CRemarkListItem> makeNoteItem(const NoteRow& row) {
    auto item = std::make_unique<widgets::CRemarkListItem>();
    item->id = row.noteId;
    item->qq = row.qq;
    item->remark = row.remark;
    item->date = row.updateDate;
    item->notifyTime = row.notifyDateTime;
    item->important = row.important;
    item->finished = row.finished;
    item->userId = row.userId;
    return item;
}

// The field-by-field inverse of makeNoteItem, so a note can go to a list item and back.
NoteRow noteOf(const widgets::CRemarkListItem& item) {
    NoteRow n;
    n.noteId = item.id;
    n.qq = item.qq;
    n.remark = item.remark;
    n.updateDate = item.date;
    n.notifyDateTime = item.notifyTime;
    n.important = item.important;
    n.finished = item.finished;
    n.userId = item.userId;
    return n;
}

// Newest updated notes first.
std::string customerNotesSql(int userId) {
    return " select * from T_Corvel_Note_Info where userid = " + std::to_string(userId) +
           " order by updatedate desc";
}

// Accepts a time only when its dueKey is at least 1 above now's. An empty Message means accepted,
// and callers test the result as a bool.
Message checkReminderTime(const LocalTime& chosen, const LocalTime& now) {
    if (dueKey(chosen) - dueKey(now) >= 1) {
        return {};
    }
    return {L"设置的提醒时间要晚于当前时间", MessageIcon::None};
}

// Takes the date from date and the hours, minutes and seconds from time; milliseconds are zeroed.
LocalTime combineDateTime(const LocalTime& date, const LocalTime& time) {
    LocalTime t = date;
    t.hour = time.hour;
    t.minute = time.minute;
    t.second = time.second;
    t.milliseconds = 0;
    return t;
}

// Checks the text, and the reminder time when a reminder is on, then updates the row. After that
// it brings the note and the reminder queue in line: a cleared time removes the reminder, a new
// time adds one, a changed time changes it, and an unchanged time that is set still refreshes the
// reminder's text.
NoteSave saveEditedNote(DataStore* store, NoteRow& note, const std::wstring& typed, bool important,
                        bool reminderOn, const LocalTime& chosen, const LocalTime& now) {
    const std::wstring text = trimBlanks(typed);
    if (text.empty()) {
        return {false, {L"请输入备注信息", MessageIcon::None}};
    }
    if (reminderOn) {
        if (Message refused = checkReminderTime(chosen, now)) {
            return {false, refused};
        }
    }
    SQLiteConn* conn = connOf(store);
    // An empty notify means "no reminder" to every branch below.
    const std::string notify = reminderOn ? formatDateTime(chosen) : std::string();
    // With no connection, changed stays 0, and the edit is reported as failed.
    const int changed =
        conn ? conn->runStatement("update T_Corvel_Note_Info set Remark = " + q(text) +
                                  ", UpdateDate = " + sqlQuote(formatDateTime(now)) +
                                  ", ImportantFlag = " + (important ? "1" : "0") +
                                  (reminderOn ? ", NotifyDateTime = " + sqlQuote(notify)
                                              : std::string(", NotifyDateTime = NULL ")) +
                                  " where NoteId = " + std::to_string(note.noteId))
             : 0;
    if (changed != 1) {
        return {false, {L"修改备注失败。", MessageIcon::Information}};
    }
    // The old time is kept before the note is overwritten, so the reminder branches can compare
    // old and new.
    const std::wstring oldNotify = note.notifyDateTime;
    note.remark = text;
    note.important = important ? 1 : 0;
    note.notifyDateTime = utf8ToWide(notify);
    note.updateDate = utf8ToWide(formatDateTime(now));
    if (oldNotify != note.notifyDateTime) {
        NoteReminder reminder{note.noteId, wideToUtf8(note.qq), wideToUtf8(note.remark), notify,
                              note.userId};
        if (notify.empty()) {
            // store is not null here, because changed could only be 1 through its connection.
            store->removeReminder(note.noteId);
        } else if (oldNotify.empty()) {
            store->addReminder(reminder);
        } else {
            store->changeReminder(reminder);
        }
    } else if (!notify.empty()) {
        // Same time, new text: a queued reminder shows the text as it is now.
        store->changeReminder(
            {note.noteId, wideToUtf8(note.qq), wideToUtf8(note.remark), notify, note.userId});
    }
    return {true, {}};
}

void deleteNote(DataStore* store, int noteId) {
    if (store) {
        store->deleteNote(noteId);
    }
}

// Clears remark_, category_ and found_ first, so a failed lookup leaves them empty. The left join
// still finds a customer with no category, giving an empty category. qq is always overwritten;
// nick is set only when empty.
void NewNoteForm::loadCustomer(DataStore* store) {
    remark_.clear();
    category_.clear();
    found_ = false;
    SQLiteConn* conn = connOf(store);
    if (!conn || userId == -1) {
        return;
    }
    SqlQuery row = conn->runQuery(
        " select Remark,Name,qq,Customer_Nick from T_Corvel_Customer_Info left join "
        "T_Corvel_Customer_Cate on T_Corvel_Customer_Cate.CateId = T_Corvel_Customer_Info.CateId "
        " where UserId  = " +
        std::to_string(userId));
    if (row.atEnd()) {
        return;
    }
    found_ = true;
    remark_ = wideField(row, "Remark");
    category_ = wideField(row, "Name");
    qq = wideField(row, "qq");
    if (nick.empty()) {
        nick = wideField(row, "Customer_Nick");
    }
}

// When no customer id is known yet, it looks one up by nick before loading.
void NewNoteForm::Open(DataStore* store) {
    if (userId == -1 && store) {
        userId = store->findCustomerIdByNick(wideToUtf8(nick));
    }
    loadCustomer(store);
}

// Clears picked_; Pick sets it again after the switch.
void NewNoteForm::SwitchTo(DataStore* store, int id, const std::wstring& newQq,
                           const std::wstring& newNick) {
    userId = id;
    qq = newQq;
    nick = newNick;
    picked_ = false;
    loadCustomer(store);
}

void NewNoteForm::Pick(DataStore* store, int id, const std::wstring& newQq,
                       const std::wstring& newNick) {
    SwitchTo(store, id, newQq, newNick);
    picked_ = true;
}

// For example, nick Tom, qq 123 and category VIP give "Tom(123)[VIP]"; the category is added only
// when the customer was found and not picked.
std::wstring NewNoteForm::Label() const {
    std::wstring label = nick + L"(" + qq + L")";
    if (found_ && !picked_) {
        label += L"[" + category_ + L"]";
    }
    return label;
}

// No customer means no notes; the query has no order clause.
std::vector<NoteRow> NewNoteForm::Notes(DataStore* store) const {
    if (userId == -1) {
        return {};
    }
    return queryNotes(store, " select * from T_Corvel_Note_Info  where UserId  = " +
                                 std::to_string(userId));
}

// Decides the note's owner, then inserts the note. A known customer opened without a nick has only
// its UpdateDate touched. Otherwise ensureCustomer resolves qq and nick to an id, and the details
// are reloaded when that id changed. The reminder is queued only after the insert succeeds.
NewNoteForm::Added NewNoteForm::Add(DataStore* store, const std::wstring& typed, bool important,
                                    bool reminderOn, const LocalTime& chosen) {
    SQLiteConn* conn = connOf(store);
    if (!conn) {
        return {};
    }
    const std::wstring text = trimBlanks(typed);
    if (text.empty()) {
        return {std::nullopt, {L"请输入备注信息", MessageIcon::None}};
    }
    const std::string now = nowText();
    int owner = -1;
    if (userId != -1 && nick.empty()) {
        // Opened for a known customer without a nick: touch the row, keep its nick.
        conn->runStatement("update T_Corvel_Customer_Info set UpdateDate = " + sqlQuote(now) +
                           " where UserID = " + std::to_string(userId));
        owner = userId;
    } else {
        owner = store->ensureCustomer(wideToUtf8(qq), wideToUtf8(nick));
        // When ensureCustomer yields -1, userId is left as it was and the note is inserted with
        // owner -1.
        if (owner != -1 && owner != userId) {
            userId = owner;
            loadCustomer(store);
        }
    }
    // Reloading fills qq from the customer row, so the insert below stores it.
    if (qq.empty() && owner != -1) {
        loadCustomer(store);
    }
    const std::string notify = reminderOn ? formatDateTime(chosen) : std::string();
    const int changed = conn->runStatement(
        "insert into T_Corvel_Note_Info ( userid, qq,Remark,CreateDate,UpdateDate,ImportantFlag" +
        std::string(reminderOn ? ",NotifyDateTime " : "") + ") values ( " + std::to_string(owner) +
        "," + q(qq) + "," + q(text) + "," + sqlQuote(now) + "," + sqlQuote(now) + "," +
        (important ? "1" : "0") + (reminderOn ? "," + sqlQuote(notify) : std::string()) + " )");
    if (changed != 1) {
        return {std::nullopt, {L"新增备注失败。", MessageIcon::Information}};
    }
    NoteRow note;
    // Read right after the insert on the same connection, so it is that insert's row id.
    note.noteId = conn->lastInsertRowId();
    note.qq = qq;
    note.remark = text;
    note.userId = owner;
    note.updateDate = utf8ToWide(now);
    note.notifyDateTime = utf8ToWide(notify);
    note.important = important ? 1 : 0;
    if (reminderOn) {
        store->addReminder({note.noteId, wideToUtf8(qq), wideToUtf8(text), notify, owner});
    }
    return {note, {}};
}

// Returns the number of rows changed, or 0 without a store.
int finishReminder(DataStore* store, int noteId) {
    SQLiteConn* conn = connOf(store);
    return conn ? conn->runStatement(
                      "update T_Corvel_Note_Info set FinishedFlag =  1 where NoteId = " +
                      std::to_string(noteId))
                : 0;
}

// Writes the new time to the note, then queues a reminder with the entry's own qq, remark and
// owner; the return value is addReminder's.
bool rescheduleReminder(DataStore* store, const ReminderEntry& entry, const LocalTime& when) {
    SQLiteConn* conn = connOf(store);
    if (!conn) {
        return false;
    }
    const std::string text = formatDateTime(when);
    conn->runStatement("update T_Corvel_Note_Info set  NotifyDateTime = " + sqlQuote(text) +
                       " where NoteId = " + std::to_string(entry.noteId));
    return store->addReminder({entry.noteId, entry.qq, entry.remark, text, entry.userId});
}

// Category -1 selects the recent-notes view: the flag is true and only the newest recentNotes
// notes are read (offset 0). Any other id lists that category's customers.
CategoryView categoryViewSql(int cateId, int recentNotes) {
    if (cateId == -1) {
        return {true, " select * from T_Corvel_Note_Info order by UpdateDate desc limit 0, " +
                          std::to_string(recentNotes)};
    }
    return {false, " select * from T_Corvel_Customer_Info where Cateid =" + std::to_string(cateId) +
                       " order by UpdateDate desc"};
}

// The most recently created notes come first.
std::string managerNotesSql(int userId) {
    return " select * from T_Corvel_Note_Info where userid = " + std::to_string(userId) +
           " order by NoteId desc";
}

// Mode 1 gives the search-results header, and any other mode the customer-notes header; the count
// follows, as in 12.
std::wstring noteHeader(int mode, std::size_t count) {
    return std::wstring(mode == 1 ? L"搜索结果(共计：" : L"用户备注(共计：") +
           std::to_wstring(count) + L"条)";
}

// Refuses an empty keyword with no time period, and a period whose start date is after its end.
// Kind 0 finds customers with notes in the period or whose remark contains the keyword. Other
// kinds match the keyword against customer columns.
SearchStatement noteSearchSql(const NoteSearch& s) {
    const std::wstring keyword = trimBlanks(s.keyword);
    if (keyword.empty() && !s.timed) {
        return {{}, {L"请输入查找内容", MessageIcon::None}};
    }
    // std::tie compares year, then month, then day.
    if (s.timed && std::tie(s.start.year, s.start.month, s.start.day) >
                       std::tie(s.end.year, s.end.month, s.end.day)) {
        return {{}, {L"开始时间大于结束时间，请选择正确的时间段", MessageIcon::None}};
    }
    // The bounds are text, so the UpdateDate comparison works as a date comparison only when dates
    // are stored in this same zero-padded form.
    const std::string start = dateText(s.start, "00:00:01");
    const std::string end = dateText(s.end, "23:59:59");
    const std::string period =
        " UpdateDate >= " + sqlQuote(start) + " and UpdateDate <= " + sqlQuote(end) + " ";
    std::string sql;
    if (s.kind == 0) {
        sql = "SELECT * FROM T_Corvel_Customer_Info where UserID in ( select userid from "
              "T_Corvel_Note_Info where " +
              (s.timed ? period : std::string(" 1 = 1 ")) +
              (keyword.empty() ? std::string(" )") : " and  " + like("Remark", keyword) + " )");
    } else {
        std::string conditions;
        if (!keyword.empty()) {
            const char* columns[] = {"Customer_Nick", "qq",     "Mobile", "Email",
                                     "Company",       "Remark", "ConName"};
            for (const char* column : columns) {
                // Joins the columns as "( a or b or ... )".
                conditions += (conditions.empty() ? " ( " : " or ") + like(column, keyword);
            }
            conditions += " )";
        }
        sql = " SELECT * FROM T_Corvel_Customer_Info where ";
        if (s.timed) {
            sql += period;
            if (!conditions.empty()) {
                sql += "and" + conditions;
            }
        } else {
            // In this branch the keyword cannot be empty, because of the first check, so
            // conditions has a value.
            sql += conditions;
        }
    }
    // Appended after the whole clause; for kind 0 it follows the subquery's closing parenthesis,
    // so it filters the customer's Cateid.
    if (s.range == 1) {
        sql += " and  Cateid = " + std::to_string(s.currentCategory);
    }
    return {sql, {}};
}

// Returns the number of rows changed, or 0 without a store.
int renameCustomerCategory(DataStore* store, int cateId, const std::wstring& name) {
    SQLiteConn* conn = connOf(store);
    return conn ? conn->runStatement("update T_Corvel_Customer_Cate set name = " + q(name) +
                                     " where cateid = " + std::to_string(cateId))
                : 0;
}

// When the last path part has no dot, as in "out.d/list" (its dot is before the slash), it appends
// .xlsx for a workbook or .xls otherwise. A workbook named .xls gets an "x" added; any other
// extension, such as .csv, is kept as it is.
std::wstring exportFileName(const std::wstring& chosen, bool workbook) {
    const std::size_t slash = chosen.find_last_of(L"\\/");
    const std::size_t dot = chosen.find_last_of(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash)) {
        return chosen + (workbook ? L".xlsx" : L".xls");
    }
    const std::wstring extension = chosen.substr(dot);
    if (workbook && (extension == L".xls" || extension == L".XLS")) {
        return chosen + L"x"; // the dialog appended its default .xls to a name meant as a workbook
    }
    return chosen;
}

} // namespace quillet::customer
