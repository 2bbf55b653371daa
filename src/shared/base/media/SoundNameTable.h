// SoundNameTable: the names of the 1146 sounds by id, entered at start-up into a by-name hash
// table. The client addresses sounds only by id; the table is kept for the names' sake.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class SoundNameTable {
public:
    static constexpr std::int32_t kSoundCount = 1146;
    static constexpr std::int32_t kBuckets = 293;

    // The name of sound `id` (0..1145), empty outside.
    static std::string NameOf(std::int32_t id);
    // h = h * 64 + c over the name's bytes read as signed chars, each step taken mod 293.
    static std::int32_t Hash(std::string_view name);

    // Appends an entry at the end of its bucket's chain.
    void Insert(std::string_view name, std::int32_t id);
    // Enters the 1146 names; Clear forgets them.
    void InsertAll();
    void Clear();

    std::size_t size() const { return m_count; }
    // The ids of a bucket's chain in order (tests).
    std::vector<std::int32_t> Chain(std::int32_t bucket) const;

private:
    struct Entry {
        std::string name;
        std::int32_t id;
    };
    std::array<std::vector<Entry>, kBuckets> m_buckets;
    std::size_t m_count = 0;
};
