// Reader of Office Open XML workbooks (.xlsx): the ZIP package through minizip, its parts
// streamed through the XML parser.
#include "store/workbook_formats.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unzip.h>
#include <vector>

namespace quillet::workbook {

namespace {

// The format reported in every result of this reader except the two that say the archive is not a
// workbook at all.
constexpr WorkbookFormat kFormat = WorkbookFormat::Xlsx;
// More unpacked XML than this is refused rather than risk the memory of the machine: a sheet
// of a million short rows is far smaller.
// It also bounds the time a small, highly compressed package can take.
constexpr unsigned long long kMaxUnpackedBytes = 512ULL << 20;
// Shared strings kept in memory (texts and bookkeeping); the cells have their own budget.
constexpr unsigned long long kMaxTextBytes = SheetCells::kMaxBytes;

// ---------------------------------------------------------------- the package in memory

struct MemoryFile {
    // Points at the caller's string, which must outlive the Package and the minizip handle that
    // reads through it; the bytes are not copied.
    const std::string* bytes;
    // Read and seek cursor into the bytes: a seek past the end is refused, and a read caps what it
    // copies at the remaining bytes.
    unsigned long long position;
};

// Hands minizip the MemoryFile passed as opaque as its stream, so every later callback gets
// &file_; the name and mode are ignored.
voidpf ZCALLBACK memoryOpen(voidpf opaque, const void*, int) {
    return opaque;
}

// Copies at most the bytes left and returns the count, 0 at the end: with 100 bytes, position 90
// and a request of 64, it copies 10.
uLong ZCALLBACK memoryRead(voidpf, voidpf stream, void* buffer, uLong size) {
    auto* file = static_cast<MemoryFile*>(stream);
    const unsigned long long total = file->bytes->size();
    if (file->position >= total) {
        return 0;
    }
    const unsigned long long n = std::min<unsigned long long>(size, total - file->position);
    std::memcpy(buffer, file->bytes->data() + file->position, static_cast<std::size_t>(n));
    file->position += n;
    return static_cast<uLong>(n);
}

// The package is only read: a write reports zero bytes written.
uLong ZCALLBACK memoryWrite(voidpf, voidpf, const void*, uLong) {
    return 0;
}

ZPOS64_T ZCALLBACK memoryTell(voidpf, voidpf stream) {
    return static_cast<MemoryFile*>(stream)->position;
}

// The target is the base chosen by origin plus offset, and it may not lie past the end: with 1000
// bytes, SEEK_END with offset 0 gives 1000, but SEEK_CUR from 990 with offset 22 fails.
long ZCALLBACK memorySeek(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
    auto* file = static_cast<MemoryFile*>(stream);
    const unsigned long long total = file->bytes->size();
    unsigned long long base = 0;
    switch (origin) {
    case ZLIB_FILEFUNC_SEEK_SET:
        base = 0;
        break;
    case ZLIB_FILEFUNC_SEEK_CUR:
        base = file->position;
        break;
    case ZLIB_FILEFUNC_SEEK_END:
        base = total;
        break;
    default:
        return -1;
    }
    // Testing offset alone first keeps a huge offset from wrapping base + offset round to a small
    // value that would pass.
    if (offset > total || base + offset > total) {
        return -1;
    }
    file->position = base + offset;
    return 0;
}

// Nothing to release: the bytes belong to the caller.
int ZCALLBACK memoryClose(voidpf, voidpf) {
    return 0;
}
int ZCALLBACK memoryError(voidpf, voidpf) {
    return 0;
}

// Missing is kept apart from Damaged because readXlsx tolerates a missing package relationships
// part and a missing styles part.
enum class PartResult { Ok, Missing, Damaged, Encrypted, TooLarge, XmlError };

// Opens a ZIP package held in memory through minizip and streams its parts, one at a time, into an
// XmlParser. Copying is deleted because minizip keeps a pointer to this object's file_ and the
// destructor closes the handle.
class Package {
public:
    explicit Package(const std::string& bytes) : file_{&bytes, 0} {
        zlib_filefunc64_def io{};
        io.zopen64_file = &memoryOpen;
        io.zread_file = &memoryRead;
        io.zwrite_file = &memoryWrite;
        io.ztell64_file = &memoryTell;
        io.zseek64_file = &memorySeek;
        io.zclose_file = &memoryClose;
        io.zerror_file = &memoryError;
        io.opaque = &file_;
        // Null when minizip finds no readable archive in the bytes, which valid() reports.
        zip_ = unzOpen2_64("workbook", &io);
    }
    ~Package() {
        if (zip_) {
            unzClose(zip_);
        }
    }
    Package(const Package&) = delete;
    Package& operator=(const Package&) = delete;

