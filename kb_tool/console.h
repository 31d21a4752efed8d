// The console quillet-kb talks to: its arguments, its folder and its two output streams.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace quillet::kb {

class Console {
public:
    virtual ~Console() = default;
    virtual void out(std::string_view utf8) = 0;
    virtual void err(std::string_view utf8) = 0;
    // Bytes for standard output as they are (a document in its own encoding).
    virtual void outBytes(std::string_view bytes) { out(bytes); }
    // Whether standard error is a terminal, where a progress bar can be drawn.
    virtual bool errIsTerminal() const { return false; }
};

// The process's own console: UTF-8 text reaches a Windows console as Unicode, and pipes and
// files as UTF-8 bytes.
class SystemConsole : public Console {
public:
    void out(std::string_view utf8) override;
    void err(std::string_view utf8) override;
    void outBytes(std::string_view bytes) override;
    bool errIsTerminal() const override;

    // The arguments after the program name, in UTF-8 (on Windows taken from the wide command
    // line, so any file name comes through).
    static std::vector<std::string> arguments(int argc, char** argv);
    // The folder of the running executable, ending with its separator.
    static std::string programDirectory();
};

} // namespace quillet::kb
