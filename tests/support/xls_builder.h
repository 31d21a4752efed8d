// Builds small Excel 97-2003 workbooks byte by byte: BIFF8 records in a compound file. Tests
// use it for what an office suite will not save on demand (long strings split over CONTINUE
// records, damaged structures), and the fuzzing seeds start from it.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace quillet::test::xls {

// Writes the low 16 bits little-endian, so a wider value is cut: put16(s, 0x12345) appends 0x45,
// 0x23.
inline void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
inline void put32(std::string& s, std::uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}
// The double's IEEE bits are copied and written as two little-endian words, low word first.
inline void putDouble(std::string& s, double d) {
    std::uint64_t bits;
    std::memcpy(&bits, &d, sizeof bits);
    put32(s, static_cast<std::uint32_t>(bits));
    put32(s, static_cast<std::uint32_t>(bits >> 32));
}
// Overwrites four bytes in place, little-endian; `s` must already reach at + 4.
inline void set32(std::string& s, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) {
        s[at + k] = static_cast<char>((v >> (8 * k)) & 0xFF);
    }
}

// Every record is a 4-byte header (id, body length) followed by the body; eof() is thus a bare
// 4-byte record.
inline std::string record(std::uint16_t id, const std::string& body) {
    std::string r;
    put16(r, id);
    put16(r, static_cast<std::uint32_t>(body.size()));
    return r + body;
}

