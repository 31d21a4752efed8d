// The update road under Wine: fetched, verified, offered, installed with /D=, data kept.
#include "app/update_offer.h"
#include "app/win/update_offer_win.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/version.h"
#include "refetcher/md5.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <thread>

#include <shlobj.h>

namespace quillet::test {
namespace {

namespace fs = std::filesystem;

// Both versions come from build definitions, so the expectations follow whatever the build stamps
// into its programs.
const std::string kVersion = QUILLET_TEST_FILE_VERSION;
const std::string kNextVersion = QUILLET_TEST_NEXT_VERSION;
// Two minutes for each install or uninstall run, one minute for the updater to fetch and to end.
constexpr DWORD kInstallLimitMs = 120000;
constexpr DWORD kRunLimitMs = 60000;
// Read under HKEY_CURRENT_USER by registeredVersion, so an install or uninstall shows up there.
const wchar_t* const kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillet";

// u8path keeps the non-ASCII characters of the test folder intact on Windows.
bool exists(const std::string& path) {
    return fs::exists(fs::u8path(path));
}

// Strips at most one backslash: "C:\X\" becomes "C:\X", while "" and "C:\X" are returned
// unchanged; used where a folder is passed after /D= or _?=.
std::string withoutTrailingBackslash(std::string dir) {
    if (!dir.empty() && dir.back() == '\\') {
        dir.pop_back();
    }
    return dir;
}

// DisplayVersion of the installed program, empty when it is not registered.
std::string registeredVersion() {
    // The size is in bytes (128 here); a longer value makes RegGetValueW fail and the function
    // return empty, just like a missing key.
    wchar_t value[64] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, L"DisplayVersion", RRF_RT_REG_SZ, nullptr,
                     value, &size) != ERROR_SUCCESS) {
        return {};
    }
    return toUtf8(reinterpret_cast<const char16_t*>(value));
}

// The per-user Programs folder plus "\Quillet\", where the installer's shortcuts are looked for;
// empty when the folder cannot be found.
std::string startMenuFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return {};
    }
    return toUtf8(reinterpret_cast<const char16_t*>(path)) + "\\Quillet\\";
}

// Returned without a trailing backslash, so callers append "\Quillet" themselves.
std::string localAppData() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return {};
    }
    return toUtf8(reinterpret_cast<const char16_t*>(path));
}

// Only tests whether an event of that name exists; the handle is closed at once, so the check does
// not keep the event alive.
bool updaterRuns() {
    HANDLE event = OpenEventW(SYNCHRONIZE, FALSE, L"MARDLE_UPDATE");
    if (event == nullptr) {
        return false;
    }
    CloseHandle(event);
    return true;
}

// The program's own host placed in a folder of the test's choosing. The installer's start is
// recorded instead of run: without /S it would wait for the operator on its pages.
class ProgramFolderHost : public WinUpdateOfferHost {
public:
    // The folder is expected to end in a backslash, as the program variable of the fixture does,
    // since the package path is built by appending to it.
    explicit ProgramFolderHost(std::string directory) : directory_(std::move(directory)) {}
    std::string programDirectory() override { return directory_; }
    // Overrides only the start; version reading and the message box stay those of
    // WinUpdateOfferHost, so the real prompt appears.
    bool runCommandLine(const std::string& commandLine, bool show, bool wait) override {
        started.push_back(commandLine + (show ? "|show" : "|hide") + (wait ? "|wait" : "|nowait"));
        return true;
    }
    std::vector<std::string> started;

private:
    std::string directory_;
};

// What offerUpdate saw: whether a box came up, its text, whether it had Yes and No but no OK, and
// whether the check reported agreement.
struct Offer {
    bool agreed = false;
    bool prompted = false;
    std::string text;
    bool yesNoButtons = false;
};

