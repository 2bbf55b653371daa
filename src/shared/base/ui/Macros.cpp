// The macro files: reading and writing the key names and the macros.
#include "shared/base/ui/Macros.h"

#include <optional>

#include "shared/base/foundation/QZReport.h"

namespace {

// Text-mode lines: ended by LF, a CR before it (or anywhere) dropped; a line past the buffer
// is cut with a log line.
std::vector<std::string> SplitTextLines(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> lines;
    std::string line;
    bool cutLogged = false;
    auto finish = [&] {
        // A line of exactly kMacroLineMax characters stays whole. The flag limits the warning to
        // one per call, however many lines are cut.
        if (line.size() > kMacroLineMax) {
            if (!cutLogged)
                QZReport::warning("macros.txt: a line longer than %zu characters is cut\n", kMacroLineMax);
            cutLogged = true;
            line.resize(kMacroLineMax);
        }
        lines.push_back(std::move(line));
        // A moved-from string has an unspecified value, so it must be cleared before the next line
        // is collected in it.
        line.clear();
    };
    for (std::uint8_t byte : bytes) {
        if (byte == '\n') {
            finish();
        } else if (byte != '\r') {
            line.push_back(static_cast<char>(byte));
        }
    }
    // Text that does not end in LF still yields its last line, while text that does gets no extra
    // empty line.
    if (!line.empty()) finish();
    return lines;
}

// The tokens are views into the text and are valid only as long as its buffer. A run of spaces and
// tabs counts as one separator.
std::vector<std::string_view> Tokens(std::string_view text) {
    std::vector<std::string_view> tokens;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
        // After trailing blanks both indexes stand at the end of the text; this test keeps an
        // empty token out.
        if (i > start) tokens.push_back(text.substr(start, i - start));
    }
    return tokens;
}

// Words are joined by single spaces, so the file's own spacing is not kept: three spaces between
// two words come back as one.
std::string Joined(std::span<const std::string_view> tokens) {
    std::string text;
    for (std::string_view token : tokens) {
        if (!text.empty()) text.push_back(' ');
        text.append(token);
    }
    return text;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only A to Z are folded, so the result does not depend on the locale.
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The name is a view into the parsed line, so that line has to outlive this struct. ReadMacros
// meets this by holding its lines in a vector.
struct KeyLine {
    std::string_view name;
    std::uint8_t ctrl = 0, alt = 0, shift = 0;
};

// <key name> <ctrl> <alt> <shift>: the name may itself end in 0 or 1 ("F10"), so the flags are
// found from the end: the third "0" or "1" scanning back starts them. The rest must be three
// one-digit flags, and a name must stand before them.
std::optional<KeyLine> ParseKeyLine(std::string_view line) {
    int found = 0;
    std::size_t start = std::string_view::npos;
    // For "F10 1 0 1" the scan back meets 1, 0 and 1 and stops at index 4, leaving "F10" as the
    // name. The condition compares before it decrements, so index 0 is visited and the unsigned
    // index never wraps inside the loop.
    for (std::size_t i = line.size(); i-- > 0;) {
        if (line[i] == '0' || line[i] == '1') {
            if (++found == 3) {
                start = i;
                break;
            }
        }
    }
    // A start below 2 leaves no room for a name character and a separator; the test also keeps
    // start - 1 in range.
    if (start == std::string_view::npos || start < 2 || (line[start - 1] != ' ' && line[start - 1] != '\t'))
        return std::nullopt;
    // The scan looks at single characters, so the flags are checked again as whole words: "A 1 0
    // 12" passes the scan, but its third word is "12" and the line is refused.
    const std::vector<std::string_view> flags = Tokens(line.substr(start));
    if (flags.size() != 3) return std::nullopt;
    for (std::string_view flag : flags)
        if (flag != "0" && flag != "1") return std::nullopt;
    KeyLine key;
    key.name = line.substr(0, start - 1);
    // Only blanks at the end are removed, so a key name can contain spaces.
    while (!key.name.empty() && (key.name.back() == ' ' || key.name.back() == '\t'))
        key.name.remove_suffix(1);
    if (key.name.empty()) return std::nullopt;
    key.ctrl = flags[0] == "1";
    key.alt = flags[1] == "1";
    key.shift = flags[2] == "1";
    return key;
}

std::string CutText(std::string text) {
    if (text.size() > kMacroTextMax) {
        QZReport::warning("macros.txt: an action's text longer than %zu characters is cut\n", kMacroTextMax);
        text.resize(kMacroTextMax);
    }
    return text;
}

MacroAction ParseAction(std::string_view line, const MacroNames& names) {
    MacroAction action;
    const std::vector<std::string_view> tokens = Tokens(line);
    if (tokens.empty()) return action;
    // The position in kActionNames is the MacroKind value, so both must keep the same order. Index
    // 0 is left out, and an unknown word leaves the kind at its default.
    for (std::size_t kind = 1; kind < kActionNames.size(); ++kind)
        if (tokens[0] == kActionNames[kind]) action.kind = static_cast<MacroKind>(kind);
    const std::span<const std::string_view> rest = std::span(tokens).subspan(1);
    // An action word with nothing after it gives an empty argument here, which spares the cases
    // below a check before rest[0].
    const std::string_view first = rest.empty() ? std::string_view{} : rest[0];
    switch (action.kind) {
        case MacroKind::Say:
        case MacroKind::Emote:
        case MacroKind::Whisper:
        case MacroKind::Yell:
        case MacroKind::Delay:
            action.text = CutText(Joined(rest));
            break;
        case MacroKind::Walk:
            for (std::size_t i = 0; i < kDirectionNames.size(); ++i)
                if (first == kDirectionNames[i]) action.param = static_cast<std::int32_t>(i);
            break;
        case MacroKind::Open:
        case MacroKind::Close:
        case MacroKind::Minimize:
        case MacroKind::Maximize:
            for (std::size_t i = 0; i < kWindowNames.size(); ++i)
                if (first == kWindowNames[i]) action.param = static_cast<std::int32_t>(i);
            break;
        case MacroKind::UseSkill:
        case MacroKind::CastSpell: {
            // An unknown name stays as text: running it does nothing, saving writes it back.
            action.text = CutText(Joined(rest));
            action.param = -1;
            const bool skill = action.kind == MacroKind::UseSkill;
            const std::vector<std::string>& table = skill ? names.skills : names.spells;
            for (std::size_t i = 0; i < table.size(); ++i) {
                // Spell rows are compared without their part in parentheses: a row "Name (words)"
                // matches the text "Name". The first matching row wins.
                const std::string name = skill ? table[i] : CutAtParenthesis(table[i]);
                if (name == action.text) {
                    action.param = static_cast<std::int32_t>(i);
                    break;
                }
            }
            break;
        }
        case MacroKind::ArmDisarm:
            // Letter case does not matter for LeftHand. Another word, or none, gives 2, the right
            // hand.
            action.param = EqualsNoCase(first, "LeftHand") ? 1 : 2;
            break;
        default:
            break;
    }
    return action;
}

// Going through KeyName lets a key that the table leaves blank be found by its built-in name. If
// two keys share a name, the lower scan code wins; letter case counts.
std::optional<std::uint32_t> FindScanCode(const KeyNameTable& keys, std::string_view name) {
    for (std::uint32_t scan = 0; scan < keys.size(); ++scan)
        if (KeyName(keys, scan) == name) return scan;
    return std::nullopt;
}

// One leading '#' is enough to end a block, although WriteMacros writes eight.
bool StartsBlockEnd(const std::string& line) {
    return !line.empty() && line[0] == '#';
}

}  // namespace

