// The updater's work from the choice of the download file to the verified installer in data\.
#pragma once

#include "refetcher/reply.h"
#include "refetcher/transfer_limits.h"

#include <string>

namespace quillet::refetcher {

// What the updater needs from the system. Paths are UTF-8; folders end with a separator.
// Plain file access goes through platform/file.h.
class UpdaterSystem {
public:
    virtual ~UpdaterSystem() = default;
    virtual std::string programFolder() = 0;
    virtual std::string tempFolder() = 0;
    // Creates a folder; an existing one is fine.
    virtual bool createFolder(const std::string& path) = 0;
    // "%d.%d.%d.%d" of the file's version block; empty when the file is missing or its
    // version resource has no translation table.
    virtual std::string installerVersion(const std::string& path) = 0;
    // Creates a unique empty file in the temp folder with the given name prefix; empty on failure.
    virtual std::string createTempFile(const std::string& prefix) = 0;
    virtual void deleteCacheEntry(const std::string& url) = 0;
    // Fetches the address into the file within the limit; false when the download failed or
    // passed a limit (what reached the file may then be a part only).
    virtual bool download(const std::string& url, const std::string& file,
                          const TransferLimit& limit) = 0;
};

struct UpdateRun {
    CheckOutcome check;
    std::string downloadFile; // empty when none of zudeTmp0..99 could be freed
    std::string digest;       // of the downloaded file; empty when it could not be read
    bool installerReplaced = false;
};

class Updater {
public:
    explicit Updater(UpdaterSystem& system, TransferLimits limits = {})
        : system_(system), limits_(limits) {}

    // temp folder + "zudeTmp" + n + ".exe" for the first n in 0..99 whose file does not
    // exist; files found on the way are deleted.
    std::string chooseDownloadFile();

    // Asks the server once; a second call fails with "程序流程有错！".
    CheckOutcome check(const std::string& updateAddress);

    // The whole sequence: choose the download file, check, download, verify, and replace
    // data\setup.exe only when the digest matches. The digest is read in blocks of 65,536
    // bytes. The replacement is copied to a temporary name inside data\ and renamed over the
    // installer, so it is either whole or absent. A download that fails or passes a limit
    // leaves no partial file and no cache entry behind.
    UpdateRun run(const std::string& updateAddress);

    std::string dataFolder() const;
    std::string installerPath() const;

private:
    UpdaterSystem& system_;
    TransferLimits limits_;
    bool checkStarted_ = false;
};

} // namespace quillet::refetcher
