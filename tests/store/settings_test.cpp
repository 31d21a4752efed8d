// Settings files: the sectioned format and the two files read and written beside the program.
#include "store/sdom_doc.h"
#include "store/user_settings.h"

#include "support/temp_dir.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace quillet {
namespace {

std::string valueOf(const SDOMDoc& doc, const char* section, const char* key) {
    std::string value;
    return doc.section(section).value(key, value) ? value : "<none>";
}

// Parses one document that mixes CRLF and LF endings, comment, blank and malformed lines, a
// repeated section header and escapes. Each lookup is then checked against the expected text.
TEST(SDOMDocFormat, ReadsSectionsEntriesAndEscapes) {
    SDOMDoc doc;
    ASSERT_TRUE(doc.parse("# comment\r\n"
                          "; another\n"
                          "\n"
                          "[USER]\r\n"
                          "showtoday = 0\r\n"
                          "\t key\t=v=w\n"
                          "key=second\n"
                          "esc=a^Jb^Mc^^d^x^\n"
                          "link=[target]\n"
                          "empty=\n"
                          "=no key\n"
                          "no equals sign\n"
                          "[]\n"
                          "[Other]\n"
                          "k=[]\n"
                          "[USER]\n"
                          "late=1"));
    struct Case {
        const char* section;
        const char* key;
        const char* value;
    };
    // USER holds "key" twice, and the expected "v=w" shows that the first occurrence wins over
    // "key=second".
    const Case cases[] = {
        {"USER", "showtoday", " 0"},     // blank before the value stays
        {"USER", "key", "v=w"},          // trimmed key, value after the first "="
        {"USER", "esc", "a\nb\rc^d^x^"}, // unknown escapes and a trailing caret stay
        {"USER", "empty", ""},
        {"USER", "link", "<none>"}, // link values are kept apart
        {"USER", "late", "1"},      // a repeated header continues the section
        {"Other", "k", "[]"},       // too short to be a link
        {"user", "key", "<none>"},  // names are case-sensitive
        {"USER", "KEY", "<none>"},
        {"Missing", "key", "<none>"},
    };
    // The streamed section and key name say which case failed when an expectation does not hold.
    for (const Case& c : cases) {
        EXPECT_EQ(valueOf(doc, c.section, c.key), c.value) << c.section << "/" << c.key;
    }
    std::string link;
    // link() returns the bracketed value without its brackets, so "[target]" gives "target", while
    // value() on the same key reports nothing.
    EXPECT_TRUE(doc.section("USER").link("link", link));
    EXPECT_EQ(link, "target");
    // A missing section converts to false, so callers can test for it before looking up entries.
    EXPECT_FALSE(doc.section("Missing"));
    EXPECT_TRUE(doc.defaultSection().value("key", link)); // the first section of the file
    EXPECT_EQ(link, "v=w");
}

// An entry line ahead of the first header fails the whole parse and prints one fixed message on
// stderr. It also leaves no section reachable, not even the USER section that follows.
TEST(SDOMDocFormat, EntryBeforeAnySectionIsAParseError) {
    SDOMDoc doc;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(doc.parse("# settings\nshowtoday=0\n[USER]\nshowtoday=0\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[SDOMDoc]: Parse Error.\n");
    EXPECT_FALSE(doc.section("USER"));
    // Lines that are not entries are fine before the first section.
    testing::internal::CaptureStderr();
    // "[]", a line without "=", and "=x" with its empty key are all skipped before the first
    // header instead of being taken as entries.
    EXPECT_TRUE(doc.parse("[]\nplain line\n=x\n[A]\nk=v\n"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(valueOf(doc, "A", "k"), "v");
}

// Each test gets a fresh temporary directory and a default UserSettings, whose showToday starts
// true, as the first save below shows.
class SettingsFiles : public ::testing::Test {
protected:
    test::TempDir dir;
    UserSettings settings;
};

// A missing or unusable conf.dat leaves showToday at true. Only a USER section whose showtoday
// value is exactly "0" turns it off, so " 0" and "00" keep it on.
TEST_F(SettingsFiles, ShowTodayFollowsConfDat) {
    struct Case {
        const char* content; // nullptr: no file
        bool showToday;
    };
    const Case cases[] = {
        {nullptr, true},
        {"[USER]\r\nshowtoday=0\r\n", false},
        {"[USER]\nshowtoday=1\n", true},
        {"[USER]\nshowtoday = 0\n", true}, // the value is " 0"
        {"showtoday=0\n", true},           // parse error
        {"[OTHER]\nshowtoday=0\n", true},
        {"[USER]\nshowtoday=00\n", true},
    };
    for (const Case& c : cases) {
        // All cases share one directory, so the no-file case must stay first, before any conf.dat
        // has been written.
        if (c.content) {
            test::writeBytes(dir.file("conf.dat"), c.content);
        }
        // A fresh UserSettings per case keeps one case's result from carrying into the next.
        UserSettings s;
        // Parse errors print to stderr, and capturing and discarding that output keeps the test
        // log quiet.
        testing::internal::CaptureStderr();
        s.loadUserSettings(dir.path());
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.showToday, c.showToday) << (c.content ? c.content : "(no file)");
    }
}

// A save writes only the USER section with showtoday, in CRLF form. Entries and sections added to
// the file by hand are gone after the next save, and the saved file loads back to the same flag.
TEST_F(SettingsFiles, SaveRewritesConfDatWholeAndReadsBack) {
    ASSERT_TRUE(settings.saveUserSettings(dir.path()));
    EXPECT_EQ(test::readBytes(dir.file("conf.dat")), "[USER]\r\nshowtoday=1\r\n");
    test::writeBytes(dir.file("conf.dat"), "[USER]\nshowtoday=1\nother=kept?\n[MORE]\nx=y\n");
    settings.showToday = false;
    ASSERT_TRUE(settings.saveUserSettings(dir.path()));
    EXPECT_EQ(test::readBytes(dir.file("conf.dat")), "[USER]\r\nshowtoday=0\r\n");
    UserSettings reread;
    reread.loadUserSettings(dir.path());
    EXPECT_FALSE(reread.showToday);
}

TEST_F(SettingsFiles, FailedSaveLeavesNothingBehind) {
    test::TempDir other;
    // Saving into a directory that does not exist returns false.
    EXPECT_FALSE(settings.saveUserSettings(other.file("gone") + "/"));
    // A conf.dat that cannot be replaced (here a folder of that name) fails the save, keeps
    // what is there and leaves no temporary file.
    std::filesystem::create_directory(std::filesystem::u8path(dir.file("conf.dat")));
    test::writeBytes(dir.file("conf.dat") + "/inside", "kept");
    EXPECT_FALSE(settings.saveUserSettings(dir.path()));
    EXPECT_EQ(test::readBytes(dir.file("conf.dat") + "/inside"), "kept");
    // Counting the directory's entries checks that only the conf.dat folder is left, so the failed
    // save put no temporary file beside it.
    int entries = 0;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::u8path(dir.path()))) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// loadClientId reports whether CLIENT/client was found. The value is unescaped and its code page
// 936 bytes become UTF-8 in clientId, which stays empty when nothing is found.
TEST_F(SettingsFiles, ClientIdComesFromClientDat) {
    struct Case {
        const char* content;
        bool found;
        std::string id;
    };
    const Case cases[] = {
        {nullptr, false, ""},
        {"[CLIENT]\r\nclient=AB12\r\n", true, "AB12"},
        {"[CLIENT]\nclient=x^My\n", true, "x\ry"},
        {"[CLIENT]\nclient=\xBF\xCD\xB7\xFE\n", true, "\xE5\xAE\xA2\xE6\x9C\x8D"}, // 936 bytes
        {"[OTHER]\nclient=AB12\n", false, ""},
        {"client=AB12\n", false, ""},
    };
    for (const Case& c : cases) {
        // Each case gets its own directory, so a missing-file case never sees a client.dat written
        // by an earlier case.
        test::TempDir here;
        if (c.content) {
            test::writeBytes(here.file("client.dat"), c.content);
        }
        UserSettings s;
        testing::internal::CaptureStderr();
        EXPECT_EQ(s.loadClientId(here.path()), c.found);
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.clientId, c.id);
    }
}

} // namespace
} // namespace quillet
