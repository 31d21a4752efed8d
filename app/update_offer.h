// The start-up offer of the installer the updater left, and the start of the updater.
#pragma once

#include <string>
#include <string_view>

namespace quillet {

inline constexpr const char* kMessageCaption = "QuilletQQ客服辅助软件";
inline constexpr const char* kUpdatePrompt = "Quillet已有新版本,是否升级?";

// What the offer needs from the system. Paths are UTF-8.
class UpdateOfferHost {
public:
    virtual ~UpdateOfferHost() = default;
    // Directory of the running executable with its trailing backslash, or empty.
    virtual std::string programDirectory() = 0;
    virtual bool fileExists(const std::string& path) = 0;
    // false when the file has no version block.
    virtual bool fileVersionString(const std::string& path, std::string& out) = 0;
    // The running executable's version string; false when it has none.
    virtual bool runningVersionString(std::string& out) = 0;
    // Message box with Yes/No and the question icon, no owner; true on Yes.
    virtual bool askYesNo(const std::string& text, const std::string& caption) = 0;
    virtual bool runCommandLine(const std::string& commandLine, bool show, bool wait) = 0;
    // ShellExecute "open" of a file with parameters; the result is not needed.
    virtual void shellOpen(const std::string& file, const std::string& parameters, bool show) = 0;
};

// Compares dotted versions part by part (a missing part is 0, each part read like atoi);
// true only when the candidate is greater at the first position where they differ.
bool isNewerVersion(std::string_view candidate, std::string_view current);

// programDirectory + "data\setup.exe".
std::string localUpdatePackagePath(const std::string& programDirectory);

// "\"" + dir + "\data\setup.exe\" /D=" + dir: the package path quoted, the target directory
// not (the installer takes the rest of the line), two backslashes before "data".
std::string installerCommandLine(const std::string& programDirectory);

// When data\setup.exe is newer than the running program, asks the operator and on Yes
// starts the installer with a normal window and without waiting. True when the operator
// agreed: the caller then ends the process with exit code 0.
bool checkLocalUpdatePackage(UpdateOfferHost& host);

// The update address handed to the updater: the web server's base address + "/upgrade.jsp".
std::string updateUrl(std::string_view webBaseUrl);

// Starts refetcher.exe hidden with "/m0" glued to the update address; never waits for it.
void launchRefetcher(UpdateOfferHost& host, const std::string& updateAddress);

} // namespace quillet
