// The update server's reply: grammar, case, first occurrences and the result codes.
#include "refetcher/reply.h"

#include <gtest/gtest.h>

namespace quillet::refetcher {
namespace {

// Passes literal reply texts to evaluateReply and checks the CheckOutcome it returns: the parsed
// md5, need, url and version fields, the numeric result and the message. It also checks
// needsDownload against each result and checks how requestAddress builds the query. No network or
// files are involved, so each case is simply a string and its expected outcome.
TEST(UpdateReply, ReadsEveryKeyInAnyOrderAndCase) {
    const CheckOutcome lower =
        evaluateReply("version=2.1.0.0\r\nurl=http://u.example/setup.exe\r\nneed=1\r\n"
                      "md5=0cc175b9c0f1b6a831c399e269772661\r\n");
    const CheckOutcome upper = evaluateReply(
        "MD5=0CC175B9C0F1B6A831C399E269772661\nNEED=1\nURL=HTTP://U.EXAMPLE/SETUP.EXE\n"
        "VERSION=2.1.0.0");
    for (const CheckOutcome& o : {lower, upper}) {
        EXPECT_EQ(o.result, 3);
        EXPECT_EQ(o.message, "");
        EXPECT_EQ(o.reply.md5, "0cc175b9c0f1b6a831c399e269772661");
        EXPECT_EQ(o.reply.url, "http://u.example/setup.exe");
        EXPECT_EQ(o.reply.version, "2.1.0.0");
        EXPECT_EQ(o.reply.need, 1);
    }
}

TEST(UpdateReply, ValuesEndWhereTheGrammarSays) {
    // In "need= 7x" the blank is skipped and digits are read up to the x, giving 7. "\ta b.exe "
    // loses its tab and blanks. The later md5= and url= lines are ignored, since the expected
    // values are the first ones.
    const CheckOutcome o = evaluateReply("md5=abc;def\nneed= 7x\nurl= http://u.example/\ta b.exe "
                                         "\r\nversion=1 2;3\nmd5=second\nurl=http://second/");
    EXPECT_EQ(o.reply.md5, "abc") << "md5 ends at ';'";
    EXPECT_EQ(o.reply.need, 7) << "need is read like atoi";
    EXPECT_EQ(o.reply.url, "http://u.example/ab.exe") << "blanks and tabs removed";
    EXPECT_EQ(o.reply.version, "1 2;3") << "version ends only at a line break";
    EXPECT_EQ(o.result, 3);
}

TEST(UpdateReply, NonAsciiBytesAreNotLowerCased) {
    // 0xC4 0xDA is GBK; a locale-dependent lower-casing could change such bytes.
    const CheckOutcome o = evaluateReply("md5=\xC4\xDA"
                                         "A\nneed=1\nurl=http://x/\xC4\xDA"
                                         "B");
    EXPECT_EQ(o.reply.md5, "\xC4\xDA"
                           "a");
    EXPECT_EQ(o.reply.url, "http://x/\xC4\xDA"
                           "b");
}

// These cases show the mapping: need 1 to 4 give results 3 to 6, and any other number, including
// negative or overflowing ones, gives 3. need=0 or a non-number means nothing to download. An
// address of only blanks and tabs counts as missing, and a missing md5= or need= makes the reply
// malformed.
TEST(UpdateReply, ResultCodes) {
    const struct {
        const char* reply;
        int result;
        const char* message;
    } cases[] = {
        {"md5=x\nneed=0\nurl=http://u/", kNothingToDownload, check_message::kNoDownloadNeeded},
        {"md5=x\nneed=abc\nurl=http://u/", kNothingToDownload, check_message::kNoDownloadNeeded},
        {"md5=x\nneed=1\nurl=http://u/", 3, ""},
        {"md5=x\nneed=2\nurl=http://u/", 4, ""},
        {"md5=x\nneed=3\nurl=http://u/", 5, ""},
        {"md5=x\nneed=4\nurl=http://u/", 6, ""},
        {"md5=x\nneed=5\nurl=http://u/", 3, ""},
        {"md5=x\nneed=-1\nurl=http://u/", 3, ""},
        {"md5=x\nneed=99999999999999999999\nurl=http://u/", 3, ""},
        {"md5=x\nneed=1\n", kCheckFailed, check_message::kNoDownloadLink},
        {"md5=x\nneed=2\nurl= \t \n", kCheckFailed, check_message::kNoDownloadLink},
        {"need=1\nurl=http://u/", kCheckFailed, check_message::kReplyMalformed},
        {"md5=x\nurl=http://u/", kCheckFailed, check_message::kReplyMalformed},
        {"", kCheckFailed, check_message::kReplyMalformed},
        {"<html>404 Not Found</html>", kCheckFailed, check_message::kReplyMalformed},
    };
    for (const auto& c : cases) {
        const CheckOutcome o = evaluateReply(c.reply);
        EXPECT_EQ(o.result, c.result) << c.reply;
        EXPECT_EQ(o.message, c.message) << c.reply;
        // needsDownload is true for every result from 3 up, so results 3 to 6 all lead to a
        // download.
        EXPECT_EQ(needsDownload(o.result), c.result >= 3) << c.reply;
    }
}

TEST(UpdateReply, RequestAddressCarriesTheCurrentVersion) {
    EXPECT_EQ(requestAddress("http://u.example/upgrade.jsp", "1.0.0.3"),
              "http://u.example/upgrade.jsp?version=1.0.0.3");
    // With no version, the query key is still sent, with an empty value.
    EXPECT_EQ(requestAddress("http://u.example/upgrade.jsp", ""),
              "http://u.example/upgrade.jsp?version=");
}

} // namespace
} // namespace quillet::refetcher
