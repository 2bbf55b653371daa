// Test-data writer for the new-character screens.
#include "NewCharacter.h"

#include "Art.h"
#include "GumpArt.h"
#include "LanguageFiles.h"

using namespace std::string_literals;

namespace datagen {

namespace {
// Builds the data of the new-character screens: a profession text, the two language sections that
// go with it, the gump arts, and malformed profession texts for parser tests. The profession text
// and its section are tied by number, since a record's Desc value selects its label and its
// description by position, so the two must change together. Two of the malformed texts are made by
// altering the good one and therefore follow its edits. The arts are returned as a list, while the
// text and sections are written to the install.
std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}
std::uint16_t Colour(std::int32_t n) {
    // Each channel falls in 4..30, so it fits five bits and is never black. The factor 5 shares no
    // divisor with 27, so 27 consecutive numbers get different colours before the cycle repeats;
    // 1836 gives (4, 4, 4) and 1837 gives (9, 15, 7).
    return Rgb555(static_cast<std::uint32_t>(n * 5 % 27 + 4), static_cast<std::uint32_t>(n * 11 % 27 + 4),
                  static_cast<std::uint32_t>(n * 3 % 27 + 4));
}
void AddRange(std::vector<Item>& items, std::int32_t first, std::int32_t last, std::int32_t w,
              std::int32_t h) {
    // Both ends are included, so equal first and last give a single art.
    for (std::int32_t n = first; n <= last; ++n) items.push_back(GumpArtItem(n, PanelShape(w, h, Colour(n))));
}
// The order is that of the Desc numbers 0 to 5 in the profession text.
const char* const kLabels[] = {"Warrior", "Crafter", "Knight", "Archer", "Smith", "Tailor"};
}  // namespace

std::string SampleProfessionText() {
    // The records vary on purpose-relevant points: the Children lists come with and without a
    // space after the comma, and only some records carry a TrueName or a Type. The stats of each
    // profession add up to 65 and its three skills to 100.
    return "# Professions of the sample install\n"
           "Begin\n"
           "\tName\tWarrior\n"
           "\tTrueName\t\"warrior\"\n"
           "\tDesc\t0\n"
           "\tTopLevel\ttrue\n"
           "\tGump\t5545\n"
           "\tType\tCategory\n"
           "\tChildren\tKnight, Archer\n"
           "End\n"
           "Begin\n"
           "\tName\tCrafter\n"
           "\tDesc\t1\n"
           "\tTopLevel\ttrue\n"
           "\tGump\t5545\n"
           "\tType\tCategory\n"
           "\tChildren\tSmith,Tailor\n"
           "End\n"
           "Begin\n"
           "\tName\tKnight\n"
           "\tDesc\t2\n"
           "\tGump\t5545\n"
           "\tType\tProfession\n"
           "\tStat\tStr\t50\n"
           "\tStat\tDex\t5\n"
           "\tStat\tInt\t10\n"
           "\tSkill\tSwordsmanship\t30\n"
           "\tSkill\tTactics\t30\n"
           "\tSkill\tHealing\t40\n"
           "End\n"
           "Begin\n"
           "\tName\tArcher\n"
           "\tDesc\t3\n"
           "\tGump\t5545\n"
           "\tStat\tStr\t25\n"
           "\tStat\tDex\t30\n"
           "\tStat\tInt\t10\n"
           "\tSkill\tArchery\t50\n"
           "\tSkill\tBowcraft\t30\n"
           "\tSkill\tTactics\t20\n"
           "End\n"
           "Begin\n"
           "\tName\tSmith\n"
           "\tDesc\t4\n"
           "\tGump\t5545\n"
           "\tStat\tStr\t35\n"
           "\tStat\tDex\t20\n"
           "\tStat\tInt\t10\n"
           "\tSkill\tBlacksmith\t50\n"
           "\tSkill\tMining\t30\n"
           "\tSkill\tArmsLore\t20\n"
           "End\n"
           "Begin\n"
           "\tName\tTailor\n"
           "\tDesc\t5\n"
           "\tGump\t5545\n"
           "\tStat\tStr\t15\n"
           "\tStat\tDex\t30\n"
           "\tStat\tInt\t20\n"
           "\tSkill\tTailoring\t50\n"
           "\tSkill\tCamping\t25\n"
           "\tSkill\tCooking\t25\n"
           "End\n";
}

std::vector<std::u16string> SampleProfessionEntries() {
    // There are 16 entries: the label for Desc n is at 1 + n and its description at 10 + n, so the
    // Smith, Desc 4, uses entries 5 and 14. The empty entry at 7 and the introduction at 8 count
    // in these positions.
    std::vector<std::u16string> entries{u"Advanced"};
    for (const char* label : kLabels) entries.push_back(Wide(label));
    entries.emplace_back();
    entries.push_back(u"Choose a profession.");
    entries.push_back(u"About Advanced");
    for (const char* label : kLabels) entries.push_back(Wide(std::string("About ") + label));
    return entries;
}

