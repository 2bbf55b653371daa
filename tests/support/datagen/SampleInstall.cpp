// The test-data writer's sample install: the list of format writers and the container samples.
#include "SampleInstall.h"

#include "Animations.h"
#include "Art.h"
#include "Config.h"
#include "Fonts.h"
#include "FontsUnicode.h"
#include "GumpArt.h"
#include "Hues.h"
#include "IndexedFiles.h"
#include "KeyNames.h"
#include "LanguageFiles.h"
#include "Light.h"
#include "LoginArt.h"
#include "Midi.h"
#include "Movie.h"
#include "Multi.h"
#include "NewCharacter.h"
#include "Multimap.h"
#include "RadarColors.h"
#include "Regions.h"
#include "RemapFiles.h"
#include "Skills.h"
#include "Sound.h"
#include "Speech.h"
#include "TileData.h"
#include "WorldScene.h"

namespace datagen {

const std::vector<SampleFormat>& SampleFormats() {
    // One line per format; keep the containers first so refining formats can replace their files.
    static const std::vector<SampleFormat> formats{
        {"indexed data files", WriteSampleDataFiles},
        {"verdata", WriteSampleVerdata},
        {"remap tables", WriteSampleDefs},
        {"language files", WriteSampleLanguage},
        {"art", WriteSampleArt},
        {"gump art", WriteSampleGumpArt},
        {"hues and palette", WriteSampleHues},
        {"configuration", WriteSampleConfig},
        {"bitmap fonts", WriteSampleFonts},
        {"unicode fonts", WriteSampleUnicodeFonts},
        {"sounds", WriteSampleSounds},
        {"music", [](const Install& install) { WriteSampleMusic(install); }},
        {"tile data", WriteSampleTileData},
        {"animated art", WriteSampleAnimData},
        {"animations", WriteSampleAnimations},
        {"intro movie", WriteSampleIntro},
        {"world: map, statics, textures", WriteSampleWorld},
        {"multis", WriteSampleMultis},
        {"key names", WriteSampleKeyNames},
        {"credits", WriteSampleCredits},
        {"lights and regions",
         [](const Install& install) {
             WriteSampleLights(install);
             WriteSampleRegions(install);
         }},
        {"speech keywords and lists", WriteSampleSpeech},
        {"new characters", WriteSampleNewCharacter},
        {"skill names, the overview map and the radar colours",
         [](const Install& install) {
             WriteSampleSkills(install);
             WriteSampleMultimap(install);
             WriteSampleRadarColours(install);
         }},
    };
    return formats;
}

void WriteSampleInstall(const Install& install) {
    for (const SampleFormat& format : SampleFormats()) format.write(install);
}

void WriteSampleDataFiles(const Install& install) {
    // Eight empty map blocks: enough to map and to look up; the map writer puts real cells here.
    install.writeFile(kDataFileTable[kFileMap0].name, BuildRecords(kDataFileTable[kFileMap0].recordSize, 8));
    for (std::int32_t id = 1; id < kDataFileCount; id += 2) {
        // Item 0 is absent and items 1 and 2 hold bytes that name their file, so a mix-up shows.
        const auto tag = static_cast<std::uint8_t>(id);
        const Item items[] = {{1, {tag, 1, 1, 1}, 0}, {2, {tag, 2, 2, 2, 2, 2, 2, 2}, 7}};
        WriteIndexed(install, static_cast<DataFileId>(id), items);
    }
}

void WriteSampleVerdata(const Install& install) {
    WriteVerdata(install, {});
}

}  // namespace datagen
