// "prof.txt" and the new-character texts: the line reader, the key table, the parent links,
// the skill names, the "professn" and "citytext" lookups and the slider arithmetic.
#include "shared/base/resources/ProfessionFile.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <map>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/FileManager.h"

namespace {

// Reads profession records from "prof.txt" and supplies the lookups and slider arithmetic for
// making a new character. LoadProfessionFile passes the file's bytes to ReadProfessionFile, which
// splits them into lines, opens and closes records at the Begin and End markers and lets
// ReadKeyLine fill the current record. Parent links are set last, once all records have their
// final index. The description, city and slider functions keep no state and work only on what the
// caller passes in.
constexpr std::string_view kKeySeparators = " \t\r\n";
constexpr std::string_view kNameSeparators = " \t\r\n\"";
constexpr std::string_view kListSeparators = " ,.\t\r\n\"";

// A name's position is its skill id, so inserting or reordering entries changes the ids that
// SkillIdFromName returns.
constexpr std::array<std::string_view, kProfessionSkillNames> kSkillNames{"Alchemy",
                                                                          "Anatomy",
                                                                          "AnimalLore",
                                                                          "ItemID",
                                                                          "ArmsLore",
                                                                          "Parrying",
                                                                          "Begging",
                                                                          "Blacksmith",
                                                                          "Bowcraft",
                                                                          "Peacemaking",
                                                                          "Camping",
                                                                          "Carpentry",
                                                                          "Cartography",
                                                                          "Cooking",
                                                                          "DetectHidden",
                                                                          "Enticement",
                                                                          "EvaluateIntelligence",
                                                                          "Healing",
                                                                          "Fishing",
                                                                          "ForensicEvaluation",
                                                                          "Herding",
                                                                          "Hiding",
                                                                          "Provocation",
                                                                          "Inscription",
                                                                          "Lockpicking",
                                                                          "Magery",
                                                                          "ResistingSpells",
                                                                          "Tactics",
                                                                          "Snooping",
                                                                          "Musicianship",
                                                                          "Poisoning",
                                                                          "Archery",
                                                                          "SpiritSpeak",
                                                                          "Stealing",
                                                                          "Tailoring",
                                                                          "AnimalTaming",
                                                                          "TasteIdentification",
                                                                          "Tinkering",
                                                                          "Tracking",
                                                                          "Veterinary",
                                                                          "Swordsmanship",
                                                                          "MaceFighting",
                                                                          "Fencing",
                                                                          "Wrestling",
                                                                          "Lumberjacking",
                                                                          "Mining",
                                                                          "Meditation",
                                                                          "Stealth",
                                                                          "Disarm"};

char Lower(char c) {
    // std::tolower is undefined for negative values, which a plain char above 127 can have; hence
    // the unsigned step.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

std::string LowerCopy(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = Lower(c);
    return out;
}

// The next token of `rest` after skipping separators; `rest` moves past it.
std::string_view NextToken(std::string_view& rest, std::string_view separators) {
    // An empty token is returned only when nothing but separators is left, so callers can use it
    // as the end of a list.
    const std::size_t start = rest.find_first_not_of(separators);
    if (start == std::string_view::npos) {
        rest = {};
        return {};
    }
    rest.remove_prefix(start);
    // find_first_of gives npos when the token runs to the end of the text, and min turns that into
    // the remaining length. The separator after the token stays in `rest`: "Skill Magery 50"
    // yields "Skill" and leaves " Magery 50".
    const std::size_t end = std::min(rest.find_first_of(separators), rest.size());
    std::string_view token = rest.substr(0, end);
    rest.remove_prefix(end);
    return token;
}

// Leading blanks, a sign and digits, as a decimal; saturates instead of overflowing, and a
// text without digits is 0.
std::int32_t Decimal(std::string_view text) {
    std::size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    std::int64_t value = 0;
    // The cap is applied at each digit, so the 64-bit product cannot overflow however long the
    // number is. "99999999999" gives 2147483647, and with a minus sign -2147483647.
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
        value =
            std::min<std::int64_t>(value * 10 + (text[at] - '0'), std::numeric_limits<std::int32_t>::max());
    return static_cast<std::int32_t>(negative ? -value : value);
}

std::string CutName(std::string_view text, const char* what) {
    if (text.size() <= kProfessionNameMax) return std::string(text);
    QZReport::warning("prof.txt: a %s of %zu characters is cut to %zu.\n", what, text.size(),
                      kProfessionNameMax);
    return std::string(text.substr(0, kProfessionNameMax));
}

// Applies one line to the record. Keys match in either case, and a line with an unknown key
// changes nothing. A repeated Skill or Children line adds to its list, while the other keys
// overwrite the earlier value.
void ReadKeyLine(std::string_view line, ProfessionRecord& record) {
    std::string_view rest = line;
    const std::string_view key = NextToken(rest, kKeySeparators);
    if (SameNoCase(key, "Name")) {
        // Quotes and blanks both end the token, so a name is a single word: Name "Two Words" is
        // stored as Two.
        record.name = CutName(NextToken(rest, kNameSeparators), "name");
    } else if (SameNoCase(key, "TrueName")) {
        const std::size_t open = rest.find('"');
        // With no opening quote, `close` takes over npos, so the one test below covers both a
        // missing opening and a missing closing quote.
        const std::size_t close = open == std::string_view::npos ? open : rest.find('"', open + 1);
        std::string_view text;
        if (close != std::string_view::npos) {
            text = rest.substr(open + 1, close - open - 1);
        } else {
            // Without a pair of quotes the rest of the line is the name, inner blanks included. A
            // lone opening quote is skipped as a separator.
            const std::size_t start = rest.find_first_not_of(kNameSeparators);
            text = start == std::string_view::npos ? std::string_view{} : rest.substr(start);
            while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
        }
        record.trueName = CutName(text, "true name");
    } else if (SameNoCase(key, "Desc")) {
        // The screens ask for text number description + 1: held one below the largest number.
        record.description =
            std::min(Decimal(NextToken(rest, kKeySeparators)), std::numeric_limits<std::int32_t>::max() - 1);
    } else if (SameNoCase(key, "TopLevel")) {
        record.isTopLevel = SameNoCase(NextToken(rest, kKeySeparators), "true");
    } else if (SameNoCase(key, "Gump")) {
        record.iconArt = Decimal(NextToken(rest, kKeySeparators));
    } else if (SameNoCase(key, "Type")) {
        record.isCategory = SameNoCase(NextToken(rest, kKeySeparators), "Category");
    } else if (SameNoCase(key, "Children")) {
        // Commas, dots and blanks all separate names, so "Warrior, Mage." lists two children. They
        // stay plain names here, and LinkProfessionParents matches them to records later.
        for (std::string_view child = NextToken(rest, kListSeparators); !child.empty();
             child = NextToken(rest, kListSeparators))
            record.children.push_back(CutName(child, "child name"));
    } else if (SameNoCase(key, "Skill")) {
        const std::string_view name = NextToken(rest, kListSeparators);
        const std::int32_t value = Decimal(NextToken(rest, kListSeparators));
        const std::int32_t id = SkillIdFromName(name);
        if (id < 0)
            QZReport::warning("prof.txt: \"%.*s\" is not a skill.\n",
                              static_cast<int>(std::min<std::size_t>(name.size(), 64)), name.data());
        // An unknown skill is stored with id -1 instead of being skipped, so the skills after it
        // keep their place among the first three.
        record.skills.push_back({id, value});
    } else if (SameNoCase(key, "Stat")) {
        const std::string_view stat = NextToken(rest, kListSeparators);
        const std::int32_t value = Decimal(NextToken(rest, kListSeparators));
        if (SameNoCase(stat, "Str"))
            record.strength = value;
        else if (SameNoCase(stat, "Dex"))
            record.dexterity = value;
        else if (SameNoCase(stat, "Int"))
            record.intelligence = value;
    }
}

// The lines of the file: ended by LF, CR or both, each read in pieces of at most 254
// characters, as a fixed line buffer would.
template <typename F>
void ForEachLine(std::string_view text, F&& f) {
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find_first_of("\r\n", at);
        if (end == std::string_view::npos) end = text.size();
        // Each piece reaches `f` as a line of its own, so the second piece of an overlong line is
        // read as if it began with a key. An empty line gives no piece, which is why the gap
        // between CR and LF in a CRLF ending causes no call.
        for (std::size_t piece = at; piece < end; piece += kProfessionLineMax)
            f(text.substr(piece, std::min(kProfessionLineMax, end - piece)));
        // May step one past the end of the text, which the loop condition accepts as finished.
        at = end + 1;
    }
}

bool IsEndEntry(const std::u16string& entry) {
    static constexpr std::u16string_view kEnd = u".END";
    if (entry.size() != kEnd.size()) return false;
    for (std::size_t i = 0; i < entry.size(); ++i) {
        char16_t c = entry[i];
        // Folds only a to z, so ".end" and ".End" also count as the end mark.
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        if (c != kEnd[i]) return false;
    }
    return true;
}

}  // namespace

