// The per-format workbook readers behind readFirstSheet, and the XML parser they share.
#pragma once

#include "store/workbook_reader.h"

#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace quillet::workbook {

// Each reader fills `cells` (without finishing it) and reports what it found.
WorkbookReadResult readXmlSpreadsheet(const std::string& bytes, SheetCells& cells);
WorkbookReadResult readXlsx(const std::string& bytes, SheetCells& cells);
WorkbookReadResult readXls(const std::string& bytes, SheetCells& cells);
WorkbookReadResult readCsv(const std::string& bytes, SheetCells& cells);
// Tab-separated text as a spreadsheet program saves it (.txt): UTF-8, GBK, or "Unicode text"
// (UTF-16 with its byte order mark); quoting as in CSV.
WorkbookReadResult readTabText(const std::string& bytes, SheetCells& cells);

WorkbookReadResult failure(WorkbookFormat format, WorkbookError error, std::string detail = {});

// The attributes of an element, looked up by local name (any namespace prefix removed).
class XmlAttributes {
public:
    explicit XmlAttributes(const char** raw) : raw_(raw) {}
    // The value, or an empty view when the element has no such attribute.
    std::string_view get(std::string_view localName) const;
    bool has(std::string_view localName) const;

private:
    const char* find(std::string_view localName) const;
    const char** raw_;
};

class XmlParser;

// Receives the parse. Names are local names; `ns` is the element's namespace URI.
class XmlHandler {
public:
    virtual ~XmlHandler() = default;
    virtual void startElement(std::string_view ns, std::string_view name,
                              const XmlAttributes& attributes) = 0;
    virtual void endElement(std::string_view ns, std::string_view name) = 0;
    virtual void characters(std::string_view text) = 0;

protected:
    // Ends the parse: the rest of the document is not needed (or not wanted).
    void stopParsing();
    // Inside characters(): whether the text is one line end written as such in the document
    // (not a character reference such as "&#10;").
    bool literalLineEnd() const { return literalLineEnd_; }

private:
    friend class XmlParser;
    XmlParser* parser_ = nullptr;
    bool literalLineEnd_ = false;
};

// A namespace-aware streaming parser (expat). Entity expansion is bounded by expat's guard
// against "billion laughs" documents; external entities are never loaded.
class XmlParser {
public:
    // `encoding` overrides the document's own declaration (null: follow the document).
    explicit XmlParser(XmlHandler& handler, const char* encoding = nullptr);
    ~XmlParser();
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Parses the next piece; `last` for the final one. False on an error or after stop().
    bool feed(const char* data, std::size_t size, bool last);
    // Ends the parse from inside a handler: the rest of the document is not needed.
    void stop();
    bool stopped() const { return stopped_; }
    // True once the root element has started.
    bool sawRoot() const { return sawRoot_; }
    // "line 12, column 4: not well-formed (invalid token)".
    std::string errorText() const;

    // Elements nested deeper than this end the parse as an error: no workbook needs a tenth of
    // it, and each level costs the parser memory.
    static constexpr int kMaxDepth = 1000;

private:
    struct Callbacks;
    // Stops the parse as failed; `message` becomes its error text.
    void fail(std::string message);
    void* parser_;
    XmlHandler& handler_;
    bool stopped_ = false;
    bool sawRoot_ = false;
    int depth_ = 0;
    std::string failure_;
    // An exception a handler threw, carried past the C parser and thrown again by feed().
    std::exception_ptr exception_;
};

// Office Open XML escapes characters that XML cannot hold as "_xHHHH_" (and a literal "_x" as
// "_x005F_x"); this undoes them.
std::string decodeOoxmlEscapes(std::string_view text);

// Whether a number format code ("yyyy/m/d", "[$-F800]dddd", "0.00%") shows a date or time.
bool isDateFormatCode(std::string_view code);

// Whether a built-in number format (by its id, as .xls and .xlsx files number them) shows a
// date or time, including the formats of East Asian versions.
bool isBuiltInDateFormat(unsigned id);

// Reads a decimal number as C's strtod does in the "C" locale; false when the whole text is not
// one number.
bool parseNumber(std::string_view text, double& value);

// The text of a number cell: a date when its format is a date format, otherwise General.
std::string numberCellText(std::string_view raw, bool isDate, bool date1904);

} // namespace quillet::workbook
