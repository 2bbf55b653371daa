// The error box of the sound device's failures, with the device's names of its result codes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

constexpr std::uint32_t kDsErrAllocated = 0x8878000A;
constexpr std::uint32_t kDsErrInvalidCall = 0x88780032;
constexpr std::uint32_t kDsErrBufferLost = 0x88780096;

// "(DSERR_...)" for the fourteen codes the device names, else empty.
std::string_view DirectSoundErrorName(std::uint32_t result);
// The box's text: message, a blank, the name, a blank, the extra text; at most 2048 bytes.
std::string DirectSoundErrorText(std::string_view message, std::uint32_t result, std::string_view extra);
// Shows the box ("DirectSound Error", OK, no owner); the program goes on afterwards.
void ShowDirectSoundError(std::string_view message, std::uint32_t result, std::string_view extra);
