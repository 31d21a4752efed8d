// Reading and writing conf.dat and client.dat.
#include "store/user_settings.h"

#include "platform/file.h"
#include "platform/text.h"
#include "store/sdom_doc.h"

namespace quillet {

void UserSettings::loadUserSettings(const std::string& directory) {
    SDOMDoc doc;
    if (!doc.load(directory + "conf.dat")) {
        return;
    }
    std::string value;
    if (doc.section("USER").value("showtoday", value) && value == "0") {
        showToday = false;
    }
}

bool UserSettings::saveUserSettings(const std::string& directory) const {
    const std::string text = std::string("[USER]\r\nshowtoday=") + (showToday ? "1" : "0") + "\r\n";
    return writeFileAtomically(directory + "conf.dat", text);
}

bool UserSettings::loadClientId(const std::string& directory) {
    SDOMDoc doc;
    std::string value;
    if (!doc.load(directory + "client.dat") || !doc.section("CLIENT").value("client", value)) {
        return false;
    }
    // The file is in the ANSI code page (936). Bytes that are not valid 936 are kept as they
    // are rather than dropped, so the id still reaches the server.
    bool ok = false;
    std::string utf8 = fromAnsi(value, &ok);
    clientId = ok ? utf8 : value;
    return true;
}

} // namespace quillet
