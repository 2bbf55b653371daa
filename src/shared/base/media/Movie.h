// The movie player: the chunked movie container read ahead into a video ring and an audio
// ring, the playback loop paced by the audio clock, the subtitles, and the records the video
// (MovieVideo.h) and audio (MovieAudio.h) halves share with it.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/ByteReader.h"
#include "platform/Display.h"
#include "shared/base/media/MovieAudioSink.h"

class LanguageSection;
struct MovieContext;

// Behaviour bits of MovieParams::flags.
namespace MovieFlag {
constexpr std::uint32_t AddXOffset = 0x1;
constexpr std::uint32_t AddYOffset = 0x2;
constexpr std::uint32_t CentreX = 0x4;
constexpr std::uint32_t CentreY = 0x8;
constexpr std::uint32_t LineDouble = 0x20;   // every frame line on every other screen line
constexpr std::uint32_t DoubleWidth = 0x40;  // every pixel decoded twice side by side
constexpr std::uint32_t AbortHook = 0x40000;
constexpr std::uint32_t Audio = 0x800000;
}  // namespace MovieFlag

constexpr std::size_t kMovieVideoBufferBytes = 700000;
constexpr std::size_t kMovieAudioBufferBytes = 300000;
constexpr std::size_t kMovieRingSlots = 24;
// Reading ahead stops at this many queued frames or chunks (one more may come as look-ahead).
constexpr std::int32_t kMovieQueueLimit = 22;
constexpr std::size_t kMovieMaxAudioPayload = 32768;
constexpr std::size_t kMovieMaxVideoPayload = kMovieVideoBufferBytes;

// A frame surface: width x height pixels of `pitch`, in the primary surface's 16-bit format.
struct MovieFrameSurface {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t pitch = 0;
    std::vector<std::uint16_t> pixels;

    bool Exists() const { return !pixels.empty(); }
    std::span<std::uint16_t> Row(std::int32_t y) {
        return std::span(pixels).subspan(static_cast<std::size_t>(y) * pitch,
                                         static_cast<std::size_t>(width));
    }
    std::span<const std::uint16_t> Row(std::int32_t y) const {
        return std::span<const std::uint16_t>(pixels).subspan(static_cast<std::size_t>(y) * pitch,
                                                              static_cast<std::size_t>(width));
    }
};