KeyNameTable ReadKeyNames(std::span<const std::uint8_t> bytes) {
    KeyNameTable table;
    std::size_t at = 0;
    // The line's position is the scan code: counting from 0, line n names scan code n. An empty
    // line thus holds the place of a key without a name of its own.
    for (std::string& name : table) {
        while (at < bytes.size() && bytes[at] != '\r' && bytes[at] != '\n') {
            // Characters past the limit are read over but not stored, so a long name cannot shift
            // the lines after it.
            if (name.size() < kMacroLineMax) name.push_back(static_cast<char>(bytes[at]));
            ++at;
        }
        // Once the bytes run out, the remaining entries stay empty and KeyName uses the built-in
        // names for them.
        if (at >= bytes.size()) continue;
        const std::uint8_t end = bytes[at++];
        // CR LF and LF CR each count as one line end, while two equal bytes count as two. "A", CR
        // LF, CR LF, "B" therefore gives "A", an empty name and "B".
        const std::uint8_t pair = end == '\r' ? '\n' : '\r';
        if (at < bytes.size() && bytes[at] == pair) ++at;
    }
    return table;
}

std::string_view KeyName(const KeyNameTable& keys, std::uint32_t scanCode) {
    // The range check guards the indexing below. A name taken from the table is a view into it,
    // valid only while the table stays unchanged.
    if (scanCode >= keys.size()) return {};
    if (!keys[scanCode].empty()) return keys[scanCode];
    return plat::BuiltInKeyName(scanCode);
}

