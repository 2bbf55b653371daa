// Fuzz target: the input as XA mono, XA stereo and IMA audio chunks.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "shared/base/media/MovieAudio.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> payload(data, size);
    MovieContext context;
    const struct { std::int32_t codec, channels; } forms[] = {{7, 1}, {7, 2}, {10, 2}, {0, 1}, {0, 2}};
    for (const auto& form : forms) {
        context.codec = form.codec;
        context.channels = form.channels;
        const std::int64_t bytes = MovieDecodedAudioBytes(payload, form.codec, form.channels);
        if (bytes < 0 || bytes > 300000) continue;
        std::vector<std::uint8_t> out(static_cast<std::size_t>(bytes));
        MovieDecodeAudio(context, payload, out);
    }
    return 0;
}
