// The addresses the program asks of the vendor's web server and QQ's chat service, and the
// client identity it reports.
#pragma once

#include <string>
#include <vector>

namespace quillet {

// Build-time configuration (see server/CMakeLists.txt): scheme and host, no trailing slash.
const std::string& webBaseUrl();
const std::string& qqChatBaseUrl();

// "clientver=" + version + "&clientid=" + id + "&diskid=" + machine id, values as they are.
std::string clientQuery(const std::string& clientVersion, const std::string& clientId,
                        const std::string& machineId);

std::string usageReportUrl(const std::string& query); // base + "/log.do?" + query
std::string welcomePageUrl(const std::string& query); // base + "/step1.jsp?" + query
std::string updateCheckUrl();                         // base + "/upgrade.jsp"
std::string feedbackPageUrl();                        // base + "/suggest"
std::string helpPageUrl();                            // base + "/help.html"
std::string toolsSearchUrl();                         // base + "/toolssearch"
std::string importTemplateUrl();                      // base + "/template.xls"
// QQ's web chat launch for a QQ number.
std::string qqChatUrl(const std::string& qqNumber);

// One network adapter as the system lists it.
struct NetworkAdapter {
    unsigned index = 0;
    std::vector<unsigned char> address;
};

// The machine id: the first adapter, replaced by any later one whose index is smaller than
// the one taken so far (one taken with index 0 is replaced by the next), formatted as twelve
// upper-case hex digits of its first six address bytes; empty without adapters.
std::string machineIdentifier(const std::vector<NetworkAdapter>& adapters);

} // namespace quillet