std::vector<ProfessionRecord> ReadProfessionFile(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::vector<ProfessionRecord> records;
    // The record keys go to: none before the first Begin; the open record until its End; the
    // listed record after it, until the next Begin.
    enum class Current : std::uint8_t { None, Open, Listed } current = Current::None;
    ProfessionRecord open;
    ForEachLine(text, [&](std::string_view line) {
        // The markers are found anywhere in a line, but only in this spelling, and they are tested
        // before any key. Begin comes first, so a line holding both words opens a record.
        if (line.find("Begin") != std::string_view::npos) {
            if (current == Current::Open)
                QZReport::warning("prof.txt: a record named \"%s\" has no End and is left out.\n",
                                  open.name.c_str());
            open = ProfessionRecord{};
            current = Current::Open;
            return;
        }
        if (line.find("End") != std::string_view::npos) {
            // An End with no open record is ignored. After a valid End the state becomes Listed,
            // so further key lines still go to the record just stored.
            if (current == Current::Open) {
                records.push_back(std::move(open));
                // The moved-from record has unspecified contents, so it is set back to a known
                // empty one.
                open = ProfessionRecord{};
                current = Current::Listed;
            }
            return;
        }
        if (current == Current::Open)
            ReadKeyLine(line, open);
        else if (current == Current::Listed)
            ReadKeyLine(line, records.back());
    });
    // The same check as at Begin, for a last record that the end of the text cuts off.
    if (current == Current::Open)
        QZReport::warning("prof.txt: a record named \"%s\" has no End and is left out.\n", open.name.c_str());
    // Has to wait until here: a record may name children that come later in the file, and parents
    // are stored as indexes into the finished list.
    LinkProfessionParents(records);
    return records;
}

