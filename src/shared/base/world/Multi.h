// Multis: the component records of a house or a ship in "multi.idx"/"multi.mul", the component
// objects a multi item shows them with, and the start-up line of the multi machinery.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class CItem;
class CObj;

// One 12-byte record: little-endian in the data files, big-endian in the multi-edit packet.
struct MultiRecord {
    std::uint16_t graphic = 0;
    std::int16_t x = 0, y = 0, z = 0;
    std::uint32_t flags = 0;  // 1: a visible component
};
constexpr std::size_t kMultiRecordSize = 12;
constexpr std::uint32_t kMultiVisibleComponent = 1;

// The whole records of the bytes (a remainder shorter than a record is dropped).
std::vector<MultiRecord> ReadMultiRecords(std::span<const std::uint8_t> bytes);
// Multi `multi` through the data-file cache; empty when it has no whole record.
std::vector<MultiRecord> LoadMultiRecords(std::int32_t multi);
// The big-endian records of the multi-edit packet in host order: a new buffer of the whole
// records among the first `length` bytes (never more than the bytes given).
std::vector<std::uint8_t> ConvertMultiRecords(std::span<const std::uint8_t> records, std::size_t length);

// Reads multi `multi` for `item`: record 0 gives the item's graphic, each later visible record a
// component object (not yet placed). False when the multi has no records.
bool LoadMultiComponents(std::int32_t multi, CItem& item);

// The global multi-component list: new components at the front.
void AddMultiComp(CObj* object);
void RemoveMultiComp(CObj* object);

namespace MultiManager {
// The multi machinery keeps no state of its own: its start-up writes its line to the log.
void startup();
}  // namespace MultiManager
