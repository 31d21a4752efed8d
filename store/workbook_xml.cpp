// The XML parser the workbook readers share (expat), and the number and escape forms of cells.
#include "store/workbook_formats.h"

#include "platform/text.h"

#include <charconv>
#include <expat.h>

namespace quillet::workbook {

namespace {
// Expat joins a name's namespace URI and local part with this character; it cannot occur in
// either.
constexpr char kNamespaceSeparator = '\x01';

// A name as expat gives it, split into its namespace URI and local part. The URI comes first
// and is long, the local part short: one pass for the length, then back to the separator.
struct QualifiedName {
    // Both views point into the name expat passed, so they are valid only during the callback that
    // received it.
    std::string_view ns;
    std::string_view local;
};

QualifiedName splitName(const char* name) {
    const std::string_view whole(name);
    // Searching from the end finds the separator after the long URI part. "ns\x01sheet" gives ns
    // "ns" and local "sheet"; a name with no namespace has no separator and gives an empty ns.
    const std::size_t sep = whole.rfind(kNamespaceSeparator);
    if (sep == std::string_view::npos) {
        return {{}, whole};
    }
    return {whole.substr(0, sep), whole.substr(sep + 1)};
}

std::string_view localPart(const char* name) {
    return splitName(name).local;
}

// Turns the stored pointer back into expat's parser handle.
XML_Parser handle(void* p) {
    return static_cast<XML_Parser>(p);
}
} // namespace

// ---------------------------------------------------------------- XmlAttributes

const char* XmlAttributes::find(std::string_view localName) const {
    // raw_ is expat's null-terminated array of name and value pairs. Only local names are
    // compared, the first match wins, and a null array finds nothing.
    for (const char** a = raw_; a && a[0]; a += 2) {
        if (localPart(a[0]) == localName) {
            return a[1];
        }
    }
    return nullptr;
}

std::string_view XmlAttributes::get(std::string_view localName) const {
    const char* value = find(localName);
    // A missing attribute and an empty one both give an empty view; has() tells them apart.
    return value ? std::string_view(value) : std::string_view();
}

bool XmlAttributes::has(std::string_view localName) const {
    return find(localName) != nullptr;
}

// ---------------------------------------------------------------- XmlParser

void XmlHandler::stopParsing() {
    // Does nothing while the handler is not bound to a parser.
    if (parser_) {
        parser_->stop();
    }
}

// The handlers run inside the C parser: nothing may be thrown through it. An exception is kept
// and thrown again once the parser has returned.
struct XmlParser::Callbacks {
    template <typename F> static void guarded(XmlParser* self, F&& f) {
        // Once a failure or exception is recorded, no further handler call is made.
        if (self->exception_ || !self->failure_.empty()) {
            return;
        }
        try {
            f();
        } catch (...) {
            self->exception_ = std::current_exception();
            self->fail("stopped by an error");
        }
    }
    static void XMLCALL start(void* data, const XML_Char* name, const XML_Char** attributes) {
        auto* self = static_cast<XmlParser*>(data);
        self->sawRoot_ = true;
        // The depth limit is checked before the handler is called, so an element that passes it
        // never reaches startElement.
        if (++self->depth_ > kMaxDepth) {
            self->fail("elements are nested more than " + std::to_string(kMaxDepth) +
                       " levels deep");
            return;
        }
        guarded(self, [&] {
            const QualifiedName q = splitName(name);
            self->handler_.startElement(q.ns, q.local, XmlAttributes(attributes));
        });
    }
    static void XMLCALL end(void* data, const XML_Char* name) {
        auto* self = static_cast<XmlParser*>(data);
        --self->depth_;
        guarded(self, [&] {
            const QualifiedName q = splitName(name);
            self->handler_.endElement(q.ns, q.local);
        });
    }
    static void XMLCALL characters(void* data, const XML_Char* text, int length) {
        auto* self = static_cast<XmlParser*>(data);
        // A line end of the document comes as "\n" from one or two bytes ("\r\n"); a
        // reference such as "&#10;" takes at least four.
        self->handler_.literalLineEnd_ =
            length == 1 && text[0] == '\n' && XML_GetCurrentByteCount(handle(self->parser_)) <= 2;
        // literalLineEnd_ is set before the handler runs, so characters() can read it for this
        // piece of text.
        guarded(self, [&] {
            self->handler_.characters(std::string_view(text, static_cast<std::size_t>(length)));
        });
    }
};

// The first message is kept. The stop is not resumable, and XML_Parse then returns an error
// status, which feed reports as false.
void XmlParser::fail(std::string message) {
    if (failure_.empty()) {
        failure_ = std::move(message);
    }
    if (parser_) {
        XML_StopParser(handle(parser_), XML_FALSE);
    }
}

// If expat cannot create the parser, parser_ stays null: feed then always returns false, and
// errorText reports "out of memory". Binding the handler here is what makes stopParsing reach this
// parser; the destructor unbinds it.
XmlParser::XmlParser(XmlHandler& handler, const char* encoding)
    : parser_(XML_ParserCreateNS(encoding, kNamespaceSeparator)), handler_(handler) {
    handler_.parser_ = this;
    if (parser_) {
        XML_SetUserData(handle(parser_), this);
        XML_SetElementHandler(handle(parser_), &Callbacks::start, &Callbacks::end);
        XML_SetCharacterDataHandler(handle(parser_), &Callbacks::characters);
    }
}

XmlParser::~XmlParser() {
    handler_.parser_ = nullptr;
    if (parser_) {
        XML_ParserFree(handle(parser_));
    }
}

bool XmlParser::feed(const char* data, std::size_t size, bool last) {
    if (!parser_ || stopped_) {
        return false;
    }
    // Expat takes an int length: hand over large buffers piece by piece.
    constexpr std::size_t kPiece = 1 << 20;
    // The do-while makes at least one call, so an empty last feed still reaches expat as final and
    // ends the document. Only the last piece is final: 2.5 MiB with last set goes in as 1, 1 and
    // 0.5 MiB, and only the third piece is final.
    do {
        const std::size_t n = size < kPiece ? size : kPiece;
        const bool final = last && n == size;
        const XML_Status status = XML_Parse(handle(parser_), data, static_cast<int>(n), final);
        // An exception kept from a handler is thrown here, after expat has returned.
        if (exception_) {
            std::rethrow_exception(exception_);
        }
        // A stop asked for by a handler also ends XML_Parse with a non-OK status. The caller tells
        // the two cases apart by stopped().
        if (status != XML_STATUS_OK || !failure_.empty()) {
            return false;
        }
        data += n;
        size -= n;
    } while (size > 0);
    return true;
}

// Unlike fail, leaves no failure text, so the stop counts as wanted rather than as an error.
void XmlParser::stop() {
    if (parser_ && !stopped_) {
        stopped_ = true;
        XML_StopParser(handle(parser_), XML_FALSE);
    }
}

std::string XmlParser::errorText() const {
    if (!parser_) {
        return "out of memory";
    }
    if (!failure_.empty()) {
        return "line " + std::to_string(XML_GetCurrentLineNumber(handle(parser_))) + ": " +
               failure_;
    }
    const XML_Error code = XML_GetErrorCode(handle(parser_));
    const char* message = XML_ErrorString(code);
    // Expat counts columns from 0, so 1 is added. Failures from handlers or limits give only the
    // line.
    return "line " + std::to_string(XML_GetCurrentLineNumber(handle(parser_))) + ", column " +
           std::to_string(XML_GetCurrentColumnNumber(handle(parser_)) + 1) + ": " +
           (message ? message : "unknown XML error");
}

// ---------------------------------------------------------------- cell text helpers

std::string decodeOoxmlEscapes(std::string_view text) {
    // Text without "_x" is returned as is, with no decoding pass.
    if (text.find("_x") == std::string_view::npos) {
        return std::string(text);
    }
    // "_xHHHH_" at `at`: one UTF-16 unit.
    const auto hexUnit = [&](std::size_t at, char32_t& unit) {
        if (at + 7 > text.size() || text[at] != '_' || text[at + 1] != 'x' || text[at + 6] != '_') {
            return false;
        }
        unit = 0;
        for (std::size_t k = at + 2; k < at + 6; ++k) {
            const char c = text[k];
            unit <<= 4;
            if (c >= '0' && c <= '9') {
                unit |= static_cast<char32_t>(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                unit |= static_cast<char32_t>(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                unit |= static_cast<char32_t>(c - 'A' + 10);
            } else {
                return false;
            }
        }
        return true;
    };
    std::string out;
    out.reserve(text.size());
    // Bytes that do not start a valid escape are copied one at a time, so UTF-8 passes through
    // unchanged. "_x000D_" becomes U+000D.
    for (std::size_t i = 0; i < text.size();) {
        char32_t unit;
        if (!hexUnit(i, unit)) {
            out += text[i++];
            continue;
        }
        i += 7;
        // A high surrogate followed by a low one is combined: "_xD83D__xDE00_" gives 0x10000 +
        // (0x3D << 10) + 0x200 = 0x1F600. A surrogate without its partner becomes U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            char32_t low;
            if (hexUnit(i, low) && low >= 0xDC00 && low <= 0xDFFF) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 7;
            } else {
                unit = 0xFFFD;
            }
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            unit = 0xFFFD;
        }
        appendUtf8(out, unit);
    }
    return out;
}

// Ids in these ranges count as dates: 14 does, 23 does not.
bool isBuiltInDateFormat(unsigned id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
           (id >= 50 && id <= 58);
}

bool isDateFormatCode(std::string_view code) {
    // Quoted text, the character after \, _ or *, and bracketed sections are skipped. Any other y,
    // d, h, s or m, in either case, makes the code a date. "General" has none of these letters and
    // gives false, "\"Day\"0" gives false because its d is quoted, and "[h]:mm" gives true at the
    // bracket. An unclosed quote or bracket gives false.
    for (std::size_t i = 0; i < code.size(); ++i) {
        switch (code[i]) {
        case '"': { // literal text
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            i = close;
            break;
        }
        case '\\': // the next character is literal
        case '_':  // the next character's width of space
        case '*':  // the next character repeated to fill
            ++i;
            break;
        case '[': { // colour, condition, locale; [h], [mm], [ss] are elapsed time
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) {
                return false;
            }
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos) {
                return true;
            }
            i = close;
            break;
        }
        case 'y':
        case 'Y':
        case 'd':
        case 'D':
        case 'h':
        case 'H':
        case 's':
        case 'S':
        case 'm':
        case 'M':
            return true;
        default:
            break;
        }
    }
    return false;
}

bool parseNumber(std::string_view text, double& value) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    // One leading '+' is dropped because from_chars does not accept it.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    if (text.empty()) {
        return false;
    }
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole trimmed text must be consumed, so "12abc" fails. A value out of range for double
    // also fails.
    return ec == std::errc() && end == text.data() + text.size();
}

std::string numberCellText(std::string_view raw, bool isDate, bool date1904) {
    double value;
    if (!parseNumber(raw, value)) {
        // Text that is not a number is kept as written.
        return std::string(raw);
    }
    return isDate ? formatDateSerial(value, date1904) : formatGeneralNumber(value);
}

} // namespace quillet::workbook
