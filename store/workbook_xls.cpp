// Reader of Excel 97-2003 binary workbooks: the compound file that holds the workbook stream,
// and the BIFF8 (and BIFF5) records of the first worksheet's cells. Every length and offset a
// file states is checked in 64-bit arithmetic against what the file really holds, and nothing
// is allocated by what a file claims, only by what it contains.
#include "store/workbook_formats.h"

#include "platform/text.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <stdexcept>
#include <vector>

namespace quillet::workbook {

namespace {

// The format named in this reader's results; readXls reports Xlsx instead for an encrypted package
// and Unknown for a compound file with no workbook stream.
constexpr WorkbookFormat kFormat = WorkbookFormat::Xls;

// A structure of the file that does not hold together.
class Broken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every structural check in this reader ends here. The Broken it throws unwinds to readXls, which
// turns its message into a Damaged failure, so code in between never handles half-read structures.
[[noreturn]] void broken(const char* what) {
    throw Broken(what);
}

// Little-endian 16-bit field. Testing at > size first keeps size - at from wrapping; with size 10,
// offset 9 throws and offset 8 reads bytes 8 and 9.
std::uint16_t u16At(std::string_view bytes, std::uint64_t at) {
    if (at > bytes.size() || bytes.size() - at < 2) {
        broken("a field lies past the end of its structure");
    }
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::uint32_t u32At(std::string_view bytes, std::uint64_t at) {
    // Two bounds-checked 16-bit reads, low half first, so a 32-bit field needs all four bytes in
    // range; u64At pairs two 32-bit reads the same way.
    return u16At(bytes, at) | static_cast<std::uint32_t>(u16At(bytes, at + 2)) << 16;
}

std::uint64_t u64At(std::string_view bytes, std::uint64_t at) {
    return u32At(bytes, at) | static_cast<std::uint64_t>(u32At(bytes, at + 4)) << 32;
}

double f64At(std::string_view bytes, std::uint64_t at) {
    // The eight little-endian bytes are copied bit for bit into a double, the IEEE layout BIFF
    // uses for NUMBER and FORMULA values.
    const std::uint64_t bits = u64At(bytes, at);
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// ---------------------------------------------------------------- the compound file

constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
// With kEndOfChain, these mark table entries that are not sectors: free entries, and sibling or
// child links that lead nowhere; any value above kMaxRegularSector is such a marker.
constexpr std::uint32_t kFreeSector = 0xFFFFFFFF;
constexpr std::uint32_t kMaxRegularSector = 0xFFFFFFFA;
// The header lists the first 109 allocation sectors from 0x4C: 0x4C + 109 * 4 = 512, the end of
// the smallest header.
constexpr std::uint64_t kHeaderDifatEntries = 109;
// A 512-byte sector holds 4 directory entries, a 4096-byte one 32.
constexpr std::uint64_t kDirectoryEntrySize = 128;

// A compound file (a small FAT file system inside one file): the header, the sector
// allocation tables and the directory. Streams are read whole into memory; each is at most as
// large as the file.
class CompoundFile {
public:
    // One decoded directory slot: left and right link siblings within a storage, child links into
    // a storage's members, and start and size locate its stream.
    struct Entry {
        std::u16string name;
        unsigned type = 0; // 1 storage, 2 stream, 5 root
        std::uint32_t left = kFreeSector;
        std::uint32_t right = kFreeSector;
        std::uint32_t child = kFreeSector;
        std::uint32_t start = kEndOfChain;
        std::uint64_t size = 0;
    };

    // Parses the header, then the allocation table, directory and mini stream in that order, since
    // the directory chain runs through fat_ and the mini stream's place comes from the root entry.
    // Only a view is kept, so the bytes must outlive the object.
    explicit CompoundFile(std::string_view bytes) : bytes_(bytes) {
        if (bytes_.size() < 512) {
            broken("the compound file header is incomplete");
        }
        if (u16At(bytes_, 0x1C) != 0xFFFE) {
            broken("the compound file header has a wrong byte order mark");
        }
        // Shift 9 gives 512-byte sectors (version 3), 12 gives 4096-byte sectors (version 4).
        const unsigned shift = u16At(bytes_, 0x1E);
        if (shift != 9 && shift != 12) {
            broken("the compound file has an unknown sector size");
        }
        sectorSize_ = std::uint64_t(1) << shift;
        // Shift 6 means 64-byte mini sectors, the unit readChain uses for mini streams.
        if (u16At(bytes_, 0x20) != 6) {
            broken("the compound file has an unknown mini sector size");
        }
        // The header fills the first sector; sector n starts at (n + 1) * size. A last sector
        // cut short by the writer counts as a sector.
        sectorCount_ = bytes_.size() <= sectorSize_
                           ? 0
                           : (bytes_.size() - sectorSize_ + sectorSize_ - 1) / sectorSize_;
        // For the count above, a 1636-byte file with 512-byte sectors gives (1636 - 512 + 511) /
        // 512 = 3 sectors, the last 100 bytes long. Version 4 is known only by its sector size,
        // which decides how entry sizes are read.
        version4_ = shift == 12;
        // Streams smaller than this many bytes are stored in the mini stream.
        miniCutoff_ = u32At(bytes_, 0x38);
        readFat();
        readDirectory();
        readMiniStream();
    }

    // The stream of that name among the root storage's own children (not those of embedded
    // objects), compared without regard to ASCII letter case; null when there is none.
    const Entry* rootStream(std::u16string_view name) const {
        if (entries_.empty()) {
            return nullptr;
        }
        // The walk starts at the root's child and follows only left and right links, never child,
        // so only the root's direct members are searched, using a stack in place of recursion.
        std::vector<bool> seen(entries_.size(), false);
        std::vector<std::uint32_t> pending{entries_[0].child};
        while (!pending.empty()) {
            const std::uint32_t id = pending.back();
            pending.pop_back();
            if (id >= entries_.size() || seen[id]) {
                continue; // no sibling, or a loop in a damaged tree
            }
            seen[id] = true;
            const Entry& e = entries_[id];
            // Only stream entries match, but storages and unusable entries are still passed
            // through so their siblings get searched.
            if (e.type == 2 && sameName(e.name, name)) {
                return &e;
            }
            pending.push_back(e.left);
            pending.push_back(e.right);
        }
        return nullptr;
    }

    std::string read(const Entry& entry) const {
        // With a cutoff of 4096, a 4095-byte stream comes from mini sectors through miniFat_ and a
        // 4096-byte one from regular sectors through fat_.
        if (entry.size < miniCutoff_) {
            return readChain(entry.start, entry.size, true);
        }
        return readChain(entry.start, entry.size, false);
    }

private:
    static bool sameName(std::u16string_view a, std::u16string_view b) {
        if (a.size() != b.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a.size(); ++i) {
            char16_t x = a[i];
            char16_t y = b[i];
            // Only a to z fold onto A to Z; every other unit must match exactly.
            x = x >= u'a' && x <= u'z' ? static_cast<char16_t>(x - 32) : x;
            y = y >= u'a' && y <= u'z' ? static_cast<char16_t>(y - 32) : y;
            if (x != y) {
                return false;
            }
        }
        return true;
    }

    // The bytes of a regular sector present in the file (the last may be short).
    std::string_view sector(std::uint32_t id) const {
        // With id at most sectorCount_ - 1, (id + 1) * size stays below the file size, so the view
        // below is never empty.
        if (id >= sectorCount_) {
            broken("a sector number lies past the end of the file");
        }
        const std::uint64_t at = (static_cast<std::uint64_t>(id) + 1) * sectorSize_;
        const std::uint64_t n = std::min<std::uint64_t>(sectorSize_, bytes_.size() - at);
        return bytes_.substr(at, n);
    }

    // The sector numbers of a chain through a table, each visited once.
    static std::vector<std::uint32_t>
    chain(std::uint32_t start, const std::vector<std::uint32_t>& table, std::uint64_t maxLength) {
        // A chain starting at kEndOfChain returns empty without allocating seen. Any other marker
        // fails the table-size test, and seen is sized by the table, which the file's size bounds.
        std::vector<std::uint32_t> ids;
        std::vector<bool> seen;
        // table[id] is only read in the increment, after the body has checked id against the
        // table.
        for (std::uint32_t id = start; id != kEndOfChain; id = table[id]) {
            if (id >= table.size()) {
                broken("a sector chain leaves its allocation table");
            }
            if (seen.empty()) {
                seen.assign(table.size(), false);
            }
            if (seen[id]) {
                broken("a sector chain runs in a loop");
            }
            seen[id] = true;
            ids.push_back(id);
            // The walk stops once more than maxLength ids are gathered, so a chain far longer than
            // the stream needs is not followed to its end.
            if (ids.size() > maxLength) {
                break; // long enough for what is wanted
            }
        }
        return ids;
    }

    // `size` bytes of the chain from `start`: regular sectors of the file, or 64-byte mini
    // sectors of the mini stream.
    std::string readChain(std::uint32_t start, std::uint64_t size, bool mini) const {
        const std::vector<std::uint32_t>& table = mini ? miniFat_ : fat_;
        const std::uint64_t unit = mini ? 64 : sectorSize_;
        if (size == 0) {
            return {};
        }
        // Rounded up: a 5000-byte stream in 512-byte sectors needs 10 sectors, the last giving
        // 5000 - 9 * 512 = 392 bytes.
        const std::uint64_t needed = (size + unit - 1) / unit;
        const std::vector<std::uint32_t> ids = chain(start, table, needed);
        if (ids.size() < needed) {
            broken("a stream is longer than its sectors");
        }
        std::string out;
        out.reserve(static_cast<std::size_t>(size)); // at most the file's size: ids fit in it
        for (std::uint64_t k = 0; k < needed; ++k) {
            std::string_view piece;
            if (!mini) {
                piece = sector(ids[k]);
            } else {
                // Mini sector n lies at n * 64 within the mini stream, which readMiniStream
                // assembled whole.
                const std::uint64_t at = static_cast<std::uint64_t>(ids[k]) * unit;
                if (at >= miniStream_.size()) {
                    broken("a mini sector lies past the end of the mini stream");
                }
                piece = std::string_view(miniStream_)
                            .substr(at, std::min<std::uint64_t>(unit, miniStream_.size() - at));
            }
            // A full unit for every sector except the last; a short final file sector is accepted
            // if it still holds these bytes.
            const std::uint64_t want = std::min<std::uint64_t>(unit, size - k * unit);
            if (piece.size() < want) {
                broken("a stream is cut short");
            }
            out.append(piece.data(), static_cast<std::size_t>(want));
        }
        return out;
    }

    void readFat() {
        const std::uint64_t fatSectors = u32At(bytes_, 0x2C);
        // Checked before any table is built, so the reservation below cannot exceed what the
        // file's sectors can hold.
        if (fatSectors > sectorCount_) {
            broken("the compound file claims more allocation sectors than it holds");
        }
        std::vector<std::uint32_t> fatIds;
        for (std::uint64_t i = 0; i < kHeaderDifatEntries && fatIds.size() < fatSectors; ++i) {
            fatIds.push_back(u32At(bytes_, 0x4C + 4 * i));
        }
        // Further allocation sectors are listed in a chain of DIFAT sectors, whose last entry
        // links to the next.
        std::uint32_t difat = u32At(bytes_, 0x44);
        std::vector<bool> seen(sectorCount_, false);
        // Each DIFAT sector holds size / 4 - 1 sector numbers and then a link to the next: 127 for
        // 512-byte sectors, 1023 for 4096.
        const std::uint64_t perSector = sectorSize_ / 4 - 1;
        while (fatIds.size() < fatSectors) {
            // A marker, an id past the file or a revisited sector ends in Broken, so a DIFAT chain
            // that stops early or loops cannot run on.
            if (difat >= sectorCount_ || seen[difat]) {
                broken("the list of allocation sectors is broken");
            }
            seen[difat] = true;
            const std::string_view s = sector(difat);
            for (std::uint64_t i = 0; i < perSector && fatIds.size() < fatSectors; ++i) {
                fatIds.push_back(u32At(s, 4 * i));
            }
            difat = u32At(s, 4 * perSector);
        }
        fat_.reserve(static_cast<std::size_t>(fatSectors * (sectorSize_ / 4)));
        for (const std::uint32_t id : fatIds) {
            const std::string_view s = sector(id);
            // Each allocation sector must be whole, adding exactly size / 4 entries: 128 per
            // 512-byte sector.
            if (s.size() != sectorSize_) {
                broken("an allocation sector is cut short");
            }
            for (std::uint64_t i = 0; i < sectorSize_ / 4; ++i) {
                fat_.push_back(u32At(s, 4 * i));
            }
        }
    }

    void readDirectory() {
        const std::uint32_t first = u32At(bytes_, 0x30);
        // The directory may span every sector of the file. Every 128-byte slot becomes an entry,
        // used or not, so a directory id is also an index into entries_.
        const std::vector<std::uint32_t> ids = chain(first, fat_, sectorCount_);
        if (ids.empty()) {
            broken("the compound file has no directory");
        }
        for (const std::uint32_t id : ids) {
            const std::string_view s = sector(id);
            for (std::uint64_t at = 0; at + kDirectoryEntrySize <= s.size();
                 at += kDirectoryEntrySize) {
                entries_.push_back(entryAt(s.substr(at, kDirectoryEntrySize)));
            }
        }
        // rootStream and readMiniStream both begin at entry 0, so it must be the root (type 5).
        if (entries_.empty() || entries_[0].type != 5) {
            broken("the compound file has no root entry");
        }
    }

    // Slot layout: 32 UTF-16 name units from 0, the name's byte length at 64, type at 66, left,
    // right and child links at 68, 72 and 76, start sector at 116, size at 120.
    Entry entryAt(std::string_view raw) const {
        Entry e;
        const unsigned nameBytes = u16At(raw, 64);
        e.type = static_cast<unsigned char>(raw[66]);
        // Its links stay markers, so rootStream skips them; that keeps a slot with an impossible
        // name length out of both matching and walking.
        if (nameBytes > 64 || nameBytes % 2 != 0) {
            e.type = 0; // an unusable entry: never matched, never followed
            return e;
        }
        // The name ends at its closing zero (which its stated length counts).
        for (unsigned i = 0; i + 2 <= 64; i += 2) {
            const char16_t unit = static_cast<char16_t>(u16At(raw, i));
            if (unit == 0) {
                break;
            }
            e.name += unit;
        }
        e.left = u32At(raw, 68);
        e.right = u32At(raw, 72);
        e.child = u32At(raw, 76);
        e.start = u32At(raw, 116);
        // Version 3 files may leave garbage in the high half of the size.
        e.size = version4_ ? u64At(raw, 120) : u32At(raw, 120);
        return e;
    }

    void readMiniStream() {
        const Entry& root = entries_[0];
        // The mini stream is the root entry's own stream, kept in regular sectors. A root with no
        // start or size leaves miniStream_ and miniFat_ empty, so any later mini read of nonzero
        // size fails in chain.
        if (root.start == kEndOfChain || root.size == 0) {
            return;
        }
        // Markers other than end of chain cannot begin a stream.
        if (root.start > kMaxRegularSector) {
            broken("the mini stream starts nowhere");
        }
        miniStream_ = readChain(root.start, root.size, false);
        const std::uint64_t miniFatSectors = u32At(bytes_, 0x40);
        const std::uint32_t first = u32At(bytes_, 0x3C);
        // With no mini FAT, miniFat_ stays empty and mini-sized streams cannot be read.
        if (miniFatSectors == 0 || first == kEndOfChain) {
            return;
        }
        // Every 4-byte slot of each mini FAT sector becomes one next-sector number for a 64-byte
        // mini sector.
        for (const std::uint32_t id : chain(first, fat_, miniFatSectors)) {
            const std::string_view s = sector(id);
            for (std::uint64_t at = 0; at + 4 <= s.size(); at += 4) {
                miniFat_.push_back(u32At(s, at));
            }
        }
    }

    std::string_view bytes_;
    std::uint64_t sectorSize_ = 512;
    std::uint64_t sectorCount_ = 0;
    std::uint64_t miniCutoff_ = 4096;
    bool version4_ = false;
    // One next-sector number per regular sector; miniFat_ below holds the same per mini sector.
    std::vector<std::uint32_t> fat_;
    std::vector<std::uint32_t> miniFat_;
    std::vector<Entry> entries_;
    // An owned copy, since mini sectors are cut out of it for each mini stream read.
    std::string miniStream_;
};

// ---------------------------------------------------------------- BIFF records

struct Record {
    // body views the workbook stream and is valid only while that string lives.
    std::uint16_t id = 0;
    std::string_view body;
};

// BIFF5 and BIFF8 BOF bodies carry the version at offset 0 and the substream type at offset 2.
constexpr std::uint16_t kBof = 0x0809;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kContinue = 0x003C;
constexpr std::uint16_t kFilePass = 0x002F;
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kDateMode = 0x0022;
constexpr std::uint16_t kBoundSheet = 0x0085;
constexpr std::uint16_t kSst = 0x00FC;
constexpr std::uint16_t kFormatRecord = 0x041E;
constexpr std::uint16_t kXf = 0x00E0;
constexpr std::uint16_t kLabel = 0x0204;
constexpr std::uint16_t kRString = 0x00D6;
constexpr std::uint16_t kLabelSst = 0x00FD;
constexpr std::uint16_t kNumber = 0x0203;
constexpr std::uint16_t kRk = 0x027E;
constexpr std::uint16_t kMulRk = 0x00BD;
constexpr std::uint16_t kFormula = 0x0006;
constexpr std::uint16_t kString = 0x0207;
constexpr std::uint16_t kBoolErr = 0x0205;

// Steps through records, each a 16-bit id and 16-bit body length followed by the body. The globals
// are read from offset 0, a sheet from its BOUNDSHEET offset.
class RecordStream {
public:
    RecordStream(std::string_view stream, std::uint64_t at) : stream_(stream), at_(at) {
        if (at_ > stream_.size()) {
            broken("a sheet starts past the end of the workbook stream");
        }
    }

    // False at the end of the stream.
    bool next(Record& r) {
        // Fewer than four trailing bytes end the stream instead of failing.
        if (stream_.size() - at_ < 4) {
            return false;
        }
        r.id = u16At(stream_, at_);
        const std::uint64_t length = u16At(stream_, at_ + 2);
        // At least four bytes remain here, so the subtraction cannot wrap; a body longer than the
        // rest of the stream is Broken.
        if (stream_.size() - at_ - 4 < length) {
            broken("a record runs past the end of the workbook stream");
        }
        r.body = stream_.substr(at_ + 4, length);
        at_ += 4 + length;
        return true;
    }

    // The bodies of the CONTINUE records right after the current one.
    std::vector<std::string_view> continuations() {
        std::vector<std::string_view> parts;
        Record r;
        // The id is peeked without consuming it, so the first record that is not CONTINUE stays
        // for the caller's next call to next.
        while (stream_.size() - at_ >= 4 && u16At(stream_, at_) == kContinue && next(r)) {
            parts.push_back(r.body);
        }
        return parts;
    }

private:
    std::string_view stream_;
    std::uint64_t at_;
};

// Reads across a record and its CONTINUE records as one sequence of bytes. Strings split
// between records start their continued characters with a new option byte there.
class Pieces {
public:
    // Only views are held: the record bodies must outlive the Pieces.
    explicit Pieces(std::vector<std::string_view> parts) : parts_(std::move(parts)) {}

    bool atEnd() {
        // Exhausted and empty parts are passed over first, so they never count as bytes left.
        settle();
        return part_ >= parts_.size();
    }

    unsigned char byte() {
        settle();
        if (part_ >= parts_.size()) {
            broken("a record ends inside a value");
        }
        // After settle, pos_ lies inside a non-empty part.
        return static_cast<unsigned char>(parts_[part_][pos_++]);
    }
    std::uint16_t u16() {
        // The low byte gets its own statement because C++ leaves the evaluation order of the two
        // operands of | unspecified; u32 does the same with its halves.
        const unsigned lo = byte();
        return static_cast<std::uint16_t>(lo | byte() << 8);
    }
    std::uint32_t u32() {
        const std::uint32_t lo = u16();
        return lo | static_cast<std::uint32_t>(u16()) << 16;
    }

    // Part boundaries are crossed as plain bytes here, with none of the option-byte handling that
    // characters applies.
    void skip(std::uint64_t n) {
        while (n > 0) {
            settle();
            if (part_ >= parts_.size()) {
                broken("a record ends inside a value");
            }
            const std::uint64_t here = std::min<std::uint64_t>(n, parts_[part_].size() - pos_);
            pos_ += here;
            n -= here;
        }
    }

    // `count` characters, each one byte (the low byte of UTF-16) or two.
    void characters(std::uint64_t count, bool wide, std::u16string& out) {
        while (count > 0) {
            // A string break happens only at a part that is used up exactly here: 10 two-byte
            // characters with 6 bytes left take 3, then the next part's first byte sets the width
            // for the other 7.
            if (part_ < parts_.size() && pos_ == parts_[part_].size()) {
                // Continued in the next record, which restates the width.
                ++part_;
                pos_ = 0;
                if (part_ >= parts_.size() || parts_[part_].empty()) {
                    broken("a string is cut short");
                }
                wide = (static_cast<unsigned char>(parts_[part_][pos_++]) & 1) != 0;
            }
            if (part_ >= parts_.size()) {
                broken("a string is cut short");
            }
            const std::string_view p = parts_[part_];
            const std::uint64_t fit = (p.size() - pos_) / (wide ? 2 : 1);
            const std::uint64_t take = std::min(count, fit);
            // Zero is left when a two-byte character has only one byte before the part ends.
            if (take == 0) {
                broken("a string splits a character");
            }
            for (std::uint64_t k = 0; k < take; ++k) {
                if (wide) {
                    out += static_cast<char16_t>(static_cast<unsigned char>(p[pos_]) |
                                                 static_cast<unsigned char>(p[pos_ + 1]) << 8);
                    pos_ += 2;
                } else {
                    out += static_cast<char16_t>(static_cast<unsigned char>(p[pos_++]));
                }
            }
            count -= take;
        }
    }

    // 8-bit characters of a BIFF5 string, as they stand.
    std::string narrow(std::uint64_t count) {
        // BIFF5 strings have no option byte, so part boundaries are crossed through settle like
        // any other bytes.
        std::string out;
        while (count > 0) {
            settle();
            if (part_ >= parts_.size()) {
                broken("a string is cut short");
            }
            const std::uint64_t take = std::min<std::uint64_t>(count, parts_[part_].size() - pos_);
            out.append(parts_[part_].data() + pos_, static_cast<std::size_t>(take));
            pos_ += take;
            count -= take;
        }
        return out;
    }

private:
    void settle() {
        // Moves past consumed parts and any empty ones.
        while (part_ < parts_.size() && pos_ == parts_[part_].size()) {
            ++part_;
            pos_ = 0;
        }
    }

    std::vector<std::string_view> parts_;
    std::size_t part_ = 0;
    std::uint64_t pos_ = 0;
};

// A BIFF8 string: character count (16 or 8 bits), option byte, optional rich-text and
// phonetic sizes, the characters, then the rich-text runs and phonetic data, skipped.
std::string unicodeString(Pieces& in, bool shortCount) {
    // Option bits: 0x01 two-byte characters, 0x04 a phonetic block with a 32-bit size, 0x08 a
    // rich-text run count at 4 bytes per run. Both sizes come before the characters and both
    // blocks after, so 3 runs skip 12 bytes and leave the reader at the next string.
    const std::uint32_t count = shortCount ? in.byte() : in.u16();
    const unsigned options = in.byte();
    const std::uint32_t runs = (options & 0x08) ? in.u16() : 0;
    const std::uint32_t phonetic = (options & 0x04) ? in.u32() : 0;
    std::u16string text;
    in.characters(count, (options & 0x01) != 0, text);
    in.skip(static_cast<std::uint64_t>(runs) * 4);
    in.skip(phonetic);
    return toUtf8(text);
}

// What a spreadsheet shows for a number: a date in a date format, otherwise General.
class NumberFormats {
public:
    void addFormat(std::uint16_t id, std::string_view code) {
        // A later FORMAT with the same id replaces the earlier result.
        custom_[id] = isDateFormatCode(code);
    }
    // XF records are numbered by their order, so the k-th call describes XF index k.
    void addCellFormat(std::uint16_t formatId) { cellFormats_.push_back(formatId); }
    void setDate1904(bool on) { date1904_ = on; }

    std::string text(double value, std::uint16_t xf) const {
        bool isDate = false;
        // An XF index past the recorded ones shows as General. A custom format decides by its
        // code, any other id by the built-in list.
        if (xf < cellFormats_.size()) {
            const std::uint16_t id = cellFormats_[xf];
            const auto custom = custom_.find(id);
            isDate = custom != custom_.end() ? custom->second : isBuiltInDateFormat(id);
        }
        return isDate ? formatDateSerial(value, date1904_) : formatGeneralNumber(value);
    }

private:
    std::map<std::uint16_t, bool> custom_;
    std::vector<std::uint16_t> cellFormats_;
    bool date1904_ = false;
};

// Bit 1 set: the upper 30 bits are a signed integer, shifted as int32 to keep the sign. Bit 1
// clear: they are the top of a double whose low 32 bits are zero. Bit 0 divides by 100. So 0x192
// gives 402 >> 2 = 100, 0x193 gives 1.0, and 0x3FF00000 gives 1.0.
double rkValue(std::uint32_t rk) {
    double value;
    if (rk & 2) {
        value = static_cast<double>(static_cast<std::int32_t>(rk) >> 2);
    } else {
        const std::uint64_t bits = static_cast<std::uint64_t>(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 1) ? value / 100 : value;
}

struct SheetEntry {
    // Counted from the start of the workbook stream, where the sheet's BOF record lies.
    std::uint32_t offset;
    unsigned type; // 0 worksheet, 1 macro sheet, 2 chart, 6 VB module
};

class BiffWorkbook {
public:
    // Both stream and cells are referenced, not copied, and must outlive read.
    BiffWorkbook(std::string_view stream, SheetCells& cells) : stream_(stream), cells_(cells) {}

    // Reads the globals and the first worksheet.
    WorkbookReadResult read() {
        RecordStream records(stream_, 0);
        Record r;
        // A BOF body needs 4 bytes for the version and the substream type.
        if (!records.next(r) || r.id != kBof || r.body.size() < 4) {
            return failure(kFormat, WorkbookError::Damaged,
                           "the workbook stream does not start "
                           "with a BOF record");
        }
        const std::uint16_t version = u16At(r.body, 0);
        if (version != 0x0600 && version != 0x0500) {
            return failure(kFormat, WorkbookError::Damaged, "an Excel version before 5.0");
        }
        // Decides how FORMAT, SST and cell strings are laid out below.
        biff8_ = version == 0x0600;
        std::vector<SheetEntry> sheets;
        bool ended = false;
        while (!ended && records.next(r)) {
            switch (r.id) {
            case kFilePass:
                // An encrypted workbook is reported as soon as FILEPASS appears, with nothing
                // further read.
                return failure(kFormat, WorkbookError::PasswordProtected);
            case kEof:
                ended = true;
                break;
            case kCodePage:
                // Used only by narrowText, for BIFF5 strings.
                codePage_ = u16At(r.body, 0);
                break;
            case kDateMode:
                formats_.setDate1904(u16At(r.body, 0) == 1);
                break;
            case kBoundSheet:
                // The offset is the first 4 bytes and the sheet type byte 5. A body too short for
                // it gets 0xFF, a type no sheet is read for.
                sheets.push_back({u32At(r.body, 0), static_cast<unsigned char>(
                                                        r.body.size() > 5 ? r.body[5] : 0xFF)});
                break;
            case kFormatRecord: {
                // A 16-bit format id, then the code: a Unicode string in BIFF8, a byte count and
                // 8-bit characters in BIFF5.
                Pieces in({r.body});
                const std::uint16_t id = in.u16();
                const std::string code =
                    biff8_ ? unicodeString(in, false) : narrowText(in.narrow(in.byte()));
                formats_.addFormat(id, code);
                break;
            }
            case kXf:
                formats_.addCellFormat(u16At(r.body, 2));
                break;
            case kSst:
                if (biff8_) {
                    // The SST's CONTINUE records are consumed here, so the loop resumes after
                    // them; BIFF5 strings stand in their cells instead.
                    readSst(r.body, records.continuations());
                }
                break;
            default:
                break;
            }
        }
        if (!ended) {
            // A stream that runs out before the globals' EOF is damaged.
            return failure(kFormat, WorkbookError::Damaged, "the workbook globals never end");
        }
        // The first worksheet in the order the workbook lists its sheets.
        for (const SheetEntry& s : sheets) {
            // Only worksheets count, and only the first is read. readSheet reports damage by
            // throwing Broken.
            if (s.type == 0) {
                readSheet(s.offset);
                WorkbookReadResult ok;
                ok.format = kFormat;
                return ok;
            }
        }
        WorkbookReadResult none;
        none.format = kFormat;
        // A workbook with no worksheet is still a success, marked as having no sheet.
        none.hasSheet = false;
        return none;
    }

private:
    void readSst(std::string_view body, std::vector<std::string_view> more) {
        std::vector<std::string_view> parts{body};
        parts.insert(parts.end(), more.begin(), more.end());
        Pieces in(std::move(parts));
        in.skip(4); // total references
        // Strings are appended only as they are read, so no space is set aside by this count, and
        // a table shorter than stated stops at atEnd. LABELSST checks its index against what was
        // read.
        const std::uint32_t unique = in.u32();
        for (std::uint32_t i = 0; i < unique && !in.atEnd(); ++i) {
            strings_.push_back(unicodeString(in, false));
        }
    }

    // A BIFF5 text in the workbook's code page: GBK, or the Western code pages, read as Latin-1.
    std::string narrowText(const std::string& bytes) const {
        // If the GBK conversion reports failure, the byte-per-character mapping below is used, as
        // for every other code page.
        if (codePage_ == 936) {
            bool ok = false;
            std::string text = gbkToUtf8(bytes, &ok);
            if (ok) {
                return text;
            }
        }
        std::u16string wide;
        // Each byte becomes the UTF-16 unit of the same value: 0xE9 becomes U+00E9.
        for (const char c : bytes) {
            wide += static_cast<char16_t>(static_cast<unsigned char>(c));
        }
        return toUtf8(wide);
    }

    std::string cellString(Pieces& in) {
        // In BIFF5 a cell string is a 16-bit length and then bytes in the workbook's code page.
        return biff8_ ? unicodeString(in, false) : narrowText(in.narrow(in.u16()));
    }

    void set(std::uint16_t row, std::uint16_t column, std::string text) {
        // BIFF rows and columns count from 0 and cells_ from 1; the sum is taken in int, so row
        // 65535 becomes 65536 instead of wrapping.
        cells_.set(row + 1, column + 1, std::move(text));
    }

    void readSheet(std::uint64_t offset) {
        RecordStream records(stream_, offset);
        Record r;
        // Substream type 0x0010 marks a worksheet.
        if (!records.next(r) || r.id != kBof || u16At(r.body, 2) != 0x0010) {
            broken("the first sheet does not start with a worksheet's BOF record");
        }
        int depth = 1; // charts embedded in the sheet bring their own BOF and EOF
        bool formulaString = false;
        std::uint16_t pendingRow = 0;
        std::uint16_t pendingColumn = 0;
        while (depth > 0) {
            if (!records.next(r)) {
                broken("the first sheet never ends");
            }
            if (r.id == kBof) {
                ++depth;
                continue;
            }
            if (r.id == kEof) {
                --depth;
                continue;
            }
            // Records inside embedded substreams are skipped; their BOF and EOF only move depth.
            if (depth != 1) {
                continue;
            }
            const std::string_view b = r.body;
            switch (r.id) {
            case kLabel:
            case kRString: {
                // Row, column and XF fill the first 6 bytes and the string follows; an RSTRING's
                // formatting runs after the string are left unread. For a body shorter than 6
                // bytes the slice is empty, and the reads that follow throw Broken.
                Pieces in({b.substr(std::min<std::size_t>(6, b.size()))});
                set(u16At(b, 0), u16At(b, 2), cellString(in));
                break;
            }
            case kLabelSst: {
                // After row, column and XF comes a 32-bit index into strings_ as read from the
                // SST.
                const std::uint32_t index = u32At(b, 6);
                if (index >= strings_.size()) {
                    broken("a cell refers to a shared string that does not exist");
                }
                set(u16At(b, 0), u16At(b, 2), strings_[index]);
                break;
            }
            case kNumber:
                set(u16At(b, 0), u16At(b, 2), formats_.text(f64At(b, 6), u16At(b, 4)));
                break;
            case kRk:
                set(u16At(b, 0), u16At(b, 2), formats_.text(rkValue(u32At(b, 6)), u16At(b, 4)));
                break;
            case kMulRk: {
                const std::uint16_t row = u16At(b, 0);
                const std::uint16_t first = u16At(b, 2);
                // Row, first column, 6-byte (XF, RK) pairs, then the last column in the final 2
                // bytes. Three cells give 4 + 18 + 2 = 24 bytes, count (24 - 6) / 6 = 3, last
                // column first + 2.
                if (b.size() < 6 || (b.size() - 6) % 6 != 0) {
                    broken("a MULRK record has a wrong length");
                }
                const std::uint64_t count = (b.size() - 6) / 6;
                if (u16At(b, b.size() - 2) != first + count - 1) {
                    broken("a MULRK record has a wrong last column");
                }
                for (std::uint64_t k = 0; k < count; ++k) {
                    // Pair k has its XF at 4 + 6k and its RK at 6 + 6k.
                    const std::uint64_t at = 4 + 6 * k;
                    set(row, static_cast<std::uint16_t>(first + k),
                        formats_.text(rkValue(u32At(b, at + 2)), u16At(b, at)));
                }
                break;
            }
            case kBoolErr: {
                // Byte 6 holds the value and byte 7 the kind, so the low byte of this read is the
                // value.
                const std::uint16_t valueAndKind = u16At(b, 6);
                if ((valueAndKind >> 8) == 0) { // a boolean, not an error
                    set(u16At(b, 0), u16At(b, 2), (valueAndKind & 0xFF) ? "TRUE" : "FALSE");
                }
                break;
            }
            case kFormula: {
                const std::uint16_t row = u16At(b, 0);
                const std::uint16_t column = u16At(b, 2);
                const std::uint16_t xf = u16At(b, 4);
                // Cleared at every FORMULA, so a STRING fills only the cell of the formula just
                // before it.
                formulaString = false;
                // The result takes 8 bytes from offset 6. When bytes 12 and 13 are 0xFFFF the
                // result is not a number and byte 6 gives its kind; otherwise the 8 bytes are a
                // double.
                if (u16At(b, 12) != 0xFFFF) {
                    set(row, column, formats_.text(f64At(b, 6), xf));
                    break;
                }
                switch (static_cast<unsigned char>(b[6])) {
                case 0: // text, in the STRING record that follows
                    formulaString = true;
                    pendingRow = row;
                    pendingColumn = column;
                    break;
                case 1:
                    set(row, column, b[8] ? "TRUE" : "FALSE");
                    break;
                default: // an error or an empty text
                    break;
                }
                break;
            }
            case kString:
                if (formulaString) {
                    // A long formula text goes on in CONTINUE records and is read as one string
                    // across them.
                    std::vector<std::string_view> parts{b};
                    for (const std::string_view p : records.continuations()) {
                        parts.push_back(p);
                    }
                    Pieces in(std::move(parts));
                    set(pendingRow, pendingColumn, cellString(in));
                    formulaString = false;
                }
                break;
            default:
                break;
            }
        }
    }

    std::string_view stream_;
    SheetCells& cells_;
    bool biff8_ = true;
    unsigned codePage_ = 1252;
    NumberFormats formats_;
    std::vector<std::string> strings_;
};

// Matched without regard to ASCII case, among the root's direct members only.
const std::u16string_view kWorkbookStream = u"Workbook";
const std::u16string_view kBiff5Stream = u"Book";
const std::u16string_view kEncryptedPackage = u"EncryptedPackage";

} // namespace

WorkbookReadResult readXls(const std::string& bytes, SheetCells& cells) {
    try {
        // Input shorter than 8 bytes compares unequal too, and gets the same answer as any other
        // file without the compound file signature.
        if (bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") != 0) {
            return failure(kFormat, WorkbookError::Damaged,
                           "an Excel 2.1-4.0 worksheet, which is not read; save it as .xlsx");
        }
        // Holds a view into bytes, which outlives it within this call.
        const CompoundFile file(bytes);
        // A workbook of Office Open XML saved with a password is a compound file holding it
        // encrypted.
        if (file.rootStream(kEncryptedPackage)) {
            return failure(WorkbookFormat::Xlsx, WorkbookError::PasswordProtected);
        }
        const CompoundFile::Entry* stream = file.rootStream(kWorkbookStream);
        // The BIFF8 stream name is tried first, then the BIFF5 one.
        if (!stream) {
            stream = file.rootStream(kBiff5Stream);
        }
        if (!stream) {
            return failure(WorkbookFormat::Unknown, WorkbookError::UnknownType,
                           "an Office compound file, but not an Excel workbook");
        }
        // data owns the stream's bytes. The reader and its records only view them, and data lives
        // until read returns.
        const std::string data = file.read(*stream);
        return BiffWorkbook(data, cells).read();
    } catch (const Broken& e) {
        return failure(kFormat, WorkbookError::Damaged, e.what());
    }
}

} // namespace quillet::workbook
