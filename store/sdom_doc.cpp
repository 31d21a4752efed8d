// Sectioned key=value file reader.
#include "store/sdom_doc.h"

#include "platform/file.h"

#include <cstdio>

namespace quillet {

namespace {
// At least one character is needed between the brackets. A "[]" line is therefore not a header,
// and a "[]" value is stored as a plain value.
bool isBracketed(std::string_view s) {
    return s.size() > 2 && s.front() == '[' && s.back() == ']';
}

// Only spaces and tabs count as blanks. Keys are trimmed, while values keep their surrounding
// blanks.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

// Linear search in file order, so the first of several equal keys wins. The text is cleared on a
// miss so a caller never keeps a stale value.
bool findFirst(const std::vector<std::pair<std::string, std::string>>& entries,
               std::string_view key, std::string& text) {
    for (const auto& entry : entries) {
        if (entry.first == key) {
            text = entry.second;
            return true;
        }
    }
    text.clear();
    return false;
}
} // namespace

// A caret before any other character, or at the very end, is copied as it stands. Example:
// "a^Jb^^^x^" gives "a", a line feed, then "b^^x^".
std::string unescapeCarets(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '^' && i + 1 < value.size()) {
            const char next = value[i + 1];
            if (next == 'J' || next == 'M' || next == '^') {
                out += next == 'J' ? '\n' : next == 'M' ? '\r' : '^';
                ++i;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

bool SDOMDoc::SectionRef::value(std::string_view key, std::string& text) const {
    if (!section_) {
        text.clear();
        return false;
    }
    return findFirst(section_->values, key, text);
}

bool SDOMDoc::SectionRef::link(std::string_view key, std::string& text) const {
    if (!section_) {
        text.clear();
        return false;
    }
    return findFirst(section_->links, key, text);
}

void SDOMDoc::clear() {
    sections_.clear();
    defaultName_.clear();
    hasDefault_ = false;
}

bool SDOMDoc::load(const std::string& pathUtf8) {
    // Clearing first means a failed read leaves the document empty.
    clear();
    std::string bytes;
    if (!readWholeFile(pathUtf8, bytes)) {
        return false;
    }
    return parse(bytes);
}

bool SDOMDoc::parse(std::string_view text) {
    clear();
    Section* current = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Dropping a trailing carriage return lets CRLF files parse like LF files.
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        // Comments are recognised only in the first column; an indented "#" line is read like any
        // other line.
        if (line.empty() || line.front() == '#' || line.front() == ';') {
            continue;
        }
        if (isBracketed(line)) {
            const std::string name(line.substr(1, line.size() - 2));
            current = &sections_[name]; // a repeated header continues the same section
            if (!hasDefault_) {
                // The default section is the first header in the file, even if that name appears
                // again later.
                defaultName_ = name;
                hasDefault_ = true;
            }
            continue;
        }
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) {
            continue;
        }
        // Only the key is trimmed. Everything after the first '=' is the value, so any further '='
        // belong to it.
        const std::string_view key = trimBlanks(line.substr(0, eq));
        if (key.empty()) {
            continue;
        }
        if (!current) {
            // An entry before any section header: the file is not ours to guess at.
            std::fputs("[SDOMDoc]: Parse Error.\n", stderr);
            clear();
            return false;
        }
        const std::string_view value = line.substr(eq + 1);
        if (isBracketed(value)) {
            current->links.emplace_back(key, value.substr(1, value.size() - 2));
        } else {
            current->values.emplace_back(key, unescapeCarets(value));
        }
    }
    return true;
}

SDOMDoc::SectionRef SDOMDoc::section(std::string_view name) const {
    // std::less<> lets the string_view name be looked up without building a string. The returned
    // ref points into the map and stays valid until clear, load or parse runs.
    const auto it = sections_.find(name);
    return it == sections_.end() ? SectionRef() : SectionRef(&it->second);
}

SDOMDoc::SectionRef SDOMDoc::defaultSection() const {
    return hasDefault_ ? section(defaultName_) : SectionRef();
}

} // namespace quillet