void LinkProfessionParents(std::vector<ProfessionRecord>& records) {
    std::map<std::string, std::size_t> firstByName;
    // emplace keeps the existing entry, so of several records with the same name only the first
    // can be found as a child.
    for (std::size_t i = 0; i < records.size(); ++i) firstByName.emplace(LowerCopy(records[i].name), i);
    // If record 0 lists a child whose name belongs to record 3, records[3].parent becomes 0. When
    // several records list the same child the last one wins, and a child name without a record is
    // passed over.
    for (std::size_t r = 0; r < records.size(); ++r)
        for (const std::string& child : records[r].children)
            if (auto found = firstByName.find(LowerCopy(child)); found != firstByName.end())
                records[found->second].parent = static_cast<std::int32_t>(r);
}

std::vector<ProfessionRecord> LoadProfessionFile() {
    std::vector<std::uint8_t> bytes;
    // A missing file is not fatal: the caller gets an empty list, just as for a file without
    // complete records.
    if (FileManager::load("prof.txt", bytes) <= 0) {
        QZReport::error("File:%s, Function:CApp::readConfig: cannot open file ''.\n", "ProfessionGump");
        return {};
    }
    return ReadProfessionFile(bytes);
}

// A linear search that ignores case: "parrying" gives 5, its position in kSkillNames, and an
// unknown name gives -1.
std::int32_t SkillIdFromName(std::string_view name) {
    for (std::size_t i = 0; i < kSkillNames.size(); ++i)
        if (SameNoCase(name, kSkillNames[i])) return static_cast<std::int32_t>(i);
    return -1;
}

std::span<const std::string_view> ProfessionSkillNames() {
    // The span refers to a constant table that lives as long as the program, so callers may keep
    // it.
    return kSkillNames;
}

// Gives exactly three entries whatever the record holds. Skills beyond the third are left out
// without a warning, while each missing one is logged.
std::array<ProfessionSkill, 3> FirstThreeSkills(const ProfessionRecord& record) {
    std::array<ProfessionSkill, 3> skills{};
    for (std::size_t i = 0; i < skills.size(); ++i) {
        if (i < record.skills.size()) {
            skills[i] = record.skills[i];
        } else {
            // The filler's id 0 is also the position of Alchemy, so the id alone does not show
            // that the skill is missing.
            skills[i] = {0, 0};
            QZReport::warning("prof.txt: \"%s\" lists %zu skills; skill %zu counts as none.\n",
                              record.name.c_str(), record.skills.size(), i + 1);
        }
    }
    return skills;
}

std::optional<std::u16string> ProfessionDescriptionText(std::span<const std::u16string> entries,
                                                        std::int32_t n) {
    // The list is laid out as m labels, an empty entry, an introduction and then one description
    // for each label. With three labels the empty entry is 3, the introduction is 4 and label 1
    // has its description at 6. Without an empty entry m equals the list's size, and the lookups
    // past it find nothing.
    std::size_t m = 0;
    while (m < entries.size() && !entries[m].empty()) ++m;
    // Takes a 64-bit index so that m + 2 + n cannot overflow for a large n, and turns any index
    // outside the list into null.
    const auto entry = [&](std::int64_t index) -> const std::u16string* {
        if (index < 0 || index >= static_cast<std::int64_t>(entries.size())) return nullptr;
        return &entries[static_cast<std::size_t>(index)];
    };
    // -1 asks for the introduction; other negative numbers give no text.
    if (n == -1) {
        const std::u16string* intro = entry(static_cast<std::int64_t>(m) + 1);
        if (intro == nullptr) return std::nullopt;
        return *intro;
    }
    const std::u16string* label = entry(n);
    const std::u16string* text = entry(static_cast<std::int64_t>(m) + 2 + n);
    if (n < 0 || label == nullptr || text == nullptr) return std::nullopt;
    return *label + u"\n" + *text;
}

