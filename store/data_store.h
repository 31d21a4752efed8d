// The one store of the process: the database connection, its caches and its life.
#pragma once

#include "store/knowledge_index.h"
#include "store/reminder_queue.h"
#include "store/sqlite_conn.h"
#include "store/stop_event.h"
#include "store/user_settings.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quillet {

// An entry of the one-click reply list and of search results.
struct OneClickReply {
    int knowledgeId = 0;
    std::string title;
    std::string content;
};

// The search fields of a knowledge item: full pinyin of title and content, initials of the title.
struct PinyinFields {
    std::string full;
    std::string initials;
};
PinyinFields pinyinFieldsOf(const std::string& title, const std::string& content);

class DataStore {
public:
    struct Options {
        // The program's directory, ending with its separator; quillet.db, db.db, conf.dat and
        // client.dat are found there.
        std::string programDirectory;
        // The database file when it is not the programDirectory's "quillet.db" (quillet-kb).
        std::string databasePath;
        // Reads only (quillet-kb's search, stats and export): the file is opened read-only and
        // neither created nor migrated, and conf.dat is not written at shutdown.
        bool readOnly = false;
        // The running program's version text and the machine id, for the usage report.
        std::function<std::string()> versionText;
        std::function<std::string()> machineId;
    };

    static constexpr const char* kDatabaseFile = "quillet.db";
    static constexpr const char* kLegacyFile = "db.db";
    static constexpr int kRecentNotesLength = 100;

    explicit DataStore(Options options);
    DataStore(const DataStore&) = delete;
    DataStore& operator=(const DataStore&) = delete;
    ~DataStore();

    // The store of the running program (set by start-up; null before and after).
    static DataStore* instance();
    static void setInstance(DataStore* store);

    // ---- life
    void initialise();
    void shutdown(); // also run by the destructor; safe to call twice
    bool openDatabase();
    void migrateSchema();
    void assignNoteOwners();
    void importLegacyDatabase();
    void ensureDefaultCategory();

    SQLiteConn* connection() { return conn_.get(); }
    // The database file the store opens (a worker that writes opens its own connection to it).
    std::string databaseFile() const {
        return options_.databasePath.empty() ? path(kDatabaseFile) : options_.databasePath;
    }
    StopEvent& stopEvent() { return stop_; }

    // ---- settings and client identity (written before any worker starts)
    UserSettings& settings() { return settings_; }
    bool loadUserSettings();
    bool saveUserSettings();
    bool loadClientId();
    const std::string& versionText() const { return versionText_; }
    const std::string& clientId() const { return settings_.clientId; }
    // Worked out on first use (it asks the network adapters), on whichever thread needs it.
    const std::string& machineId() const;

    // ---- knowledge base
    void addKnowledgeItem(int cateId, const std::string& title, const std::string& content);
    int addKnowledgeItemEx(const std::string& title, const std::string& content, int cateId,
                           int importantType);
    int updateKnowledgeItem(int knowledgeId, int cateId, const std::string& title,
                            const std::string& content, int importantType);
    void setKnowledgeOrder(int knowledgeId, int showOrder);
    // -1 on failure; with reportFailure the failure is also shown to the operator through
    // the failure reporter ("新增分类失败").
    int addKnowledgeCategory(const std::string& name, bool reportFailure);
    int deleteKnowledgeCategory(int cateId);
    void recordClick(int knowledgeId);
    int searchKnowledge(const std::string& keyword, std::vector<OneClickReply>& results);
    // Ids of the matching items, in the search's order (same matching and order as
    // searchKnowledge). Returns 0 without a database, 1 otherwise.
    int searchKnowledgeIds(const std::string& keyword, std::vector<int>& ids);
    // Title and content of the given items, one entry per id in the same order; an id that
    // no longer exists gives an entry with that id and empty title and content.
    std::vector<OneClickReply> knowledgeRowsById(const std::vector<int>& ids);
    // What the search's in-memory index holds (it is built by the first search).
    KnowledgeIndex::Stats knowledgeIndexStats();
    // Builds the search's index now, so that the operator's first keystroke does not wait for
    // it (the program calls this once it has started).
    void prepareKnowledgeSearch() { knowledgeIndexStats(); }

    void loadOneClickReplies();
    void addOneClickReply(int knowledgeId, const std::string& title, const std::string& content);
    void removeOneClickReply(int knowledgeId);
    void clearOneClickReplies();
    const std::vector<OneClickReply>& oneClickReplies() const { return oneClick_; }

    // Shows a message to the operator; the application sets a message box here.
    using MessageSink = std::function<void(const std::string& text)>;
    void setFailureReporter(MessageSink sink) { reportFailure_ = std::move(sink); }

    // ---- customers and notes
    int findCustomerIdByNick(const std::string& nick);
    int touchCustomer(const std::string& qq, const std::string& nick);
    // The UserID of the contact's record, creating or touching it as touchCustomer does;
    // -1 on failure. New notes take their owner from here.
    int ensureCustomer(const std::string& qq, const std::string& nick);
    int addCustomerCategory(const std::string& name);
    int deleteCustomerCategory(int cateId);
    int deleteCustomer(int userId);
    int deleteNote(int noteId);

    // ---- reminders
    void loadDueReminders();
    bool addReminder(const NoteReminder& note) { return reminders_.add(note); }
    bool changeReminder(const NoteReminder& note) { return reminders_.change(note); }
    bool removeReminder(int noteId) { return reminders_.remove(noteId); }
    ReminderQueue& reminders() { return reminders_; }

private:
    std::string path(const char* file) const { return options_.programDirectory + file; }
    bool createSchemaIfEmpty();
    // Inserts one row; its new id, or -1 when nothing was inserted.
    int insertRow(const std::string& insertSql);
    void importLegacyRecords(SQLiteConn& legacy);
    void scanKnowledgeIds(const std::string& keyword, std::vector<int>& ids);

    Options options_;
    std::unique_ptr<SQLiteConn> conn_;
    // Built by the first search; goes before the connection it watches.
    std::unique_ptr<KnowledgeIndex> knowledgeIndex_;
    StopEvent stop_;
    ReminderQueue reminders_;
    std::vector<OneClickReply> oneClick_;
    UserSettings settings_;
    std::string versionText_;
    mutable std::once_flag machineIdOnce_;
    mutable std::string machineId_;
    MessageSink reportFailure_;
    bool initialised_ = false;
    bool shutDown_ = false;
};

// Schema text of every table (the same text the installed database is made from).
const char* databaseSchema();

} // namespace quillet
