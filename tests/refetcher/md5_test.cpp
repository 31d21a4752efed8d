// MD5 against the RFC 1321 test suite and around the 64-byte block and padding boundaries.
#include "refetcher/md5.h"

#include <gtest/gtest.h>

namespace quillet::refetcher {
namespace {

std::string pattern(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) % 256);
    }
    return bytes;
}

TEST(Md5, MatchesTheRfcTestSuite) {
    const struct {
        const char* message;
        const char* digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"1234567890123456789012345678901234567890123456789012345678901234567890123456789"
         "0",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(md5Hex(c.message), c.digest) << '"' << c.message << '"';
    }
}

// Lengths where the padding needs one block or two, and a message of many blocks
// (digests from an independent implementation).
TEST(Md5, PadsCorrectlyAroundBlockBoundaries) {
    const struct {
        std::size_t length;
        const char* digest;
    } cases[] = {
        {55, "52c0e574e1198de5fe3f8f11440dcb1b"},  {56, "46c9907fc908ee68b1e7b8e71286a518"},
        {57, "1c805dd236c35cab25fcb1bc73802c51"},  {63, "a62f6d59e837867693f042f5b8f5a236"},
        {64, "7160b8fb5e9e4023d549c3971fbaeead"},  {65, "70bd662e7aefbda85a0f7244167b7897"},
        {119, "e84905d4214f4d1ca56c2cdcc152b143"}, {120, "e3eb5a6c8669ea01a8c185b8abc8a5dc"},
        {128, "10b2da1a82f16d99a81a7203fe9f02cb"}, {1000003, "1842c03d6faeb87aee097c047ead698b"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(md5Hex(pattern(c.length)), c.digest) << c.length << " bytes";
    }
}

TEST(Md5, PiecesFedInAnySizesGiveTheSameDigest) {
    const std::string message = pattern(1000);
    const std::string whole = md5Hex(message);
    for (const std::size_t piece : {1u, 3u, 63u, 64u, 65u, 127u, 500u}) {
        Md5 md5;
        for (std::size_t at = 0; at < message.size(); at += piece) {
            const std::string_view part = std::string_view(message).substr(at, piece);
            md5.update(part.data(), part.size());
        }
        EXPECT_EQ(toHex(md5.finish()), whole) << "pieces of " << piece;
    }
}

} // namespace
} // namespace quillet::refetcher
