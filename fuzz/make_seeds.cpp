// Writes the generated part of the fuzzing seeds into <dir>/<target>/: workbooks built record
// by record (the record kinds the fixtures made by an office suite lack), settings files and
// update replies.
#include "support/xls_builder.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Returns false if the file cannot be opened (printing a message), on a short write, or if fclose
// fails. fclose runs even after a short write.
bool write(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

} // namespace

// Exits with 2 on wrong usage and 1 if any write fails. The && chains stop at the first failure,
// so later seeds are not written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_make_seeds <seed folder with one folder per target>\n");
        return 2;
    }
    const std::string dir = argv[1];
    namespace xls = quillet::test::xls;
    // Globals hold one custom number format, two XF records and a shared string table, one entry
    // of which is 300 characters long.
    const std::string globals = xls::format(164, u"yyyy/m/d") + xls::xf(0) + xls::xf(164) +
                                xls::sst({u"问题", u"答案", std::u16string(300, u'长')}, 200);
    // RK values are written already encoded; for example, 42 << 2 | 2 is 170.
    const std::string cells =
        xls::labelSst(0, 0, 0) + xls::labelSst(0, 1, 1) + xls::label(1, 0, u"标签") +
        xls::number(1, 1, 3.5, 1) + xls::rk(2, 0, 42 << 2 | 2) +
        xls::mulRk(3, 0, {{0, 1 << 2 | 2}, {1, 45296 << 2 | 2}}) + xls::formula(4, 0, 1.5) +
        xls::formulaSpecial(4, 1, 0, 0) + xls::stringResult(u"结果") +
        xls::formulaSpecial(4, 2, 1, 1) + xls::boolErr(5, 0, 1, false) + xls::labelSst(6, 0, 2);
    // Three sheets: the first has no cell records, and the other two share the same cells.
    const std::vector<xls::Sheet> sheets = {{u"图表", {}, 2}, {u"一", cells, 0}, {u"二", cells, 0}};
    bool ok = write(dir + "/xls/built_regular.xls",
                    xls::compoundFile({{u"Workbook", xls::workbookStream(sheets, globals)}})) &&
              write(dir + "/xls/built_mini.xls",
                    xls::compoundFile(
                        {{u"Workbook", xls::workbookStream(sheets, globals, {2, 1, 0})}}, true)) &&
              write(dir + "/xls/built_locked.xls",
                    xls::workbook(cells, xls::record(0x002F, std::string(54, '\1'))));

    // Seeds with CRLF and LF line endings, a caret escape, an entry outside any section, a
    // repeated section and an empty value.
    ok = ok &&
         write(dir + "/settings/conf.dat",
               "[Setting]\r\nWidth=300\r\nHeight=500\r\nSendMode=1\r\nLink=[Other]\r\n"
               "[Other]\r\nText=line^Jnext^^caret\r\n") &&
         write(dir + "/settings/client.dat", "[Client]\nServer=http://127.0.0.1/\nUser=客服\n") &&
         write(dir + "/settings/default.dat", "Key=Value\n[A]\n[A]\nB=\n");

    // Three replies: a complete CRLF reply, one with empty values and semicolon separators, and
    // one whose need value exceeds any 64-bit integer.
    ok = ok &&
         write(dir + "/update_reply/download.txt",
               "MD5=0123456789ABCDEF0123456789abcdef\r\nNeed=1\r\nUrl=http://127.0.0.1/a b.exe\r\n"
               "Version=2.0.1\r\n") &&
         write(dir + "/update_reply/none.txt", "md5=;need=0\nurl=\nversion=") &&
         write(dir + "/update_reply/bad.txt", "need=99999999999999999999\r\nmd5=x;");
    return ok ? 0 : 1;
}
