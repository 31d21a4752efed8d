// The store's life: opening and migrating quillet.db, the legacy takeover, settings, reminders.
#include "store/data_store.h"

#include "platform/file.h"
#include "store/date_time.h"

#include <atomic>
#include <map>

namespace quillet {

namespace {
// The process-wide store pointer; it is atomic so that instance() can be read from any thread
// while start-up or a destructor changes it.
std::atomic<DataStore*> gInstance{nullptr};

// The whole schema script as one string literal; createSchemaIfEmpty runs it in a single statement
// call and databaseSchema returns the same text.
const char* const kSchema =
#include "store/schema_sql.inc"
    ;

// The text of a column that an older file may lack: empty when missing or NULL.
std::string optionalText(const SqlQuery& query, const char* name) {
    // Any SqlError from reading the field, such as a column an older file lacks, becomes an empty
    // text, so one missing column does not abort the legacy takeover.
    try {
        return query.textField(name);
    } catch (const SqlError&) {
        return {};
    }
}
} // namespace

const char* databaseSchema() {
    return kSchema;
}

DataStore::DataStore(Options options) : options_(std::move(options)) {}

DataStore::~DataStore() {
    // shutdown runs while every member is still alive; its shutDown_ guard makes an earlier
    // explicit call harmless.
    shutdown();
    DataStore* self = this;
    // The global pointer is cleared only if it still points at this store, so destroying a store
    // that was never registered leaves the registered one in place.
    gInstance.compare_exchange_strong(self, nullptr);
}

DataStore* DataStore::instance() {
    return gInstance.load();
}
void DataStore::setInstance(DataStore* store) {
    gInstance.store(store);
}

void DataStore::initialise() {
    // initialised_ is set before any step runs, so a second call returns at once even if an
    // earlier step failed part way.
    if (initialised_) {
        return;
    }
    initialised_ = true;
    // The database is opened, created and migrated first, because the legacy takeover and every
    // later step insert into or read from conn_.
    openDatabase();
    importLegacyDatabase();
    // Every start, after the takeover: notes written for a known customer, or taken over
    // from a legacy file, get their owner even when no migration runs.
    assignNoteOwners();
    ensureDefaultCategory();
    loadOneClickReplies();
    loadUserSettings();
    loadDueReminders();
    // versionText_ stays empty when no callback was given.
    versionText_ = options_.versionText ? options_.versionText() : std::string();
    loadClientId();
}

const std::string& DataStore::machineId() const {
    // call_once makes concurrent first callers wait for a single computation; without a machineId
    // callback the id stays empty.
    std::call_once(machineIdOnce_, [this] {
        if (options_.machineId) {
            machineId_ = options_.machineId();
        }
    });
    return machineId_;
}

void DataStore::shutdown() {
    if (shutDown_) {
        return;
    }
    shutDown_ = true;
    // Settings are written only when initialise has run and the store may write.
    if (initialised_ && !options_.readOnly) {
        saveUserSettings();
    }
    reminders_.clear();
    // The stop event is signalled after the reminders are emptied, so a woken worker finds no
    // pending reminder.
    stop_.signal();
    clearOneClickReplies();
    // The index is released before the connection, as its field comment requires.
    knowledgeIndex_.reset();
    conn_.reset();
}

bool DataStore::openDatabase() {
    // An index built on a previous connection is dropped before conn_ is replaced.
    knowledgeIndex_.reset();
    const std::string file =
        options_.databasePath.empty() ? path(kDatabaseFile) : options_.databasePath;
    conn_ = options_.readOnly ? SQLiteConn::openReadOnly(file) : SQLiteConn::open(file);
    if (!conn_) {
        return false;
    }
    // The search reads every item on each keystroke: keep the file in memory rather than
    // reading it page by page through the small default cache.
    conn_->runStatement("PRAGMA cache_size = -65536");
    // In SQLite a negative cache_size counts KiB, so -65536 is 64 MiB of cache; the memory map is
    // capped at 268435456 bytes, which is 256 MiB.
    conn_->runStatement("PRAGMA mmap_size = 268435456");
    // A read-only store skips creation and migration, so the file is read exactly as it stands.
    if (options_.readOnly) {
        return true;
    }
    createSchemaIfEmpty();
    migrateSchema();
    return true;
}

bool DataStore::createSchemaIfEmpty() {
    // A missing or empty file gets every table; a file that has tables is only migrated.
    if (conn_->runScalar("select count(*) from sqlite_master") != 0) {
        return false;
    }
    try {
        // If the script throws, the transaction is never committed, and the file gets no partial
        // schema from this call.
        SqlTransaction tx(*conn_);
        conn_->database().runStatement(kSchema);
        tx.commit();
        return true;
    } catch (const SqlError&) {
        return false;
    }
}

void DataStore::migrateSchema() {
    if (!conn_) {
        return;
    }
    {
        // A column's presence is judged by searching the table's CREATE text kept in
        // sqlite_master; a missing table gives no row and nothing changes.
        SqlQuery q = conn_->runQuery("select sql from sqlite_master where "
                                     "tbl_name='T_Corvel_Knowledge_Info' and type='table'");
        if (!q.atEnd() && q.textField("sql").find("showorder") == std::string::npos) {
            // The read is finished before the ALTERs, so no statement on sqlite_master is still
            // open while the schema changes.
            q.finish();
            static const char* const alters[] = {
                "Alter TABLE T_Corvel_Knowledge_Info ADD  showorder INT default 0",
                "Alter TABLE T_Corvel_Knowledge_Info ADD  remark varchar(200)",
                "Alter TABLE T_Corvel_Knowledge_Info ADD  remark1 varchar(200)",
                "Alter TABLE T_Corvel_Knowledge_Info ADD  remark2 varchar(200)",
                "Alter TABLE T_Corvel_Knowledge_Info ADD  remark3 varchar(200)",
                "Alter TABLE T_Corvel_Knowledge_Info ADD  remark4 varchar(200)",
                "Alter TABLE T_Corvel_Knowledge_Info ADD  remark5 varchar(200)",
            };
            for (const char* sql : alters) {
                conn_->runStatement(sql);
            }
            // Existing items get showorder equal to their own id, which keeps their current order.
            conn_->runStatement("update T_Corvel_Knowledge_Info set showorder = KnowledgeId");
            return; // the note table is examined at the next start
        }
    }
    SqlQuery q = conn_->runQuery(
        "select sql from sqlite_master where tbl_name='T_Corvel_Note_Info' and type='table'");
    // The notes table is migrated only on a start where the knowledge table needed nothing.
    if (!q.atEnd() && q.textField("sql").find("userid") == std::string::npos) {
        q.finish();
        static const char* const alters[] = {
            "Alter TABLE T_Corvel_Note_Info ADD  userid INT default -1",
            "Alter TABLE T_Corvel_Note_Info ADD  remark1 varchar(200)",
            "Alter TABLE T_Corvel_Note_Info ADD  remark2 varchar(200)",
            "Alter TABLE T_Corvel_Note_Info ADD  remark3 varchar(200)",
            "Alter TABLE T_Corvel_Note_Info ADD  remark4 varchar(200)",
            "Alter TABLE T_Corvel_Note_Info ADD  remark5 varchar(200)",
        };
        for (const char* sql : alters) {
            conn_->runStatement(sql);
        }
        // Every existing note now has userid -1, so owners are filled in straight away from
        // customers with the same qq.
        assignNoteOwners();
    }
}

void DataStore::assignNoteOwners() {
    if (!conn_) {
        return;
    }
    // emplace keeps the first pair for a NoteId, so a note whose qq matches several customers goes
    // to the first customer the join returns.
    std::map<int, int> owners; // NoteId -> UserID; the first customer returned wins
    {
        SqlQuery q = conn_->runQuery(
            "select T_Corvel_Customer_Info.UserID , T_Corvel_Customer_Info.qq, "
            "T_Corvel_Customer_Info.Customer_Nick, T_Corvel_Note_Info.NoteId from "
            "T_Corvel_Customer_Info,T_Corvel_Note_Info where T_Corvel_Note_Info.qq =  "
            "T_Corvel_Customer_Info.qq and T_Corvel_Note_Info.userid = -1");
        while (!q.atEnd()) {
            owners.emplace(q.intField("NoteId"), q.intField("UserID"));
            q.advance();
        }
    }
    // No unowned note with a matching customer: no transaction is opened.
    if (owners.empty()) {
        return;
    }
    try {
        // All updates share one transaction; a failure leaves every note at -1, and the call made
        // by initialise on each start tries again.
        SqlTransaction tx(*conn_);
        for (const auto& [noteId, userId] : owners) {
            conn_->runStatement(
                "update T_Corvel_Note_Info  set  userid = " + std::to_string(userId) +
                " where NoteId = " + std::to_string(noteId));
        }
        tx.commit();
    } catch (const SqlError&) {
        // Left for the next start.
    }
}

int DataStore::insertRow(const std::string& insertSql) {
    // The id comes back from the insert itself: a statement that another thread runs on the
    // shared connection in between (the spreadsheet import) cannot change it.
    SqlQuery q = conn_->runQuery(insertSql + " returning rowid");
    // An insert that adds no row returns no result row, which gives -1; intField(0) reads the
    // rowid column.
    return q.atEnd() ? -1 : q.intField(0);
}

void DataStore::importLegacyDatabase() {
    const std::string legacyPath = path(kLegacyFile);
    if (!fileExists(legacyPath)) {
        return;
    }
    {
        std::unique_ptr<SQLiteConn> legacy = SQLiteConn::open(legacyPath);
        // A negative count is taken to mean the file is not a readable database.
        if (!legacy || legacy->runScalar("select count(*) from sqlite_master") < 0) {
            return; // not a database we can read: left in place
        }
        bool marked;
        {
            SqlQuery q = legacy->runQuery(
                "select * from T_Corvel_Knowledge_Thesaurus where ThesaurusID = -1");
            // The row with ThesaurusID -1 is the marker written after a successful takeover; when
            // it is present the records are not imported again and only the rename below is
            // retried.
            marked = !q.atEnd();
        }
        if (!marked) {
            if (!conn_) {
                return; // nothing to take the records into; try again at the next start
            }
            try {
                // The whole takeover is one transaction on the new database: either every record
                // goes in or none does.
                SqlTransaction tx(*conn_);
                importLegacyRecords(*legacy);
                tx.commit();
            } catch (const SqlError&) {
                return; // nothing was taken over; the file stays for the next start
            }
            // The marker is written into the legacy file only after the commit, so a failed
            // takeover leaves the file unmarked.
            legacy->runStatement("insert into T_Corvel_Knowledge_Thesaurus ( "
                                 "ThesaurusID,SourWord,DestWord,DelFlag,UpdateDate)  values ( "
                                 "-1,'导入完成','导入完成',0," +
                                 sqlQuote(nowText()) + ")");
        }
    }
    // db.db -> the first free db(N).db beside it.
    const std::string dir = options_.programDirectory;
    // Names run from db(1).db to db(9999).db; when all of them exist the legacy file is left where
    // it is.
    for (int n = 1; n < 10000; ++n) {
        const std::string target = dir + "db(" + std::to_string(n) + ").db";
        if (!fileExists(target)) {
            renameFile(legacyPath, target);
            return;
        }
    }
}

void DataStore::importLegacyRecords(SQLiteConn& legacy) {
    // Each old category gets a new id chosen by SQLite (cateid NULL); its items are read by the
    // old id and added under the new one, and a category whose insert fails has its items skipped.
    SqlQuery cates = legacy.runQuery("select * from T_Corvel_Knowledge_Cate order by CateId");
    while (!cates.atEnd()) {
        const int oldId = cates.intField("CateId");
        const std::string now = sqlQuote(nowText());
        const int newId = insertRow(
            "insert into T_Corvel_Knowledge_Cate ( cateid,name,createdate,updatedate )  values ( "
            "NULL," +
            sqlQuote(optionalText(cates, "Name")) + "," + now + "," + now + " )");
        if (newId > 0) {
            SqlQuery items = legacy.runQuery(
                " select * from T_Corvel_Knowledge_Info where CateId = " + std::to_string(oldId));
            while (!items.atEnd()) {
                addKnowledgeItem(newId, optionalText(items, "Title"),
                                 optionalText(items, "Content"));
                items.advance();
            }
        }
        // Items still at showorder 0 take their own id as their order, as the migration does.
        conn_->runStatement(
            "update T_Corvel_Knowledge_Info set showorder = KnowledgeId where showorder = 0");
        cates.advance();
    }

    // Customers and their notes are matched by qq text; creation and update dates are the time of
    // the takeover, not the legacy values.
    SqlQuery customers = legacy.runQuery("select * from T_Corvel_Customer_Info order by qq");
    while (!customers.atEnd()) {
        const std::string qq = optionalText(customers, "qq");
        const std::string now = sqlQuote(nowText());
        conn_->runStatement("insert into T_Corvel_Customer_Info ( "
                            "Customer_Nick,qq,Mobile,Email,ConName,Gender,Remark,CreateDate,"
                            "UpdateDate)  values ( " +
                            sqlQuote(optionalText(customers, "Customer_Nick")) + "," +
                            sqlQuote(qq) + "," + sqlQuote(optionalText(customers, "Mobile")) + "," +
                            sqlQuote(optionalText(customers, "Email")) + "," +
                            sqlQuote(optionalText(customers, "ConName")) + "," +
                            sqlQuote(optionalText(customers, "Gender")) + "," +
                            sqlQuote(optionalText(customers, "Remark")) + "," + now + "," + now +
                            " )");
        SqlQuery notes =
            legacy.runQuery(" select * from T_Corvel_Note_Info where qq =" + sqlQuote(qq));
        while (!notes.atEnd()) {
            const std::string noteNow = sqlQuote(nowText());
            // Only qq and Remark are copied; the owner is set later by assignNoteOwners in
            // initialise, which matches on the same qq.
            conn_->runStatement(
                "insert into T_Corvel_Note_Info ( qq,Remark,CreateDate,UpdateDate )  values ( " +
                sqlQuote(qq) + "," + sqlQuote(optionalText(notes, "Remark")) + "," + noteNow + "," +
                noteNow + " )");
            notes.advance();
        }
        customers.advance();
    }
}

void DataStore::ensureDefaultCategory() {
    if (!conn_) {
        return;
    }
    {
        // Any existing category, even one without items, means no default is added.
        SqlQuery q = conn_->runQuery("select * from T_Corvel_Knowledge_Cate ");
        if (!q.atEnd()) {
            return;
        }
    }
    const std::string now = sqlQuote(nowText());
    // On a store with no category, one default category with one greeting item is created, so the
    // reply list is not empty on a first start.
    const int id = insertRow(
        "insert into T_Corvel_Knowledge_Cate ( cateid,name,createdate,updatedate )  values ( "
        "NULL,'默认分类'," +
        now + "," + now + " )");
    if (id > 0) {
        addKnowledgeItem(id, "你好", "在的，您好，有什么可以帮助您的吗？");
    }
}

bool DataStore::loadUserSettings() {
    // The result of loading conf.dat is not checked: this always returns true.
    settings_.loadUserSettings(options_.programDirectory);
    return true;
}

bool DataStore::saveUserSettings() {
    return settings_.saveUserSettings(options_.programDirectory);
}

bool DataStore::loadClientId() {
    return settings_.loadClientId(options_.programDirectory);
}

void DataStore::loadDueReminders() {
    if (!conn_) {
        return;
    }
    // Only unfinished notes with a notify time are loaded, FinishedFlag NULL counting as
    // unfinished, in ascending NotifyDateTime order.
    SqlQuery q = conn_->runQuery(
        "select * from  T_Corvel_Note_Info where NotifyDateTime is not null and  ( FinishedFlag "
        "<> 1 or FinishedFlag is null ) order by NotifyDateTime");
    while (!q.atEnd()) {
        NoteReminder note;
        note.noteId = q.intField("NoteId");
        note.qq = q.textField("qq");
        note.remark = q.textField("Remark");
        note.userId = q.intField("userid", 0);
        note.notifyDateTime = q.textField("NotifyDateTime");
        reminders_.append(note); // an empty or malformed time schedules nothing
        q.advance();
    }
}

} // namespace quillet
