// The macro records, their name tables, and the two text files they are kept in: the key
// names ("keynames.txt") and the macros ("macros.txt").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Keys.h"

// The action kinds; the value is the index in kActionNames.
enum class MacroKind : std::int32_t {
    None = 0,
    Say,
    Emote,
    Whisper,
    Yell,
    Walk,
    WarPeace,
    Paste,
    Open,
    Close,
    Minimize,
    Maximize,
    OpenDoor,
    UseSkill,
    LastSkill,
    CastSpell,
    LastSpell,
    LastObject,
    Bow,
    Salute,
    QuitGame,
    AllNames,
    LastTarget,
    TargetSelf,
    ArmDisarm,
    WaitForTarg,
    TargetNext,
    AttackLast,
    Delay,
    CircleTrans,
    Command,
    CloseGumps,
    AlwaysRun,
    SaveDesktop,
    KillGumpOpen,
    WresDisarm,
    WresStun,
};

inline constexpr std::size_t kMacroKindCount = 37;
inline constexpr std::array<std::string_view, kMacroKindCount> kActionNames{
    "NULL",       "Say",         "Emote",      "Whisper",    "Yell",        "Walk",        "War/Peace",
    "Paste",      "Open",        "Close",      "Minimize",   "Maximize",    "OpenDoor",    "UseSkill",
    "LastSkill",  "CastSpell",   "LastSpell",  "LastObject", "Bow",         "Salute",      "QuitGame",
    "AllNames",   "LastTarget",  "TargetSelf", "Arm/Disarm", "WaitForTarg", "TargetNext",  "AttackLast",
    "Delay",      "CircleTrans", "Command",    "CloseGumps", "AlwaysRun",   "SaveDesktop", "KillGumpOpen",
    "WresDisarm", "WresStun"};
inline constexpr std::array<std::string_view, 8> kDirectionNames{"NW", "N", "NE", "E", "SE", "S", "SW", "W"};
inline constexpr std::array<std::string_view, 12> kWindowNames{
    "Configuration", "Paperdoll", "Status",   "Journal", "Skills",        "Spellbook",
    "Chat",          "Backpack",  "Overview", "Mail",    "PartyManifest", "PartyChat"};
inline constexpr std::array<std::string_view, 3> kHandNames{"", "LeftHand", "RightHand"};

// The windows by their index in kWindowNames.
enum class MacroWindow : std::int32_t {
    Configuration,
    Paperdoll,
    Status,
    Journal,
    Skills,
    Spellbook,
    Chat,
    Backpack,
    Overview,
    Mail,
    PartyManifest,
    PartyChat,
};

inline constexpr std::size_t kMacroActionsMax = 10;
// A line of either file is read into 255 characters, an action's text joined into 127, and
// a written action line formatted into 127.
inline constexpr std::size_t kMacroLineMax = 255;
inline constexpr std::size_t kMacroTextMax = 127;

struct MacroAction {
    MacroKind kind = MacroKind::None;
    // Direction 0..7, window 0..11, skill or spell index (-1: a name the tables do not know),
    // hand 1 or 2.
    std::int32_t param = 0;
    // The speech or delay text; for UseSkill and CastSpell the name as read, which is written
    // back when the tables cannot name the index.
    std::string text;

    bool operator==(const MacroAction&) const = default;
};

struct Macro {
    std::uint32_t scanCode = 0;
    std::uint32_t virtualKey = 0;
    std::uint32_t keyData = 0;  // scan code << 16, as a key message carries it
    std::uint8_t ctrl = 0, alt = 0, shift = 0;
    std::vector<MacroAction> actions;  // at most kMacroActionsMax

    bool operator==(const Macro&) const = default;
};

// What a macro file holds: the macros in file order, and the blocks the reader could not take
// (an unknown key or a bad key line), kept line by line so that a save writes them back.
struct MacroList {
    std::vector<Macro> macros;
    std::vector<std::vector<std::string>> keptBlocks;

    bool operator==(const MacroList&) const = default;
};

// Key names by scan code as "keynames.txt" gives them (empty where the file is silent).
using KeyNameTable = std::array<std::string, plat::kScanCodeCount>;

// The tables a macro's names are looked up in.
struct MacroNames {
    KeyNameTable keys;
    std::vector<std::string> skills;
    // Rows of the spell table: a name, a blank, then words in parentheses.
    std::vector<std::string> spells;
};

// Exactly 89 lines, line n naming scan code n. A line ends at CR or LF; CR LF or LF CR is one
// end, two equal end characters are two. Lines past the end of the bytes are empty.
KeyNameTable ReadKeyNames(std::span<const std::uint8_t> bytes);

// The key's name: the file's when it names one, else the built-in one. Reader and writer
// both go through this, so a saved key always reads back.
std::string_view KeyName(const KeyNameTable& keys, std::uint32_t scanCode);

// The macros of a macro file. Bad lines never fail the read: they are cut, ignored or their
// block kept aside, each with a log line.
MacroList ReadMacros(std::span<const std::uint8_t> bytes, const MacroNames& names);

// The file's text, lines ended with CR LF; kept blocks follow the macros unchanged.
std::string WriteMacros(const MacroList& list, const MacroNames& names);

// One action as a line of the file (without the line end), at most kMacroTextMax characters.
std::string MacroActionText(const MacroAction& action, const MacroNames& names);

// The name part of a spell-table row: the characters before the blank in front of the first
// "("; the whole text when it has no "(".
std::string CutAtParenthesis(std::string_view text);