MacroList ReadMacros(std::span<const std::uint8_t> bytes, const MacroNames& names) {
    MacroList list;
    const std::vector<std::string> lines = SplitTextLines(bytes);
    std::size_t i = 0;
    // Each pass takes an empty or stray end line, or a whole block of key line, action lines and
    // end line. The index moves forward on each path, so the loop also ends on malformed text.
    while (i < lines.size()) {
        const std::string& line = lines[i++];
        if (line.empty()) continue;
        // A block end where a key line belongs ends nothing.
        if (StartsBlockEnd(line)) continue;
        const std::optional<KeyLine> key = ParseKeyLine(line);
        // This stays empty for a key line without flags as well as for an unknown key, so both
        // take the same path below.
        std::optional<std::uint32_t> scan;
        if (!key) {
            QZReport::warning("macros.txt: the key line \"%s\" lacks its three flags; its macro is skipped\n",
                              line.c_str());
        } else if (!(scan = FindScanCode(names.keys, key->name))) {
            QZReport::warning("macros.txt: unknown key \"%.*s\"; its macro is skipped\n",
                              static_cast<int>(key->name.size()), key->name.data());
        }
        if (!scan) {
            // The block is kept as raw lines, key line included, so that WriteMacros can put it
            // back and a save does not lose it.
            std::vector<std::string>& kept = list.keptBlocks.emplace_back();
            kept.push_back(line);
            while (i < lines.size()) {
                kept.push_back(lines[i]);
                // The increment is part of the test, so the end line is consumed even when the
                // loop breaks on it.
                if (StartsBlockEnd(lines[i++])) break;
            }
            continue;
        }
        Macro macro;
        macro.scanCode = *scan;
        macro.virtualKey = plat::VirtualKeyForScanCode(*scan);
        // The scan code is placed from bit 16 up, where Windows key messages carry it: 0x3B
        // becomes 0x3B0000.
        macro.keyData = *scan << 16;
        macro.ctrl = key->ctrl;
        macro.alt = key->alt;
        macro.shift = key->shift;
        bool extraLogged = false;
        while (i < lines.size() && !StartsBlockEnd(lines[i])) {
            const std::string& actionLine = lines[i++];
            if (actionLine.empty()) continue;
            // Lines past the limit are still consumed; otherwise the next one would be taken for a
            // key line.
            if (macro.actions.size() == kMacroActionsMax) {
                if (!extraLogged)
                    QZReport::warning(
                        "macros.txt: the macro of \"%s\" has more than %zu actions; the rest are ignored\n",
                        line.c_str(), kMacroActionsMax);
                extraLogged = true;
                continue;
            }
            macro.actions.push_back(ParseAction(actionLine, names));
        }
        if (i < lines.size()) ++i;  // the block's end line
        // A block that the end of the file cuts short is accepted as a macro too.
        list.macros.push_back(std::move(macro));
    }
    return list;
}

std::string MacroActionText(const MacroAction& action, const MacroNames& names) {
    const auto kindIndex = static_cast<std::size_t>(action.kind);
    std::string line(kindIndex < kActionNames.size() ? kActionNames[kindIndex] : kActionNames[0]);
    // A kind without an argument keeps this space at the end of its line; Tokens drops it when the
    // file is read again.
    line.push_back(' ');
    const auto param = action.param;
    auto named = [&](auto table) {
        // An index outside the table adds nothing, and the line then holds just the action's name.
        if (param >= 0 && static_cast<std::size_t>(param) < table.size()) line.append(table[param]);
    };
    switch (action.kind) {
        case MacroKind::Say:
        case MacroKind::Emote:
        case MacroKind::Whisper:
        case MacroKind::Yell:
        case MacroKind::Delay:
            line.append(action.text);
            break;
        case MacroKind::Walk:
            named(kDirectionNames);
            break;
        case MacroKind::Open:
        case MacroKind::Close:
        case MacroKind::Minimize:
        case MacroKind::Maximize:
            named(kWindowNames);
            break;
        case MacroKind::UseSkill:
            // The table's name comes first. The stored text stands in for a name that was not
            // found, so an unknown skill survives a load and a save.
            if (param >= 0 && static_cast<std::size_t>(param) < names.skills.size())
                line.append(names.skills[param]);
            else
                line.append(action.text);
            break;
        case MacroKind::CastSpell:
            // The row is cut as ParseAction cuts it for comparing, so the written name is found
            // again on the next load.
            if (param >= 0 && static_cast<std::size_t>(param) < names.spells.size())
                line.append(CutAtParenthesis(names.spells[param]));
            else
                line.append(action.text);
            break;
        case MacroKind::ArmDisarm:
            line.append(param == 1 ? "LeftHand" : "RightHand");
            break;
        default:
            break;
    }
    if (line.size() > kMacroTextMax) line.resize(kMacroTextMax);
    return line;
}

std::string WriteMacros(const MacroList& list, const MacroNames& names) {
    std::string out;
    for (const Macro& macro : list.macros) {
        out.append(KeyName(names.keys, macro.scanCode));
        out.append(" " + std::to_string(macro.ctrl ? 1 : 0) + " " + std::to_string(macro.alt ? 1 : 0) + " " +
                   std::to_string(macro.shift ? 1 : 0) + "\r\n");
        for (const MacroAction& action : macro.actions) out.append(MacroActionText(action, names) + "\r\n");
        out.append("########\r\n");
    }
    // Kept blocks are written after the macros, so a save moves them to the end of the file.
    for (const std::vector<std::string>& block : list.keptBlocks) {
        for (const std::string& line : block) out.append(line + "\r\n");
        // A block cut short by the end of the file has no end line. Without one added here, the
        // block written next would be read as part of it.
        if (block.empty() || !StartsBlockEnd(block.back())) out.append("########\r\n");
    }
    return out;
}

std::string CutAtParenthesis(std::string_view text) {
    const std::size_t paren = text.find('(');
    if (paren == std::string_view::npos) return std::string(text);
    std::string_view name = text.substr(0, paren);
    // At most one space before the parenthesis is dropped: "Name (words)" becomes "Name". Text
    // that begins with '(' gives an empty name, for which back() must not be called.
    if (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return std::string(name);
}