// Runs the start-up check on a thread of its own; when its message box comes up, reads it
// and answers like the operator.
Offer offerUpdate(UpdateOfferHost& host, bool answerYes) {
    // Atomic because the worker writes it while this thread polls it.
    std::atomic<int> state{0}; // 0 running, 1 declined or nothing offered, 2 agreed
    // The check runs on its own thread because its message box is modal and blocks the caller
    // until someone answers.
    std::thread worker([&] { state = checkLocalUpdatePackage(host) ? 2 : 1; });
    Offer offer;
    HWND box = nullptr;
    // Polls for up to 20 seconds until the box is visible with a No button or the check has
    // already returned without one.
    waitUntil(
        [&] {
            // The box is found by the standard dialog class and the program's own caption, so an
            // unrelated window is not read.
            box = FindWindowW(L"#32770", widen(kMessageCaption).c_str());
            // Waiting for the No button means the box is read only once its controls exist.
            return (box && IsWindowVisible(box) && GetDlgItem(box, IDNO)) || state != 0;
        },
        20000);
    if (box) {
        offer.prompted = true;
        wchar_t text[256] = {};
        // Reads the message text of the box into a 256-character buffer, converted to UTF-8 for
        // comparison with kUpdatePrompt.
        GetDlgItemTextW(box, 0xFFFF, text, 256);
        offer.text = toUtf8(reinterpret_cast<const char16_t*>(text));
        offer.yesNoButtons =
            GetDlgItem(box, IDYES) && GetDlgItem(box, IDNO) && !GetDlgItem(box, IDOK);
        // Posted, not sent, so this thread does not wait on the box's thread; the command acts
        // like a click on Yes or No.
        PostMessageW(box, WM_COMMAND, answerYes ? IDYES : IDNO, 0);
    }
    // Joining a thread that never returns would hang the whole run, and destroying it unjoined
    // would end the program anyway, so the process ends itself with code 3 and a message.
    if (!waitUntil([&] { return state != 0; }, 20000)) {
        // The check hangs in a box nobody can answer: end here rather than hang the run.
        std::fprintf(stderr, "checkLocalUpdatePackage did not return\n");
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 3);
    }
    worker.join();
    // Read only after join, when the worker's result is final.
    offer.agreed = state == 2;
    return offer;
}

class UpdateRoadTest : public ::testing::Test {
protected:
    // Without the HTTP server named in the environment every road test is skipped rather than
    // failed.
    void SetUp() override {
        if (!httpServerRuns()) {
            GTEST_SKIP() << "needs tools/http_test_server.py around the test program";
        }
        next = readBytes(setupNext);
        // A next package under 1000 bytes cannot be a real installer, so the test stops before
        // fetching a stub.
        ASSERT_GT(next.size(), 1000u);
    }

    // Installs the given package silently into `folder` (no trailing backslash needed).
    void install(const std::string& package, const std::string& folder,
                 const std::string& options = "/S") {
        // Preset to a nonzero value so an exit code that was never written cannot pass as 0.
        DWORD code = 1;
        ASSERT_TRUE(runProgram("\"" + package + "\" " + options + " /D=" + folder, kInstallLimitMs,
                               {}, &code))
            << "the installer did not end within the time";
        ASSERT_EQ(code, 0u);
    }

    // Files an operator creates while using the program; the update and the plain uninstall must
    // leave them as they are.
    void writeOperatorData() {
        writeBytes(program + "quillet.db", "the operator's knowledge base and notes");
        writeBytes(program + "conf.dat", "operator settings");
        writeBytes(program + "client.dat", "client id 42");
    }
    void expectOperatorDataKept() {
        EXPECT_EQ(readBytes(program + "quillet.db"), "the operator's knowledge base and notes");
        EXPECT_EQ(readBytes(program + "conf.dat"), "operator settings");
        EXPECT_EQ(readBytes(program + "client.dat"), "client id 42");
    }

    // Declared before program so the temporary folder exists when program is built from it;
    // program ends in a backslash and holds a space and non-ASCII characters.
    TempDir dir;
    const std::string program = dir.file("客服 Quillet\\");
    const std::string setup = buildFile("QuilletSetup.exe");
    const std::string setupNext = buildFile("test-packages/QuilletSetup-next.exe");
    std::string next;
};

