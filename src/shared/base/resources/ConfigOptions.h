// The option tables: the settings that the options window shows and changes by name, with
// their defaults, and the two routines that write them all back.
#pragma once

#include <cstdint>
#include <string>

class CUnicodeString;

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