    bool valid() const { return zip_ != nullptr; }

    bool has(const std::string& part) {
        return unzLocateFile(zip_, part.c_str(), 2) == UNZ_OK; // part names ignore case
    }

    // Streams one part through the parser.
    PartResult parse(const std::string& part, XmlParser& parser) {
        if (unzLocateFile(zip_, part.c_str(), 2) != UNZ_OK) {
            return PartResult::Missing;
        }
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK) {
            return PartResult::Damaged;
        }
        // Bit 0 of a ZIP entry's general-purpose flag marks it as encrypted; the caller turns this
        // result into PasswordProtected.
        if (info.flag & 1) {
            return PartResult::Encrypted;
        }
        if (unzOpenCurrentFile(zip_) != UNZ_OK) {
            return PartResult::Damaged;
        }
        // The part is read and parsed in 64 KiB chunks, so it is never unpacked whole into memory.
        std::vector<char> buffer(1 << 16);
        PartResult result = PartResult::Ok;
        for (;;) {
            const int n =
                unzReadCurrentFile(zip_, buffer.data(), static_cast<unsigned>(buffer.size()));
            if (n < 0) {
                result = PartResult::Damaged;
                break;
            }
            // The count runs over every part this Package has parsed, so the limit holds for the
            // whole workbook. It is checked before the chunk reaches the parser.
            unpacked_ += static_cast<unsigned long long>(n);
            if (unpacked_ > kMaxUnpackedBytes) {
                result = PartResult::TooLarge;
                break;
            }
            // A read of 0 bytes marks the end of the part and is passed on as the last feed, so
            // the parser can finish the document. A false from feed means either that a handler
            // asked to stop, which counts as Ok and leaves the handler's own flags to explain why,
            // or that the XML failed.
            if (!parser.feed(buffer.data(), static_cast<std::size_t>(n), n == 0)) {
                result = parser.stopped() ? PartResult::Ok : PartResult::XmlError;
                break;
            }
            if (n == 0) {
                break;
            }
        }
        // A part read to its end is checked against its CRC here.
        const int closed = unzCloseCurrentFile(zip_);
        // A result that already failed keeps its own reason. A part whose handler stopped early
        // was not read to its end, so a bad status from the close is not taken as damage then.
        if (result == PartResult::Ok && closed != UNZ_OK && !parser.stopped()) {
            result = PartResult::Damaged;
        }
        return result;
    }

private:
    MemoryFile file_;
    unzFile zip_ = nullptr;
    unsigned long long unpacked_ = 0;
};

// ---------------------------------------------------------------- part names

std::string directoryOf(const std::string& part) {
    // Keeps the trailing slash: "xl/workbook.xml" gives "xl/", and a name without a slash gives
    // "".
    const std::size_t slash = part.rfind('/');
    return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
}

// The part a relationship target names, relative to the part that holds the relationship.
std::string resolveTarget(const std::string& sourcePart, std::string_view target) {
    // A leading '/' names a part from the package root; any other target is joined to the source
    // part's directory. The joined path is then walked segment by segment: "." and empty segments
    // are dropped, and ".." removes the previous segment. For example, source "xl/workbook.xml"
    // with target "../media/a.png" gives "media/a.png". A ".." at the root removes nothing, so the
    // result never climbs above the root.
    const std::string joined = !target.empty() && target.front() == '/'
                                   ? std::string(target.substr(1))
                                   : directoryOf(sourcePart) + std::string(target);
    std::vector<std::string> segments;
    std::size_t start = 0;
    // Running to start == size takes in the segment after the last slash. When the path ends in a
    // slash, that segment is empty and is dropped.
    while (start <= joined.size()) {
        const std::size_t slash = std::min(joined.find('/', start), joined.size());
        const std::string segment = joined.substr(start, slash - start);
        if (segment == "..") {
            if (!segments.empty()) {
                segments.pop_back();
            }
        } else if (!segment.empty() && segment != ".") {
            segments.push_back(segment);
        }
        start = slash + 1;
    }
    std::string out;
    for (const std::string& s : segments) {
        // Joined with single slashes and without a leading one, the form in which readXlsx looks
        // parts up, e.g. "xl/worksheets/sheet1.xml".
        out += out.empty() ? s : "/" + s;
    }
    return out;
}

// "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels". The empty name of the package root gives
// "_rels/.rels".
std::string relationshipsPartOf(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string name = slash == std::string::npos ? part : part.substr(slash + 1);
    return directoryOf(part) + "_rels/" + name + ".rels";
}

// ---------------------------------------------------------------- the parts' readers

struct Relationship {
    std::string type;
    std::string target;
};

// Collects the Relationship elements of a .rels part by Id, leaving out those with TargetMode
// External. If an Id repeats, the later element replaces the earlier one. Attributes are matched
// by local name only.
class RelationshipsReader : public XmlHandler {
public:
    void startElement(std::string_view, std::string_view name, const XmlAttributes& a) override {
        if (name == "Relationship" && a.get("TargetMode") != "External") {
            byId[std::string(a.get("Id"))] = {std::string(a.get("Type")),
                                              std::string(a.get("Target"))};
        }
    }
    void endElement(std::string_view, std::string_view) override {}
    void characters(std::string_view) override {}

