// Reader of XML Spreadsheet 2003 documents: our own export and those saved by office suites.
#include "platform/text.h"
#include "store/workbook_formats.h"

#include <string>

namespace quillet::workbook {

namespace {

constexpr std::string_view kSpreadsheetNs = "urn:schemas-microsoft-com:office:spreadsheet";

// The encoding named by the XML declaration, lower-cased; empty when there is none.
std::string declaredEncoding(const std::string& bytes) {
    const std::size_t start = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    if (bytes.compare(start, 5, "<?xml") != 0) {
        return {};
    }
    const std::size_t close = bytes.find("?>", start);
    const std::size_t key = bytes.find("encoding", start);
    if (close == std::string::npos || key == std::string::npos || key > close) {
        return {};
    }
    const std::size_t quote = bytes.find_first_of("\"'", key);
    if (quote == std::string::npos || quote > close) {
        return {};
    }
    const std::size_t end = bytes.find(bytes[quote], quote + 1);
    if (end == std::string::npos || end > close) {
        return {};
    }
    std::string name = bytes.substr(quote + 1, end - quote - 1);
    for (char& c : name) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return name;
}

bool isChineseCodePage(const std::string& encoding) {
    return encoding == "gb2312" || encoding == "gbk" || encoding == "cp936" ||
           encoding == "x-gbk" || encoding == "windows-936" || encoding == "euc-cn" ||
           encoding == "gb18030";
}

// A positive decimal attribute value ("ss:Index"), or 0 when absent or not a number.
long attributeNumber(const XmlAttributes& attributes, std::string_view name) {
    long value = 0;
    for (const char c : attributes.get(name)) {
        if (c < '0' || c > '9' || value > 100000000) {
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

class Reader : public XmlHandler {
public:
    explicit Reader(SheetCells& cells) : cells_(cells) {}

    void startElement(std::string_view ns, std::string_view name,
                      const XmlAttributes& attributes) override {
        ++depth_;
        if (depth_ == 1) {
            isWorkbook_ = name == "Workbook" && ns == kSpreadsheetNs;
            if (!isWorkbook_) {
                stopParsing();
            }
            return;
        }
        if (depth_ == 2 && name == "Worksheet") {
            sawSheet_ = true;
            inSheet_ = true;
            return;
        }
        if (!inSheet_ || dataDepth_ > 0) {
            return; // rich text inside Data: only its characters count
        }
        if (name == "Table" && depth_ == 3) {
            inTable_ = true;
        } else if (inTable_ && name == "Row" && depth_ == 4) {
            const long index = attributeNumber(attributes, "Index");
            row_ = index > 0 ? index : row_ + 1;
            column_ = 0;
            check(row_ <= SheetCells::kMaxRows);
        } else if (inTable_ && name == "Cell" && depth_ == 5) {
            const long index = attributeNumber(attributes, "Index");
            column_ = index > 0 ? index : column_ + 1;
            mergeAcross_ = attributeNumber(attributes, "MergeAcross");
            check(column_ <= SheetCells::kMaxColumns);
            inCell_ = true;
        } else if (inCell_ && name == "Data" && depth_ == 6) {
            // Only a value; the Data of a Comment lies deeper.
            dataDepth_ = depth_;
            type_ = std::string(attributes.get("Type"));
            text_.clear();
        }
    }

    void endElement(std::string_view, std::string_view name) override {
        if (dataDepth_ == depth_) {
            dataDepth_ = 0;
            cells_.set(static_cast<int>(row_), static_cast<int>(column_), cellText());
        } else if (inCell_ && depth_ == 5 && name == "Cell") {
            inCell_ = false;
            column_ += mergeAcross_;
            check(column_ <= SheetCells::kMaxColumns);
        } else if (depth_ == 3 && name == "Table") {
            inTable_ = false;
        } else if (inSheet_ && depth_ == 2) {
            // The first sheet is all the import reads.
            inSheet_ = false;
            stopParsing();
        }
        --depth_;
    }

    void characters(std::string_view text) override {
        if (dataDepth_ > 0) {
            if (text_.empty()) {
                leadingLineEnd_ = literalLineEnd();
            }
            trailingLineEnd_ = literalLineEnd();
            text_.append(text);
        }
    }

    bool isWorkbook() const { return isWorkbook_; }
    bool sawSheet() const { return sawSheet_; }
    bool outOfRange() const { return outOfRange_; }

private:
    void check(bool inRange) {
        if (!inRange && !outOfRange_) {
            outOfRange_ = true;
            stopParsing();
        }
    }

    std::string cellText() {
        if (type_ == "Number") {
            return numberCellText(text_, false, false);
        }
        if (type_ == "DateTime") {
            return dateTimeText(text_);
        }
        if (type_ == "Boolean") {
            return text_ == "1" || text_ == "true" ? "TRUE" : "FALSE";
        }
        if (type_ == "Error") {
            return {}; // an error value has no text
        }
        // Our export writes each text on a line of its own between the Data tags; those two
        // line ends are the layout of the file, not part of the text. Line ends written as
        // references ("&#10;", as Excel writes them) are the text's own and stay.
        if (text_.size() >= 2 && text_.front() == '\n' && text_.back() == '\n' && leadingLineEnd_ &&
            trailingLineEnd_) {
            return text_.substr(1, text_.size() - 2);
        }
        return std::move(text_);
    }

    // "2024-01-05T13:30:00.000" as the other formats show dates: "2024-01-05 13:30:00", the
    // date alone at midnight, the time alone on the day 1899-12-31 that stands for "no date".
    static std::string dateTimeText(const std::string& text) {
        if (text.size() < 19 || text[10] != 'T') {
            return text;
        }
        const std::string date = text.substr(0, 10);
        const std::string time = text.substr(11, 8);
        if (date == "1899-12-31") {
            return time;
        }
        return time == "00:00:00" ? date : date + " " + time;
    }

    SheetCells& cells_;
    int depth_ = 0;
    bool isWorkbook_ = false;
    bool sawSheet_ = false;
    bool inSheet_ = false;
    bool inTable_ = false;
    bool inCell_ = false;
    bool outOfRange_ = false;
    int dataDepth_ = 0;
    long row_ = 0;
    long column_ = 0;
    long mergeAcross_ = 0;
    std::string type_;
    std::string text_;
    bool leadingLineEnd_ = false;  // the text began with a line end of the layout
    bool trailingLineEnd_ = false; // and ended with one
};

} // namespace

WorkbookReadResult readXmlSpreadsheet(const std::string& bytes, SheetCells& cells) {
    constexpr WorkbookFormat kFormat = WorkbookFormat::XmlSpreadsheet;
    // Our export and Excel in a Chinese Windows write GB2312; expat reads only Unicode and
    // Latin-1, so the document is turned into UTF-8 first and read as such.
    const std::string encoding = declaredEncoding(bytes);
    std::string converted;
    const char* override = nullptr;
    if (isChineseCodePage(encoding)) {
        bool ok = false;
        converted = gbkToUtf8(bytes, &ok);
        if (!ok) {
            return failure(kFormat, WorkbookError::UnsupportedEncoding,
                           "declared " + encoding + " but holds other bytes");
        }
        override = "UTF-8";
    }
    const std::string& document = override ? converted : bytes;

    Reader reader(cells);
    XmlParser parser(reader, override);
    const bool parsed = parser.feed(document.data(), document.size(), true);
    if (parser.sawRoot() && !reader.isWorkbook()) {
        return failure(WorkbookFormat::Unknown, WorkbookError::UnknownType,
                       "an XML document, but not a spreadsheet");
    }
    if (reader.outOfRange()) {
        return failure(kFormat, WorkbookError::Damaged,
                       "a cell lies beyond the last row or column");
    }
    if (!parsed && !parser.stopped()) {
        if (!parser.sawRoot() && document.compare(0, 5, "<?xml") != 0 &&
            document.compare(0, 8, "\xEF\xBB\xBF<?xml") != 0) {
            return failure(WorkbookFormat::Unknown, WorkbookError::UnknownType);
        }
        return failure(kFormat, WorkbookError::Damaged, parser.errorText());
    }
    WorkbookReadResult result;
    result.format = kFormat;
    result.hasSheet = reader.sawSheet();
    return result;
}

} // namespace quillet::workbook
