// Reader of the small sectioned key=value files beside the program (conf.dat, client.dat).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillet {

class SDOMDoc {
public:
    struct Section {
        std::vector<std::pair<std::string, std::string>> values; // file order
        std::vector<std::pair<std::string, std::string>> links;  // "[...]" values, unbracketed
    };

    // A view of one section; empty when the section does not exist.
    class SectionRef {
    public:
        SectionRef() = default;
        explicit SectionRef(const Section* section) : section_(section) {}
        explicit operator bool() const { return section_ != nullptr; }
        // The first value with this key (exact match): true and the text, or false and "".
        bool value(std::string_view key, std::string& text) const;
        bool link(std::string_view key, std::string& text) const;

    private:
        const Section* section_ = nullptr;
    };

    // Reads a file; false when it cannot be opened or does not parse (then the document is
    // empty and "[SDOMDoc]: Parse Error." has been written to standard error).
    bool load(const std::string& pathUtf8);
    // Parses text already in memory, with the same rules and result as load.
    bool parse(std::string_view text);

    SectionRef section(std::string_view name) const;
    SectionRef defaultSection() const;
    void clear();

private:
    std::map<std::string, Section, std::less<>> sections_;
    std::string defaultName_;
    bool hasDefault_ = false;
};

// Undoes the caret escapes of a plain value: ^J line feed, ^M carriage return, ^^ caret.
std::string unescapeCarets(std::string_view value);

} // namespace quillet
