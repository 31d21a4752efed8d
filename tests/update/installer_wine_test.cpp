// QuilletSetup.exe and its uninstaller under Wine: the Apps entry, the one shortcut, the tool
// and client id it installs, a running program closed first, and the autorun value removed.
#include "platform/text.h"
#include "support/temp_dir.h"
#include "update/wine_test_support_win.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <regex>
#include <set>

#include <shlobj.h>

namespace quillet::test {
namespace {

namespace fs = std::filesystem;

// Every install and uninstall run must end within two minutes.
constexpr DWORD kInstallLimitMs = 120000;
const wchar_t* const kUninstallKey =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Quillet";
const wchar_t* const kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
// The exit code the installer and uninstaller give when the running program does not quit, as the
// tests expect it.
constexpr DWORD kStillRunningExit = 3;

bool exists(const std::string& path) {
    return fs::exists(fs::u8path(path));
}

std::string narrow(const wchar_t* text) {
    return toUtf8(reinterpret_cast<const char16_t*>(text));
}

// RRF_RT_REG_SZ accepts only a string value; a missing value, another type or one longer than the
// buffer gives nullopt.
std::optional<std::string> registryText(HKEY hive, const wchar_t* key, const wchar_t* name) {
    wchar_t value[1024] = {};
    DWORD size = sizeof value;
    if (RegGetValueW(hive, key, name, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return narrow(value);
}

std::optional<DWORD> registryNumber(const wchar_t* name) {
    DWORD value = 0;
    DWORD size = sizeof value;
    if (RegGetValueW(HKEY_CURRENT_USER, kUninstallKey, name, RRF_RT_REG_DWORD, nullptr, &value,
                     &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return value;
}

// Ends with a backslash so that names can be appended; on failure it gives an empty text, so the
// later existence checks look at bare names.
std::string programsFolder() {
    wchar_t path[MAX_PATH] = {};
    if (FAILED(SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, path))) {
        return {};
    }
    return narrow(path) + "\\";
}

// Finds the program by the window property it sets, from outside its process.
HWND findMainWindow() {
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) {
        if (GetPropW(w, L"TarnwickMainWnd")) {
            return w;
        }
    }
    return nullptr;
}

// The images of a program's RT_ICON resources.
std::set<std::string> iconImages(const std::string& exe) {
    std::set<std::string> images;
    // Loaded as a data file, so none of the program's code runs; an unloadable file gives an empty
    // set.
    HMODULE module = LoadLibraryExW(widen(exe).c_str(), nullptr,
                                    LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (!module) {
        return images;
    }
    EnumResourceNamesW(
        module, MAKEINTRESOURCEW(3) /* RT_ICON */,
        [](HMODULE m, LPCWSTR type, LPWSTR name, LONG_PTR param) -> BOOL {
            HRSRC found = FindResourceW(m, name, type);
            HGLOBAL loaded = found ? LoadResource(m, found) : nullptr;
            const void* bytes = loaded ? LockResource(loaded) : nullptr;
            if (bytes) {
                // The raw bytes of each icon resource, so they can be compared exactly with the
                // images of an .ico file.
                reinterpret_cast<std::set<std::string>*>(param)->insert(
                    std::string(static_cast<const char*>(bytes), SizeofResource(m, found)));
            }
            // TRUE keeps the enumeration going over all icon resources.
            return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&images));
    FreeLibrary(module);
    return images;
}

// The images inside an .ico file.
std::vector<std::string> icoImages(const std::string& bytes) {
    std::vector<std::string> images;
    auto u16 = [&](std::size_t at) {
        return static_cast<unsigned>(static_cast<unsigned char>(bytes[at])) |
               static_cast<unsigned>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // Reads little-endian numbers from the .ico bytes.
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (bytes.size() < 6) {
        return images;
    }
    // The count sits at byte 4 and each 16-byte directory entry follows the 6-byte header; the
    // loop stops at a truncated directory.
    for (unsigned i = 0; i < u16(4) && 6 + 16 * (i + 1) <= bytes.size(); ++i) {
        const std::size_t entry = 6 + 16 * i;
        const std::size_t size = u32(entry + 8);
        const std::size_t offset = u32(entry + 12);
        // An entry whose image would run past the file's end is skipped, without overflowing the
        // bounds check.
        if (offset <= bytes.size() && size <= bytes.size() - offset) {
            images.push_back(bytes.substr(offset, size));
        }
    }
    return images;
}

class InstallerTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!httpServerRuns()) {
            GTEST_SKIP() << "needs tools/http_test_server.py around the test program";
        }
        ASSERT_EQ(findMainWindow(), nullptr) << "another copy is running";
    }

    DWORD run(const std::string& commandLine) {
        // Starts at a value no test expects, so a check can only pass on a code that runProgram
        // stored.
        DWORD code = 12345;
        EXPECT_TRUE(runProgram(commandLine, kInstallLimitMs, {}, &code))
            << "did not end within the time: " << commandLine;
        return code;
    }
    DWORD install(const std::string& package, const std::string& folder) {
        // Silent install into `folder`.
        return run("\"" + package + "\" /S /D=" + folder);
    }
    DWORD uninstall(const std::string& folder) {
        // _?= keeps the uninstaller in the folder, so its end and exit code are the removal's.
        return run("\"" + folder + "\\uninstall.exe\" /S _?=" + folder);
    }

#ifdef QUILLET_HAS_PROGRAM
    // The installed program, replaced by its test build (which reports to the local server),
    // started and running until its main window is there.
    std::unique_ptr<Child> startInstalledProgram(const std::string& folder) {
        EXPECT_TRUE(CopyFileW(widen(QUILLET_E2E_EXE).c_str(),
                              widen(folder + "\\quillet.exe").c_str(), FALSE));
        // Written before the start, so the program reads this setting when it comes up.
        writeBytes(folder + "\\conf.dat", "[USER]\r\nshowtoday=0\r\n");
        const HttpCase server = HttpCase::fresh("installed");
        std::string base = server.url("");
        // The server's base URL without its trailing slash, as the program takes it.
        base.pop_back();
        auto child = std::make_unique<Child>(
            "\"" + folder + "\\quillet.exe\"",
            std::map<std::string, std::string>{{"QUILLET_WEB_BASE_URL", base}});
        EXPECT_TRUE(waitUntil([] { return findMainWindow() != nullptr; }, 30000))
            << "the program did not start";
        return child;
    }
#endif

    TempDir dir;
    // Declared after `dir`, so `dir` exists when this is built; the name has Chinese characters
    // and a space to exercise non-ASCII paths.
    const std::string folder = dir.file("安装 Quillet");
    const std::string setup = buildFile("QuilletSetup.exe");
    const std::string setupNext = buildFile("test-packages/QuilletSetup-next.exe");
};

TEST_F(InstallerTest, AppsEntryShortcutToolAndClientId) {
    ASSERT_EQ(install(setup, folder), 0u);

    // The Apps entry: the program's icon and the folder's size in KiB.
    EXPECT_EQ(registryText(HKEY_CURRENT_USER, kUninstallKey, L"DisplayIcon"),
              folder + "\\quillet.exe,0");
    std::uintmax_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(fs::u8path(folder))) {
        bytes += entry.is_regular_file() ? entry.file_size() : 0;
    }
    const std::optional<DWORD> size = registryNumber(L"EstimatedSize");
    ASSERT_TRUE(size);
    // Within 10% of the folder's size in KiB, plus 8 KiB: 2,048,000 bytes is 2000 KiB, accepting
    // 1800 to 2208.
    EXPECT_GE(*size, bytes / 1024 * 9 / 10) << bytes;
    EXPECT_LE(*size, bytes / 1024 * 11 / 10 + 8) << bytes;
    EXPECT_EQ(registryText(HKEY_CURRENT_USER, kUninstallKey, L"InstallLocation"), folder);

    // One shortcut, straight in the Start menu; no uninstall shortcut.
    EXPECT_TRUE(exists(programsFolder() + "QuilletQQ客服辅助软件.lnk"));
    EXPECT_FALSE(exists(programsFolder() + "Quillet")) << "no folder of shortcuts";

    // The command-line tool sits beside the database it works on by default.
    EXPECT_TRUE(readBytes(folder + "\\quillet-kb.exe") ==
                readBytes(buildFile("kb_tool/quillet-kb.exe")));

    // A client id of its own, written once.
    const std::string client = readBytes(folder + "\\client.dat");
    const std::regex form("\\[CLIENT\\]\r\nclient=[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\r\n");
    EXPECT_TRUE(std::regex_match(client, form)) << client;
    // Upgrading over the same folder must leave client.dat as it was.
    ASSERT_EQ(install(setupNext, folder), 0u);
    EXPECT_EQ(readBytes(folder + "\\client.dat"), client) << "an upgrade keeps the id";
    const std::string other = dir.file("other");
    ASSERT_EQ(install(setup, other), 0u);
    EXPECT_TRUE(std::regex_match(readBytes(other + "\\client.dat"), form));
    EXPECT_NE(readBytes(other + "\\client.dat"), client) << "each installation its own id";
    // A client.dat already there is kept as written, even in a form the installer would not write
    // itself.
    writeBytes(other + "\\client.dat", "[CLIENT]\r\nclient=AB12\r\n");
    ASSERT_EQ(install(setup, other), 0u);
    EXPECT_EQ(readBytes(other + "\\client.dat"), "[CLIENT]\r\nclient=AB12\r\n");

    // Setup and uninstaller carry the program's icon.
    const std::vector<std::string> ours = icoImages(readBytes(buildFile("installer/quillet.ico")));
    ASSERT_FALSE(ours.empty());
    for (const std::string& exe : {setup, folder + "\\uninstall.exe"}) {
        const std::set<std::string> images = iconImages(exe);
        // At least one image of the .ico has to appear byte for byte among the executable's icon
        // resources.
        EXPECT_TRUE(std::any_of(ours.begin(), ours.end(), [&](const std::string& image) {
            return images.count(image);
        })) << exe;
    }

    // The second installation goes first, so the checks below see only the removal of `folder`.
    EXPECT_EQ(uninstall(other), 0u);
    EXPECT_EQ(uninstall(folder), 0u);
    EXPECT_FALSE(exists(folder + "\\quillet-kb.exe"));
    EXPECT_FALSE(exists(programsFolder() + "QuilletQQ客服辅助软件.lnk"));
    EXPECT_FALSE(registryText(HKEY_CURRENT_USER, kUninstallKey, L"DisplayIcon"));
}

TEST_F(InstallerTest, UninstallRemovesTheAutorunValueThatStartsTheRemovedProgram) {
    const struct {
        const char* name;
        HKEY hive;
        std::string value;
        bool removed;
    } cases[] = {
        {"operator's own", HKEY_CURRENT_USER, folder + "\\quillet.exe", true},
        {"machine-wide", HKEY_LOCAL_MACHINE, folder + "\\quillet.exe", true},
        {"quoted, other case", HKEY_CURRENT_USER, "\"" + dir.file("安装 QUILLET\\quillet.exe\""),
         true},
        {"another installation", HKEY_CURRENT_USER, dir.file("安装 Quillet 2\\quillet.exe"), false},
        {"elsewhere", HKEY_LOCAL_MACHINE, "C:\\Program Files\\Quillet\\quillet.exe", false},
    };
    // Each case installs afresh, since the previous case's uninstall removed the folder.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(install(setup, folder), 0u);
        const std::wstring value = widen(c.value);
        ASSERT_EQ(RegSetKeyValueW(c.hive, kRunKey, L"zevovuro", REG_SZ, value.c_str(),
                                  static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
                  ERROR_SUCCESS);
        EXPECT_EQ(uninstall(folder), 0u);
        // Only values naming this folder's quillet.exe are removed, quoted or in another case; a
        // folder whose name only starts the same way keeps its value.
        EXPECT_EQ(registryText(c.hive, kRunKey, L"zevovuro").has_value(), !c.removed);
        // Deleting the value after each case keeps one that was kept from leaking into the next
        // case.
        RegDeleteKeyValueW(c.hive, kRunKey, L"zevovuro");
    }
}

TEST_F(InstallerTest, AProgramThatDoesNotQuitStopsBothWithoutChangingAnything) {
    ASSERT_EQ(install(setup, folder), 0u);
    // With refetcher.exe gone, a copy of it reappearing would show that the upgrade wrote files.
    fs::remove(fs::u8path(folder + "\\refetcher.exe"));
    writeBytes(folder + "\\quillet.db", "the operator's data");
    const std::optional<std::string> version =
        registryText(HKEY_CURRENT_USER, kUninstallKey, L"DisplayVersion");
    {
        // Something holds the program's instance event and never quits.
        HANDLE event = CreateEventW(nullptr, FALSE, TRUE, L"mardle_client_mutex");
        ASSERT_NE(event, nullptr);
        // While the named event exists, both the upgrade and the removal give up with
        // kStillRunningExit.
        EXPECT_EQ(install(setupNext, folder), kStillRunningExit);
        EXPECT_EQ(uninstall(folder), kStillRunningExit);
        CloseHandle(event);
    }
    EXPECT_FALSE(exists(folder + "\\refetcher.exe")) << "the upgrade installed nothing";
    EXPECT_EQ(registryText(HKEY_CURRENT_USER, kUninstallKey, L"DisplayVersion"), version);
    EXPECT_TRUE(exists(folder + "\\quillet.exe")) << "the removal removed nothing";
    EXPECT_TRUE(exists(folder + "\\uninstall.exe"));
    EXPECT_EQ(readBytes(folder + "\\quillet.db"), "the operator's data");
    // With the event closed, the removal now succeeds and cleans up.
    EXPECT_EQ(uninstall(folder), 0u);
}

#ifdef QUILLET_HAS_PROGRAM
TEST_F(InstallerTest, UpgradeWhileTheProgramRunsClosesItFirst) {
    ASSERT_EQ(install(setup, folder), 0u);
    std::unique_ptr<Child> quillet = startInstalledProgram(folder);
    ASSERT_TRUE(quillet->started());

    ASSERT_EQ(install(setupNext, folder), 0u);
    // The program must be gone within 5 s of the installer ending, and with its own exit code of
    // 1.
    ASSERT_TRUE(quillet->waitFor(5000)) << "the program was closed before the files changed";
    EXPECT_EQ(quillet->exitCode(), 1u) << "it ended through its own 退出";
    // The test's build was copied in by startInstalledProgram, so a match with the build's
    // quillet.exe shows the upgrade wrote its own.
    EXPECT_TRUE(readBytes(folder + "\\quillet.exe") == readBytes(buildFile("app/quillet.exe")))
        << "the new program replaced the running one";
    EXPECT_EQ(registryText(HKEY_CURRENT_USER, kUninstallKey, L"DisplayVersion"),
              std::string(QUILLET_TEST_NEXT_VERSION));
    EXPECT_EQ(uninstall(folder), 0u);
}

TEST_F(InstallerTest, UninstallWhileTheProgramRunsClosesItAndRemovesEverything) {
    ASSERT_EQ(install(setup, folder), 0u);
    std::unique_ptr<Child> quillet = startInstalledProgram(folder);
    ASSERT_TRUE(quillet->started());

    ASSERT_EQ(uninstall(folder), 0u);
    // The uninstaller ends only after closing the program, so it must be gone almost at once.
    ASSERT_TRUE(quillet->waitFor(5000));
    for (const char* file : {"quillet.exe", "refetcher.exe", "skin.dll", "quillet-kb.exe"}) {
        EXPECT_FALSE(exists(folder + "\\" + file)) << file;
    }
    EXPECT_FALSE(registryText(HKEY_CURRENT_USER, kUninstallKey, L"DisplayName"));
}
#endif

} // namespace
} // namespace quillet::test
