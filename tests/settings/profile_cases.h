#pragma once

// The INI file rules as one table of cases, free of any platform detail, so
// that every edition can run it against its own private-profile routines.
//
// Each case starts from a file holding `file` (or no file when it is
// nullopt), runs one operation on it and states the outcome:
//   Read  - ProfileReadString(section, key, value as fallback) == expected
//   Keys  - ProfileReadKeys(section) == keys
//   Write - ProfileWriteString(section, key, value), or the same write through
//           a ProfileDraft (WriteCase); afterwards the file holds
//           expected, or, for a refused write, the call raises and the file
//           is unchanged (or still missing).
// The expected file text is exact for our own routines. Routines that write
// CR LF where we keep the file's LF should compare both texts after turning
// CR LF into LF (NormaliseLineEnds).
//
// `own` marks a rule our routines choose where the classic ones may differ
// (for instance, a line break in a value becomes a blank); another edition
// running the platform's routines may skip those cases.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zephrant::profile_cases {

enum class Op { Read, Keys, Write };

struct ProfileCase {
    std::string name{};  // a test name: letters and digits only
    std::optional<std::string> file{};
    Op op = Op::Read;
    std::string section{};
    std::string key{};
    std::string value{};  // the fallback of a Read, the value of a Write
    std::string expected{};
    std::vector<std::string> keys{};
    bool refused = false;
    bool own = false;
};

const std::vector<ProfileCase>& ProfileCases();

// text with every CR LF turned into LF.
std::string NormaliseLineEnds(std::string_view text);

// Runs the Write case c on the file at path: as one ProfileWriteString, or as
// the only write of a ProfileDraft, which must leave the same file. Raises
// ProfileWriteError as the write does.
void WriteCase(const std::string& path, const ProfileCase& c, bool throughDraft);

}  // namespace zephrant::profile_cases
