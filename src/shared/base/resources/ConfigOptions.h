// The option tables: the settings that the options window shows and changes by name, with
// their defaults, and the two routines that write them all back.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CUnicodeString;

// The current character's speech and emote hues and the file that keeps them belong to the
// application object, which links them here at start-up. Unlinked, they read 0 and nothing
// is kept or saved.
enum class CharacterHue { Speech, Emote };
struct CharacterDataLink {
    std::function<std::int32_t(CharacterHue)> hue;
    // The current hue and the current slot's entry of the character data.
    std::function<void(CharacterHue, std::uint16_t)> setHue;
    std::function<void()> save;  // writes the character data
};
void LinkCharacterData(CharacterDataLink link);

bool IsSavedOnOffConfigOption(const CUnicodeString& name);
bool GetSavedOnOffConfigOption(const CUnicodeString& name);
bool GetDefaultOnOffConfigOption(const CUnicodeString& name);
void SetSavedOnOffConfigOption(const CUnicodeString& name, bool value);

bool IsSavedColorConfigOption(const CUnicodeString& name);
std::int32_t GetSavedColorConfigOption(const CUnicodeString& name);
std::int32_t GetDefaultColorConfigOption(const CUnicodeString& name);
void SetSavedColorConfigOption(const CUnicodeString& name, std::int32_t value);

std::int32_t GetSavedNumberConfigOption(const CUnicodeString& name);
std::int32_t GetDefaultNumberConfigOption(const CUnicodeString& name);
void SetSavedNumberConfigOption(const CUnicodeString& name, std::int32_t value);

std::int32_t GetSavedFontConfigOption(const CUnicodeString& name);
std::int32_t GetDefaultFontConfigOption(const CUnicodeString& name);
void SetSavedFontConfigOption(const CUnicodeString& name, std::int32_t value);

std::string GetSavedRadioConfigOption(const CUnicodeString& name);
std::string GetDefaultRadioConfigOption(const CUnicodeString& name);
void SetSavedRadioConfigOption(const CUnicodeString& name, const CUnicodeString& value);

// Writes the option block into the per-character copy (when it exists) after "qz.cfg".
void SaveConfigOptions();
// Writes the option block into "qz.cfg".
void SaveConfigOptionsOldWay();

// Raised when a change takes effect only after a restart (a per-character option, the
// game-play window size).
bool ConfigRestartNeeded();
void ClearConfigRestartNeeded();
// Forgets the per-character overrides (tests start a fresh client).
void ResetConfigOptions();
// True when a line with this keyword belongs to the option block.
bool IsOptionLineKeyword(const std::string& keyword);
// The option rows whose name finds no field of its kind in the directive table (none, unless
// a name is misspelt).
std::vector<std::string> OptionsWithoutAField();
