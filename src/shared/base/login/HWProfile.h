// The machine's profile that the account login reports (0xA4): gathered from a source of
// facts, compared with the profile reported last, which a small private file keeps.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/Result.h"
#include "shared/base/net/LoginPackets.h"

class CClientSock;

// What the machine tells about itself. The Linux source tells nothing that identifies it:
// only the time-zone bias.
struct HWFacts {
    std::uint8_t processorType = 4;  // 1 386, 2 486, 3 586, 4 any other
    std::uint32_t processorClockMHz = 0;
    std::uint8_t nProcessors = 1;
    std::string videoCard1, videoCard2, modemMaker, modemModel;
    std::uint64_t totalRAMBytes = 0;
    struct Drive {
        std::uint32_t bytesPerSector = 0, sectorsPerCluster = 0, totalClusters = 0;
    };
    std::vector<Drive> fixedDrives;
    std::optional<std::int32_t> timeZoneBias;  // minutes; none when it cannot be read
};

// The source the profile is gathered from; tests install their own (empty: the machine's).
std::function<HWFacts()>& HWFactsSource();
// The machine's facts: processor kind 4, one processor, nothing else but the bias.
HWFacts MachineHWFacts();

// The clock in MHz, 0 when it cannot be read.
std::uint32_t GetProcessorSpeed();
// Fills the profile (zeroed first) and the login state's local time zone; false when the
// time-zone bias cannot be read.
bool GatherHWProfile(HWProfile& profile);
bool HWProfilesMatch(const HWProfile& a, const HWProfile& b);

// The cache file: the fields in order, multi-byte ones low byte first, texts in 32 bytes.
std::vector<std::uint8_t> EncodeHWProfileCache(const HWProfile& profile);
velmor::Result<HWProfile> ParseHWProfileCache(std::span<const std::uint8_t> bytes);
// Where the cache lives (the user's settings folder); tests point it elsewhere.
std::string& HWProfileCachePath();
bool ReadHWProfileCache(HWProfile& profile);
bool WriteHWProfileCache(const HWProfile& profile);

// Sends 0xA4 on `connection` when no profile was reported yet or the machine's differs
// from it, and keeps the fresh one.
void MachineInformationStep(CClientSock& connection);
