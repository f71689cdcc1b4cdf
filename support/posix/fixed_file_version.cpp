// Finds the version block that the build puts in a section of its own
// (version_block.cpp.in) by reading the ELF section table from the file. Every
// offset and size comes from the file, so each is checked against the file's
// length before it is used: a damaged or hostile file gives false.

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "support/platform.h"

namespace zephrant {

namespace {

constexpr std::string_view kSectionName = ".zephrant_version";

class ReadOnlyFile {
  public:
    explicit ReadOnlyFile(const std::string& path) : fd_(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
        struct stat status {};
        if (fd_ >= 0 && fstat(fd_, &status) == 0 && S_ISREG(status.st_mode)) {
            size_ = static_cast<std::uint64_t>(status.st_size);
            regular_ = true;
        }
    }
    ~ReadOnlyFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    bool IsRegular() const { return regular_; }
    std::uint64_t Size() const { return size_; }

    // Reads exactly length bytes at offset, or fails when any of them lies
    // beyond the end of the file.
    bool ReadAt(std::uint64_t offset, void* out, std::size_t length) const {
        if (!regular_ || offset > size_ || length > size_ - offset) {
            return false;
        }
        auto* bytes = static_cast<unsigned char*>(out);
        while (length > 0) {
            const ssize_t got = pread(fd_, bytes, length, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                return false;
            }
            bytes += got;
            offset += static_cast<std::uint64_t>(got);
            length -= static_cast<std::size_t>(got);
        }
        return true;
    }

  private:
    int fd_ = -1;
    std::uint64_t size_ = 0;
    bool regular_ = false;
};

struct Elf32 {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
};
struct Elf64 {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
};

template <class Elf>
class SectionTable {
  public:
    using Shdr = typename Elf::Shdr;

    SectionTable(const ReadOnlyFile& file, std::uint64_t offset, std::uint64_t entrySize)
        : file_(file), offset_(offset), entrySize_(entrySize) {}

    bool Read(std::uint64_t index, Shdr& out) const {
        if (index > (UINT64_MAX - offset_) / entrySize_) {
            return false;
        }
        return file_.ReadAt(offset_ + index * entrySize_, &out, sizeof out);
    }

  private:
    const ReadOnlyFile& file_;
    std::uint64_t offset_;
    std::uint64_t entrySize_;
};

// True when the string table holds exactly name, with its terminating zero, at
// nameOffset.
template <class Elf>
bool NameIs(const ReadOnlyFile& file, const typename Elf::Shdr& strings, std::uint64_t nameOffset,
            std::string_view name) {
    char buffer[kSectionName.size() + 1];
    const std::size_t wanted = name.size() + 1;
    if (wanted > sizeof buffer || nameOffset >= strings.sh_size ||
        wanted > strings.sh_size - nameOffset || strings.sh_offset > UINT64_MAX - nameOffset) {
        return false;
    }
    return file.ReadAt(strings.sh_offset + nameOffset, buffer, wanted) &&
           std::memcmp(buffer, name.data(), name.size()) == 0 && buffer[name.size()] == '\0';
}

template <class Elf>
bool ReadVersionSection(const ReadOnlyFile& file, FixedFileInfo& info) {
    using Shdr = typename Elf::Shdr;
    typename Elf::Ehdr header{};
    if (!file.ReadAt(0, &header, sizeof header) || header.e_shoff == 0 ||
        header.e_shentsize < sizeof(Shdr)) {
        return false;
    }
    const SectionTable<Elf> table(file, header.e_shoff, header.e_shentsize);

    // Files with very many sections keep the real count and the index of the
    // name table in the first entry.
    std::uint64_t count = header.e_shnum;
    std::uint64_t namesIndex = header.e_shstrndx;
    if (count == 0 || namesIndex == SHN_XINDEX) {
        Shdr first{};
        if (!table.Read(0, first)) {
            return false;
        }
        if (count == 0) {
            count = first.sh_size;
        }
        if (namesIndex == SHN_XINDEX) {
            namesIndex = first.sh_link;
        }
    }

    // A table that claims more entries than the file holds is damaged.
    if (header.e_shoff > file.Size() ||
        count > (file.Size() - header.e_shoff) / header.e_shentsize) {
        return false;
    }
    Shdr names{};
    if (namesIndex >= count || !table.Read(namesIndex, names) || names.sh_type != SHT_STRTAB ||
        names.sh_offset > file.Size() || names.sh_size > file.Size() - names.sh_offset) {
        return false;
    }
    for (std::uint64_t index = 0; index < count; ++index) {
        Shdr section{};
        if (!table.Read(index, section)) {
            return false;
        }
        if (!NameIs<Elf>(file, names, section.sh_name, kSectionName)) {
            continue;
        }
        FixedFileInfo block;
        if (section.sh_type == SHT_NOBITS || section.sh_size != sizeof block ||
            !file.ReadAt(section.sh_offset, &block, sizeof block) ||
            block.signature != kFixedFileInfoSignature) {
            return false;
        }
        info = block;
        return true;
    }
    return false;
}

}  // namespace

bool ReadFixedFileVersion(const std::string& path, FixedFileInfo& info) {
    const ReadOnlyFile file(path);
    unsigned char ident[EI_NIDENT];
    if (!file.IsRegular() || !file.ReadAt(0, ident, sizeof ident) ||
        std::memcmp(ident, ELFMAG, SELFMAG) != 0 || ident[EI_VERSION] != EV_CURRENT) {
        return false;
    }
    // The block is stored in the byte order of the machine that built it.
    constexpr unsigned char kNativeData =
        std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (ident[EI_DATA] != kNativeData) {
        return false;
    }
    switch (ident[EI_CLASS]) {
        case ELFCLASS64:
            return ReadVersionSection<Elf64>(file, info);
        case ELFCLASS32:
            return ReadVersionSection<Elf32>(file, info);
        default:
            return false;
    }
}

}  // namespace zephrant