    // The first relationship whose type is ".../<kind>".
    const Relationship* ofType(std::string_view kind) const {
        // The map is ordered by Id as strings, so "first" is the smallest Id in string order:
        // "rId10" comes before "rId2".
        for (const auto& entry : byId) {
            const std::string& type = entry.second.type;
            const std::size_t slash = type.rfind('/');
            if (slash != std::string::npos && std::string_view(type).substr(slash + 1) == kind) {
                return &entry.second;
            }
        }
        return nullptr;
    }

    std::map<std::string, Relationship> byId;
};

// Checks that the root element is workbook and records the date1904 setting, the number of sheet
// elements and the id attribute of the first one.
class WorkbookReader : public XmlHandler {
public:
    void startElement(std::string_view, std::string_view name, const XmlAttributes& a) override {
        // depth_ counts open elements, so 1 is the root. A root of any other name stops the parse,
        // which leaves isWorkbook false for readXlsx to report.
        if (++depth_ == 1) {
            isWorkbook = name == "workbook";
            if (!isWorkbook) {
                stopParsing();
            }
        } else if (name == "workbookPr") {
            const std::string_view v = a.get("date1904");
            date1904 = v == "1" || v == "true";
        } else if (name == "sheet") {
            if (sheetCount++ == 0) {
                // The id attribute is matched by local name, so it is the relationship id, not the
                // sheetId attribute; readXlsx looks it up in the workbook's relationships.
                firstSheetId = std::string(a.get("id"));
            }
        }
    }
    void endElement(std::string_view, std::string_view) override { --depth_; }
    void characters(std::string_view) override {}

    bool isWorkbook = false;
    bool date1904 = false;
    int sheetCount = 0;
    std::string firstSheetId;

private:
    int depth_ = 0;
};

// Text of <t> elements, leaving out phonetic runs (<rPh>).
class RichTextCollector {
public:
    void start(std::string_view name) {
        if (name == "rPh") {
            ++phonetic_;
        } else if (name == "t" && phonetic_ == 0) {
            inText_ = true;
        }
    }
    void end(std::string_view name) {
        if (name == "rPh") {
            --phonetic_;
        } else if (name == "t") {
            inText_ = false;
        }
    }
    void characters(std::string_view text) {
        if (inText_) {
            text_.append(text);
        }
    }
    // Decodes the _xHHHH_ escapes and empties the buffer for the next item.
    std::string take() {
        std::string decoded = decodeOoxmlEscapes(text_);
        text_.clear();
        return decoded;
    }

private:
    std::string text_;
    int phonetic_ = 0;
    bool inText_ = false;
};

// Builds the shared-string table, one entry per si element, even an empty one, so that a cell's
// index equals its position in strings. The bytes it keeps are counted, and the parse stops with
// tooLarge set once they pass kMaxTextBytes.
class SharedStringsReader : public XmlHandler {
public:
    void startElement(std::string_view, std::string_view name, const XmlAttributes&) override {
        if (name == "si") {
            inItem_ = true;
        } else if (inItem_) {
            collector_.start(name);
        }
    }
    void endElement(std::string_view, std::string_view name) override {
        if (name == "si") {
            inItem_ = false;
            strings.push_back(collector_.take());
            // The texts and the list itself, as large as it has grown.
            textBytes_ += strings.back().capacity();
            if (textBytes_ + strings.capacity() * sizeof(std::string) > kMaxTextBytes) {
                tooLarge = true;
                // The stop makes Package::parse return Ok, which is why readXlsx tests tooLarge
                // before the result.
                stopParsing();
            }
        } else if (inItem_) {
            collector_.end(name);
        }
    }
    void characters(std::string_view text) override {
        if (inItem_) {
            collector_.characters(text);
        }
    }

