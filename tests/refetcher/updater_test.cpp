// The updater's sequence against a stand-in system: real files, a played network.
#include "refetcher/updater.h"

#include "platform/file.h"
#include "refetcher/md5.h"
#include "support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace quillet::refetcher {
namespace {

namespace fs = std::filesystem;

// Drives Updater through FakeSystem, an UpdaterSystem that uses real folders under a TempDir but
// answers downloads from an in-memory map. FakeSystem logs each cache deletion and fetch in calls,
// and the limit of each download in limits. Tests compare that log and the files left in the data
// and temp folders after check or run. Shown here, a run deletes the cache entry of the reply
// address, fetches the reply, then fetches the installer into zudeTmpN.exe and replaces
// data/setup.exe only when the digest matches.
const std::string kAddress = "http://update.example/upgrade.jsp";
const std::string kNewInstaller = "installer-2.0.0.1 new bytes";
const std::string kOldInstaller = "installer-2.0.0.0 old bytes";

fs::path fsPath(const std::string& utf8) {
    return fs::u8path(utf8);
}

// Files named in a folder, sorted.
std::vector<std::string> filesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fsPath(folder))) {
        names.push_back(entry.path().filename().u8string());
    }
    // Directory order is unspecified, so names are sorted before being compared with expected
    // lists.
    std::sort(names.begin(), names.end());
    return names;
}

class FakeSystem : public UpdaterSystem {
public:
    explicit FakeSystem(const test::TempDir& dir)
        : program_(dir.file("program") + sep()), temp_(dir.file("temp") + sep()) {
        fs::create_directories(fsPath(program_));
        fs::create_directories(fsPath(temp_));
    }
    static std::string sep() {
        return std::string(1, static_cast<char>(fs::path::preferred_separator));
    }

    std::string programFolder() override { return program_; }
    std::string tempFolder() override { return temp_; }
    bool createFolder(const std::string& path) override {
        std::error_code ec;
        fs::create_directories(fsPath(path), ec);
        return !ec;
    }
    // Installers in these tests carry their version in their first bytes.
    std::string installerVersion(const std::string& path) override {
        const std::string bytes = test::readBytes(path);
        const std::string tag = "installer-";
        return bytes.compare(0, tag.size(), tag) == 0 ? bytes.substr(tag.size(), 7) : "";
    }
    std::string createTempFile(const std::string& prefix) override {
        // Names run prefix1.tmp, prefix2.tmp and so on, distinct from zudeTmpN.exe, so the temp
        // listing shows which kind of file was left.
        const std::string name = temp_ + prefix + std::to_string(++tempCount_) + ".tmp";
        test::writeBytes(name, "");
        return name;
    }
    void deleteCacheEntry(const std::string& url) override { calls.push_back("uncache " + url); }
    // As the real download: stops at the size limit with a part of the body in the file.
    bool download(const std::string& url, const std::string& file,
                  const TransferLimit& limit) override {
        // The call and its limit are logged before the lookup, so failed fetches appear in the log
        // too.
        calls.push_back("get " + url);
        limits.push_back(limit);
        const auto it = server.find(url);
        // A missing address is how the tests model a server that does not answer.
        if (it == server.end()) {
            return false;
        }
        if (it->second.size() > limit.maxBytes) {
            // The truncated body stays in the file, so the later check that temp is empty shows
            // Updater deletes partial downloads.
            test::writeBytes(file, it->second.substr(0, static_cast<std::size_t>(limit.maxBytes)));
            return false;
        }
        test::writeBytes(file, it->second);
        return true;
    }

    std::map<std::string, std::string> server; // address -> body
    std::vector<TransferLimit> limits;         // of each download, in order
    // "uncache <url>" and "get <url>" entries, in call order.
    std::vector<std::string> calls;

private:
    std::string program_;
    std::string temp_;
    int tempCount_ = 0;
};

class UpdaterTest : public ::testing::Test {
protected:
    test::TempDir dir;
    // Members are built in declaration order, and system needs dir while updater needs system, so
    // this order must be kept.
    FakeSystem system{dir};
    Updater updater{system};

    std::string installer() const { return updater.installerPath(); }
    void haveInstaller(const std::string& bytes) {
        fs::create_directories(fsPath(updater.dataFolder()));
        test::writeBytes(installer(), bytes);
    }
    void serveReply(const std::string& version, const std::string& reply) {
        system.server[kAddress + "?version=" + version] = reply;
    }
};

