// The Run keys of the registry behind the autorun switch.
#pragma once

#include "app/autorun.h"

namespace quillet::win {

class RegistryRunKeys : public RunKeyAccess {
public:
    int read(RunHive hive, std::string& value) override;
    bool write(RunHive hive, const std::string& value) override;
    bool remove(RunHive hive) override;
};

} // namespace quillet::win
