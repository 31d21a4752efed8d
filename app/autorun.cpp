// Autorun query and switch over both Run keys.
#include "app/autorun.h"

namespace quillet {

// Reads machine-wide first, then the operator's own; the first hive whose value equals exePath
// exactly gives 1, so a matching user value counts even when the machine value names another
// program.
int queryAutorun(RunKeyAccess& keys, const std::string& exePath) {
    int readable = 0;
    for (const RunHive hive : {RunHive::LocalMachine, RunHive::CurrentUser}) {
        std::string value;
        const int r = keys.read(hive, value);
        // An unopenable key neither counts as readable nor stops the other hive from being
        // checked.
        if (r < 0) {
            continue;
        }
        ++readable;
        if (r == 1 && value == exePath) {
            return 1;
        }
    }
    // Example: both keys open with no matching value gives 0; both keys unopenable gives -1.
    return readable ? 0 : -1;
}

int setAutorun(RunKeyAccess& keys, const std::string& exePath, bool on) {
    if (on) {
        if (keys.write(RunHive::LocalMachine, exePath) ||
            keys.write(RunHive::CurrentUser, exePath)) {
            return 0;
        }
        return -1;
    }
    // Both removals are tried, whatever the first one returns.
    const bool machine = keys.remove(RunHive::LocalMachine);
    const bool user = keys.remove(RunHive::CurrentUser);
    // Off means no value starts this program any more.
    return (machine || queryAutorun(keys, exePath) != 1) && user ? 0 : -1;
}

int toggleAutorun(RunKeyAccess& keys, const std::string& exePath) {
    // A query of 0 or -1 both switch autorun on.
    return setAutorun(keys, exePath, queryAutorun(keys, exePath) != 1);
}

} // namespace quillet
