// The updater's main sequence and its check, written against UpdaterSystem.
#include "refetcher/updater.h"

#include "platform/file.h"
#include "refetcher/md5.h"

namespace quillet::refetcher {

namespace {
#ifdef _WIN32
constexpr char kSeparator = '\\';
#else
constexpr char kSeparator = '/';
#endif
} // namespace

std::string Updater::dataFolder() const {
    // programFolder already ends with a separator, and this one keeps the result ending with one
    // too, as UpdaterSystem's folders do.
    return system_.programFolder() + "data" + kSeparator;
}

std::string Updater::installerPath() const {
    return dataFolder() + "setup.exe";
}

std::string Updater::chooseDownloadFile() {
    const std::string temp = system_.tempFolder();
    // An existing file is removed and the search moves on to the next number; after 100 existing
    // names the result is empty.
    for (int n = 0; n < 100; ++n) {
        const std::string name = temp + "zudeTmp" + std::to_string(n) + ".exe";
        if (!fileExists(name)) {
            return name;
        }
        removeFile(name);
    }
    return {};
}

CheckOutcome Updater::check(const std::string& updateAddress) {
    CheckOutcome outcome;
    // The flag is set before any work, so even a first check that fails blocks every later one.
    if (checkStarted_) {
        outcome.message = check_message::kStartedTwice;
        return outcome;
    }
    checkStarted_ = true;

    system_.createFolder(dataFolder());
    const std::string installer = installerPath();
    // Without an installer the request carries an empty version.
    const std::string version = fileExists(installer) ? system_.installerVersion(installer) : "";
    const std::string request = requestAddress(updateAddress, version);

    // The temporary file only provides a unique name; it is removed again so the download creates
    // it afresh.
    const std::string replyFile = system_.createTempFile("dat");
    if (replyFile.empty()) {
        outcome.message = check_message::kReplyDownloadFailed;
        return outcome;
    }
    removeFile(replyFile);
    // Removing the cache entry keeps an earlier cached reply from being served instead.
    system_.deleteCacheEntry(request);
    if (!system_.download(request, replyFile, limits_.reply)) {
        removeFile(replyFile);
        outcome.message = check_message::kReplyDownloadFailed;
        return outcome;
    }
    std::string reply;
    // The read stops at the reply's byte limit.
    const bool read = readFileUpTo(replyFile, limits_.reply.maxBytes, reply);
    removeFile(replyFile);
    if (!read) {
        outcome.message = check_message::kReplyMissing;
        return outcome;
    }
    return evaluateReply(reply);
}

UpdateRun Updater::run(const std::string& updateAddress) {
    UpdateRun run;
    // Chosen before the check, so the run reports the name even when no download follows.
    run.downloadFile = chooseDownloadFile();
    run.check = check(updateAddress);
    if (!needsDownload(run.check.result) || run.downloadFile.empty()) {
        return run;
    }
    removeFile(run.downloadFile);
    if (!system_.download(run.check.reply.url, run.downloadFile, limits_.installer)) {
        removeFile(run.downloadFile);
        // A failed or cut-off download leaves neither the partial file nor a cache entry for the
        // installer address.
        system_.deleteCacheEntry(run.check.reply.url);
        return run;
    }
    Md5 md5;
    // A read failure leaves the digest empty.
    if (readFileBlocks(run.downloadFile, 65536, [&](std::string_view block) {
            md5.update(block.data(), block.size());
            return true;
        })) {
        run.digest = toHex(md5.finish());
    }
    // Both sides are lower case (the reply is lower-cased, toHex writes lower case), so exact
    // comparison works; the empty check keeps an empty md5 in the reply from matching a digest
    // that was never computed.
    if (!run.digest.empty() && run.digest == run.check.reply.md5) {
        run.installerReplaced = copyFileAtomically(run.downloadFile, installerPath());
    }
    return run;
}

} // namespace quillet::refetcher
