// Workbook fixtures for the spreadsheet tests: the committed files and packages built in memory.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>
#include <zlib.h>

namespace quillet::test {

// A committed workbook under tests/data/workbooks (made by tools/make_workbook_fixtures.sh).
inline std::string workbookFixture(const std::string& name) {
    // Joins QUILLET_TEST_DATA, which this header uses but does not define, with the workbooks
    // folder. The path is not checked for existence.
    return std::string(QUILLET_TEST_DATA) + "/workbooks/" + name;
}

// The table every form of kb_sample holds, heading row first: what a spreadsheet shows.
inline const std::vector<std::vector<std::string>> kSampleTable = {
    {"问题", "答案", "分类"},
    {"如何退货？", "7天内无理由退货，请联系客服。", "售后服务"},
    {"It's a 'quote'", "He said \"hi\" & <left>", "FAQ"},
    {"发货时间", "一般24小时内发货\n节假日顺延", "　faq "},
    {"没有分类的问题", "答案四", ""},
    {"客服电话", "13800138000", "售后服务"},
    {"价格", "3.14", "售后服务"},
    {"活动日期", "2024-01-05", "售后服务"},
    {"空答案", "", "售后\n服务"},
};

// A ZIP archive whose entries are stored without compression: enough to build small .xlsx
// packages that exercise what no office suite at hand writes.
inline std::string storedZip(const std::vector<std::pair<std::string, std::string>>& entries) {
    // out collects each entry's local record and data in order. directory collects the matching
    // central-directory records, which are appended only after the last entry because each one
    // needs its entry's offset in out.
    std::string out;
    std::string directory;
    // The ZIP format stores numbers little-endian. u16 appends the low byte first, and u32 writes
    // two u16 halves, low half first, so 0x12345678 becomes the bytes 78 56 34 12.
    const auto u16 = [](std::string& s, unsigned v) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>((v >> 8) & 0xFF);
    };
    const auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xFFFF);
        u16(s, v >> 16);
    };
    for (const auto& [name, data] : entries) {
        // crc32 starting from 0 gives the checksum of the whole entry. Sizes and offsets are cast
        // to 32 bits, so entries and the archive must stay under 4 GiB.
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto size = static_cast<std::uint32_t>(data.size());
        // Local record: version 20, no flags, method 0 (stored), zero time and date, the checksum,
        // then the same size twice because stored data is not compressed. The name length and an
        // empty extra field come last.
        u32(out, 0x04034b50);
        u16(out, 20); // version needed
        u16(out, 0);  // flags
        u16(out, 0);  // stored
        u32(out, 0);  // time, date
        u32(out, crc);
        u32(out, size);
        u32(out, size);
        u16(out, static_cast<unsigned>(name.size()));
        u16(out, 0);
        out += name;
        out += data;

        // Central-directory record: it repeats the local fields, adds zero comment, disk and
        // attribute fields, and gives the entry's offset in out so a reader can find its local
        // record.
        u32(directory, 0x02014b50);
        u16(directory, 20);
        u16(directory, 20);
        u16(directory, 0);
        u16(directory, 0);
        u32(directory, 0);
        u32(directory, crc);
        u32(directory, size);
        u32(directory, size);
        u16(directory, static_cast<unsigned>(name.size()));
        u16(directory, 0); // extra
        u16(directory, 0); // comment
        u16(directory, 0); // disk
        u16(directory, 0); // internal attributes
        u32(directory, 0); // external attributes
        u32(directory, offset);
        directory += name;
    }
    // The directory begins right after the last entry's data; its offset and size go into the end
    // record.
    const auto directoryOffset = static_cast<std::uint32_t>(out.size());
    out += directory;
    // End record: disk numbers 0, the entry count twice (this disk and total), the directory size
    // and offset, and an empty archive comment.
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<unsigned>(entries.size()));
    u16(out, static_cast<unsigned>(entries.size()));
    u32(out, static_cast<std::uint32_t>(directory.size()));
    u32(out, directoryOffset);
    u16(out, 0);
    return out;
}

// A minimal .xlsx package around one sheet's XML (and optional shared strings and styles).
inline std::string xlsxPackage(const std::string& sheetXml, const std::string& sharedStrings = {},
                               const std::string& styles = {}, bool date1904 = false) {
    // Every part is built with these two namespaces: the spreadsheet main namespace and the
    // office-document relationships namespace.
    const std::string ns = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The workbook's relationships start with the one sheet as rId1. The optional parts add their
    // own entries, and the closing tag is appended only once those are known.
    std::string workbookRels =
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"" +
        rel + "/worksheet\" Target=\"worksheets/sheet1.xml\"/>";
    // The package root points at xl/workbook.xml, which lists one sheet "S" bound to rId1 and, if
    // date1904 is set, flags the 1904 date system.
    std::vector<std::pair<std::string, std::string>> parts = {
        {"_rels/.rels",
         "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
         "<Relationship Id=\"rId1\" Type=\"" +
             rel +
             "/officeDocument\" Target=\"xl/workbook.xml\"/>"
             "</Relationships>"},
        {"xl/workbook.xml", "<workbook xmlns=\"" + ns + "\" xmlns:r=\"" + rel + "\">" +
                                (date1904 ? "<workbookPr date1904=\"1\"/>" : "") +
                                "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets>"
                                "</workbook>"},
        {"xl/worksheets/sheet1.xml",
         "<worksheet xmlns=\"" + ns + "\"><sheetData>" + sheetXml + "</sheetData></worksheet>"},
    };
    // The shared-strings target is absolute ("/xl/...") while the styles target is relative to
    // xl/, so a package with both holds one of each kind.
    if (!sharedStrings.empty()) {
        workbookRels += "<Relationship Id=\"rId2\" Type=\"" + rel +
                        "/sharedStrings\" Target=\"/xl/sharedStrings.xml\"/>";
        parts.push_back(
            {"xl/sharedStrings.xml", "<sst xmlns=\"" + ns + "\">" + sharedStrings + "</sst>"});
    }
    // An empty styles string means the package has no styles part at all.
    if (!styles.empty()) {
        workbookRels +=
            "<Relationship Id=\"rId3\" Type=\"" + rel + "/styles\" Target=\"styles.xml\"/>";
        parts.push_back(
            {"xl/styles.xml", "<styleSheet xmlns=\"" + ns + "\">" + styles + "</styleSheet>"});
    }
    // The relationships part is added last, after the optional parts have put their entries into
    // workbookRels.
    parts.push_back({"xl/_rels/workbook.xml.rels", workbookRels + "</Relationships>"});
    return storedZip(parts);
}

} // namespace quillet::test