// The characters of a UTF-16 text: one byte each when all fit (option 0), else two (option 1).
inline std::string chars(const std::u16string& text, bool& wide) {
    // The text is narrow only if no code unit exceeds 0xFF: u"abc" gives 3 bytes, while a single
    // unit above 0xFF makes every unit take 2.
    wide = false;
    for (const char16_t c : text) {
        wide = wide || c > 0xFF;
    }
    std::string out;
    for (const char16_t c : text) {
        if (wide) {
            put16(out, c);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// An XLUnicodeString: 16-bit count, option byte, characters.
inline std::string unicodeString(const std::u16string& text) {
    bool wide;
    const std::string c = chars(text, wide);
    std::string s;
    // The count is in characters, not bytes, so a wide text of 3 characters still writes 3.
    put16(s, static_cast<std::uint32_t>(text.size()));
    s += static_cast<char>(wide ? 1 : 0);
    return s + c;
}

// A 16-byte body: a version word, the substream type (callers pass 0x0005 for globals, 0x0010 for
// a worksheet, 0x0020 for a chart), two build words and two 32-bit fields.
inline std::string bof(std::uint16_t type) {
    std::string b;
    put16(b, 0x0600);
    put16(b, type);
    put16(b, 0x0DBB);
    put16(b, 0x07CC);
    put32(b, 0);
    put32(b, 0x0006);
    return record(0x0809, b);
}
inline std::string eof() {
    return record(0x000A, {});
}

// The 6 bytes every cell record starts with: row, column, format index.
inline std::string cellHead(int row, int column, int xf) {
    std::string b;
    put16(b, row);
    put16(b, column);
    put16(b, xf);
    return b;
}
inline std::string label(int row, int column, const std::u16string& text) {
    return record(0x0204, cellHead(row, column, 0) + unicodeString(text));
}
inline std::string labelSst(int row, int column, std::uint32_t index, int xf = 0) {
    std::string b = cellHead(row, column, xf);
    put32(b, index);
    return record(0x00FD, b);
}
inline std::string number(int row, int column, double value, int xf = 0) {
    std::string b = cellHead(row, column, xf);
    putDouble(b, value);
    return record(0x0203, b);
}
inline std::string rk(int row, int column, std::uint32_t value, int xf = 0) {
    std::string b = cellHead(row, column, xf);
    put32(b, value);
    return record(0x027E, b);
}
// The body ends with the last column, first + count − 1: first 2 with three values gives 4.
inline std::string mulRk(int row, int first, const std::vector<std::pair<int, std::uint32_t>>& v) {
    std::string b;
    put16(b, row);
    put16(b, first);
    for (const auto& [xf, value] : v) {
        put16(b, xf);
        put32(b, value);
    }
    put16(b, first + static_cast<int>(v.size()) - 1);
    return record(0x00BD, b);
}
// A formula with a cached number, or (text = true) a text result that a STRING record holds.
inline std::string formula(int row, int column, double value, int xf = 0) {
    // After the cached value come a zero flags word, four zero bytes, and a token length of 3 with
    // its three token bytes.
    std::string b = cellHead(row, column, xf);
    putDouble(b, value);
    put16(b, 0);
    put32(b, 0);
    put16(b, 3); // formula: 3 bytes
    b += std::string("\x1E\x01\x00", 3);
    return record(0x0006, b);
}
// The eight result bytes hold `kind`, a zero, `value`, three zeros and 0xFFFF, in place of a
// double; the formula part that follows is empty.
inline std::string formulaSpecial(int row, int column, int kind, int value) {
    std::string b = cellHead(row, column, 0);
    b += static_cast<char>(kind);
    b += '\0';
    b += static_cast<char>(value);
    b += std::string(3, '\0');
    put16(b, 0xFFFF);
    put16(b, 0);
    put32(b, 0);
    put16(b, 0);
    return record(0x0006, b);
}
inline std::string stringResult(const std::u16string& text) {
    return record(0x0207, unicodeString(text));
}
inline std::string boolErr(int row, int column, int value, bool error) {
    std::string b = cellHead(row, column, 0);
    b += static_cast<char>(value);
    b += static_cast<char>(error ? 1 : 0);
    return record(0x0205, b);
}
inline std::string format(int id, const std::u16string& code) {
    std::string b;
    put16(b, id);
    return record(0x041E, b + unicodeString(code));
}
// A 20-byte body: font 0, the format id, and 16 zero bytes.
inline std::string xf(int formatId) {
    std::string b;
    put16(b, 0);
    put16(b, formatId);
    b += std::string(16, '\0');
    return record(0x00E0, b);
}

// The shared strings, split into records of at most `maxBody` bytes the way Excel splits
// them: a string's characters continue in the next record after a new option byte.
inline std::string sst(const std::vector<std::u16string>& strings, std::size_t maxBody = 8224) {
    // The first body opens with two 32-bit counts, both the number of strings.
    std::vector<std::string> bodies(1);
    put32(bodies[0], static_cast<std::uint32_t>(strings.size()));
    put32(bodies[0], static_cast<std::uint32_t>(strings.size()));
    for (const std::u16string& text : strings) {
        bool wide;
        // Only the width is wanted here; the characters are written one by one below so that they
        // can be split.
        chars(text, wide);
        const std::size_t unit = wide ? 2 : 1;
        // A string's count, option byte and first character must fit together, so its header never
        // ends a record.
        if (bodies.back().size() + 3 + unit > maxBody) {
            bodies.emplace_back();
        }
        put16(bodies.back(), static_cast<std::uint32_t>(text.size()));
        bodies.back() += static_cast<char>(wide ? 1 : 0);
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (bodies.back().size() + unit > maxBody) {
                // Each continuation record restarts with the option byte. With maxBody 20 and one
                // narrow 16-character string, the first body holds 8 + 3 + 9 bytes and the next
                // holds 1 + 7.
                bodies.emplace_back(1, static_cast<char>(wide ? 1 : 0));
            }
            if (wide) {
                put16(bodies.back(), text[i]);
            } else {
                bodies.back() += static_cast<char>(text[i]);
            }
        }
    }
    // The first body goes out under the shared-strings id and every later one under the
    // continuation id.
    std::string out = record(0x00FC, bodies[0]);
    for (std::size_t i = 1; i < bodies.size(); ++i) {
        out += record(0x003C, bodies[i]);
    }
    return out;
}

// One sheet's name, type and cell records, as workbookStream lays them out.
struct Sheet {
    std::u16string name;
    std::string cells; // the records between the sheet's BOF and EOF
    int type = 0;      // 0 worksheet, 2 chart
};

// The workbook stream: globals (with `globals` records added after the formats) and sheets,
// whose substreams are written in `streamOrder` (default: as listed).
inline std::string workbookStream(const std::vector<Sheet>& sheets, const std::string& globals = {},
                                  std::vector<std::size_t> streamOrder = {}) {
    if (streamOrder.empty()) {
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            streamOrder.push_back(i);
        }
    }
    std::string head = bof(0x0005) + globals;
    std::vector<std::size_t> offsetAt;
    for (const Sheet& s : sheets) {
        // The first four bytes are the sheet's stream offset, written as zero and patched once the
        // sheet's position is known; then come a zero byte, the type, the name length and the
        // option byte.
        std::string b(4, '\0');
        b += '\0';
        b += static_cast<char>(s.type);
        bool wide;
        const std::string c = chars(s.name, wide);
        b += static_cast<char>(s.name.size());
        b += static_cast<char>(wide ? 1 : 0);
        b += c;
        // The offset sits right after the 4-byte record header, at head.size() + 4.
        offsetAt.push_back(head.size() + 4);
        head += record(0x0085, b);
    }
    head += eof();
    std::string stream = head;
    for (const std::size_t i : streamOrder) {
        // Each sheet's offset is patched with the position of its BOF as written, so any order in
        // streamOrder still gives right offsets; a sheet left out of it keeps offset 0.
        set32(stream, offsetAt[i], static_cast<std::uint32_t>(stream.size()));
        stream += bof(sheets[i].type == 2 ? 0x0020 : 0x0010) + sheets[i].cells + eof();
    }
    return stream;
}

// A version 3 compound file (512-byte sectors) holding the given streams in the root storage.
// Streams under 4096 bytes are padded to that size so that they live in regular sectors,
// except when `miniStream` is set: then they go to the mini stream as writers put them.
inline std::string compoundFile(const std::vector<std::pair<std::u16string, std::string>>& streams,
                                bool miniStream = false) {
    constexpr std::uint32_t kEnd = 0xFFFFFFFE;
    constexpr std::uint32_t kFree = 0xFFFFFFFF;
    constexpr std::uint32_t kFatSector = 0xFFFFFFFD;
    std::vector<std::string> data;
    std::string mini;
    std::vector<std::uint32_t> miniFat;
    std::vector<std::uint32_t> miniStart;
    for (const auto& s : streams) {
        std::string d = s.second;
        // Streams under 4096 bytes are cut into 64-byte mini sectors chained in the mini FAT: a
        // 150-byte stream starting at mini sector 0 takes three, linked 1, 2, end.
        if (miniStream && d.size() < 4096) {
            miniStart.push_back(static_cast<std::uint32_t>(mini.size() / 64));
            const std::size_t n = (d.size() + 63) / 64;
            for (std::size_t k = 0; k < n; ++k) {
                miniFat.push_back(k + 1 < n ? miniStart.back() + static_cast<std::uint32_t>(k) + 1
                                            : kEnd);
            }
            d.resize(n * 64, '\0');
            mini += d;
            // An empty entry in `data` keeps the indexes of `data` in step with `streams`.
            data.emplace_back();
        } else {
            miniStart.push_back(kEnd);
            if (d.size() < 4096) {
                // Padding to 4096 makes the stream's size reach the cutoff written in the header,
                // so readers look for it in regular sectors.
                d.resize(4096, '\0');
            }
            data.push_back(d);
        }
    }
    const auto sectorsOf = [](std::size_t bytes) { return (bytes + 511) / 512; };
    // The count covers the directory's one sector, the mini stream, the mini FAT and the regular
    // streams, but not the FAT itself.
    std::size_t content = 1 + sectorsOf(mini.size()) + sectorsOf(miniFat.size() * 4); // + dir
    for (const std::string& d : data) {
        content += sectorsOf(d.size());
    }
    std::size_t fatSectors = 1;
    // Each 512-byte FAT sector holds 128 entries and must also map itself: with 10 content sectors
    // one FAT sector suffices (128 ≥ 11), while 128 content sectors need two.
    while (fatSectors * 128 < content + fatSectors) {
        ++fatSectors;
    }
    std::vector<std::uint32_t> fat(fatSectors * 128, kFree);
    std::uint32_t next = 0;
    for (std::size_t i = 0; i < fatSectors; ++i) {
        // The FAT sectors take sector numbers 0 to fatSectors − 1, right after the 512-byte
        // header, so `body` begins at sector fatSectors.
        fat[next++] = kFatSector;
    }
    std::string body;
    // Appends whole sectors and chains them in the FAT; empty bytes take no sector and return the
    // end mark.
    const auto place = [&](const std::string& bytes) -> std::uint32_t {
        const std::size_t n = sectorsOf(bytes.size());
        if (n == 0) {
            return kEnd;
        }
        const std::uint32_t first = next;
        for (std::size_t k = 0; k < n; ++k, ++next) {
            fat[next] = k + 1 < n ? next + 1 : kEnd;
        }
        std::string padded = bytes;
        padded.resize(n * 512, '\0');
        body += padded;
        return first;
    };
    // Directory: the root, then one entry per stream, linked as right siblings.
    std::string dir;
    const auto entry = [&](const std::u16string& name, int type, std::uint32_t right,
                           std::uint32_t child, std::uint32_t start, std::uint32_t size) {
        // Each entry is 128 bytes: a 64-byte UTF-16 name, its byte length counting the terminator,
        // the type, the colour, the left, right and child links, zeros up to 116, then start, size
        // and a zero high size.
        std::string e;
        for (const char16_t c : name) {
            put16(e, c);
        }
        e.resize(64, '\0');
        put16(e, static_cast<std::uint32_t>((name.size() + 1) * 2));
        e += static_cast<char>(type);
        e += '\1'; // black
        put32(e, kFree);
        put32(e, right);
        put32(e, child);
        e.resize(116, '\0');
        put32(e, start);
        put32(e, size);
        put32(e, 0);
        dir += e;
    };
    std::string miniFatBytes;
    for (const std::uint32_t v : miniFat) {
        put32(miniFatBytes, v);
    }
    // A blank sector reserves the directory's place first, because its entries need the start
    // sectors that are only known after placing.
    const std::uint32_t dirStart = place(std::string(512, '\0')); // filled below
    const std::uint32_t miniStreamStart = place(mini);
    const std::uint32_t miniFatStart = place(miniFatBytes);
    std::vector<std::uint32_t> starts;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        starts.push_back(miniStart[i] != kEnd ? miniStart[i] : place(data[i]));
    }
    // The root's start and size describe the mini stream; its child is entry 1, and each stream
    // links to the next as its right sibling.
    entry(u"Root Entry", 5, kFree, streams.empty() ? kFree : 1, miniStreamStart,
          static_cast<std::uint32_t>(mini.size()));
    for (std::size_t i = 0; i < streams.size(); ++i) {
        entry(streams[i].first, 2,
              i + 1 < streams.size() ? static_cast<std::uint32_t>(i + 2) : kFree, kFree, starts[i],
              static_cast<std::uint32_t>(miniStart[i] != kEnd ? streams[i].second.size()
                                                              : data[i].size()));
    }
    dir.resize(512, '\0'); // room for 4 entries, enough for the tests
    for (std::size_t k = 0; k < 4; ++k) {
        // Slots still all zero become unused entries whose three links are all free.
        if (k * 128 + 128 <= dir.size() && dir.compare(k * 128, 128, std::string(128, '\0')) == 0) {
            dir[k * 128 + 66] = 0; // unused
            set32(dir, k * 128 + 68, kFree);
            set32(dir, k * 128 + 72, kFree);
            set32(dir, k * 128 + 76, kFree);
        }
    }
    // Sector n lies at (n − fatSectors) × 512 in `body`, since the FAT sectors come before it.
    body.replace((dirStart - fatSectors) * 512, 512, dir);

    // The header fields written below make 512 bytes in all, one sector, with the FAT sector
    // numbers listed at the end.
    std::string header("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
    header.resize(0x18, '\0');
    put16(header, 0x003E);
    put16(header, 3);
    put16(header, 0xFFFE);
    put16(header, 9);
    put16(header, 6);
    header.resize(0x2C, '\0');
    put32(header, static_cast<std::uint32_t>(fatSectors));
    put32(header, dirStart);
    put32(header, 0);
    // 4096 is the mini stream cutoff that compoundFile pads against.
    put32(header, 4096);
    put32(header, miniFatStart);
    put32(header, static_cast<std::uint32_t>(sectorsOf(miniFatBytes.size())));
    put32(header, kEnd);
    put32(header, 0);
    for (std::size_t i = 0; i < 109; ++i) {
        put32(header, i < fatSectors ? static_cast<std::uint32_t>(i) : kFree);
    }
    std::string fatBytes;
    for (const std::uint32_t v : fat) {
        put32(fatBytes, v);
    }
    return header + fatBytes + body;
}

// A workbook file with one worksheet holding `cells` (records), `globals` added to the globals.
inline std::string workbook(const std::string& cells, const std::string& globals = {}) {
    // Always goes to regular sectors, since miniStream is left false.
    return compoundFile({{u"Workbook", workbookStream({{u"Sheet1", cells}}, globals)}});
}

} // namespace quillet::test::xls
