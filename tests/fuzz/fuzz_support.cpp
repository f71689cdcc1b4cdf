/*
 * Turns a failed property into an abort and keeps the scratch file through which inputs reach the
 * disk. The folder is made on the first call of ScratchFile. Reading and writing are both binary,
 * so bytes compare equal without any translation of line ends.
 */
#include "tests/fuzz/fuzz_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <system_error>

namespace zephrant::fuzz {
namespace {

namespace fs = std::filesystem;

class ScratchFolder {
  public:
    ScratchFolder() {
        std::random_device random;
        // The random number keeps processes that run side by side in separate folders.
        folder_ = fs::temp_directory_path() / ("zephrant-fuzz-" + std::to_string(random()));
        fs::create_directories(folder_);
        file_ = (folder_ / "settings.ini").string();
    }
    ~ScratchFolder() {
        // With an error code remove_all reports file system errors there instead of throwing from
        // a destructor.
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& File() const { return file_; }

  private:
    fs::path folder_;
    std::string file_;
};

}  // namespace

void Fail(const std::string& what) {
    std::fprintf(stderr, "PROPERTY FAILED: %s\n", what.c_str());
    std::fflush(stderr);
    // abort runs no static destructors, so the scratch folder stays behind after a failure.
    std::abort();
}

std::string Printable(std::string_view text) {
    std::string shown = "\"";
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and compare wrongly below.
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\' || byte == '"') {
            shown += '\\';
            shown += c;
        } else if (byte < 0x20 || byte >= 0x7F) {
            // An escape such as \x0A takes four characters and the terminator.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown + "\"";
}

const std::string& ScratchFile() {
    static const ScratchFolder folder;
    return folder.File();
}

void WriteScratch(std::string_view data) {
    std::ofstream out(ScratchFile(), std::ios::binary | std::ios::trunc);
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    // Closing flushes the buffer, so a write that fails only then still shows in good().
    out.close();
    Require(out.good(), "cannot write the scratch file");
}

std::string ReadScratch() {
    std::ifstream in(ScratchFile(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace zephrant::fuzz
