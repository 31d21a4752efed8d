// Reader of CSV text as spreadsheet programs save it: UTF-8 (with or without a byte order
// mark) or GBK, fields separated by commas, quoted fields with doubled quotes and line breaks;
// and of tab-separated text, which may also be UTF-16.
#include "platform/text.h"
#include "store/workbook_formats.h"

namespace quillet::workbook {

namespace {
constexpr WorkbookFormat kFormat = WorkbookFormat::Csv;

bool startsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
}
} // namespace

static WorkbookReadResult readText(const std::string& bytes, SheetCells& cells, char separator) {
    if (bytes.find('\0') != std::string::npos) {
        return failure(WorkbookFormat::Unknown, WorkbookError::UnknownType,
                       "named as CSV, but not text");
    }
    std::string converted;
    std::string_view text(bytes);
    if (startsWith(bytes, "\xEF\xBB\xBF")) {
        text.remove_prefix(3);
        if (!isValidUtf8(text)) {
            return failure(kFormat, WorkbookError::UnsupportedEncoding,
                           "marked as UTF-8 but holds other bytes");
        }
    } else if (!isValidUtf8(text)) {
        // Excel in a Chinese Windows saves CSV in the ANSI code page.
        bool ok = false;
        converted = gbkToUtf8(bytes, &ok);
        if (!ok) {
            return failure(kFormat, WorkbookError::UnsupportedEncoding);
        }
        text = converted;
    }

    long row = 1;
    long column = 1;
    std::string field;
    bool quoted = false;     // inside a quoted part of the field
    bool recordOpen = false; // the current record has begun
    bool tooMany = false;
    const auto endField = [&] {
        if (!field.empty() && (row > SheetCells::kMaxRows || column > SheetCells::kMaxColumns)) {
            tooMany = true;
        }
        cells.set(static_cast<int>(row), static_cast<int>(column), std::move(field));
        field.clear();
    };
    for (std::size_t i = 0; i < text.size() && !tooMany; ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
            continue;
        }
        recordOpen = true;
        if (c == '"' && field.empty()) {
            quoted = true;
        } else if (c == separator) {
            endField();
            ++column;
        } else if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            endField();
            recordOpen = false;
            column = 1;
            ++row;
        } else {
            field += c;
        }
    }
    if (recordOpen || quoted) {
        endField(); // the last record needs no line end; an open quote runs to the end
    }
    if (tooMany) {
        return failure(kFormat, WorkbookError::TooLarge, "more rows or columns than a sheet has");
    }
    WorkbookReadResult result;
    result.format = kFormat;
    return result;
}

// UTF-16 with a byte order mark as UTF-8; false when it is not whole UTF-16.
static bool utf16ToUtf8(const std::string& bytes, std::string& out) {
    const bool little = startsWith(bytes, "\xFF\xFE");
    if (bytes.size() % 2 != 0) {
        return false;
    }
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
        const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
        units.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    out = toUtf8(units);
    return true;
}

static WorkbookReadResult readSeparated(const std::string& bytes, SheetCells& cells,
                                        char separator) {
    std::string decoded;
    const bool utf16 = startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF");
    if (utf16 && separator == ',') {
        return failure(kFormat, WorkbookError::UnsupportedEncoding, "UTF-16 text");
    }
    if (utf16) {
        if (!utf16ToUtf8(bytes, decoded) || decoded.find('\0') != std::string::npos) {
            return failure(kFormat, WorkbookError::UnsupportedEncoding, "not whole UTF-16 text");
        }
    }
    return readText(utf16 ? decoded : bytes, cells, separator);
}

WorkbookReadResult readCsv(const std::string& bytes, SheetCells& cells) {
    return readSeparated(bytes, cells, ',');
}

WorkbookReadResult readTabText(const std::string& bytes, SheetCells& cells) {
    return readSeparated(bytes, cells, '\t');
}

} // namespace quillet::workbook
