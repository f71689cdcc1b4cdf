// ReadFixedFileVersion against small hand-built ELF files, valid and damaged.

#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/platform.h"
#include "tests/support/temp_folder.h"

namespace zephrant {
namespace {

// Offsets count from the leading zero: ".shstrtab" fills 1 to 9, its zero is at 10 and
// ".zephrant_version" starts at 11. With the literal's own final zero the table is 30 bytes long.
constexpr char kNames[] = "\0.shstrtab\0.zephrant_version\0";
constexpr std::uint32_t kShstrtabName = 1;
constexpr std::uint32_t kVersionName = 11;
// Index of the zero after the version name: 11 + 18 - 1 = 28. A table cut to 28 bytes therefore
// holds the whole name but not its end.
constexpr std::uint32_t kVersionNameEnd = kVersionName + sizeof ".zephrant_version" - 1;
constexpr unsigned char kNativeData =
    std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
// The byte order this machine does not use, for a header that the reader has to refuse.
constexpr unsigned char kForeignData = kNativeData == ELFDATA2LSB ? ELFDATA2MSB : ELFDATA2LSB;

// Elf32 and Elf64 give Image the header types and class byte of one ELF format, so that each test
// is written once and runs for both.
struct Elf32 {
    using Ehdr = Elf32_Ehdr;
    using Shdr = Elf32_Shdr;
    static constexpr unsigned char kClass = ELFCLASS32;
};
struct Elf64 {
    using Ehdr = Elf64_Ehdr;
    using Shdr = Elf64_Shdr;
    static constexpr unsigned char kClass = ELFCLASS64;
};

FixedFileInfo SampleBlock() {
    FixedFileInfo block;
    block.signature = kFixedFileInfoSignature;
    block.structVersion = 0x00010000;
    block.fileVersionMS = 3u << 16 | 4u;
    block.fileVersionLS = 5u << 16 | 6u;
    return block;
}

// Layout: header, three section headers (null, names, version block), the
// name table, the block. Damage is done through the accessors.
template <class Elf>
class Image {
  public:
    using Ehdr = typename Elf::Ehdr;
    using Shdr = typename Elf::Shdr;
    // For Elf64, with headers of 64 bytes each, the table is at 64, the names at 256 and the block
    // at 286. For Elf32 (52 and 40 bytes) they are at 52, 172 and 202.
    static constexpr std::size_t kTable = sizeof(Ehdr);
    static constexpr std::size_t kNamesAt = kTable + 3 * sizeof(Shdr);
    static constexpr std::size_t kBlockAt = kNamesAt + sizeof kNames;

    Image() : bytes_(kBlockAt + sizeof(FixedFileInfo)) {
        Ehdr header{};
        std::memcpy(header.e_ident, ELFMAG, SELFMAG);
        header.e_ident[EI_CLASS] = Elf::kClass;
        header.e_ident[EI_DATA] = kNativeData;
        header.e_ident[EI_VERSION] = EV_CURRENT;
        header.e_type = ET_EXEC;
        header.e_version = EV_CURRENT;
        header.e_ehsize = sizeof(Ehdr);
        header.e_shoff = kTable;
        header.e_shentsize = sizeof(Shdr);
        header.e_shnum = 3;
        header.e_shstrndx = 1;
        SetHeader(header);

        // Entry 0 is the null section that ELF reserves. The extended numbering test later stores
        // the section count and the names index in it.
        SetSection(0, Shdr{});
        Shdr names{};
        names.sh_name = kShstrtabName;
        names.sh_type = SHT_STRTAB;
        names.sh_offset = kNamesAt;
        names.sh_size = sizeof kNames;
        SetSection(1, names);
        Shdr version{};
        version.sh_name = kVersionName;
        version.sh_type = SHT_PROGBITS;
        version.sh_flags = SHF_ALLOC;
        version.sh_offset = kBlockAt;
        version.sh_size = sizeof(FixedFileInfo);
        SetSection(2, version);

        std::memcpy(&bytes_[kNamesAt], kNames, sizeof kNames);
        SetBlock(SampleBlock());
    }

    Ehdr Header() const { return Get<Ehdr>(0); }
    void SetHeader(const Ehdr& header) { Put(0, header); }
    Shdr Section(std::size_t index) const { return Get<Shdr>(kTable + index * sizeof(Shdr)); }
    void SetSection(std::size_t index, const Shdr& section) {
        Put(kTable + index * sizeof(Shdr), section);
    }
    void SetBlock(const FixedFileInfo& block) { Put(kBlockAt, block); }
    std::vector<unsigned char>& Bytes() { return bytes_; }