TEST_F(UpdaterTest, VerifiedDownloadReplacesTheInstallerWhole) {
    haveInstaller(kOldInstaller);
    serveReply("2.0.0.0",
               "md5=" + md5Hex(kNewInstaller) + "\r\nneed=1\r\nurl=http://update.example/s.exe");
    system.server["http://update.example/s.exe"] = kNewInstaller;

    const UpdateRun run = updater.run(kAddress);

    EXPECT_EQ(run.check.result, 3);
    EXPECT_TRUE(run.installerReplaced);
    EXPECT_EQ(test::readBytes(installer()), kNewInstaller);
    // Only the reply's cache entry is deleted before its fetch. A successful installer fetch is
    // not uncached.
    const std::vector<std::string> expectedCalls = {
        "uncache " + kAddress + "?version=2.0.0.0",
        "get " + kAddress + "?version=2.0.0.0",
        "get http://update.example/s.exe",
    };
    EXPECT_EQ(system.calls, expectedCalls);
    EXPECT_EQ(filesIn(updater.dataFolder()), std::vector<std::string>{"setup.exe"})
        << "no temporary copy is left beside the installer";
    EXPECT_EQ(filesIn(system.tempFolder()), std::vector<std::string>{"zudeTmp0.exe"})
        << "the reply file is deleted; the download stays until the next run";
}

TEST_F(UpdaterTest, NothingIsReplacedUnlessTheDigestMatches) {
    const std::string good = md5Hex(kNewInstaller);
    const std::string url = "http://update.example/s.exe";
    const struct {
        const char* name;
        std::string reply; // empty: the server does not answer
        bool serveInstaller;
        int result;
        bool downloads;
    } cases[] = {
        {"need=0", "md5=" + good + "\nneed=0\nurl=" + url, true, kNothingToDownload, false},
        {"wrong digest", "md5=" + md5Hex("other") + "\nneed=1\nurl=" + url, true, 3, true},
        {"empty digest", "md5=\nneed=1\nurl=" + url, true, 3, true},
        {"installer download fails", "md5=" + good + "\nneed=1\nurl=" + url, false, 3, true},
        {"no md5=", "need=1\nurl=" + url, true, kCheckFailed, false},
        {"no need=", "md5=" + good + "\nurl=" + url, true, kCheckFailed, false},
        {"need without url", "md5=" + good + "\nneed=3\n", true, kCheckFailed, false},
        {"server down", "", true, kCheckFailed, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, system and Updater, because one Updater runs its check
        // only once.
        test::TempDir caseDir;
        FakeSystem caseSystem(caseDir);
        Updater caseUpdater(caseSystem);
        fs::create_directories(fsPath(caseUpdater.dataFolder()));
        test::writeBytes(caseUpdater.installerPath(), kOldInstaller);
        if (!c.reply.empty()) {
            caseSystem.server[kAddress + "?version=2.0.0.0"] = c.reply;
        }
        if (c.serveInstaller) {
            caseSystem.server[url] = kNewInstaller;
        }

        const UpdateRun run = caseUpdater.run(kAddress);

        EXPECT_EQ(run.check.result, c.result);
        EXPECT_FALSE(run.installerReplaced);
        EXPECT_EQ(test::readBytes(caseUpdater.installerPath()), kOldInstaller);
        EXPECT_EQ(filesIn(caseUpdater.dataFolder()), std::vector<std::string>{"setup.exe"});
        const bool fetchedInstaller = std::find(caseSystem.calls.begin(), caseSystem.calls.end(),
                                                "get " + url) != caseSystem.calls.end();
        EXPECT_EQ(fetchedInstaller, c.downloads);
    }
}

TEST_F(UpdaterTest, TransfersPastTheirLimitsLeaveNothingBehind) {
    const std::string url = "http://update.example/s.exe";
    const std::string reply = "md5=" + md5Hex(kNewInstaller) + "\nneed=1\nurl=" + url + "\n";
    const struct {
        const char* name;
        std::string reply;
        std::uint64_t installerCap;
        int result;
        bool fetchesInstaller;
    } cases[] = {
        {"reply over 64 KB", reply + std::string(64 * 1024, ' '), 512ULL << 20, kCheckFailed,
         false},
        {"installer over its cap", reply, kNewInstaller.size() - 1, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir caseDir;
        FakeSystem caseSystem(caseDir);
        TransferLimits limits;
        limits.installer.maxBytes = c.installerCap;
        // Limits given to the constructor replace the defaults for both transfers.
        Updater caseUpdater(caseSystem, limits);
        fs::create_directories(fsPath(caseUpdater.dataFolder()));
        test::writeBytes(caseUpdater.installerPath(), kOldInstaller);
        caseSystem.server[kAddress + "?version=2.0.0.0"] = c.reply;
        caseSystem.server[url] = kNewInstaller;

        const UpdateRun run = caseUpdater.run(kAddress);

        EXPECT_EQ(run.check.result, c.result);
        EXPECT_FALSE(run.installerReplaced);
        EXPECT_EQ(test::readBytes(caseUpdater.installerPath()), kOldInstaller);
        EXPECT_EQ(filesIn(caseUpdater.dataFolder()), std::vector<std::string>{"setup.exe"});
        EXPECT_TRUE(filesIn(caseSystem.tempFolder()).empty()) << "no partial file is left";
        const auto& calls = caseSystem.calls;
        EXPECT_EQ(std::find(calls.begin(), calls.end(), "get " + url) != calls.end(),
                  c.fetchesInstaller);
        if (c.fetchesInstaller) {
            // After the stopped installer download, the last call removes its cache entry.
            EXPECT_EQ(calls.back(), "uncache " + url)
                << "the cache entry of the stopped download is deleted";
        }
    }
}

TEST_F(UpdaterTest, TheReplyAndTheInstallerHaveTheirOwnLimits) {
    haveInstaller(kOldInstaller);
    const std::string url = "http://update.example/s.exe";
    serveReply("2.0.0.0", "md5=" + md5Hex(kNewInstaller) + "\nneed=1\nurl=" + url);
    system.server[url] = kNewInstaller;
    ASSERT_TRUE(updater.run(kAddress).installerReplaced);
    ASSERT_EQ(system.limits.size(), 2u);
    EXPECT_EQ(system.limits[0].maxBytes, 64u * 1024);
    EXPECT_EQ(system.limits[0].stallMs, 60000u);
    EXPECT_EQ(system.limits[1].maxBytes, 512ULL * 1024 * 1024);
    EXPECT_EQ(system.limits[1].stallMs, 60000u);
    EXPECT_GT(system.limits[0].deadlineMs, 0u);
    // The installer's deadline is never shorter than the reply's.
    EXPECT_GE(system.limits[1].deadlineMs, system.limits[0].deadlineMs);
}

TEST_F(UpdaterTest, AsksWithAnEmptyVersionWhenThereIsNoInstallerOrNoVersion) {
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "installer without version" : "no installer");
        // system is shared across both passes, so its log is cleared. The second pass keeps the
        // folders made in the first.
        system.calls.clear();
        if (present) {
            haveInstaller("MZ no version block");
        }
        // A new Updater per pass, since check runs only once per Updater.
        Updater fresh(system);
        const CheckOutcome outcome = fresh.check(kAddress);
        EXPECT_EQ(outcome.result, kCheckFailed);
        // No reply is served, so the fetch fails. calls[0] is the uncache and calls[1] the fetch.
        EXPECT_EQ(outcome.message, check_message::kReplyDownloadFailed);
        ASSERT_EQ(system.calls.size(), 2u);
        EXPECT_EQ(system.calls[1], "get " + kAddress + "?version=");
        EXPECT_TRUE(fs::is_directory(fsPath(fresh.dataFolder()))) << "the data folder is made";
    }
}

