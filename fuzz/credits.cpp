// Fuzz target: hostile "credits.dat" texts through the reader, then the screen's measuring and
// scroll steps over what it read.
#include <cstdint>
#include <span>

#include "shared/base/gumps/Credits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CreditDefaults defaults;
    velmor::Result<CreditsFile> file = ReadCredits(std::span<const std::uint8_t>(data, size), defaults);
    if (!file) return 0;
    CreditsScreen screen;
    screen.m_lines = std::move(file).value().lines;
    for (int step = 0; step < 2000 && !screen.m_done; ++step) screen.Advance();
    return 0;
}