std::optional<std::u16string> StartingCityText(std::span<const std::u16string> entries, std::int32_t slot) {
    if (slot < 0) return std::nullopt;
    // Counts the end marks passed so far. Entries before the first mark are block 0 and belong to
    // no slot, so slot 0 reads block 1: for "x", ".END", "A", "B", ".END" it returns "A" and "B"
    // with a blank line between them.
    std::int64_t block = 0;
    // Widened before the addition, because the largest slot number plus one would not fit in 32
    // bits.
    const std::int64_t wanted = static_cast<std::int64_t>(slot) + 1;
    std::u16string text;
    bool any = false;
    for (const std::u16string& entry : entries) {
        if (IsEndEntry(entry)) {
            // The wanted block is complete at its closing mark. A last block without one simply
            // runs to the end of the list.
            if (block == wanted) break;
            ++block;
            continue;
        }
        if (block != wanted) continue;
        if (any) text += u"\n\n";
        text += entry;
        any = true;
    }
    // `any` rather than an empty text decides this, so a block holding one empty entry returns an
    // empty string and a block with no entries returns nothing.
    if (!any) return std::nullopt;
    return text;
}

// Brings the three values back to limits.total by moving the two that the player did not change.
// With total 80, limits 10 to 60 and values 60, 10, 15 after changing the first, the excess is 5,
// split as -2 and -3. The second value cannot go below 10, so its share passes to the third and
// the result is 60, 10, 10.
void Rebalance(std::array<std::int32_t, 3>& values, std::size_t changed, const SliderLimits& limits) {
    if (changed >= values.size()) return;
    const std::int32_t d = values[0] + values[1] + values[2] - limits.total;
    if (d == 0) return;
    // a and b become the two indexes other than `changed`: 1 and 2, 0 and 2, or 0 and 1.
    const std::size_t a = changed == 0 ? 1 : 0;
    const std::size_t b = changed == 2 ? 1 : 2;
    std::int32_t dA = -(d / 2);
    // Taking the remainder instead of halving again keeps dA + dB equal to -d when d is odd, with
    // b getting the extra point.
    std::int32_t dB = -d - dA;
    const std::int32_t lo = limits.minimum, hi = limits.maximum;
    // Each of the four checks moves what one value cannot take to the other, leaving the sum of
    // the two changes as it was.
    if (values[a] + dA < lo) {
        const std::int32_t e = lo - (values[a] + dA);
        dA += e;
        dB -= e;
    }
    if (values[b] + dB < lo) {
        const std::int32_t e = lo - (values[b] + dB);
        dB += e;
        dA -= e;
    }
    if (values[a] + dA > hi) {
        const std::int32_t e = values[a] + dA - hi;
        dA -= e;
        dB += e;
    }
    if (values[b] + dB > hi) {
        const std::int32_t e = values[b] + dB - hi;
        dB -= e;
        dA += e;
    }
    // When the total cannot be reached within the limits, the range wins over the sum. std::clamp
    // requires the minimum not to exceed the maximum.
    values[a] = std::clamp(values[a] + dA, lo, hi);
    values[b] = std::clamp(values[b] + dB, lo, hi);
}

std::int32_t SliderThumbX(std::int32_t value, std::int32_t maximum) {
    // Avoids a division by zero and puts the thumb at the start of the track.
    if (maximum <= 0) return 0;
    // The thumb is placed in proportion from 0, so a value equal to the maximum sits at
    // kSliderTrackSpan. The product is formed in 64 bits before the division.
    return static_cast<std::int32_t>(static_cast<std::int64_t>(value) * kSliderTrackSpan / maximum);
}

std::int32_t SliderValueAt(std::int32_t x, std::int32_t minimum, std::int32_t maximum) {
    // x = 0 gives the minimum and x = kSliderTrackSpan the maximum; positions between them lose
    // their fraction in the integer division.
    const std::int64_t value = minimum + static_cast<std::int64_t>(maximum - minimum) * x / kSliderTrackSpan;
    // A drag beyond either end of the track stops at the nearer limit.
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, minimum, maximum));
}
