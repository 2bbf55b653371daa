// The sound names and their hash table.
#include "shared/base/media/SoundNameTable.h"

#include <cstdio>

namespace {
// The first ambient sounds' names; the others are known here by number only.
constexpr const char* kFirstNames[] = {"aaaenvir_d_frst01", "aaaenvir_d_frst02"};
}  // namespace

std::string SoundNameTable::NameOf(std::int32_t id) {
    if (id < 0 || id >= kSoundCount) return {};
    if (id < static_cast<std::int32_t>(std::size(kFirstNames))) return kFirstNames[id];
    char name[16];
    std::snprintf(name, sizeof name, "sound%04d", static_cast<int>(id));
    return name;
}

std::int32_t SoundNameTable::Hash(std::string_view name) {
    std::int32_t h = 0;
    for (char c : name) h = (h * 64 + static_cast<signed char>(c)) % kBuckets;
    return h;
}

void SoundNameTable::Insert(std::string_view name, std::int32_t id) {
    // A name with bytes above 127 can hash below zero; it goes to the bucket that many from
    // the end rather than in front of the table.
    std::int32_t bucket = Hash(name);
    if (bucket < 0) bucket += kBuckets;
    m_buckets[static_cast<std::size_t>(bucket)].push_back({std::string(name), id});
    ++m_count;
}

void SoundNameTable::InsertAll() {
    Clear();
    for (std::int32_t id = 0; id < kSoundCount; ++id) Insert(NameOf(id), id);
}

void SoundNameTable::Clear() {
    for (auto& bucket : m_buckets) bucket.clear();
    m_count = 0;
}

std::vector<std::int32_t> SoundNameTable::Chain(std::int32_t bucket) const {
    std::vector<std::int32_t> ids;
    if (bucket < 0 || bucket >= kBuckets) return ids;
    for (const Entry& entry : m_buckets[static_cast<std::size_t>(bucket)]) ids.push_back(entry.id);
    return ids;
}
