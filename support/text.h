#pragma once

// Small text routines shared by the whole program. Texts are byte strings and
// positions count from 1, with 0 meaning "not found".

#include <string>
#include <string_view>

namespace zephrant {

std::string ReverseString(std::string_view text);

// 1-based position of the last occurrence of sub in text; 0 when there is none
// or when sub is empty.
int LastPos(std::string_view sub, std::string_view text);

// Characters from..to inclusive (1-based). A start below 1 copies from the
// first character with the count unchanged; anything past the end is cut.
std::string CopyRange(std::string_view text, int from, int to);

// File name after the last '\' or ':' up to (not including) its last '.';
// empty when that name has no '.'.
std::string NameWithoutExtension(std::string_view path);

// Turns the token CRLF into line breaks, eating the blanks around it the way
// the About text expects (see the implementation for the three passes).
std::string ExpandCRLF(std::string_view text);

}  // namespace zephrant
