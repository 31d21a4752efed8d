// UpdaterSystem for Windows: the program and temp folders, version blocks, WinINet.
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
    // WinINet, without the cache, reading only what has arrived so that every wait is bounded
    // by the limit's stall time and deadline.
    bool download(const std::string& url, const std::string& file,
                  const TransferLimit& limit) override;
};

} // namespace quillet::refetcher
