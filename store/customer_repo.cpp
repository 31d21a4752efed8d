// Customers, customer categories and notes.
#include "store/data_store.h"

#include "store/date_time.h"

namespace quillet {

// The nick is compared exactly; only the first matching row is used, and -1 means no connection or
// no match.
int DataStore::findCustomerIdByNick(const std::string& nick) {
    if (!conn_) {
        return -1;
    }
    SqlQuery q = conn_->runQuery(
        " select UserID from T_Corvel_Customer_Info where Customer_Nick =" + sqlQuote(nick));
    return q.atEnd() ? -1 : q.intField("UserID");
}

// Returns -1 when there is no connection or when the update returns non-zero, which is taken to
// mean the customer already exists. Otherwise it inserts a row and returns insertRow's result.
int DataStore::touchCustomer(const std::string& qq, const std::string& nick) {
    if (!conn_) {
        return -1;
    }
    // With no qq, the nick is also stored in the qq column of the new row.
    const std::string key = qq.empty() ? nick : qq;
    const std::string now = sqlQuote(nowText());
    // With a qq, the update also rewrites the stored nick for that qq.
    const int touched =
        qq.empty() ? conn_->runStatement("update T_Corvel_Customer_Info  set  UpdateDate = " + now +
                                         " where Customer_Nick = " + sqlQuote(nick))
                   : conn_->runStatement("update T_Corvel_Customer_Info  set  UpdateDate = " + now +
                                         ",Customer_Nick = " + sqlQuote(nick) +
                                         " where qq = " + sqlQuote(qq));
    if (touched != 0) {
        return -1;
    }
    const int id = insertRow(
        " insert into T_Corvel_Customer_Info ( qq,CreateDate,UpdateDate,LastSyncDate,"
        "Customer_Nick) values (" +
        sqlQuote(key) + " ," + now + " ," + now + " ," + now + "," + sqlQuote(nick) + ")");
    return id;
}

int DataStore::ensureCustomer(const std::string& qq, const std::string& nick) {
    const int created = touchCustomer(qq, nick);
    // A positive result is the new row's id; without a connection the -1 is passed straight
    // through.
    if (created > 0 || !conn_) {
        return created;
    }
    if (qq.empty()) {
        return findCustomerIdByNick(nick);
    }
    SqlQuery q =
        conn_->runQuery("select UserID from T_Corvel_Customer_Info where qq = " + sqlQuote(qq) +
                        " order by UserID");
    return q.atEnd() ? -1 : q.intField("UserID");
}

int DataStore::addCustomerCategory(const std::string& name) {
    if (!conn_) {
        return -1;
    }
    const std::string now = sqlQuote(nowText());
    return insertRow(
        "insert into T_Corvel_Customer_Cate ( cateid,name,createdate,updatedate )  values ( NULL," +
        sqlQuote(name) + "," + now + "," + now + " )");
}

int DataStore::deleteCustomerCategory(int cateId) {
    if (!conn_) {
        return 0;
    }
    const std::string id = std::to_string(cateId);
    conn_->runStatement("delete from  T_Corvel_Customer_Cate where cateid =" + id);
    // Customers of the deleted category are moved to category 1. The function returns 1 whatever
    // either statement returns.
    conn_->runStatement("update   T_Corvel_Customer_Info set Cateid = 1 where cateid =" + id);
    return 1;
}

int DataStore::deleteCustomer(int userId) {
    if (!conn_) {
        return 0;
    }
    const std::string id = std::to_string(userId);
    std::vector<int> noteIds;
    try {
        SqlTransaction tx(*conn_);
        {
            SqlQuery q =
                conn_->runQuery("select NoteId from  T_Corvel_Note_Info where userid = " + id);
            while (!q.atEnd()) {
                noteIds.push_back(q.intField("NoteId"));
                q.advance();
            }
        }
        // Through the throwing layer: a failure here must undo the whole deletion.
        conn_->database().runStatement("delete from  T_Corvel_Note_Info where userid = " + id);
        conn_->database().runStatement("delete from  T_Corvel_Customer_Info where userid=" + id);
        tx.commit();
    } catch (const SqlError&) {
        // On failure the reminders are left untouched.
        return 0;
    }
    // The notes are gone: so are their pending reminders.
    reminders_.removeNotes(noteIds);
    return 1;
}

int DataStore::deleteNote(int noteId) {
    if (!conn_) {
        return 0;
    }
    conn_->runStatement("delete from  T_Corvel_Note_Info where noteid=" + std::to_string(noteId));
    // The reminder goes regardless of the delete statement's result.
    removeReminder(noteId);
    return 1;
}

} // namespace quillet
