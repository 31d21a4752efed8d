// refetcher.exe under Wine against the local HTTP server: its requests and data\setup.exe.
#include "refetcher/md5.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <gtest/gtest.h>

#include <wininet.h>

#include <cctype>
#include <filesystem>
#include <map>

#ifndef QUILLET_UPDATE_URL
#error "QUILLET_UPDATE_URL (the built-in update address) comes from the build configuration"
#endif

namespace quillet::test {
namespace {

// Runs the built refetcher.exe under Wine against the local HTTP test server and checks from the
// outside what it asks for, what it does to data\setup.exe and what it leaves in its temp folder.
// RefetcherTest gives each test a program folder holding a copy of the executable, plus the bytes
// of the current and next installers. Each HttpCase records the request lines it receives, and the
// tests compare these with the GETs they expect. runRefetcher points TEMP and TMP at the test's
// own folder so download files land where the checks look. kRunLimitMs bounds each normal run at
// 60 s.
constexpr DWORD kRunLimitMs = 60000;
// Every check made while the current installer sits in data\setup.exe must carry this string as
// its version query.
const std::string kVersion = QUILLET_TEST_FILE_VERSION; // of this build's installer

// A program folder (with a Chinese name and a blank in it) holding a copy of refetcher.exe,
// and a temp folder of its own.
class RefetcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Each test here talks to the server script, so without it the whole test is skipped
        // rather than failed.
        if (!httpServerRuns()) {
            GTEST_SKIP() << "needs tools/http_test_server.py around the test program";
        }
        // The folder name has non-ASCII characters and a blank, so every run also tests path
        // handling and the quoting in runRefetcher.
        ASSERT_TRUE(copyFileTo(buildFile("refetcher/refetcher.exe"), program + "refetcher.exe"));
        freshTemp();
        current = readBytes(buildFile("QuilletSetup.exe"));
        next = readBytes(buildFile("test-packages/QuilletSetup-next.exe"));
        // These guards keep the later byte comparisons meaningful: if the two installers were
        // empty or equal, "replaced" and "untouched" could not be told apart.
        ASSERT_GT(current.size(), 1000u);
        ASSERT_GT(next.size(), 1000u);
        ASSERT_TRUE(current != next);
    }

    // Runs the updater with the given arguments; it must end by itself with exit code 0.
    void runRefetcher(const std::string& arguments,
                      std::map<std::string, std::string> environment = {}) {
        // Both variables are set, so the program's temp folder is this test's folder whichever of
        // the two it reads.
        environment["TEMP"] = temp;
        environment["TMP"] = temp;
        // It starts non-zero, so the check below passes only if runProgram stores a real exit code
        // of 0.
        DWORD code = 1;
        // The path is quoted because of the blank in the folder name. A failed ASSERT here returns
        // only from this helper, and the calling test carries on with its own checks.
        ASSERT_TRUE(runProgram("\"" + program + "refetcher.exe\" " + arguments, kRunLimitMs,
                               environment, &code))
            << "refetcher.exe did not end within the time";
        EXPECT_EQ(code, 0u);
    }

    void freshTemp() {
        // Emptying the folder matters because leftover zudeTmpN.exe files move the download to a
        // later name, while the tests expect zudeTmp0.exe.
        std::filesystem::remove_all(std::filesystem::u8path(temp));
        std::filesystem::create_directories(std::filesystem::u8path(temp));
    }
    // The data folder may not exist yet, so it is created before the write.
    void haveInstaller(const std::string& bytes) { writeBytesMakingFolder(installer(), bytes); }
    static void writeBytesMakingFolder(const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::u8path(path).parent_path());
        writeBytes(path, bytes);
    }
    std::string installer() const { return program + "data\\setup.exe"; }
    bool exists(const std::string& path) const {
        return std::filesystem::exists(std::filesystem::u8path(path));
    }

    TempDir dir;
    // The trailing backslash lets file names be appended directly, as in program +
    // "refetcher.exe".
    const std::string program = dir.file("客服 程序\\");
    const std::string temp = dir.file("temp\\");
    std::string current; // the installer of this build (its version block says N)
    std::string next;    // the same installer one version ahead
};

