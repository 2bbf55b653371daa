// ServerArt: art sent by the server, turned into the bytes "art.mul" stores for it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/Result.h"

// The bytes to store for art the server sent: land art padded to its 2048-byte item, item art
// cut to the size its header gives; an error when fewer bytes arrived than that needs.
velmor::Result<std::vector<std::uint8_t>> ServerArtToStore(std::span<const std::uint8_t> data,
                                                           std::int32_t artId);
