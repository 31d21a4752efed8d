// Server addresses, the client query and the machine id rule.
#include "server/server_contact.h"

#include <cstdio>
#include <cstdlib>

#ifndef QUILLET_WEB_BASE_URL
#define QUILLET_WEB_BASE_URL "http://www.quillet.invalid"
#endif
#ifndef QUILLET_QQ_CHAT_BASE_URL
#define QUILLET_QQ_CHAT_BASE_URL "http://wpa.qq.com"
#endif

namespace quillet {

const std::string& webBaseUrl() {
    // Built once, on the first call; later calls return the same string, so the environment is
    // read only at that first call.
    static const std::string url = [] {
#ifdef QUILLET_WEB_BASE_URL_FROM_ENVIRONMENT
        // Only the start-up tests' build reads the address from its environment, so that it
        // reports to the local test server.
        if (const char* fromEnvironment = std::getenv("QUILLET_WEB_BASE_URL")) {
            // An empty variable is treated as unset and falls back to the built-in address.
            if (*fromEnvironment) {
                return std::string(fromEnvironment);
            }
        }
#endif
        return std::string(QUILLET_WEB_BASE_URL);
    }();
    return url;
}

const std::string& qqChatBaseUrl() {
    static const std::string url = QUILLET_QQ_CHAT_BASE_URL;
    return url;
}

std::string clientQuery(const std::string& clientVersion, const std::string& clientId,
                        const std::string& machineId) {
    // Values are joined without escaping, e.g. ("2.1", "7", "00AA11BB22CC") gives
    // "clientver=2.1&clientid=7&diskid=00AA11BB22CC".
    return "clientver=" + clientVersion + "&clientid=" + clientId + "&diskid=" + machineId;
}

std::string usageReportUrl(const std::string& query) {
    return webBaseUrl() + "/log.do?" + query;
}
std::string welcomePageUrl(const std::string& query) {
    return webBaseUrl() + "/step1.jsp?" + query;
}
std::string updateCheckUrl() {
    return webBaseUrl() + "/upgrade.jsp";
}
std::string feedbackPageUrl() {
    return webBaseUrl() + "/suggest";
}
std::string helpPageUrl() {
    return webBaseUrl() + "/help.html";
}
std::string toolsSearchUrl() {
    return webBaseUrl() + "/toolssearch";
}
std::string importTemplateUrl() {
    return webBaseUrl() + "/template.xls";
}

std::string qqChatUrl(const std::string& qqNumber) {
    return qqChatBaseUrl() + "/msgrd?v=1&site=qq&menu=yes&uin=" + qqNumber;
}

std::string machineIdentifier(const std::vector<NetworkAdapter>& adapters) {
    const NetworkAdapter* taken = nullptr;
    for (const NetworkAdapter& adapter : adapters) {
        // Indices 3, 1, 2 end with the adapter of index 1 (3 is taken first, 1 is smaller, 2 is
        // not); indices 0, 5 end with 5, since a taken index 0 yields to the next adapter.
        if (!taken || taken->index == 0 || adapter.index < taken->index) {
            taken = &adapter;
        }
    }
    if (!taken) {
        return {};
    }
    std::string id;
    for (std::size_t i = 0; i < 6; ++i) {
        char hex[3];
        // Missing bytes of a short address print as "00" and bytes past the sixth are ignored, so
        // any adapter yields exactly twelve characters.
        std::snprintf(hex, sizeof hex, "%02X", i < taken->address.size() ? taken->address[i] : 0);
        id += hex;
    }
    return id;
}

} // namespace quillet
