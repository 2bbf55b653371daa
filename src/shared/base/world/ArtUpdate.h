// Art the server sends: stored in the data-file cache over the art of the files, then redrawn
// wherever the world shows it.
#pragma once

#include <cstdint>
#include <span>

// Stores art the server sent: `flag` -1 stores an empty item. Ids outside 0..65535 are refused
// with a message box; art shorter than its size needs is logged and not stored.
void UpdateArtItem(std::span<const std::uint8_t> data, std::int32_t artId, std::int32_t flag,
                   std::int32_t version);
