// A DataStore over a fresh program directory, and small readers of its database.
#pragma once

#include "store/data_store.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace quillet::test {

// Each test gets its own temporary program directory, and every store made here reports the same
// version text and machine id.
class StoreTest : public ::testing::Test {
protected:
    std::unique_ptr<DataStore> makeStore() {
        DataStore::Options options;
        options.programDirectory = dir.path();
        options.versionText = [] { return std::string("2.0.1.0"); };
        options.machineId = [] { return std::string("00-11-22-33-44-55"); };
        return std::make_unique<DataStore>(options);
    }
    // Replaces any earlier store and initialises the new one, so tests call this before they touch
    // `store`.
    DataStore& start() {
        store = makeStore();
        store->initialise();
        return *store;
    }
    // The old store is destroyed before the new one opens the same directory, so a test can check
    // what survives a reopen.
    void restart() {
        store.reset();
        start();
    }
    int scalar(const std::string& sql) { return store->connection()->runScalar(sql); }
    // Returns "<no row>" for an empty result and "<null>" for a null first field, so a test can
    // tell both apart from an empty text.
    std::string text(const std::string& sql) {
        SqlQuery q = store->connection()->runQuery(sql);
        return q.atEnd() ? "<no row>" : q.textField(0, "<null>");
    }
    void exec(const std::string& sql) {
        ASSERT_NO_THROW(store->connection()->database().runStatement(sql)) << sql;
    }

    TempDir dir;
    std::unique_ptr<DataStore> store;
};

// Texts that must go through every write and read path unchanged.
inline const std::string kHostileTexts[] = {
    "O'Brien's 'quoted'",
    "\"double\" quotes",
    "100% off_sale",
    "back\\slash \\' mix",
    "emoji \xF0\x9F\x98\x80 and \xE5\xAE\xA2\xE6\x9C\x8D", // 😀 客服
    std::string(10000, 'x') + "\xE4\xB8\xAD",              // 10,000 characters and 中
    "",
    "'; drop table T_Corvel_Knowledge_Info; --",
};

} // namespace quillet::test
