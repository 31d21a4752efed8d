// UpdateOfferHost for Windows: the program's own folder and version, MessageBoxW, processes.
#pragma once

#include "app/update_offer.h"

namespace quillet {

// Every member overrides an UpdateOfferHost virtual and the class declares no data members. The
// bool results report success or a yes answer, and the two version calls return their text through
// out.
class WinUpdateOfferHost : public UpdateOfferHost {
public:
    std::string programDirectory() override;
    bool fileExists(const std::string& path) override;
    bool fileVersionString(const std::string& path, std::string& out) override;
    bool runningVersionString(std::string& out) override;
    bool askYesNo(const std::string& text, const std::string& caption) override;
    bool runCommandLine(const std::string& commandLine, bool show, bool wait) override;
    void shellOpen(const std::string& file, const std::string& parameters, bool show) override;
};

} // namespace quillet
