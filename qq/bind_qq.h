// The QQ number the operator types when the chat title names no one.
#pragma once

#include <optional>
#include <string>

namespace quillet {

constexpr const wchar_t* kBadQqNumber = L"请输入正确的QQ号码。";

// The number without blanks at either end, when it then has at least five characters.
std::optional<std::wstring> acceptQqNumber(const std::wstring& typed);

} // namespace quillet