std::vector<std::u16string> SampleCityEntries() {
    // Blocks vary in length and end at a marker entry. The first takes 2 entries and each slot 3,
    // so slot 3 starts at entry 11 and the list has 29.
    std::vector<std::u16string> entries{u"Pick a city.", u".END"};
    for (int slot = 0; slot < 9; ++slot) {
        const std::string s = "c" + std::to_string(slot);
        entries.push_back(Wide(s + " p1"));
        entries.push_back(Wide(s + " p2"));
        // The marker's case alternates by slot, so a reader has to accept both spellings.
        entries.push_back(slot % 2 == 0 ? u".END" : u".end");
    }
    return entries;
}

std::vector<HostileText> HostileProfessionTexts() {
    const std::string longName(200, 'N');
    const std::string longLine = "\tName\t" + std::string(300, 'L') + "\n";
    std::string noFinal = SampleProfessionText();
    // This drops just the last line feed, so the text stops right after the final End and relies
    // on the good text ending in one.
    noFinal.pop_back();
    // The line feeds are replaced one for one, so the text keeps its length but has no line feed
    // left.
    std::string crOnly = SampleProfessionText();
    for (char& c : crOnly)
        if (c == '\n') c = '\r';
    // The text with a NUL byte needs its s suffix: built from a plain literal, the string would
    // stop at the NUL and lose the rest of the record.
    return {
        {"a stray End", "End\nBegin\nName A\nEnd\n"},
        {"keys before Begin", "Name Early\nSkill Magery 50\nBegin\nName A\nEnd\n"},
        {"a Begin without End", "Begin\nName A\nEnd\nBegin\nName B\n"},
        {"a 200-character name", "Begin\nName " + longName + "\nEnd\n"},
        {"fewer than three skills", "Begin\nName A\nSkill Magery 50\nEnd\n"},
        {"an unknown skill", "Begin\nName A\nSkill Juggling 50\nSkill Magery\nSkill\nEnd\n"},
        {"Children naming a missing record",
         "Begin\nName A\nTopLevel true\nType Category\nChildren Ghost, B\nEnd\nBegin\nName B\nEnd\n"},
        {"End inside a TrueName", "Begin\nName A\nTrueName \"The Endless\"\nDesc 4\nEnd\n"},
        {"a parent cycle",
         "Begin\nName A\nType Category\nChildren B\nEnd\nBegin\nName B\nType Category\nChildren A\nEnd\n"},
        {"254-character lines", "Begin\n" + longLine + "End\n"},
        {"CR-only line ends", crOnly},
        {"no final line end", noFinal},
        {"huge numbers", "Begin\nName A\nDesc 99999999999999\nGump -99999999999\nStat Str 9999999999\nEnd\n"},
        {"NUL bytes and quotes", "Begin\nName \"\0\"\nTrueName \"\nChildren \"\"\"\nEnd\n"s},
    };
}

std::vector<Item> NewCharacterArtItems() {
    std::vector<Item> items;
    AddRange(items, 1800, 1804, 60, 40);    // the preview's ornaments
    AddRange(items, 1805, 1810, 30, 30);    // the gender buttons
    AddRange(items, 1812, 1812, 80, 120);   // the female shirt
    AddRange(items, 1836, 1887, 60, 60);    // hair and facial hair, each its own colour
    AddRange(items, 1888, 1889, 140, 300);  // the bodies
    AddRange(items, 1890, 1892, 100, 200);  // underwear and the skirt
    // The frame pieces come with their own numbers, so they are appended as they are.
    for (const Item& piece : FrameArtItems(3600, 12, 20, false)) items.push_back(piece);
    AddRange(items, 1419, 1419, 400, 60);  // the profession screen's title
    AddRange(items, 4506, 4510, 30, 30);   // the up button
    AddRange(items, 5504, 5506, 60, 60);   // the advanced icon
    AddRange(items, 5545, 5546, 60, 60);   // the profession icons
    // The two dots get fixed colours instead of ones derived from their numbers, which keeps them
    // clearly apart.
    items.push_back(GumpArtItem(1209, SolidShape(8, 8, Rgb555(4, 4, 28))));
    items.push_back(GumpArtItem(1210, SolidShape(8, 8, Rgb555(28, 4, 4))));
    return items;
}

void WriteSampleNewCharacter(const Install& install) {
    install.writeText("prof.txt", SampleProfessionText());
    LanguageSectionDescription professions;
    professions.name = "professn";
    // These strings are found by the Desc numbers of the prof.txt written above, so both have to
    // come from the same sample.
    professions.strings = SampleProfessionEntries();
    WriteLanguageSection(install, professions);
    LanguageSectionDescription cities;
    cities.name = "citytext";
    cities.strings = SampleCityEntries();
    WriteLanguageSection(install, cities);
}

}  // namespace datagen
