// The start-up offer of a waiting installer: version comparison, the prompt, the command line.
#include "app/update_offer.h"

#include <gtest/gtest.h>
#include <map>
#include <vector>

namespace quillet {
namespace {

TEST(IsNewerVersion, ComparesPartByPartWithMissingPartsAsZero) {
    const struct {
        const char* candidate;
        const char* current;
        bool newer;
    } cases[] = {
        {"2.0.1", "2.0.1.0", false},   {"2.0.1.0", "2.0.1", false},
        {"2.0.10", "2.0.9.9", true},   {"2.0.9.9", "2.0.10", false},
        {"3", "2.9.9.9", true},        {"2.9.9.9", "3", false},
        {"1.0.0.0", "1.0.0.0", false}, {"1.0.0.1", "1.0.0.0", true},
        {"10.0", "9.99", true},        {"2..1", "2.0.0", true},
        {"", "0.0.0.0", false},        {"0.0.0.1", "", true},
        {"2.1beta", "2.0.9", true},    {"2.x", "2.0.1", false},
        {" 3.0", "2.0", true},         {"99999999999", "2147483647", false},
    };
    // The streamed pair names the failing row, since all cases share one loop.
    for (const auto& c : cases) {
        EXPECT_EQ(isNewerVersion(c.candidate, c.current), c.newer)
            << '"' << c.candidate << "\" vs \"" << c.current << '"';
    }
}

// The package path is quoted because the program directory may hold spaces, while the text after
// /D= is left bare up to the end of the line; the quoted part is the directory with
// "\data\setup.exe" appended.
TEST(InstallerCommandLine, QuotesThePackageButNotTheTargetDirectory) {
    EXPECT_EQ(installerCommandLine("C:\\Program Files\\Quillet\\"),
              "\"C:\\Program Files\\Quillet\\\\data\\setup.exe\" /D=C:\\Program Files\\Quillet\\");
    EXPECT_EQ(localUpdatePackagePath("C:\\Q\\"), "C:\\Q\\data\\setup.exe");
    EXPECT_EQ(updateUrl("http://www.example.com"), "http://www.example.com/upgrade.jsp");
}

// Stands in for the platform: files exist when they are keys of versions, the answer to every
// prompt is answerYes, and each prompt and each start is recorded as text so a test can compare
// whole sequences.
class FakeHost : public UpdateOfferHost {
public:
    std::string directory = "C:\\Users\\客服\\Quillet\\";
    // A key with an empty value is a file without a version block, so fileExists is true while
    // fileVersionString fails.
    std::map<std::string, std::string> versions; // existing files and their version ("" none)
    std::string running = "2.0.0.0";
    bool answerYes = true;
    std::vector<std::string> prompts;
    std::vector<std::string> started;

    std::string programDirectory() override { return directory; }
    bool fileExists(const std::string& path) override { return versions.count(path) > 0; }
    bool fileVersionString(const std::string& path, std::string& out) override {
        const auto it = versions.find(path);
        if (it == versions.end() || it->second.empty()) {
            return false;
        }
        out = it->second;
        return true;
    }
    // An empty running string plays a program without a version block: the call fails.
    bool runningVersionString(std::string& out) override {
        out = running;
        return !running.empty();
    }
    bool askYesNo(const std::string& text, const std::string& caption) override {
        // Recorded as caption|text, so one string checks both.
        prompts.push_back(caption + "|" + text);
        return answerYes;
    }
    bool runCommandLine(const std::string& commandLine, bool show, bool wait) override {
        // The show and wait flags are appended to the line so one comparison checks them with the
        // command.
        started.push_back(commandLine + (show ? "|show" : "|hide") + (wait ? "|wait" : "|nowait"));
        return true;
    }
    // Shell opens are kept in the same list as command lines, marked by the "open " prefix, so a
    // test sees the order of both kinds.
    void shellOpen(const std::string& file, const std::string& parameters, bool show) override {
        started.push_back("open " + file + " " + parameters + (show ? "|show" : "|hide"));
    }
};

TEST(CheckLocalUpdatePackage, OffersOnlyANewerPackageAndRunsItOnYes) {
    const std::string package = "C:\\Users\\客服\\Quillet\\data\\setup.exe";
    const std::string prompt = std::string("QuilletQQ客服辅助软件|Quillet已有新版本,是否升级?");
    const std::string run = "\"C:\\Users\\客服\\Quillet\\\\data\\setup.exe\" "
                            "/D=C:\\Users\\客服\\Quillet\\|show|nowait";
    const struct {
        const char* name;
        bool present;
        // With present set and an empty string here, the package exists but has no version, so no
        // offer is made.
        const char* packageVersion; // "" no version block
        const char* running;        // "" no version block
        bool yes;
        bool agreed;
        bool asked;
    } cases[] = {
        {"newer, Yes", true, "2.0.0.1", "2.0.0.0", true, true, true},
        {"newer, No", true, "2.0.0.1", "2.0.0.0", false, false, true},
        {"same version", true, "2.0.0", "2.0.0.0", true, false, false},
        {"older", true, "1.9.9.9", "2.0.0.0", true, false, false},
        {"no package", false, "", "2.0.0.0", true, false, false},
        {"package without version", true, "", "2.0.0.0", true, false, false},
        {"program without version", true, "2.0.0.1", "", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh host per case keeps the prompts and starts of earlier cases out of the
        // comparison.
        FakeHost host;
        if (c.present) {
            host.versions[package] = c.packageVersion;
        }
        host.running = c.running;
        host.answerYes = c.yes;

        EXPECT_EQ(checkLocalUpdatePackage(host), c.agreed);
        EXPECT_EQ(host.prompts,
                  c.asked ? std::vector<std::string>{prompt} : std::vector<std::string>{});
        EXPECT_EQ(host.started,
                  c.agreed ? std::vector<std::string>{run} : std::vector<std::string>{});
    }
}

// With an empty directory the package path would be the relative "data\setup.exe"; even though a
// file with a higher version is registered there, no offer is made and nothing is asked.
TEST(CheckLocalUpdatePackage, WithoutAProgramDirectoryNothingIsOffered) {
    FakeHost host;
    host.directory = "";
    host.versions["data\\setup.exe"] = "9.0.0.0";
    EXPECT_FALSE(checkLocalUpdatePackage(host));
    EXPECT_TRUE(host.prompts.empty());
}

// The updater is started through the shell, hidden, with the address directly after /m0 and no
// space between them.
TEST(LaunchRefetcher, StartsTheUpdaterHiddenWithTheAddressGluedToTheSwitch) {
    FakeHost host;
    host.directory = "C:\\Q\\";
    launchRefetcher(host, "http://www.example.com/upgrade.jsp");
    EXPECT_EQ(host.started, std::vector<std::string>{"open \"C:\\Q\\\\refetcher.exe\" "
                                                     "/m0http://www.example.com/upgrade.jsp|hide"});
}

} // namespace
} // namespace quillet
