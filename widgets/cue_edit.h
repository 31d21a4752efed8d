// The cue text of an edit box: shown greyed while the box is empty and has no focus.
#pragma once

#include <optional>
#include <string>

namespace quillet::widgets {

class CueEdit {
public:
    explicit CueEdit(std::wstring cue) : cue_(std::move(cue)) {}

    void SetCueText(std::wstring cue) { cue_ = std::move(cue); }
    const std::wstring& CueText() const { return cue_; }
    bool CueMode() const { return cueMode_; }

    // What the edit shows after each event; nothing when it keeps its text. The cue mode
    // changes before the text, so the change notification of the new text sees it.
    std::optional<std::wstring> OnFocus() {
        if (!cueMode_) {
            return std::nullopt;
        }
        cueMode_ = false;
        return std::wstring();
    }
    std::optional<std::wstring> OnBlur(const std::wstring& shown) {
        if (cueMode_ || !shown.empty()) {
            return std::nullopt;
        }
        cueMode_ = true;
        return cue_;
    }
    // Escape, or the clear button: back to the cue text.
    std::wstring Reset() {
        cueMode_ = true;
        return cue_;
    }
    // The text to search for: none while the cue shows.
    std::wstring SearchText(const std::wstring& shown) const {
        return cueMode_ ? std::wstring() : shown;
    }

private:
    std::wstring cue_;
    bool cueMode_ = true;
};

} // namespace quillet::widgets