// Walks the whole road: install N, fetch and verify N+1 through the updater, offer it at start,
// install it silently with the same /D= folder, then uninstall.
TEST_F(UpdateRoadTest, NewerInstallerIsFetchedOfferedAndInstalledKeepingTheData) {
    // Version N installed the way an operator installs it, then used.
    install(setup, withoutTrailingBackslash(program));
    // The installed updater must be byte-for-byte the one the build produced.
    EXPECT_TRUE(readBytes(program + "refetcher.exe") ==
                readBytes(buildFile("refetcher/refetcher.exe")));
    EXPECT_TRUE(readBytes(program + "quillet.db") == readBytes(buildFile("quillet.db")));
    EXPECT_TRUE(exists(program + "uninstall.exe"));
    EXPECT_EQ(registeredVersion(), kVersion);
    writeOperatorData();

    // The update server offers N+1.
    const HttpCase server = HttpCase::fresh("road");
    server.put("setup.exe", next);
    // The answer lists the package's MD5, need=1, the package address and the next version, one
    // per CRLF-ended line.
    server.put("upgrade.jsp", "md5=" + refetcher::md5Hex(next) + "\r\nneed=1\r\nurl=" +
                                  server.url("setup.exe") + "\r\nversion=" + kNextVersion + "\r\n");

    // Start-up hands the update address to the installed updater, which fetches and verifies.
    ProgramFolderHost host(program);
    // Only the address is handed over; the updater writes the verified package to data\setup.exe
    // in the program folder.
    launchRefetcher(host, server.url("upgrade.jsp"));
    const std::string package = program + "data\\setup.exe";
    ASSERT_TRUE(
        waitUntil([&] { return exists(package) && readBytes(package) == next; }, kRunLimitMs))
        << "data\\setup.exe never became the new installer";
    // The updater must have ended before the offer, so the offer sees the finished package.
    ASSERT_TRUE(waitUntil([] { return !updaterRuns(); }, kRunLimitMs));
    // Exactly two requests: the version query, sent with an empty version= value, and then the
    // package.
    const std::vector<std::string> asked = {"GET /" + server.name() + "/upgrade.jsp?version=",
                                            "GET /" + server.name() + "/setup.exe"};
    EXPECT_EQ(server.requests(), asked);

    // The next start offers it against the running version N, and the operator agrees.
    std::string running;
    // The running version is that of this test program, which the build stamps with the version N.
    ASSERT_TRUE(host.runningVersionString(running));
    EXPECT_EQ(running, kVersion);
    const Offer offer = offerUpdate(host, true);
    EXPECT_TRUE(offer.prompted);
    EXPECT_EQ(offer.text, kUpdatePrompt);
    EXPECT_TRUE(offer.yesNoButtons);
    EXPECT_TRUE(offer.agreed);
    // The installer is started from the program folder with /D= naming that same folder, trailing
    // backslash included.
    const std::string commandLine = "\"" + program + "\\data\\setup.exe\" /D=" + program;
    ASSERT_EQ(host.started, std::vector<std::string>{commandLine + "|show|nowait"});

    // That command line, made silent, installs N+1 over the program: into the folder after
    // /D= (the programs come back) and nowhere else.
    fs::remove(fs::u8path(program + "refetcher.exe"));
    std::string silent = commandLine;
    // " /S" goes before " /D=" so the folder stays the last option on the line while the installer
    // runs without its pages.
    silent.insert(silent.find(" /D="), " /S");
    DWORD code = 1;
    ASSERT_TRUE(runProgram(silent, kInstallLimitMs, {}, &code));
    EXPECT_EQ(code, 0u);
    EXPECT_EQ(registeredVersion(), kNextVersion);
    expectOperatorDataKept();
    EXPECT_TRUE(readBytes(program + "refetcher.exe") ==
                readBytes(buildFile("refetcher/refetcher.exe")));
    EXPECT_TRUE(exists(startMenuFolder() + "卸载Quillet.lnk"));
    // LocalAppData\Quillet must not exist, so no copy went to a folder other than the one after
    // /D=.
    EXPECT_FALSE(exists(localAppData() + "\\Quillet")) << "nothing went to the default folder";

    // Cleans up the registration and the shortcuts for later tests; its exit code is not checked.
    DWORD removed = 1;
    ASSERT_TRUE(
        runProgram("\"" + program + "uninstall.exe\" /S _?=" + withoutTrailingBackslash(program),
                   kInstallLimitMs, {}, &removed));
}

