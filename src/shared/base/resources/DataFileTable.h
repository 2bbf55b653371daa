// The 17 indexed data files the cache serves, their numbers and their block layout.
#pragma once

#include <array>
#include <cstdint>

// Identifiers of the indexed data files; other code passes them to CDHDCache as plain numbers,
// so the enum is unscoped on purpose. An index file's data file is the next number.
enum DataFileId : std::int32_t {
    kFileMap0 = 0,
    kFileStaIdx0 = 1,
    kFileStatics0 = 2,
    kFileArtIdx = 3,
    kFileArt = 4,
    kFileAnimIdx = 5,
    kFileAnim = 6,
    kFileSoundIdx = 7,
    kFileSound = 8,
    kFileTexIdx = 9,
    kFileTexMaps = 10,
    kFileGumpIdx = 11,
    kFileGumpArt = 12,
    kFileMultiIdx = 13,
    kFileMulti = 14,
    kFileSkillsIdx = 15,
    kFileSkills = 16,
};
constexpr std::int32_t kDataFileCount = 17;

// "verdata.mul" file ids that patch in-memory tables instead of a data file.
constexpr std::int32_t kVerdataAnimData = 31;
constexpr std::int32_t kVerdataHues = 32;
constexpr std::int32_t kVerdataFonts = 33;

// One 12-byte record of an index file: where item n lies in its data file.
struct IndexRecord {
    std::int32_t offset = -1;  // negative: the item does not exist
    std::int32_t length = 0;
    std::int32_t extra = 0;  // meaning depends on the data kind
};
constexpr std::int32_t kIndexRecordSize = 12;

struct DataFileInfo {
    std::int32_t recordsPerBlock;  // records cached together; 1 for whole items
    std::int32_t recordSize;       // bytes per fixed record; -1 for variable-size data
    const char* name;
    std::int32_t number;  // the identifier plus 1
};

inline constexpr std::array<DataFileInfo, kDataFileCount> kDataFileTable{{
    {1, 196, "map0.mul", 1},
    {4096, 12, "staidx0.mul", 2},
    {1, -1, "statics0.mul", 3},
    {4096, 12, "artidx.mul", 4},
    {1, -1, "art.mul", 5},
    {4096, 12, "anim.idx", 6},
    {1, -1, "anim.mul", 7},
    {4096, 12, "soundidx.mul", 8},
    {1, -1, "sound.mul", 9},
    {4096, 12, "texidx.mul", 10},
    {1, -1, "texmaps.mul", 11},
    {4096, 12, "gumpidx.mul", 12},
    {1, -1, "gumpart.mul", 13},
    {4096, 12, "multi.idx", 14},
    {1, -1, "multi.mul", 15},
    {256, 12, "skills.idx", 16},
    {1, -1, "skills.mul", 17},
}};

inline bool IsDataFileId(std::int32_t id) {
    return id >= 0 && id < kDataFileCount;
}