// One block copy of a presented frame: `lines` frame lines from sourceY on, to (x, y) of the
// primary surface, one screen line per frame line.
struct MovieBlit {
    std::int32_t sourceY = 0;
    std::int32_t lines = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// Shows a frame: the caller's primary surface receives the blits, in order, and shows them.
using MoviePresentHook =
    std::function<void(const MovieFrameSurface& frame, std::span<const MovieBlit> blits)>;
// The subtitle hooks: the Unicode font's measuring and drawing, installed by the intro.
using MovieMeasureHook =
    std::function<void(const char16_t* text, std::int32_t& width, std::int32_t& height, std::int32_t& third)>;
struct MovieClip {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;  // right and bottom exclusive
};
using MovieDrawHook = std::function<void(MovieFrameSurface& surface, const char16_t* text, std::int32_t x,
                                         std::int32_t y, std::uint16_t colour, const MovieClip& clip)>;

// How the audio feeder runs: on its own thread, or stepped by the playback loop whenever the
// platform clock has moved 15 ms on (tests on the manual clock; the default there).
enum class MovieFeederMode { Automatic, Thread, Inline };

// The caller's parameter block.
struct MovieParams {
    std::uint32_t flags = 0;
    MovieContext* context = nullptr;  // set by the player while it plays
    // The primary surface: its size and pixel format, and how a frame reaches it.
    std::int32_t screenWidth = 640;
    std::int32_t screenHeight = 480;
    plat::PixelFormat format = plat::PixelFormat::RGB555;
    MoviePresentHook present;
    MovieFrameSurface current;   // made at the first frame
    MovieFrameSurface previous;  // swapped with current after every frame
    // The sound device; null plays on the virtual stream.
    MovieAudioSink* audioDevice = nullptr;
    std::int32_t movieHeight = 0;
    std::int32_t movieWidth = 0;
    std::int32_t xOffset = 0;
    std::int32_t yOffset = 0;
    std::int32_t brightness = 100;  // percent applied to palettes
    bool hasAudio = false;
    bool audioOnly = false;
    std::int32_t frameCounter = 0;
    std::int32_t lateness = 0;
    std::function<int()> abortHook;
    MovieFeederMode feederMode = MovieFeederMode::Automatic;
};

// The subtitle hooks and section, kept for every later play.
void MovieSetSubtitleDrawHook(MovieDrawHook hook);
void MovieSetSubtitleMeasureHook(MovieMeasureHook hook);
void MovieSetSubtitleSection(const LanguageSection* section);

// Plays the movie file and returns when it has ended or was aborted.
void MoviePlay(std::string_view fileName, MovieParams& params);
// The same for a movie already in memory.
void MoviePlayBytes(std::vector<std::uint8_t> file, MovieParams& params);

// Results of MovieReadChunk.
namespace MovieChunk {
constexpr int AudioHeader = 0;
constexpr int Video = 1;
constexpr int Audio = 2;
constexpr int Wait = 3;  // the chunk would overwrite queued data: left for a later pass
constexpr int Ignored = 4;
constexpr int End = -1;
constexpr int Skipped = -2;
}  // namespace MovieChunk

struct MovieAudioSlot {
    std::size_t offset = 0;  // in the audio buffer
    std::uint32_t bytes = 0;
    std::int32_t frame = 0;
    std::int32_t chunk = 0;
    bool used = false;
};
struct MovieVideoSlot {
    std::size_t offset = 0;  // in the video buffer
    std::uint32_t bytes = 0;
    std::int32_t frame = 0;
    std::int32_t kind = 0;  // 0: empty
};

// The colour placement of the primary surface: a component v (0..255) becomes
// (v >> (8 - bits)) << shift.
struct MoviePixelLayout {
    std::array<std::int32_t, 3> bits{5, 5, 5};  // red, green, blue
    std::array<std::int32_t, 3> shift{10, 5, 0};
    std::int32_t totalBits = 16;
};
MoviePixelLayout MovieLayoutOf(plat::PixelFormat format);

// The decoders' state of the video half.
struct MovieVideoState {
    MoviePixelLayout layout;
    // Kinds 1 and 2.
    std::array<std::uint8_t, 768> palette{};
    std::array<std::uint32_t, 256> palettePixels{};   // a pixel, or a pixel pair with double width
    std::array<std::vector<std::uint8_t>, 2> images;  // 8-bit images; [currentImage] is the newest
    std::int32_t currentImage = 0;
    std::int32_t imageWidth = 0, imageHeight = 0;
    bool haveKeyImage = false;
    std::vector<std::int32_t> motionX, motionY;
    std::vector<std::uint8_t> patterns;  // 16 indexes per pattern
    // Kinds 3 and 4.
    std::array<std::int32_t, 64> frameQuant{};
    std::array<std::int32_t, 3> dcPredictors{};
    std::int32_t quality = 0;
    // Colour tables, built once per movie.
    struct Colours {
        std::array<std::uint32_t, 128> grey{};   // variant 0, per 7-bit luma
        std::array<std::int32_t, 128> cbPart{};  // variant 0 chroma contributions
        std::array<std::int32_t, 128> crPart{};
        std::array<std::int32_t, 128> cbPartSecond{};  // the second pixel of a pair
        std::array<std::int32_t, 128> crPartSecond{};
        std::array<std::uint32_t, 128> greySecond{};
        // Variant 1: saturated luma tables per component, 512 entries, and the chroma offsets.
        std::array<std::array<std::uint8_t, 512>, 3> lumaTable{};
        std::array<std::int32_t, 256> crToR{}, cbToG{}, crToG{}, cbToB{};
        bool built = false;
    } colours;
    bool released = true;
};

// The audio half's state.
struct MovieAudioState {
    // Codec 7 histories: left 1, right 1, left 2, right 2.
    std::array<std::int32_t, 4> xaHistory{};
    // Codec 10: per channel predictor and step index, carried over the whole movie.
    std::array<std::int32_t, 2> imaPredictor{};
    std::array<std::int32_t, 2> imaStep{};
    // The stream.
    std::atomic<bool> streamReady{false};  // set last: the feeder reads the stream after it
    bool streamStarted = false;
    bool isVirtual = true;
    MovieAudioSink* sink = nullptr;
    VirtualMovieStream virtualStream;
    std::uint32_t streamSize = 0;
    std::uint32_t streamWrite = 0;
    std::uint32_t slotCopied = 0;  // bytes of the present slot already written (large slots)
    std::uint32_t requestSize = 32768;
    // The feeder.
    std::atomic<int> runFlag{0};
    std::thread feeder;
    bool inlineFeeder = false;
    std::uint32_t lastInlineStep = 0;
    bool inlineStarted = false;
};

// The player's working record, made for one play.
struct MovieContext {
    std::int32_t screenWidth = 0, screenHeight = 0;
    std::vector<std::uint8_t> videoBuffer;
    std::size_t videoWrite = 0;
    std::vector<std::uint8_t> audioBuffer;
    std::size_t audioWrite = 0;
    std::int32_t channels = 1, sampleRate = 22050, bits = 16, codec = 0;
    std::array<MovieAudioSlot, kMovieRingSlots> audioRing{};
    std::array<MovieVideoSlot, kMovieRingSlots> videoRing{};
    std::atomic<std::int32_t> audioWriteIndex{0}, audioReadIndex{0};
    std::atomic<std::int32_t> videoWriteIndex{0}, videoReadIndex{0};
    std::atomic<std::int32_t> videoQueued{0}, audioQueued{0};
    std::atomic<std::int32_t> framesRead{0}, audioChunksRead{0};
    std::atomic<std::int32_t> audioClock{0};
    bool endOfFile = false;
    int lastRead = MovieChunk::Ignored;
    // A chunk the player refused: the movie ends at the next pass.
    bool refused = false;
    // The file, whole in memory, and the read position.
    std::vector<std::uint8_t> file;
    std::size_t filePosition = 0;
    MovieParams* params = nullptr;
    MovieVideoState video;
    MovieAudioState audio;
    std::uint32_t startTick = 0, endTick = 0;
    std::int32_t framesShown = 0;
    std::int32_t framesDropped = 0;
};

// The container, for the player and its tests.
int MovieOpen(MovieContext& context, MovieParams& params);
void MovieFill(MovieContext& context, MovieParams& params);
int MovieReadChunk(MovieContext& context, MovieParams& params);
void MovieRun(MovieContext& context, MovieParams& params);
void MovieDrawSubtitle(MovieContext& context, MovieParams& params);

// The audio header payload: 4 bytes skipped, then {key, n, n bytes big-endian} records up to
// 0xFD, then records up to 0x8A. Keys 0x81 bits, 0x82 channels, 0x83 codec, 0x84 rate; values
// of 1..3 bytes are signed.
struct MovieAudioFormat {
    std::int32_t bits = 16;
    std::int32_t channels = 1;
    std::int32_t codec = 0;
    std::int32_t sampleRate = 22050;
};
velmor::Result<MovieAudioFormat> MovieReadAudioHeader(std::span<const std::uint8_t> payload);
