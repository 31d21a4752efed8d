// Reading and writing the "zevovuro" Run value under HKLM and HKCU.
#include "app/win/autorun_win.h"

#include "platform/win/handles_win.h"

#include <vector>

namespace quillet::win {

namespace {
constexpr const wchar_t* kRunKey = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

HKEY root(RunHive hive) {
    // Every hive other than LocalMachine maps to the current user's hive.
    return hive == RunHive::LocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}
const std::wstring& valueName() {
    // Widened once and kept, so both queries and all later calls share one string.
    static const std::wstring name = widen(kAutorunValueName);
    return name;
}
} // namespace

int RegistryRunKeys::read(RunHive hive, std::string& value) {
    HKEY raw = nullptr;
    // A key that cannot be opened for reading gives -1, which queryAutorun counts as unreadable.
    if (RegOpenKeyExW(root(hive), kRunKey, 0, KEY_READ, &raw) != ERROR_SUCCESS) {
        return -1;
    }
    UniqueKey key(raw);
    DWORD type = 0;
    DWORD bytes = 0;
    // The first query only learns the type and size in bytes; values that are not strings count as
    // absent.
    if (RegQueryValueExW(key.get(), valueName().c_str(), nullptr, &type, nullptr, &bytes) !=
            ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return 0;
    }
    // One spare zero-filled character keeps the text terminated even if the stored value lacks its
    // terminator; 10 bytes give 6 characters.
    std::vector<wchar_t> buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key.get(), valueName().c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &bytes) != ERROR_SUCCESS) {
        // A failing second read, for example when the value grew since the size query, also counts
        // as absent.
        return 0;
    }
    // Conversion stops at the first null, and REG_EXPAND_SZ text is kept unexpanded.
    value = narrow(std::wstring(buffer.data()));
    return 1;
}

bool RegistryRunKeys::write(RunHive hive, const std::string& value) {
    HKEY raw = nullptr;
    // RegCreateKeyExW also creates the Run key when it is missing; only the right to set values is
    // asked for.
    if (RegCreateKeyExW(root(hive), kRunKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &raw,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    UniqueKey key(raw);
    const std::wstring text = widen(value);
    return RegSetValueExW(key.get(), valueName().c_str(), 0, REG_SZ,
                          reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool RegistryRunKeys::remove(RunHive hive) {
    HKEY raw = nullptr;
    const LONG opened = RegOpenKeyExW(root(hive), kRunKey, 0, KEY_SET_VALUE, &raw);
    // A missing Run key means there is no value to remove, which counts as success.
    if (opened == ERROR_FILE_NOT_FOUND) {
        return true;
    }
    if (opened != ERROR_SUCCESS) {
        return false;
    }
    UniqueKey key(raw);
    const LONG r = RegDeleteValueW(key.get(), valueName().c_str());
    // A value already missing also counts as removed.
    return r == ERROR_SUCCESS || r == ERROR_FILE_NOT_FOUND;
}

} // namespace quillet::win