TEST_F(UpdaterTest, TheCheckRunsOnlyOnce) {
    serveReply("", "md5=x\nneed=0\n");
    EXPECT_EQ(updater.check(kAddress).result, kNothingToDownload);
    const CheckOutcome again = updater.check(kAddress);
    // The second call fails at once, before any request, so the log still holds only the first
    // call's two entries.
    EXPECT_EQ(again.result, kCheckFailed);
    EXPECT_EQ(again.message, check_message::kStartedTwice);
    EXPECT_EQ(system.calls.size(), 2u) << "no second request";
}

TEST_F(UpdaterTest, DownloadFileIsTheFirstFreeNameAfterDeletingTakenOnes) {
    const std::string temp = system.tempFolder();
    test::writeBytes(temp + "zudeTmp0.exe", "stale");
    test::writeBytes(temp + "zudeTmp1.exe", "stale");
    test::writeBytes(temp + "zudeTmp3.exe", "stale");
    // Names 0 and 1 are taken and deleted, and 2 is free and chosen, so zudeTmp3.exe is never
    // reached and stays.
    EXPECT_EQ(updater.chooseDownloadFile(), temp + "zudeTmp2.exe");
    EXPECT_EQ(filesIn(temp), std::vector<std::string>{"zudeTmp3.exe"});

    for (int n = 0; n < 100; ++n) {
        test::writeBytes(temp + "zudeTmp" + std::to_string(n) + ".exe", "stale");
    }
    // With names 0 to 99 all taken, each is deleted and no name is returned.
    EXPECT_EQ(updater.chooseDownloadFile(), "") << "every name was taken";
    EXPECT_TRUE(filesIn(temp).empty()) << "and every one was deleted";
}

} // namespace
} // namespace quillet::refetcher
