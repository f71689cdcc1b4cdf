// Start at logon through a value under the user's "Run" key.

#include <windows.h>

#include <stdexcept>
#include <string>

#include "support/platform.h"
#include "support/text.h"
#include "support/win32/wide_text.h"

namespace zephrant {

namespace {

// Relative to the hive: the registry functions take no leading separator.
constexpr const wchar_t* kRunKey = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Closes the key on every way out; closing does not force it to disk.
class OpenKey {
  public:
    OpenKey() = default;
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;
    ~OpenKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }

    HKEY* Receive() { return &key_; }
    HKEY Get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

}  // namespace

void SetAutoStart(const std::string& path, bool enable) {
    const std::string name = NameWithoutExtension(path);
    const std::wstring valueName = win32::Widen(name);
    OpenKey key;
    if (!enable) {
        if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_ALL_ACCESS, key.Receive()) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(key.Get(), valueName.c_str());
        }
        return;
    }
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRunKey, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key.Receive(), nullptr) != ERROR_SUCCESS) {
        return;
    }
    const std::wstring data = win32::Widen("\"" + path + "\"");
    // The byte count includes the terminating zero.
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    if (RegSetValueExW(key.Get(), valueName.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(data.c_str()), bytes) != ERROR_SUCCESS) {
        throw std::runtime_error("Failed to set data for '" + name + "'");
    }
}

void AutoStartSelf(bool enable) {
    SetAutoStart(ProgramPath(), enable);
}

}  // namespace zephrant
