// Fuzz target: any bytes as a movie file, played on the manual clock with the virtual stream
// and the frames presented nowhere.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/media/Movie.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    plat::ManualClock clock;
    plat::installClock(&clock);
    MovieParams params;
    params.flags = size > 0 && (data[0] & 1) ? 0x84006C : 0x840063;
    params.feederMode = MovieFeederMode::Inline;
    std::size_t presents = 0;
    params.present = [&](const MovieFrameSurface&, std::span<const MovieBlit>) { ++presents; };
    params.abortHook = [&] { return presents > 500 ? 1 : 0; };  // a bound on the passes that show
    MoviePlayBytes(std::vector<std::uint8_t>(data, data + size), params);
    plat::installClock(nullptr);
    return 0;
}
