// UpdaterSystem for Windows: the program and temp folders, version blocks, WinINet and urlmon.
#pragma once

#include "refetcher/updater.h"

namespace quillet::refetcher {

class WinUpdaterSystem : public UpdaterSystem {
public:
    std::string programFolder() override;
    std::string tempFolder() override;
    bool createFolder(const std::string& path) override;
    std::string installerVersion(const std::string& path) override;
    std::string createTempFile(const std::string& prefix) override;
    void deleteCacheEntry(const std::string& url) override;
    bool download(const std::string& url, const std::string& file) override;
};

} // namespace quillet::refetcher
