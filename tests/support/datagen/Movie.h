// The movie encoder of the test kit: the chunked container, the four frame kinds and the
// three audio codecs, so that tests and the sample install have movies nobody else made.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace datagen {

enum class MovieTagOrder { Forward, Reversed };

// Chunks: tag (4 characters in file order), u32 LE size including the 8-byte head, payload.
class MovieWriter {
public:
    explicit MovieWriter(MovieTagOrder order = MovieTagOrder::Forward) : m_order(order) {}

    MovieWriter& chunk(std::string_view tag, std::span<const std::uint8_t> payload);
    // The audio header with the rate in 3 bytes (a 2-byte 44100 would read as negative).
    MovieWriter& audioHeader(std::int32_t codec, std::int32_t channels, std::int32_t rate,
                             std::int32_t bits = 16);
    MovieWriter& fixedAudioHeader();  // SEAD: codec 10, stereo, 22050 Hz
    MovieWriter& audio(std::span<const std::uint8_t> payload);
    MovieWriter& video(std::int32_t kind, std::span<const std::uint8_t> payload);
    MovieWriter& end();
    const std::vector<std::uint8_t>& bytes() const { return m_bytes; }

private:
    std::string tagFor(std::string_view forward, std::string_view reversed) const;
    MovieTagOrder m_order;
    std::vector<std::uint8_t> m_bytes;
};

// The audio header payload as the player reads it, from records written as they come.
std::vector<std::uint8_t> EncodeMovieAudioHeader(std::int32_t codec, std::int32_t channels, std::int32_t rate,
                                                 std::int32_t bits = 16, std::int32_t rateBytes = 3);

// A palette image: one index a pixel and up to 256 RGB colours.
struct PaletteImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint8_t> indexes;
    std::vector<std::uint8_t> palette;  // 3 bytes a colour
};

// The key-image compression: greedy matches written with the smallest command that holds them
// (so a varied image uses every form), literal runs, and the end command.
std::vector<std::uint8_t> EncodeMovieLz77(std::span<const std::uint8_t> data, bool oddHeader = false);
std::vector<std::uint8_t> EncodeMovieKind1(const PaletteImage& image, bool oddHeader = false);
// A 4x4-block delta from `previous` to `next` (same size): blocks found in the previous image
// within `search` pixels become vectors, the rest four-colour or full patterns.
struct Kind2Stats {
    std::int32_t vectors = 0, fullPatterns = 0, fourColourPatterns = 0, indexBits = 0;
};
std::vector<std::uint8_t> EncodeMovieKind2(const PaletteImage& previous, const PaletteImage& next,
                                           std::int32_t search = 3, Kind2Stats* stats = nullptr);

// A picture for the DCT kinds in the decoder's samples: 7-bit signed luma at full size and
// chroma at half size (rounded up), each -64..63.
struct SampleImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::int32_t> luma;
    std::vector<std::int32_t> cb, cr;
    std::int32_t chromaWidth() const { return (width + 1) / 2; }
    std::int32_t chromaHeight() const { return (height + 1) / 2; }
};
// RGB 0..255 to samples by the JFIF conversion the decoder reverses.
SampleImage SampleImageFromRgb(std::int32_t width, std::int32_t height, std::span<const std::uint8_t> rgb);

// What the decoder should make of one macroblock: flat (exact) or coded (its float reference).
struct DctMacroblockPlan {
    bool flat = false;
    bool motion = false;
    std::int32_t dx = 0, dy = 0;
};
struct DctFrame {
    std::vector<std::uint8_t> payload;
    // The float reference of the decoded samples (luma full size, chroma half size, before
    // the 7-bit wrap), and the plan of each macroblock in raster order.
    SampleImage reference;
    std::vector<DctMacroblockPlan> macroblocks;
};
// Kind 3: uniform macroblocks flat (form 3 when the luma is one value, else 6, or 12 when
// `wideFlat`), the others coded with the forward DCT and the frame's quantiser.
DctFrame EncodeMovieKind3(const SampleImage& image, std::int32_t quality, bool wideFlat = false);
// Kind 4: MPEG-1 intra blocks; with `previous`, macroblocks equal to a displaced block of it
// (within 7 pixels) become motion copies. Flag bit 1 picks the BT.601 conversion.
DctFrame EncodeMovieKind4(const SampleImage& image, std::int32_t quality, bool bt601 = false,
                          const SampleImage* previous = nullptr);

// Audio payloads.
std::vector<std::uint8_t> EncodeMovieRawAudio(std::span<const std::int16_t> samples, std::int32_t channels);
// Codec 7: 28-sample blocks, each with the filter and range that fit it best.
std::vector<std::uint8_t> EncodeMovieXaAudio(std::span<const std::int16_t> samples, std::int32_t channels);
// Codec 10: one byte a stereo frame; the state carries on from chunk to chunk.
struct ImaEncoderState {
    std::array<std::int32_t, 2> predictor{};
    std::array<std::int32_t, 2> step{};
};
std::vector<std::uint8_t> EncodeMovieImaAudio(std::span<const std::int16_t> stereo, ImaEncoderState& state);
// What a decoder must give for the codec-7 payload made above (the encoder's own simulation).
std::vector<std::int16_t> ExpectedXaAudio(std::span<const std::uint8_t> payload, std::int32_t channels);
std::vector<std::int16_t> ExpectedImaAudio(std::span<const std::uint8_t> payload, ImaEncoderState& state);
// A tone of `frames` frames (both channels for stereo).
std::vector<std::int16_t> MakeTone(std::int32_t frames, std::int32_t channels, double hz, std::int32_t rate,
                                   std::int32_t phaseFrames = 0);

// A palette image that moves with `frame` (bands and a square), with a 64-colour palette.
PaletteImage MakeMoviePaletteImage(std::int32_t width, std::int32_t height, std::int32_t frame);
// A moving sample picture (gradients and a square) for the DCT kinds.
SampleImage MakeMovieSampleImage(std::int32_t width, std::int32_t height, std::int32_t frame);

// The sample install's intro: frames of every kind with a tone in codec 10.
std::vector<std::uint8_t> MakeSampleIntroMovie();
// Writes "music/intro.wve" and the "intro" section, whose strings show on some frames.
class Install;
void WriteSampleIntro(const Install& install);

}  // namespace datagen
