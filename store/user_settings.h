// The settings kept outside the database: conf.dat (welcome page) and client.dat (client id).
#pragma once

#include <string>

namespace quillet {

struct UserSettings {
    bool showToday = true;
    std::string clientId; // UTF-8

    // Each takes the program's directory, ending with its separator.
    // conf.dat: showToday turns false only for "showtoday=0" under [USER].
    void loadUserSettings(const std::string& directory);
    // Rewrites conf.dat as "[USER]" and "showtoday=0|1", replacing the old file in one step.
    bool saveUserSettings(const std::string& directory) const;
    // client.dat: [CLIENT] client=...; true when found. The file is never written here.
    bool loadClientId(const std::string& directory);
};

} // namespace quillet
