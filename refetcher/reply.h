// The update server's reply: its plain-text grammar and the check result it leads to.
#pragma once

#include <string>
#include <string_view>

namespace quillet::refetcher {

// Check results: 1 failure, 2 nothing to download, 3 to 6 download needed (all alike).
constexpr int kCheckFailed = 1;
constexpr int kNothingToDownload = 2;
inline bool needsDownload(int result) {
    return result >= 3 && result <= 6;
}

// The texts kept with a check result (never shown to anyone).
namespace check_message {
inline constexpr const char* kStartedTwice = "程序流程有错！";
inline constexpr const char* kReplyDownloadFailed =
    "下载版本比较信息出错，原因：\r\n1, 检查网络链接\r\n2, 服务器繁忙";
inline constexpr const char* kReplyMissing = "比对文件不存在！";
inline constexpr const char* kReplyMalformed = "比对文件格式出错！";
inline constexpr const char* kNoDownloadLink = "无法获得下载链接。";
inline constexpr const char* kNoDownloadNeeded = "无需下载。";
} // namespace check_message

struct UpdateReply {
    std::string md5;     // expected digest, lower case
    int need = 0;        // 0: nothing to download
    std::string url;     // installer address, blanks and tabs removed
    std::string version; // read for information only
};

struct CheckOutcome {
    int result = kCheckFailed;
    std::string message; // empty when a download is needed
    UpdateReply reply;
};

// Lower-cases the whole reply (ASCII letters; other bytes stay as they are) and reads it:
// "md5=" up to CR, LF, ";" or the end; "need=" as a decimal number; "url=" up to CR or LF
// without blanks and tabs; "version=" up to CR or LF. The first occurrence of a key counts.
CheckOutcome evaluateReply(std::string_view reply);

// The request address: "%s?version=%s".
std::string requestAddress(std::string_view updateAddress, std::string_view currentVersion);

} // namespace quillet::refetcher