    // Writes the image (or its first length bytes) and reads it back.
    bool Read(FixedFileInfo& info, std::size_t length = SIZE_MAX) const {
        const auto file = folder_ / "image";
        // The default length, SIZE_MAX, is capped to the image's size and so writes all of it.
        testing::WriteFile(
            file, std::string(bytes_.begin(), bytes_.begin() + std::min(length, bytes_.size())));
        return ReadFixedFileVersion(file.string(), info);
    }
    bool Read() const {
        FixedFileInfo info;
        return Read(info);
    }

  private:
    // Get and Put copy bytes because the offsets need not be aligned for T: the block starts at
    // 286 or 202. Neither checks bounds, so the value must lie wholly inside bytes_.
    template <class T>
    T Get(std::size_t offset) const {
        T value;
        std::memcpy(&value, &bytes_[offset], sizeof value);
        return value;
    }
    template <class T>
    void Put(std::size_t offset, const T& value) {
        std::memcpy(&bytes_[offset], &value, sizeof value);
    }

    std::vector<unsigned char> bytes_;
    testing::TempFolder folder_;
};

template <class Elf>
class FixedFileVersionTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so damage done in one test is not seen by the
    // next.
    Image<Elf> image_;
};

using ElfClasses = ::testing::Types<Elf32, Elf64>;
TYPED_TEST_SUITE(FixedFileVersionTest, ElfClasses);

TYPED_TEST(FixedFileVersionTest, ReadsValidBlock) {
    FixedFileInfo info;
    ASSERT_TRUE(this->image_.Read(info));
    // Compares the whole block byte for byte, so a field that FormatFileVersion does not show is
    // covered too.
    EXPECT_EQ(std::memcmp(&info, &this->image_.Bytes()[this->image_.kBlockAt], sizeof info), 0);
    EXPECT_EQ(FormatFileVersion(info), "3.4.5.6");
}

// The block is the last thing in the image, so even the longest truncation, one byte short, cuts
// into it.
TYPED_TEST(FixedFileVersionTest, EveryTruncationFails) {
    const std::size_t full = this->image_.Bytes().size();
    for (std::size_t length = 0; length < full; ++length) {
        FixedFileInfo info;
        EXPECT_FALSE(this->image_.Read(info, length)) << "length " << length;
    }
}

// With the extra byte, a size of 53 still lies inside the file, so the size itself has to be the
// reason for the refusal, not a read past the end.
TYPED_TEST(FixedFileVersionTest, BlockMustBeExactlyTheFixedSize) {
    auto& image = this->image_;
    image.Bytes().push_back(0);  // room for a 53-byte section
    for (const std::size_t size : {0, 51, 53}) {
        auto section = image.Section(2);
        section.sh_size = size;
        image.SetSection(2, section);
        EXPECT_FALSE(image.Read()) << size;
    }
}

// Every case damages one field of an intact image and then restores it, so a failure points to
// that field alone.
TYPED_TEST(FixedFileVersionTest, DamagedBlockOrSectionFails) {
    auto& image = this->image_;
    const auto intact = image.Bytes();
    const auto restore = [&] { image.Bytes() = intact; };

    FixedFileInfo block = SampleBlock();
    block.signature = 0xFEEF04BE;
    image.SetBlock(block);
    EXPECT_FALSE(image.Read()) << "signature";
    restore();

    auto section = image.Section(2);
    // A NOBITS section occupies no space in the file. The bytes at its offset still form a valid
    // block here, so the reader has to go by the type.
    section.sh_type = SHT_NOBITS;
    image.SetSection(2, section);
    EXPECT_FALSE(image.Read()) << "no bits";
    restore();

    section = image.Section(2);
    // In 32 bits the offset is 0xFFFFFFF8, and adding the block's 52 bytes wraps to 44, which
    // looks like a place inside the file. A bounds check on that sum alone would accept it.
    section.sh_offset = static_cast<decltype(section.sh_offset)>(-8);  // wraps past the end
    image.SetSection(2, section);
    EXPECT_FALSE(image.Read()) << "block offset";
    restore();

    section = image.Section(2);
    section.sh_name = kVersionName + 1;  // "zephrant_version"
    image.SetSection(2, section);
    EXPECT_FALSE(image.Read()) << "other name";
    restore();

    section = image.Section(2);
    section.sh_name = 0xFFFFFFF0;
    image.SetSection(2, section);
    EXPECT_FALSE(image.Read()) << "name outside the table";
    restore();
}

TYPED_TEST(FixedFileVersionTest, DamagedNameTableFails) {
    auto& image = this->image_;
    const auto intact = image.Bytes();
    const auto restore = [&] { image.Bytes() = intact; };

    auto names = image.Section(1);
    // The zero is still in the file, just past the declared size, so a reader that ran beyond the
    // table would find a matching name.
    names.sh_size = kVersionNameEnd;  // cuts the zero that ends the name we look for
    image.SetSection(1, names);
    EXPECT_FALSE(image.Read()) << "unterminated";
    restore();

    names = image.Section(1);
    // The names themselves are intact; only the type says that this is no string table.
    names.sh_type = SHT_PROGBITS;
    image.SetSection(1, names);
    EXPECT_FALSE(image.Read()) << "not a string table";
    restore();

    names = image.Section(1);
    names.sh_offset = static_cast<decltype(names.sh_offset)>(-4);
    image.SetSection(1, names);
    EXPECT_FALSE(image.Read()) << "table offset";
    restore();

    names = image.Section(1);
    // The largest size the field can hold. In 32 bits, 172 plus this size wraps to 171, again an
    // end that seems to lie within the file.
    names.sh_size = static_cast<decltype(names.sh_size)>(-1);
    image.SetSection(1, names);
    EXPECT_FALSE(image.Read()) << "table size";
    restore();
}

TYPED_TEST(FixedFileVersionTest, DamagedHeaderFails) {
    auto& image = this->image_;
    const auto intact = image.Bytes();
    const auto restore = [&] { image.Bytes() = intact; };
    using Ehdr = typename Image<TypeParam>::Ehdr;
    // Applies change to a copy of the intact header, expects the read to fail and restores the
    // image, so the cases below do not depend on their order.
    const auto damage = [&](const char* what, auto change) {
        Ehdr header = image.Header();
        change(header);
        image.SetHeader(header);
        EXPECT_FALSE(image.Read()) << what;
        restore();
    };

    damage("magic", [](Ehdr& h) { h.e_ident[EI_MAG1] = 'e'; });
    damage("class", [](Ehdr& h) { h.e_ident[EI_CLASS] = ELFCLASSNONE; });
    damage("byte order", [](Ehdr& h) { h.e_ident[EI_DATA] = kForeignData; });
    damage("ident version", [](Ehdr& h) { h.e_ident[EI_VERSION] = EV_NONE; });
    damage("no table", [](Ehdr& h) { h.e_shoff = 0; });
    damage("table offset", [](Ehdr& h) { h.e_shoff = static_cast<decltype(h.e_shoff)>(-16); });
    damage("entry size", [](Ehdr& h) { h.e_shentsize = sizeof(typename TypeParam::Shdr) - 1; });
    damage("entry count", [](Ehdr& h) { h.e_shnum = 2; });  // hides the block
    // In the 32-bit image 65535 entries of 40 bytes would take 2,621,400 bytes, far more than the
    // file has.
    damage("many entries", [](Ehdr& h) { h.e_shnum = 0xFFFF; });
    // The table has entries 0 to 2, so 3 is the first index beyond it.
    damage("names index", [](Ehdr& h) { h.e_shstrndx = 3; });
    // This index is in range, but it leads to a section that is not a string table.
    damage("names index is block", [](Ehdr& h) { h.e_shstrndx = 2; });
    // A count of 0 sends the reader to sh_size of entry 0, which is 0 as well, so there are no
    // sections to search.
    damage("count in empty first entry", [](Ehdr& h) { h.e_shnum = 0; });
}

// ELF moves numbers too large for the header into entry 0: e_shnum 0 means the count is in
// sh_size, and SHN_XINDEX means the names index is in sh_link. The small values here, 3 and 1,
// describe the same table as before.
TYPED_TEST(FixedFileVersionTest, ExtendedSectionNumbering) {
    auto& image = this->image_;
    auto header = image.Header();
    header.e_shnum = 0;
    header.e_shstrndx = SHN_XINDEX;
    image.SetHeader(header);
    auto first = image.Section(0);
    first.sh_size = 3;
    first.sh_link = 1;
    image.SetSection(0, first);
    EXPECT_TRUE(image.Read());

    first.sh_link = 3;
    image.SetSection(0, first);
    EXPECT_FALSE(image.Read()) << "names index beyond the table";
    // The names index is made valid again so that only the count is wrong in the last case.
    first.sh_link = 1;
    first.sh_size = 0xFFFFFFFF;
    image.SetSection(0, first);
    EXPECT_FALSE(image.Read()) << "more entries than the file holds";
}

// Random damage anywhere in the file must never crash the reader, and a
// block it accepts still carries the signature.
TYPED_TEST(FixedFileVersionTest, RandomDamageIsHandled) {
    auto& image = this->image_;
    const auto intact = image.Bytes();
    // The fixed seed repeats the same damage on each run with the same standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(20240611);
    std::uniform_int_distribution<std::size_t> position(0, intact.size() - 1);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> hits(1, 4);
    for (int round = 0; round < 500; ++round) {
        image.Bytes() = intact;
        for (int hit = hits(random); hit > 0; --hit) {
            image.Bytes()[position(random)] = static_cast<unsigned char>(byte(random));
        }
        FixedFileInfo info;
        // Either result is allowed: a hit may land on a byte that does not matter, or write the
        // value already there.
        if (image.Read(info)) {
            EXPECT_EQ(info.signature, kFixedFileInfoSignature);
        }
    }
}

}  // namespace
}  // namespace zephrant
