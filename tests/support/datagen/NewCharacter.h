// Test-data writer for the new-character screens: "prof.txt", the "professn" and "citytext"
// sections that fit it, the screens' arts, and hostile variants of each file.
#pragma once

#include <string>
#include <vector>

#include "IndexedFiles.h"
#include "Install.h"

namespace datagen {

// Two categories (Warrior: Knight, Archer; Crafter: Smith, Tailor) and four professions; the
// Knight's stats (50, 5, 10) lie outside 10..45. Description numbers 0 to 5 in that order.
std::string SampleProfessionText();
// Labels "Advanced", then one per description number ("Warrior" ... "Tailor"), an empty entry,
// the introduction "Choose a profession.", then "About <label>" for each label.
std::vector<std::u16string> SampleProfessionEntries();
// Block 0 "Pick a city.", then for slots 0 to 8 the entries "c<s> p1" and "c<s> p2".
std::vector<std::u16string> SampleCityEntries();

// Hostile "prof.txt" texts, each with a name saying what is wrong.
struct HostileText {
    std::string what;
    std::string text;
};
std::vector<HostileText> HostileProfessionTexts();

// Recognisable arts of the screens: every preview art (body, underwear, clothes and each hair
// style) a distinct colour, the frames, sliders, icons, buttons, map and dots.
std::vector<Item> NewCharacterArtItems();

void WriteSampleNewCharacter(const Install& install);

}  // namespace datagen