    std::vector<std::string> strings;
    bool tooLarge = false;

private:
    RichTextCollector collector_;
    unsigned long long textBytes_ = 0;
    bool inItem_ = false;
};

// Which cell formats (the "s" attribute of a cell) show dates.
class StylesReader : public XmlHandler {
public:
    void startElement(std::string_view, std::string_view name, const XmlAttributes& a) override {
        if (name == "numFmt") {
            customDate_[std::string(a.get("numFmtId"))] = isDateFormatCode(a.get("formatCode"));
        } else if (name == "cellXfs") {
            inCellFormats_ = true;
        } else if (name == "xf" && inCellFormats_) {
            formatIds_.emplace_back(a.get("numFmtId"));
        }
    }
    void endElement(std::string_view, std::string_view name) override {
        if (name == "cellXfs") {
            inCellFormats_ = false;
        }
    }
    void characters(std::string_view) override {}

    // A custom code with the same id takes precedence over the built-in table. For example, an xf
    // with numFmtId "14" and no custom format counts as a date, and one whose custom format code
    // is "0.00" does not.
    std::vector<bool> dateStyles() const {
        std::vector<bool> dates;
        dates.reserve(formatIds_.size());
        for (const std::string& id : formatIds_) {
            const auto custom = customDate_.find(id);
            dates.push_back(custom != customDate_.end() ? custom->second : isBuiltInDate(id));
        }
        return dates;
    }

private:
    // Only digits are accepted. Stopping once n passes 1000 keeps n from overflowing, and a number
    // that large then counts as no date. An empty id gives 0, which is not a date format.
    static bool isBuiltInDate(const std::string& id) {
        int n = 0;
        for (const char c : id) {
            if (c < '0' || c > '9' || n > 1000) {
                return false;
            }
            n = n * 10 + (c - '0');
        }
        return isBuiltInDateFormat(static_cast<unsigned>(n));
    }

