// The autorun switch against the real registry (Wine's): both Run keys, read back.
#include "app/win/autorun_win.h"
#include "platform/process.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Clearing both Run values before and after each test means every test starts with neither hive
// set and leaves the registry with neither value.
class RegistryAutorun : public ::testing::Test {
protected:
    void SetUp() override { clear(); }
    void TearDown() override { clear(); }
    void clear() {
        keys.remove(RunHive::LocalMachine);
        keys.remove(RunHive::CurrentUser);
    }
    win::RegistryRunKeys keys;
    // The running test binary's own path serves as the program path to register.
    const std::string exe = modulePath();
};

TEST_F(RegistryAutorun, ValueIsWrittenReadAndRemovedInBothHives) {
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(queryAutorun(keys, exe), 0);
    for (const RunHive hive : {RunHive::LocalMachine, RunHive::CurrentUser}) {
        ASSERT_TRUE(keys.write(hive, exe));
        std::string value;
        EXPECT_EQ(keys.read(hive, value), 1);
        EXPECT_EQ(value, exe);
        EXPECT_EQ(queryAutorun(keys, exe), 1);
        EXPECT_TRUE(keys.remove(hive));
        EXPECT_EQ(keys.read(hive, value), 0);
        // Removing a value that is already absent still reports success, as the fixture's clear()
        // relies on.
        EXPECT_TRUE(keys.remove(hive)); // gone already: still fine
    }
}

// A foreign path in the operator's hive reads as off; toggling on and then off leaves neither hive
// with any value, the foreign one included.
TEST_F(RegistryAutorun, ToggleSwitchesOnAndOffAndTakesOverAForeignPath) {
    ASSERT_TRUE(keys.write(RunHive::CurrentUser, "C:\\elsewhere\\quillet.exe"));
    EXPECT_EQ(queryAutorun(keys, exe), 0);
    EXPECT_EQ(toggleAutorun(keys, exe), 0);
    EXPECT_EQ(queryAutorun(keys, exe), 1);
    EXPECT_EQ(toggleAutorun(keys, exe), 0);
    EXPECT_EQ(queryAutorun(keys, exe), 0);
    std::string value;
    EXPECT_EQ(keys.read(RunHive::CurrentUser, value), 0);
    EXPECT_EQ(keys.read(RunHive::LocalMachine, value), 0);
}

// The Chinese path must read back unchanged for the exact-match query to answer 1.
TEST_F(RegistryAutorun, ChinesePathSurvivesTheRoundTrip) {
    const std::string path = "C:\\用户\\客服\\quillet.exe";
    ASSERT_TRUE(keys.write(RunHive::CurrentUser, path));
    EXPECT_EQ(queryAutorun(keys, path), 1);
}

} // namespace
} // namespace quillet
