// The directives of "qz.cfg": one row each with its name, its kind, the field of the settings
// that holds it and what else it is (account-wide, a password, ...). The reader, the writers
// and the option tables all go through this one table.
#pragma once

#include <climits>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shared/base/resources/ConfigSettings.h"

enum class DirectiveKind : std::uint8_t {
    Flag,    // on for "on" or "yes", any case; off for anything else
    TFlag,   // a flag that also takes "true"
    T1Flag,  // a flag that also takes "true" and "1"
    Number,  // the leading decimal digits (0 without any), then the row's range
    Color,   // "#RRGGBB", a decimal 0xRRGGBB or a negative hue; other texts leave it
    Text,    // copied when not empty
    Custom,  // a reader of its own; none when the directive is recognised without effect
};

// What a row is besides its value (bits of DirectiveRow::traits).
enum DirectiveTrait : std::uint8_t {
    kAccountWide = 1,  // a per-character copy does not set it
    kLoginFile = 2,    // set only from "login.cfg", never from "qz.cfg"
    kPassword = 4,     // kept in the secret store, never in a file
    kRemember = 8,     // left out of the files while the player keeps no account password
    kOptionOnly = 16,  // an option the files do not know
};

// A number outside its range is brought to the nearer end, or refused (the field keeps its value).
enum class OutOfRange : std::uint8_t { Clamp, Refuse };

struct DirectiveRow;
using DirectiveReader = void (*)(const DirectiveRow& row, const char* value);

struct DirectiveRow {
    std::string_view name;
    DirectiveKind kind = DirectiveKind::Custom;
    // The field that holds the value: flags; numbers and colours; texts. Custom rows name one
    // when the option tables show it.
    bool ConfigSettings::*flag = nullptr;
    std::int32_t ConfigSettings::*number = nullptr;
    std::string ConfigSettings::*text = nullptr;
    std::int32_t low = INT32_MIN, high = INT32_MAX;
    OutOfRange outside = OutOfRange::Clamp;
    DirectiveReader read = nullptr;
    std::uint8_t traits = 0;
    std::uint8_t notoriety = 0;  // the highlight colours: the notoriety entry they set, 1..6

    bool Has(DirectiveTrait trait) const { return (traits & trait) != 0; }
};

std::span<const DirectiveRow> Directives();
// The row of a keyword of the files (without regard to case), or null.
const DirectiveRow* FindDirective(std::string_view keyword);
// The same, with the options the files do not know.
const DirectiveRow* FindSetting(std::string_view name);
// The 32-bit field of a number or colour row (a highlight colour: its notoriety hue), or null.
std::int32_t* NumberSetting(const DirectiveRow& row);

// Applies one value text as the row's kind says. Watchers of the row's name hear of flag,
// number, colour and text changes before they are stored.
void ApplyDirective(const DirectiveRow& row, const char* value);

// Flag texts: "on"/"yes"; a T flag adds "true"; a T1 flag adds "true" and "1".
bool ReadFlag(DirectiveKind kind, const char* value);

// Forgets the marks that live for the run ("GDIFullScreen" seen, the directives given).
void ResetDirectiveRunMarks();
// True when a value of the directive was applied this run (from a file or by the client).
bool DirectiveWasGiven(std::string_view name);
