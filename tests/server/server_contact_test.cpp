// Server addresses, the client query and the machine id.
#include "server/server_contact.h"

#include <gtest/gtest.h>

namespace quillet {
namespace {

// Each address is webBaseUrl() or qqChatBaseUrl() followed by a fixed path. clientQuery pastes
// version, client id and disk id in that order with no escaping. A space or "&" inside a value
// therefore passes through as it is, and an empty value leaves its key followed by a bare "=".
TEST(ServerContact, ReportAddressCarriesTheQueryUnescaped) {
    EXPECT_EQ(usageReportUrl(clientQuery("1.2.3.4", "abc", "001A2B3C4D5E")),
              webBaseUrl() + "/log.do?clientver=1.2.3.4&clientid=abc&diskid=001A2B3C4D5E");
    EXPECT_EQ(clientQuery("2.0.0.0", "", "X"), "clientver=2.0.0.0&clientid=&diskid=X");
    EXPECT_EQ(clientQuery("1", "a b&c", ""), "clientver=1&clientid=a b&c&diskid=");
    EXPECT_EQ(welcomePageUrl("q=1"), webBaseUrl() + "/step1.jsp?q=1");
    EXPECT_EQ(updateCheckUrl(), webBaseUrl() + "/upgrade.jsp");
    EXPECT_EQ(qqChatUrl("10001"), qqChatBaseUrl() + "/msgrd?v=1&site=qq&menu=yes&uin=10001");
    // webBaseUrl() ends without a slash, so each path added to it starts with "/" and no "//" is
    // formed.
    EXPECT_EQ(webBaseUrl().back() == '/', false);
}

// The cases expect machineIdentifier to pick the adapter with the lowest nonzero index and write
// its first six bytes as upper-case hex. Shorter addresses are padded with zero bytes, and an
// empty list gives "".
TEST(ServerContact, MachineIdTakesTheAdapterOfLowestIndex) {
    const std::vector<unsigned char> a{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    const std::vector<unsigned char> b{0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
    const std::vector<unsigned char> c{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
    struct Case {
        std::vector<NetworkAdapter> adapters;
        const char* id;
    };
    // Worked case: among indexes 5, 2 and 4 the lowest is 2, which is adapter b, so the result is
    // "AABBCCDDEEFF". With indexes 0 and 9 the adapter at 9 wins, so an index of 0 is never chosen
    // over a real one.
    const Case cases[] = {
        {{}, ""},
        {{{7, a}}, "001A2B3C4D5E"},
        {{{7, a}, {3, b}}, "AABBCCDDEEFF"},
        {{{3, a}, {7, b}}, "001A2B3C4D5E"},
        {{{0, a}, {9, b}}, "AABBCCDDEEFF"}, // index 0 never blocks a later adapter
        {{{5, a}, {2, b}, {4, c}}, "AABBCCDDEEFF"},
        {{{5, c}}, "010203040506"}, // only the first six bytes
        {{{5, {0x01, 0x02}}}, "010200000000"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(machineIdentifier(c.adapters), c.id);
    }
}

} // namespace
} // namespace quillet