    std::map<std::string, bool> customDate_;
    std::vector<std::string> formatIds_;
    bool inCellFormats_ = false;
};

// "AB12" -> column 28, row 12. False for anything else.
bool parseCellReference(std::string_view ref, long& row, long& column) {
    std::size_t i = 0;
    column = 0;
    while (i < ref.size() &&
           ((ref[i] >= 'A' && ref[i] <= 'Z') || (ref[i] >= 'a' && ref[i] <= 'z'))) {
        const char c = static_cast<char>(ref[i] & ~0x20);
        column = column * 26 + (c - 'A' + 1);
        if (column > SheetCells::kMaxColumns || ++i > 3) {
            return false;
        }
    }
    row = 0;
    const std::size_t digits = i;
    for (; i < ref.size(); ++i) {
        // The bound is tested before each digit is added, so the row can end above kMaxRows;
        // SheetReader checks the range again.
        if (ref[i] < '0' || ref[i] > '9' || row > SheetCells::kMaxRows) {
            return false;
        }
        row = row * 10 + (ref[i] - '0');
    }
    return column > 0 && i > digits;
}

// A decimal attribute: 0 when empty, -1 when not a number or too large.
long parseCount(std::string_view text) {
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9' || value > SheetCells::kMaxRows) {
            return -1;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Walks a worksheet part and hands each cell's text to cells at its row and column. A row or cell
// without an "r" attribute takes the one after the previous one. Any failure sets one of the
// public flags and stops the parse, and readXlsx reports it.
class SheetReader : public XmlHandler {
public:
    // The shared strings are moved into the cells that use them; a string used again is copied
    // from the cell that took it.
    SheetReader(SheetCells& cells, std::vector<std::string>& strings,
                const std::vector<bool>& dateStyles, bool date1904)
        : cells_(cells), strings_(strings), keptAt_(strings.size(), kNotKept),
          dateStyles_(dateStyles), date1904_(date1904) {}

    void startElement(std::string_view, std::string_view name, const XmlAttributes& a) override {
        if (++depth_ == 1) {
            isWorksheet = name == "worksheet";
            if (!isWorksheet) {
                stopParsing();
            }
            return;
        }
        // Inside a cell only <v> and inline rich text are collected; other children, such as a
        // formula, add nothing to the text.
        if (inCell_) {
            if (name == "v") {
                inValue_ = true;
            } else if (name == "is") {
                inInline_ = true;
            } else if (inInline_) {
                inline_.start(name);
            }
        } else if (name == "row") {
            // A missing "r" gives 0 and so the previous row plus one: a row r="3" followed by a
            // row without r gives row 4. column_ is reset so that the first cell without r is
            // column 1. A value that is not a number gives -1, which fails the check.
            const long r = parseCount(a.get("r"));
            row_ = r > 0 ? r : row_ + 1;
            column_ = 0;
            check(r >= 0 && row_ <= SheetCells::kMaxRows);
        } else if (name == "c") {
            // Without a reference the cell follows the previous one in the row: after C5 it is D5.
            const std::string_view ref = a.get("r");
            long row = row_;
            long column = column_ + 1;
            check(ref.empty() || parseCellReference(ref, row, column));
            row_ = row;
            column_ = column;
            check(row_ >= 1 && row_ <= SheetCells::kMaxRows && column_ <= SheetCells::kMaxColumns);
            type_ = std::string(a.get("t"));
            // A missing "s" gives style 0 and an unreadable one -1, which cellText treats as not a
            // date.
            style_ = parseCount(a.get("s"));
            value_.clear();
            inCell_ = true;
        }
    }

    void endElement(std::string_view, std::string_view name) override {
        --depth_;
        if (!inCell_) {
            return;
        }
        if (name == "c") {
            inCell_ = false;
            std::size_t shared = kNotKept;
            std::string text = cellText(shared);
            // The cell texts have a budget separate from the shared strings, counted here by size.
            textBytes_ += text.size();
            if (textBytes_ > kMaxTextBytes) {
                tooLarge = true;
                stopParsing();
            }
            // The cell's position is taken before set. Only when set added a cell, as cellCount
            // shows, is that position recorded for a shared string that is not kept yet, so later
            // uses of the string copy from that cell.
            const std::size_t position = cells_.cellCount();
            cells_.set(static_cast<int>(row_), static_cast<int>(column_), std::move(text));
            if (shared != kNotKept && keptAt_[shared] == kNotKept &&
                cells_.cellCount() > position) {
                keptAt_[shared] = position;
            }
        } else if (name == "v") {
            inValue_ = false;
        } else if (name == "is") {
            inInline_ = false;
        } else if (inInline_) {
            inline_.end(name);
        }
    }

    // Text may come in several pieces, so it is appended.
    void characters(std::string_view text) override {
        if (inValue_) {
            value_.append(text);
        } else if (inInline_) {
            inline_.characters(text);
        }
    }

    bool isWorksheet = false;
    bool outOfRange = false;
    bool badString = false;
    bool tooLarge = false;

private:
    // Only the first failure stops the parse; outOfRange stays set from then on.
    void check(bool ok) {
        if (!ok && !outOfRange) {
            outOfRange = true;
            stopParsing();
        }
    }

    // The cell's text; for a shared string, `shared` is set to its index.
    std::string cellText(std::size_t& shared) {
        // The empty test is needed because parseCount reads "" as 0, which would name the first
        // shared string. On its first use, string 3 is moved out of strings_; later uses copy it
        // from the cell that took it.
        if (type_ == "s") {
            const long index = parseCount(value_);
            if (value_.empty() || index < 0 || static_cast<std::size_t>(index) >= strings_.size()) {
                badString = true;
                stopParsing();
                return {};
            }
            shared = static_cast<std::size_t>(index);
            if (keptAt_[shared] == kNotKept) {
                return std::move(strings_[shared]);
            }
            return cells_.keptText(keptAt_[shared]);
        }
        if (type_ == "inlineStr") {
            return inline_.take();
        }
        if (type_ == "str") {
            return decodeOoxmlEscapes(value_);
        }
        if (type_ == "b") {
            // Only "1" is TRUE; any other non-empty value is FALSE, and an empty value gives empty
            // text.
            return value_.empty() ? std::string() : value_ == "1" ? "TRUE" : "FALSE";
        }
        if (type_ == "e") {
            return {}; // an error value has no text
        }
        if (type_ == "d") { // ISO 8601 date, written by a few programs
            std::string text = value_;
            // "YYYY-MM-DDThh:mm:ss" and anything longer becomes "YYYY-MM-DD hh:mm:ss", with
            // fractions and zone cut off; a time of 00:00:00 is dropped as well. A shorter value
            // is returned unchanged.
            if (text.size() >= 19 && text[10] == 'T') {
                text[10] = ' ';
                text.resize(19);
                if (text.compare(11, 8, "00:00:00") == 0) {
                    text.resize(10);
                }
            }
            return text;
        }
        if (value_.empty()) {
            return {};
        }
        // A style outside the table, including -1, is not a date, and neither is any style when
        // the workbook has no styles part.
        const bool isDate = style_ >= 0 && static_cast<std::size_t>(style_) < dateStyles_.size() &&
                            dateStyles_[static_cast<std::size_t>(style_)];
        return numberCellText(value_, isDate, date1904_);
    }

    // Marks a shared string that no kept cell holds yet.
    static constexpr std::size_t kNotKept = static_cast<std::size_t>(-1);

    SheetCells& cells_;
    // Entries of the caller's vector are moved out as cells take them.
    std::vector<std::string>& strings_;
    // For each shared string, the position among the kept cells of the cell that took it.
    std::vector<std::size_t> keptAt_;
    // readXlsx's vector; it must outlive the reader.
    const std::vector<bool>& dateStyles_;
    const bool date1904_;
    int depth_ = 0;
    long row_ = 0;
    long column_ = 0;
    bool inCell_ = false;
    bool inValue_ = false;
    bool inInline_ = false;
    std::string type_;
    long style_ = 0;
    std::string value_;
    RichTextCollector inline_;
    unsigned long long textBytes_ = 0;
};

// Turns a failed part into a workbook error. Damaged, and any value not named above, gives the
// generic "cannot be unpacked" message.
WorkbookReadResult partFailure(PartResult result, const std::string& part,
                               const XmlParser& parser) {
    switch (result) {
    case PartResult::Encrypted:
        return failure(kFormat, WorkbookError::PasswordProtected);
    case PartResult::TooLarge:
        return failure(kFormat, WorkbookError::TooLarge, "more than 512 MB of unpacked XML");
    case PartResult::XmlError:
        return failure(kFormat, WorkbookError::Damaged, part + ", " + parser.errorText());
    case PartResult::Missing:
        return failure(kFormat, WorkbookError::Damaged, part + " is missing");
    case PartResult::Damaged:
    case PartResult::Ok:
        break;
    }
    return failure(kFormat, WorkbookError::Damaged, part + " cannot be unpacked");
}

} // namespace

// The parts are read in a fixed order: the package relationships, the workbook, its relationships,
// the shared strings, the styles, and last the first sheet. The sheet needs all of the others.
// Each part gets its own XmlParser, because a handler is bound to a single parser.
WorkbookReadResult readXlsx(const std::string& bytes, SheetCells& cells) {
    Package package(bytes);
    if (!package.valid()) {
        return failure(kFormat, WorkbookError::Damaged, "not a readable ZIP archive");
    }

    // The workbook part, named by the package's relationships.
    std::string workbookPart;
    {
        RelationshipsReader rels;
        XmlParser parser(rels);
        const PartResult r = package.parse("_rels/.rels", parser);
        if (r == PartResult::Ok) {
            if (const Relationship* doc = rels.ofType("officeDocument")) {
                // Targets in the package relationships are resolved from the root, so the source
                // part is "".
                workbookPart = resolveTarget("", doc->target);
            }
        } else if (r != PartResult::Missing) {
            return partFailure(r, "_rels/.rels", parser);
        }
        if (workbookPart.empty() && package.has("xl/workbook.xml")) {
            workbookPart = "xl/workbook.xml";
        }
        if (workbookPart.empty()) {
            // The format is Unknown because the archive is not taken to be a workbook.
            return failure(WorkbookFormat::Unknown, WorkbookError::UnknownType,
                           "a ZIP archive, but not an Excel workbook");
        }
    }

    WorkbookReader workbook;
    {
        XmlParser parser(workbook);
        const PartResult r = package.parse(workbookPart, parser);
        if (r != PartResult::Ok) {
            return partFailure(r, workbookPart, parser);
        }
        if (!workbook.isWorkbook) {
            return failure(WorkbookFormat::Unknown, WorkbookError::UnknownType,
                           "an Office document, but not a workbook");
        }
    }
    WorkbookReadResult result;
    result.format = kFormat;
    // A workbook without sheets is a success with hasSheet false and no cells.
    if (workbook.sheetCount == 0) {
        result.hasSheet = false;
        return result;
    }

    RelationshipsReader workbookRels;
    {
        const std::string part = relationshipsPartOf(workbookPart);
        XmlParser parser(workbookRels);
        const PartResult r = package.parse(part, parser);
        if (r != PartResult::Ok) {
            return partFailure(r, part, parser);
        }
    }
    // The first sheet's id must name a relationship of the workbook; its target is resolved
    // against the workbook part's directory.
    const auto sheetRel = workbookRels.byId.find(workbook.firstSheetId);
    if (sheetRel == workbookRels.byId.end()) {
        return failure(kFormat, WorkbookError::Damaged, "the first sheet has no part");
    }
    const std::string sheetPart = resolveTarget(workbookPart, sheetRel->second.target);

    SharedStringsReader strings;
    // The shared strings are optional. tooLarge is tested first because the handler's stop makes
    // the result Ok.
    if (const Relationship* rel = workbookRels.ofType("sharedStrings")) {
        const std::string part = resolveTarget(workbookPart, rel->target);
        XmlParser parser(strings);
        const PartResult r = package.parse(part, parser);
        if (strings.tooLarge) {
            return failure(kFormat, WorkbookError::TooLarge, "more than 256 MB of shared strings");
        }
        if (r != PartResult::Ok) {
            return partFailure(r, part, parser);
        }
    }

    std::vector<bool> dateStyles;
    if (const Relationship* rel = workbookRels.ofType("styles")) {
        const std::string part = resolveTarget(workbookPart, rel->target);
        StylesReader styles;
        XmlParser parser(styles);
        const PartResult r = package.parse(part, parser);
        // A missing styles part is tolerated; dateStyles then comes from an empty reader, so no
        // cell is formatted as a date.
        if (r != PartResult::Ok && r != PartResult::Missing) {
            return partFailure(r, part, parser);
        }
        dateStyles = styles.dateStyles();
    }

    // Shared strings are moved from the table into cells as they are used.
    SheetReader sheet(cells, strings.strings, dateStyles, workbook.date1904);
    XmlParser parser(sheet);
    const PartResult r = package.parse(sheetPart, parser);
    // tooLarge, like the other flags below, is set by a handler's stop, after which parse returns
    // Ok, so these flags have to be tested.
    if (sheet.tooLarge) {
        return failure(kFormat, WorkbookError::TooLarge,
                       "the sheet holds more than 256 MB of text");
    }
    if (r != PartResult::Ok) {
        return partFailure(r, sheetPart, parser);
    }
    if (!sheet.isWorksheet) {
        return failure(kFormat, WorkbookError::Damaged, "the first sheet is not a worksheet");
    }
    if (sheet.outOfRange) {
        return failure(kFormat, WorkbookError::Damaged,
                       "a cell lies beyond the last row or column");
    }
    if (sheet.badString) {
        return failure(kFormat, WorkbookError::Damaged, "a cell names a missing shared string");
    }
    return result;
}

} // namespace quillet::workbook
