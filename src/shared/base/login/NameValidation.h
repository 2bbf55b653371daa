// The character-name tests: the typed-character filter's two tests and the whole-name test
// that the character creation runs before the name is sent. The server has the last word.
#pragma once

#include <span>
#include <string_view>

// Space, apostrophe, hyphen and period (tested on the low byte).
bool IsNameSeparatorChar(int c);
// False for an ASCII letter or a separator, true for anything else.
bool IsInvalidNameChar(int c);
// True when `name` may not be used: it must start with a letter, hold only letters and
// single separators, begin with no title and hold no reserved or vulgar word as a word.
bool IsUnacceptableName(const char* name);

// The reserved word lists, in the order they are tested.
std::span<const std::string_view> NameTitlePrefixes();
std::span<const std::span<const std::string_view>> ReservedNameLists();
