// Opening web pages in the operator's browser (Windows side).
#pragma once

#include <string>

namespace quillet {

// Shows the page in the default browser, normally (not minimised). Never fails loudly.
void openUrl(const std::wstring& url);
void openUrl(const std::string& urlUtf8);

} // namespace quillet