TEST_F(RefetcherTest, VerifiedInstallerReplacesTheOldOne) {
    const struct {
        const char* name;
        const char* modeSwitch;
        bool upperCase;  // keys, digest and address written in capitals
        bool blankedUrl; // blanks and tabs inside the address
    } cases[] = {
        {"plain reply", "/m0", false, false},
        {"reply in capitals", "/m0", true, false},
        {"address with blanks and tabs", "/m0", false, true},
        {"mode 1", "/M1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with an empty temp folder, so its download is zudeTmp0.exe again, as
        // the last check expects.
        freshTemp();
        haveInstaller(current);
        // A fresh HttpCase per case keeps earlier cases' requests out of the comparison below.
        const HttpCase server = HttpCase::fresh("replace");
        server.put("setup.exe", next);
        std::string url = server.url("setup.exe");
        // The digest is that of the served installer, so only a fault in parsing or fetching can
        // stop the replacement.
        std::string digest = refetcher::md5Hex(next);
        std::string reply = "md5=" + digest + "\r\nneed=1\r\nurl=";
        if (c.blankedUrl) {
            url.insert(url.find("//") + 2, " \t");
            url.insert(url.rfind('/'), "\t \t");
            url += " ";
        }
        reply += url + "\r\nversion=next\r\n";
        // The whole reply, including the address, is upper-cased, but the expectations below are
        // the same as in the other cases.
        if (c.upperCase) {
            for (char& ch : reply) {
                ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            }
        }
        server.put("upgrade.jsp", reply);

        runRefetcher(c.modeSwitch + server.url("upgrade.jsp"));

        EXPECT_TRUE(readBytes(installer()) == next) << "data\\setup.exe is the new installer";
        // Exactly two requests, in this order: the check carrying the installed version, then the
        // download.
        const std::vector<std::string> expected = {
            "GET /" + server.name() + "/upgrade.jsp?version=" + kVersion,
            "GET /" + server.name() + "/setup.exe",
        };
        EXPECT_EQ(server.requests(), expected);
        EXPECT_TRUE(readBytes(temp + "zudeTmp0.exe") == next) << "the download stays in temp";
    }
}

TEST_F(RefetcherTest, NothingIsReplacedWithoutAMatchingDigest) {
    const struct {
        const char* name;
        std::string reply; // %URL% stands for the installer's address
        // Only the wrong-digest case fetches the installer, because the digest can only be
        // compared after the download.
        bool fetchesInstaller;
    } cases[] = {
        {"need=0", "md5=" + refetcher::md5Hex(next) + "\nneed=0\nurl=%URL%", false},
        {"wrong digest", "md5=" + refetcher::md5Hex(current) + "\nneed=1\nurl=%URL%", true},
        {"no md5=", "need=1\nurl=%URL%", false},
        {"no need=", "md5=" + refetcher::md5Hex(next) + "\nurl=%URL%", false},
        {"need without url", "md5=" + refetcher::md5Hex(next) + "\nneed=2\n", false},
        {"no reply (404)", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the installer, so every case starts from the current bytes even
        // though the temp folder is not emptied.
        haveInstaller(current);
        const HttpCase server = HttpCase::fresh("keep");
        server.put("setup.exe", next);
        // An empty reply stores no upgrade.jsp, so the check gets the server's 404.
        if (!c.reply.empty()) {
            std::string reply = c.reply;
            const std::size_t at = reply.find("%URL%");
            if (at != std::string::npos) {
                // 5 is the length of "%URL%".
                reply.replace(at, 5, server.url("setup.exe"));
            }
            server.put("upgrade.jsp", reply);
        }

        runRefetcher("/m0" + server.url("upgrade.jsp"));

        EXPECT_TRUE(readBytes(installer()) == current) << "data\\setup.exe is untouched";
        std::vector<std::string> expected = {"GET /" + server.name() +
                                             "/upgrade.jsp?version=" + kVersion};
        if (c.fetchesInstaller) {
            expected.push_back("GET /" + server.name() + "/setup.exe");
        }
        EXPECT_EQ(server.requests(), expected);
    }
}

TEST_F(RefetcherTest, ServerDownChangesNothingButTheDataFolder) {
    // With no installer present, the run still creates the data folder but writes nothing into it.
    runRefetcher("/m0" + httpServerDown() + "/upgrade.jsp");
    EXPECT_TRUE(folderExists(program + "data"));
    EXPECT_FALSE(exists(installer()));

    // A second run, this time with an installer present, shows that a failed check leaves its
    // bytes as they were.
    haveInstaller(current);
    runRefetcher("/m0" + httpServerDown() + "/upgrade.jsp");
    EXPECT_TRUE(readBytes(installer()) == current);
}

TEST_F(RefetcherTest, WithoutAnInstallerItAsksWithAnEmptyVersion) {
    const HttpCase server = HttpCase::fresh("first");
    // need=0 makes the run end after the check, with no download.
    server.put("upgrade.jsp", "md5=x\nneed=0\n");
    runRefetcher("/m0" + server.url("upgrade.jsp"));
    // SetUp puts no installer in place, so the version query is empty.
    EXPECT_EQ(server.requests(),
              std::vector<std::string>{"GET /" + server.name() + "/upgrade.jsp?version="});
    EXPECT_TRUE(folderExists(program + "data"));
    EXPECT_FALSE(exists(installer()));
}

TEST_F(RefetcherTest, StaleDownloadFileIsDeletedAndTheNextNameUsed) {
    // zudeTmp0.exe is taken, so the program deletes it and goes on to zudeTmp1.exe instead of
    // reusing the freed name.
    writeBytes(temp + "zudeTmp0.exe", "left over from an earlier run");
    const HttpCase server = HttpCase::fresh("stale");
    server.put("setup.exe", next);
    server.put("upgrade.jsp",
               "md5=" + refetcher::md5Hex(next) + "\nneed=1\nurl=" + server.url("setup.exe"));

    runRefetcher("/m0" + server.url("upgrade.jsp"));

    EXPECT_FALSE(exists(temp + "zudeTmp0.exe"));
    EXPECT_TRUE(readBytes(temp + "zudeTmp1.exe") == next);
    EXPECT_TRUE(readBytes(installer()) == next);
}

TEST_F(RefetcherTest, WrongModeOrNoSwitchEndsWithoutARequest) {
    const HttpCase server = HttpCase::fresh("quiet");
    server.put("upgrade.jsp", "md5=x\nneed=0\n");
    const std::string address = server.url("upgrade.jsp");
    for (const std::string& arguments :
         {"/m2" + address, address, "-m0" + address, "/m" + address}) {
        SCOPED_TRACE(arguments);
        runRefetcher(arguments);
    }
    EXPECT_TRUE(server.requests().empty());
    // The data folder is created only once a check begins, so its absence shows each run stopped
    // before that point.
    EXPECT_FALSE(folderExists(program + "data")) << "it ended before the check";
}

// "/m0" alone: the request goes to the built-in address, which the test catches by making
// the local server the HTTP proxy (Wine's WinINet reads http_proxy).
TEST_F(RefetcherTest, SwitchAloneUsesTheBuiltInAddress) {
    const HttpCase proxy = HttpCase::proxy();
    // The proxy's log may hold requests from earlier tests, so only the growth is counted.
    const std::size_t before = proxy.requests().size();

    // No address follows the switch, so the only way to see the request is through the proxy.
    runRefetcher("/m0", {{"http_proxy", httpServer()}});

    const std::vector<std::string> seen = proxy.requests();
    ASSERT_EQ(seen.size(), before + 1) << "one request through the proxy";
    std::string line = seen.back();
    const std::string builtIn = QUILLET_UPDATE_URL;
    if (builtIn.rfind("https://", 0) == 0) {
        const std::string host = builtIn.substr(8, builtIn.find('/', 8) - 8);
        EXPECT_EQ(line, "CONNECT " + host + ":443");
    } else {
        // WinINet names the default port in proxy requests.
        const std::size_t port = line.find(":80/");
        if (port != std::string::npos) {
            line.erase(port, 3);
        }
        // No installer is present in this test, so the version is empty.
        EXPECT_EQ(line, "GET " + builtIn + "?version=");
    }
}

TEST_F(RefetcherTest, ASecondUpdaterEndsAtOnceWhileOneRuns) {
    const HttpCase first = HttpCase::fresh("busy");
    first.put("upgrade.jsp", "md5=x\nneed=0\n");
    // Between hold() and release(), the test expects the first updater to still be running.
    first.hold();
    const HttpCase second = HttpCase::fresh("second");
    second.put("upgrade.jsp", "md5=x\nneed=0\n");

    // Child is started directly, because runRefetcher would wait for it to end.
    Child running("\"" + program + "refetcher.exe\" /m0" + first.url("upgrade.jsp"),
                  {{"TEMP", temp}, {"TMP", temp}});
    ASSERT_TRUE(running.started());
    // Waiting for the first request makes sure the first updater is already checking before the
    // second one starts.
    ASSERT_TRUE(first.waitForRequests(1, 30000)) << "the first updater asks the server";

    runRefetcher("/m0" + second.url("upgrade.jsp"));
    EXPECT_TRUE(running.running()) << "the second one ended while the first still waits";
    EXPECT_TRUE(second.requests().empty()) << "and it asked nothing";

    first.release();
    // After release() the first updater must end within the normal limit and with code 0.
    ASSERT_TRUE(running.waitFor(kRunLimitMs));
    EXPECT_EQ(running.exitCode(), 0u);

    // Once the first has ended, the next updater works again.
    runRefetcher("/m0" + second.url("upgrade.jsp"));
    // The third run makes its request, so whatever stopped the second run goes away when the first
    // one ends.
    EXPECT_EQ(second.requests().size(), 1u);
}

// A server that trickles, stalls or never ends its answer, or sends more than is wanted: every
// run ends by its limits (shortened here to seconds), data\setup.exe stays as it was, and no
// partial download or cache entry is left behind.
TEST_F(RefetcherTest, SlowStalledOversizedAndEndlessTransfersEndWithinTheirLimits) {
    // Reply within 4 s, installer within 5 s, no byte for 2 s ends either; installers of 4 MB.
    const std::map<std::string, std::string> limits = {
        {"QUILLET_REFETCHER_LIMITS", "stall=2000;reply=4000;download=5000;installercap=4194304"}};
    // This builds a stream rule in JSON for the server. A body written with "\\n" arrives with
    // real line breaks. A total of -1 is used by the cases that never end, and a length is added
    // only when one is given.
    const auto stream = [](const std::string& body, int chunk, double interval, long long total,
                           long long length = -1) {
        std::string json = "{\"body\": \"" + body + "\", \"chunk\": " + std::to_string(chunk) +
                           ", \"interval\": " + std::to_string(interval) +
                           ", \"total\": " + std::to_string(total);
        if (length >= 0) {
            json += ", \"length\": " + std::to_string(length);
        }
        return json + "}";
    };
    // The digest matches the served installer, so only a limit can keep data\setup.exe unchanged.
    const std::string digest = refetcher::md5Hex(next);
    const struct {
        const char* name;
        bool replyStreamed;    // the reply as a stream rule, else as a file
        std::string reply;     // %URL% stands for the installer's address
        std::string installer; // a stream rule for setup.exe; empty: the real installer
        bool fetchesInstaller;
    } cases[] = {
        {"reply trickling a byte every 0.5 s", true,
         stream("md5=" + digest + "\\nneed=1\\nurl=%URL%\\n", 1, 0.5, -1), "", false},
        {"reply that never sends a byte", true, stream("", 0, 1, -1), "", false},
        {"reply of more than 64 KB", false,
         "md5=" + digest + "\nneed=1\nurl=%URL%\n" + std::string(70000, ' '), "", false},
        {"reply of more than 64 KB, length not announced", true,
         stream("md5=" + digest + "\\nneed=1\\nurl=%URL%\\n", 4096, 0, 200000), "", false},
        {"installer trickling a kilobyte every 0.3 s", false,
         "md5=" + digest + "\nneed=1\nurl=%URL%\n", stream("", 1024, 0.3, -1), true},
        {"installer that stalls", false, "md5=" + digest + "\nneed=1\nurl=%URL%\n",
         stream("MZ", 0, 1, -1), true},
        {"endless installer", false, "md5=" + digest + "\nneed=1\nurl=%URL%\n",
         stream("", 65536, 0, -1), true},
        {"installer announced larger than the cap", false,
         "md5=" + digest + "\nneed=1\nurl=%URL%\n", stream("", 65536, 0, 100000, 1LL << 40), true},
    };
    // With the limits above: a reply of about 80 bytes at one byte every 0.5 s needs about 40 s
    // and hits the 4 s reply limit. 1 KB every 0.3 s never pauses for 2 s but reaches the 5 s
    // download limit at about 17 KB. 64 KB chunks reach the 4194304-byte cap. An announced length
    // of 2^40 is over the cap before any byte arrives. The 70000-byte reply is over the default
    // 65536 reply cap.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshTemp();
        haveInstaller(current);
        const HttpCase server = HttpCase::fresh("limits");
        // A ".stream" file makes the server play the rule, while the address the program fetches
        // stays setup.exe.
        if (c.installer.empty()) {
            server.put("setup.exe", next);
        } else {
            server.put("setup.exe.stream", c.installer);
        }
        std::string reply = c.reply;
        const std::size_t at = reply.find("%URL%");
        if (at != std::string::npos) {
            reply.replace(at, 5, server.url("setup.exe"));
        }
        server.put(c.replyStreamed ? "upgrade.jsp.stream" : "upgrade.jsp", reply);

        // runProgram is called directly, rather than through runRefetcher, because these runs need
        // the limit overrides and a 25 s wait.
        std::map<std::string, std::string> environment = limits;
        environment["TEMP"] = temp;
        environment["TMP"] = temp;
        DWORD code = 1;
        // Far less than the server would take: it trickles or streams for up to 120 s.
        ASSERT_TRUE(runProgram("\"" + program + "refetcher.exe\" /m0" + server.url("upgrade.jsp"),
                               25000, environment, &code))
            << "refetcher.exe did not end by its limits";
        EXPECT_EQ(code, 0u);

        EXPECT_TRUE(readBytes(installer()) == current) << "data\\setup.exe is untouched";
        std::vector<std::string> gets;
        // Only GET lines are compared, so any other lines in the log do not affect the check.
        for (const std::string& line : server.requests()) {
            if (line.rfind("GET ", 0) == 0) {
                gets.push_back(line);
            }
        }
        std::vector<std::string> expected = {"GET /" + server.name() +
                                             "/upgrade.jsp?version=" + kVersion};
        if (c.fetchesInstaller) {
            expected.push_back("GET /" + server.name() + "/setup.exe");
        }
        EXPECT_EQ(gets, expected);
        // Unlike a successful run, where zudeTmp0.exe stays, a stopped download must leave the
        // temp folder empty.
        std::vector<std::string> left;
        for (const auto& entry :
             std::filesystem::directory_iterator(std::filesystem::u8path(temp))) {
            left.push_back(entry.path().filename().u8string());
        }
        EXPECT_TRUE(left.empty()) << "left in temp: " << (left.empty() ? "" : left.front());
        // Exactly one entry means no temporary copy was left beside setup.exe.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(
                                    std::filesystem::u8path(program + "data")),
                                std::filesystem::directory_iterator()),
                  1)
            << "nothing but setup.exe in data";
        DWORD size = 0;
        // With no buffer, WinINet fails with ERROR_INSUFFICIENT_BUFFER when an entry exists, so
        // either a true result or that error means the installer is still cached.
        EXPECT_FALSE(
            GetUrlCacheEntryInfoW(widen(server.url("setup.exe")).c_str(), nullptr, &size) ||
            GetLastError() == ERROR_INSUFFICIENT_BUFFER)
            << "no cache entry of the installer";
    }
}

} // namespace
} // namespace quillet::test
