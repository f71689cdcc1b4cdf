// The fixed block of an executable's version resource.

#include <windows.h>

#include <cstring>
#include <vector>

#include "support/platform.h"
#include "support/win32/wide_text.h"

namespace zephrant {

bool ReadFixedFileVersion(const std::string& path, FixedFileInfo& info) {
    const std::wstring file = win32::Widen(path);
    DWORD unused = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &unused);
    if (size == 0) {
        return false;
    }
    std::vector<unsigned char> data(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, data.data())) {
        return false;
    }
    void* block = nullptr;
    UINT length = 0;
    // "\\" asks for the root block, the fixed one. Its length must be exactly 52 bytes, or the
    // copy below would not match the struct.
    if (!VerQueryValueW(data.data(), L"\\", &block, &length) || block == nullptr ||
        length != sizeof(FixedFileInfo)) {
        return false;
    }
    // block points into data, which is freed on return, so the fields are copied out. Every
    // failure above leaves info untouched.
    std::memcpy(&info, block, sizeof(FixedFileInfo));
    return true;
}

}  // namespace zephrant
