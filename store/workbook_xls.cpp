// Reader of Excel 97-2003 binary workbooks (BIFF in a compound file) through FreeXL.
#include "store/workbook_formats.h"

#include <freexl.h>

namespace quillet::workbook {

namespace {

constexpr WorkbookFormat kFormat = WorkbookFormat::Xls;

// An Office Open XML workbook saved with a password is a compound file holding the stream
// "EncryptedPackage"; its name sits in the directory in UTF-16.
bool isEncryptedPackage(const std::string& bytes) {
    static const std::string name = [] {
        std::string s;
        for (const char c : std::string_view("EncryptedPackage")) {
            s += c;
            s += '\0';
        }
        return s;
    }();
    return bytes.find(name) != std::string::npos;
}

// A workbook saved with a password to open has a FILEPASS record (0x002F) right after the
// BOF record that opens its globals (BIFF8: version 0x0600, BIFF5: 0x0500). FreeXL cannot
// decrypt such a file and stumbles over it without saying why, so it is recognised here.
bool hasFilePassRecord(const std::string& bytes) {
    struct Bof {
        std::string_view record; // id, length and the first four bytes of the body
        std::size_t size;        // header and body
    };
    static const Bof bofs[] = {
        {std::string_view("\x09\x08\x10\x00\x00\x06\x05\x00", 8), 20},
        {std::string_view("\x09\x08\x08\x00\x00\x05\x05\x00", 8), 12},
    };
    for (const Bof& bof : bofs) {
        for (std::size_t at = bytes.find(bof.record); at != std::string::npos;
             at = bytes.find(bof.record, at + 1)) {
            if (at + bof.size + 2 <= bytes.size() &&
                bytes.compare(at + bof.size, 2, std::string_view("\x2F\x00", 2)) == 0) {
                return true;
            }
        }
    }
    return false;
}

unsigned readU16(const std::string& bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

unsigned long readU32(const std::string& bytes, std::size_t at) {
    return readU16(bytes, at) | static_cast<unsigned long>(readU16(bytes, at + 2)) << 16;
}

// FreeXL 1.0.6 trusts the name length of the entries in the first directory sector of a
// compound file and reads that far past its buffer: a damaged file would crash it. The same
// entries are checked here first (names hold at most 32 UTF-16 units, 64 bytes).
bool directoryNamesFit(const std::string& bytes) {
    if (bytes.size() < 512) {
        return true; // FreeXL refuses a file without a whole header by itself
    }
    const unsigned shift = readU16(bytes, 0x1E);
    if (shift != 9 && shift != 12) {
        return true; // FreeXL refuses other sector sizes
    }
    const std::size_t sectorSize = std::size_t(1) << shift;
    const unsigned long long start =
        (static_cast<unsigned long long>(readU32(bytes, 0x30)) + 1) * sectorSize;
    if (start + sectorSize > bytes.size()) {
        return true; // FreeXL cannot read that sector and says so
    }
    for (std::size_t entry = 0; entry < sectorSize / 128; ++entry) {
        if (readU16(bytes, static_cast<std::size_t>(start) + entry * 128 + 64) > 64) {
            return false;
        }
    }
    return true;
}

class Workbook {
public:
    Workbook() = default;
    Workbook(const Workbook&) = delete;
    Workbook& operator=(const Workbook&) = delete;
    ~Workbook() {
        if (handle_) {
            freexl_close(handle_);
        }
    }
    int open(const std::string& path) { return freexl_open(path.c_str(), &handle_); }
    const void* get() const { return handle_; }

private:
    const void* handle_ = nullptr;
};

// FreeXL shows a date cell at midnight with "00:00:00"; the other formats leave it off.
std::string dateText(const char* text) {
    std::string s = text ? text : "";
    if (s.size() == 19 && s.compare(10, 9, " 00:00:00") == 0) {
        s.resize(10);
    }
    return s;
}

} // namespace

WorkbookReadResult readXls(const std::string& pathUtf8, const std::string& bytes,
                           SheetCells& cells) {
    if (isEncryptedPackage(bytes)) {
        return failure(WorkbookFormat::Xlsx, WorkbookError::PasswordProtected);
    }
    if (hasFilePassRecord(bytes)) {
        return failure(kFormat, WorkbookError::PasswordProtected);
    }
    if (!directoryNamesFit(bytes)) {
        return failure(kFormat, WorkbookError::Damaged, "a directory entry is broken");
    }
    Workbook book;
    const int opened = book.open(pathUtf8);
    if (opened == FREEXL_FILE_NOT_FOUND) {
        return failure(kFormat, WorkbookError::CannotOpen);
    }
    if (opened == FREEXL_BIFF_WORKBOOK_NOT_FOUND) {
        return failure(WorkbookFormat::Unknown, WorkbookError::UnknownType,
                       "an Office compound file, but not an Excel workbook");
    }
    // FreeXL may give up on a damaged stream without an error code, leaving no handle.
    if (opened != FREEXL_OK || !book.get()) {
        return failure(kFormat, WorkbookError::Damaged, "FreeXL error " + std::to_string(opened));
    }
    WorkbookReadResult result;
    result.format = kFormat;
    unsigned int sheets = 0;
    if (freexl_get_info(book.get(), FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK) {
        return failure(kFormat, WorkbookError::Damaged, "no sheet list");
    }
    if (sheets == 0) {
        result.hasSheet = false;
        return result;
    }
    unsigned int rows = 0;
    unsigned short columns = 0;
    if (freexl_select_active_worksheet(book.get(), 0) != FREEXL_OK ||
        freexl_worksheet_dimensions(book.get(), &rows, &columns) != FREEXL_OK) {
        return failure(kFormat, WorkbookError::Damaged, "the first sheet cannot be read");
    }
    if (rows > static_cast<unsigned>(SheetCells::kMaxRows) || columns > SheetCells::kMaxColumns) {
        return failure(kFormat, WorkbookError::Damaged,
                       "a cell lies beyond the last row or column");
    }
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < columns; ++c) {
            FreeXL_CellValue value;
            if (freexl_get_cell_value(book.get(), r, c, &value) != FREEXL_OK) {
                return failure(kFormat, WorkbookError::Damaged, "a cell cannot be read");
            }
            std::string text;
            switch (value.type) {
            case FREEXL_CELL_INT:
                text = std::to_string(value.value.int_value);
                break;
            case FREEXL_CELL_DOUBLE:
                text = formatGeneralNumber(value.value.double_value);
                break;
            case FREEXL_CELL_TEXT:
            case FREEXL_CELL_SST_TEXT:
                text = value.value.text_value ? value.value.text_value : "";
                break;
            case FREEXL_CELL_DATE:
            case FREEXL_CELL_DATETIME:
            case FREEXL_CELL_TIME:
                text = dateText(value.value.text_value);
                break;
            default: // FREEXL_CELL_NULL
                break;
            }
            cells.set(static_cast<int>(r) + 1, c + 1, std::move(text));
        }
    }
    return result;
}

} // namespace quillet::workbook
