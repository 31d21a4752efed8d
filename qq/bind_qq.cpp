// The binding dialog's check of the QQ number.
#include "qq/bind_qq.h"

#include "platform/text.h"

namespace quillet {

std::optional<std::wstring> acceptQqNumber(const std::wstring& typed) {
    std::wstring number = trimBlanks(typed);
    if (number.size() < 5) {
        return std::nullopt;
    }
    return number;
}

} // namespace quillet