// In every case nothing is agreed and nothing started: no package gives no box, a package of the
// running version N gives none either, and a newer one answered No gives a box only.
TEST_F(UpdateRoadTest, OfferFollowsTheVersionAndTheAnswer) {
    const struct {
        const char* name;
        const std::string* package; // nullptr: none
        bool answerYes;
        bool prompted;
    } cases[] = {
        {"no package", nullptr, true, false},
        {"same version as the running program", &setup, true, false},
        {"newer, operator says No", &setupNext, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty program folder, so a package of an earlier case cannot be
        // offered.
        fs::remove_all(fs::u8path(program));
        fs::create_directories(fs::u8path(program));
        if (c.package) {
            ASSERT_TRUE(copyFileTo(*c.package, program + "data\\setup.exe"));
        }
        ProgramFolderHost host(program);
        const Offer offer = offerUpdate(host, c.answerYes);
        EXPECT_EQ(offer.prompted, c.prompted);
        EXPECT_FALSE(offer.agreed);
        EXPECT_TRUE(host.started.empty()) << "nothing is started";
    }
}

TEST_F(UpdateRoadTest, UninstallKeepsTheOperatorsDataUnlessAsked) {
    // Runs twice: a plain uninstall must keep the three operator files, /REMOVEDATA must delete
    // them; programs, registration and shortcut go in both runs.
    for (const bool removeData : {false, true}) {
        SCOPED_TRACE(removeData ? "/REMOVEDATA" : "plain");
        install(setup, withoutTrailingBackslash(program));
        writeOperatorData();
        DWORD code = 1;
        ASSERT_TRUE(runProgram("\"" + program + "uninstall.exe\" /S" +
                                   (removeData ? " /REMOVEDATA" : "") +
                                   " _?=" + withoutTrailingBackslash(program),
                               kInstallLimitMs, {}, &code));
        EXPECT_EQ(code, 0u);
        EXPECT_FALSE(exists(program + "refetcher.exe"));
        EXPECT_EQ(registeredVersion(), "");
        EXPECT_FALSE(exists(startMenuFolder() + "卸载Quillet.lnk"));
        for (const char* file : {"quillet.db", "conf.dat", "client.dat"}) {
            EXPECT_EQ(exists(program + file), !removeData) << file;
        }
        if (!removeData) {
            expectOperatorDataKept();
        }
    }
}

// A file without a version block must make fileVersionString fail and leave its output as it was;
// each file with one must carry the build's version and a translation table.
TEST(VersionBlocks, AllProgramsCarryTheBuildsVersion) {
    const struct {
        std::string file;
        const char* version; // nullptr: no version block
    } cases[] = {
        {buildFile("refetcher/refetcher.exe"), QUILLET_TEST_FILE_VERSION},
        {buildFile("QuilletSetup.exe"), QUILLET_TEST_FILE_VERSION},
        {buildFile("test-packages/QuilletSetup-next.exe"), QUILLET_TEST_NEXT_VERSION},
        {buildFile("quillet.db"), nullptr},
        {buildFile("no such file.exe"), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        std::string version = "untouched";
        EXPECT_EQ(fileVersionString(c.file, version), c.version != nullptr);
        EXPECT_EQ(version, c.version ? c.version : "untouched");
        if (c.version) {
            EXPECT_TRUE(readFileVersionBlock(c.file)->hasTranslationTable);
        }
    }
    // This test program has the version block the build gives quillet.exe.
    const std::string self = modulePath();
    // The module directory is the module path up to and including its last backslash.
    EXPECT_EQ(moduleDirectory(), self.substr(0, self.rfind('\\') + 1));
    std::string running;
    // A default host reads the version of the running module, here the test program, and uses its
    // directory as the program directory.
    WinUpdateOfferHost host;
    ASSERT_TRUE(host.runningVersionString(running));
    EXPECT_EQ(running, QUILLET_TEST_FILE_VERSION);
    EXPECT_EQ(host.programDirectory(), moduleDirectory());
}

// With wait set, runCommandLine returns only after the updater has asked once and ended; a web
// address cannot start a process, so the call returns false, yet the shell then opens the same
// line.
TEST_F(UpdateRoadTest, RunCommandLineWaitsWhenAskedAndFallsBackToTheShell) {
    ASSERT_TRUE(copyFileTo(buildFile("refetcher/refetcher.exe"), program + "refetcher.exe"));
    const HttpCase server = HttpCase::fresh("run");
    // need=0 with LF line ends: the updater only asks and then ends, fetching nothing.
    server.put("upgrade.jsp", "md5=x\nneed=0\n");
    server.put("page.html", "");

    EXPECT_TRUE(runCommandLine("\"" + program + "refetcher.exe\" /m0" + server.url("upgrade.jsp"),
                               false, true));
    EXPECT_EQ(server.requests().size(), 1u) << "the updater had asked before the call returned";
    EXPECT_FALSE(updaterRuns()) << "and it had ended";

    // Keeps Wine's browser set to curl only within this scope, so the shell fetch of the page
    // reaches the test server as a second request.
    const WineBrowserIsCurl browser;
    EXPECT_FALSE(runCommandLine(server.url("page.html"), false, false))
        << "no process can be made from a web address";
    EXPECT_TRUE(server.waitForRequests(2, 30000)) << "the shell opened the same command line";
    EXPECT_EQ(server.requests().back(), "GET /" + server.name() + "/page.html");
}

} // namespace
} // namespace quillet::test
