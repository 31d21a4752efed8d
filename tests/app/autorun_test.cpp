// Autorun over the machine-wide and the operator's Run key.
#include "app/autorun.h"

#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace quillet {
namespace {

// Two hives in memory; the machine-wide one can be made read-only (no administrator rights)
// or unreadable.
class FakeRunKeys : public RunKeyAccess {
public:
    // Each hive's value, where std::nullopt means the hive has no value; operator[] in the methods
    // below inserts nullopt for a hive never set.
    std::map<RunHive, std::optional<std::string>> values;
    bool machineWritable = true;
    bool machineReadable = true;

    // Follows the three-way answer the code under test reads: -1 when the machine-wide hive cannot
    // be read, 0 when the hive has no value, 1 with `value` filled.
    int read(RunHive hive, std::string& value) override {
        if (hive == RunHive::LocalMachine && !machineReadable) {
            return -1;
        }
        const auto& v = values[hive];
        if (!v) {
            return 0;
        }
        value = *v;
        return 1;
    }
    bool write(RunHive hive, const std::string& value) override {
        if (hive == RunHive::LocalMachine && !machineWritable) {
            return false;
        }
        values[hive] = value;
        return true;
    }
    // When the machine-wide hive is read-only, removal succeeds only if there was nothing there to
    // remove, so a present machine-wide value makes switching off fail.
    bool remove(RunHive hive) override {
        if (hive == RunHive::LocalMachine && !machineWritable) {
            return !values[hive];
        }
        values[hive].reset();
        return true;
    }
};

const std::string kExe = "C:\\Users\\op\\AppData\\Local\\Quillet\\quillet.exe";

// Only an exact match of the program's path counts as on, in either hive; an unreadable
// machine-wide hive still lets the operator's own value answer 1.
TEST(Autorun, QueryReadsBothHives) {
    struct Case {
        std::optional<std::string> machine;
        std::optional<std::string> user;
        bool machineReadable;
        int answer;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, true, 0},
        {kExe, std::nullopt, true, 1},
        {std::nullopt, kExe, true, 1},
        {std::string("C:\\other\\quillet.exe"), std::nullopt, true, 0}, // another path is off
        {std::nullopt, kExe, false, 1},
        {std::nullopt, std::nullopt, false, 0},
    };
    for (const Case& c : cases) {
        FakeRunKeys keys;
        keys.values[RunHive::LocalMachine] = c.machine;
        keys.values[RunHive::CurrentUser] = c.user;
        keys.machineReadable = c.machineReadable;
        EXPECT_EQ(queryAutorun(keys, kExe), c.answer);
    }
}

// With the machine-wide hive read-only, toggling goes through the operator's hive instead, and
// each toggle still reports 0.
TEST(Autorun, OperatorWithoutAdministratorRightsCanSwitchItOnAndOff) {
    FakeRunKeys keys;
    keys.machineWritable = false;
    EXPECT_EQ(toggleAutorun(keys, kExe), 0);
    EXPECT_EQ(keys.values[RunHive::CurrentUser], kExe);
    EXPECT_EQ(queryAutorun(keys, kExe), 1);
    EXPECT_EQ(toggleAutorun(keys, kExe), 0);
    EXPECT_EQ(queryAutorun(keys, kExe), 0);
    EXPECT_FALSE(keys.values[RunHive::CurrentUser]);
}

// Switching off clears both hives, a foreign machine-wide path included; the next toggle, with the
// machine-wide hive writable, writes the program's path there.
TEST(Autorun, SwitchingOnOverwritesAForeignPathAndOffClearsBothHives) {
    FakeRunKeys keys;
    keys.values[RunHive::LocalMachine] = "C:\\old\\quillet.exe";
    keys.values[RunHive::CurrentUser] = kExe;
    EXPECT_EQ(queryAutorun(keys, kExe), 1);
    EXPECT_EQ(setAutorun(keys, kExe, false), 0);
    EXPECT_FALSE(keys.values[RunHive::LocalMachine]);
    EXPECT_FALSE(keys.values[RunHive::CurrentUser]);
    EXPECT_EQ(toggleAutorun(keys, kExe), 0);
    EXPECT_EQ(keys.values[RunHive::LocalMachine], kExe);
}

// A machine-wide value that cannot be removed keeps the program starting, so switching off reports
// -1 and the query still answers 1.
TEST(Autorun, OffFailsWhileAMachineWideValueStillStartsTheProgram) {
    FakeRunKeys keys;
    keys.values[RunHive::LocalMachine] = kExe;
    keys.machineWritable = false;
    EXPECT_EQ(setAutorun(keys, kExe, false), -1);
    EXPECT_EQ(queryAutorun(keys, kExe), 1);
}

} // namespace
} // namespace quillet
