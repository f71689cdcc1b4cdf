#pragma once

// Key-by-key access to INI files with the classic private-profile rules:
// section and key names match without regard to case, values are trimmed and
// lose one pair of surrounding quotes, a missing file, section or key gives the
// fallback, and every call goes straight to the file. A write creates the file
// when it is missing, keeps a rewritten key at its place with its spelling and
// appends a new key to the end of its section.

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace zephrant {

// Longest value a read returns; longer values are cut.
inline constexpr std::size_t kProfileValueMax = 2047;

// Raised by a write the system refuses: "Unable to write to <path>".
class ProfileWriteError : public std::runtime_error {
  public:
    explicit ProfileWriteError(const std::string& path)
        : std::runtime_error("Unable to write to " + path) {}
};

std::string ProfileReadString(const std::string& path, std::string_view section,
                              std::string_view key, std::string_view fallback);

// Key names of a section in file order, as spelled in the file.
std::vector<std::string> ProfileReadKeys(const std::string& path, std::string_view section);

// Writes key=value into section. A line break in a name or value becomes a
// blank, so a write can never start a new key or section; names that could not
// be read back (empty, a key with "=" or starting "[" or ";", a section with
// "]") are refused with ProfileWriteError.
void ProfileWriteString(const std::string& path, std::string_view section, std::string_view key,
                        std::string_view value);

// A private draft of the file at path for a series of writes that must land
// together: WriteString edits the draft by the rules of ProfileWriteString,
// then Commit() puts the whole draft in the file's place in one step. A draft
// that is not committed leaves the file as it was. What the file carries
// besides its text (owner, permissions, ACL, attributes) stays. A symbolic
// link at path stays, for every write: the file it points to is replaced,
// and when it is missing it is made (POSIX) or the write is refused
// (Windows).
class ProfileDraft {
  public:
    // Raises ProfileWriteError when the file may not be replaced or no draft
    // can be made beside it.
    explicit ProfileDraft(const std::string& path);
    ~ProfileDraft();
    ProfileDraft(const ProfileDraft&) = delete;
    ProfileDraft& operator=(const ProfileDraft&) = delete;

    // The draft's own file beside the file, which RemoveProfileLeftovers
    // leaves alone while the draft lives; empty when the file is to be
    // written in place, which needs none.
    const std::string& Path() const;
    // Raises ProfileWriteError for what ProfileWriteString refuses. Refused
    // names leave the draft as it was; a write the system fails may have
    // damaged it, and Commit() then refuses.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    // Once only; false when the draft could not take the file's place, which
    // is then as it was.
    bool Commit();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Removes the temporary files that earlier writes of the file at path left
// behind when they were cut short (a kill, a crash, a power cut). Only files
// that are certainly dead go: old ones that no live writer holds. Failures are
// silent; this is housekeeping and must never stop a save.
void RemoveProfileLeftovers(const std::string& path);

}  // namespace zephrant
