// The movie container and player: chunks read ahead into the two rings, the playback loop
// paced by the audio clock, frame dropping, the abort hook and the subtitles.
#include <algorithm>
#include <cstring>
#include <fstream>
#include <memory>

#include "LanguageSection.h"
#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/Movie.h"
#include "shared/base/media/MovieAudio.h"
#include "shared/base/media/MovieVideo.h"

namespace {

// Limits how many rounds MovieRun waits for the audio clock before it goes on. One round sleeps at
// least 3 ms, so a clock that has stopped holds the picture for roughly 306 ms instead of forever.
constexpr int kMaxClockWaits = 102;
// Movie files past this size are refused rather than read whole into memory.
constexpr std::uintmax_t kMaxMovieFileBytes = 1u << 30;

// MovieDrawSubtitle needs both hooks: if either one is empty it draws nothing.
MovieDrawHook g_drawHook;
MovieMeasureHook g_measureHook;
// Borrowed, not owned: the section has to stay alive while movies play or be replaced through its
// setter. Null turns subtitles off.
const LanguageSection* g_section = nullptr;

// Video1 to Video4 must stay adjacent and in this order, because MovieReadChunk computes the slot
// kind 1 to 4 from their distance to Video1.
enum class Tag {
    AudioHeader,
    FixedAudioHeader,
    AudioData,
    Other,
    End,
    Video1,
    Video2,
    Video3,
    Video4,
    Unknown,
};

// Reads exactly four bytes without a terminator, so the caller must have checked that they exist.
// Several tags are listed in two byte orders, such as SCHl and lHCS, and both map to the same
// value.
Tag TagOf(const std::uint8_t* t) {
    const std::string_view tag(reinterpret_cast<const char*>(t), 4);
    if (tag == "SCHl" || tag == "lHCS" || tag == "1SNh") return Tag::AudioHeader;
    if (tag == "SEAD") return Tag::FixedAudioHeader;
    if (tag == "SCDl" || tag == "1SNd" || tag == "SNDC" || tag == "CDNS") return Tag::AudioData;
    if (tag == "SCCl" || tag == "lCCS" || tag == "SCLl" || tag == "lLCS") return Tag::Other;
    if (tag == "SCEl" || tag == "1SNe" || tag == "SEND") return Tag::End;
    if (tag == "kVGT" || tag == "TGVk") return Tag::Video1;
    if (tag == "fVGT" || tag == "TGVf") return Tag::Video2;
    if (tag == "pQGT" || tag == "MKXf") return Tag::Video3;
    if (tag == "pIQT" || tag == "KX2f") return Tag::Video4;
    return Tag::Unknown;
}

// A chunk the player cannot take safely: the movie ends cleanly after what it showed.
int RefuseChunk(MovieContext& context, const char* what) {
    QZReport::warning("MovieReadChunk: %s; the movie ends here.\n", what);
    // MovieRun tests this flag right after filling and stops, so frames still queued at the time
    // of a refusal are not shown.
    context.refused = true;
    context.endOfFile = true;
    return MovieChunk::End;
}

// Where `bytes` would go in a ring buffer of `size` whose oldest queued data starts at
// `oldest` (none when `queued` is 0): the write position, or npos when it would overwrite
// queued data. A write that reaches the end starts again at the buffer's start.
std::size_t RingPlace(std::size_t write, std::size_t bytes, std::size_t size, std::int32_t queued,
                      std::size_t oldest) {
    constexpr std::size_t npos = static_cast<std::size_t>(-1);
    if (bytes == 0) return write;
    // A chunk is kept in one piece, never split across the end. An exact fit also goes to the
    // start: with size 100 and write 60, 39 bytes stay at 60 but 40 bytes go to 0.
    const std::size_t at = write + bytes >= size ? 0 : write;
    if (queued <= 0) return at;
    if (oldest < write) {
        // The queued data is [oldest, write): ahead of it is free, and the start up to oldest.
        if (at == write) return at;
        // The chunk did not fit behind write, so it has to fit before the oldest data. With oldest
        // 30, write 80 and size 100, 25 bytes go to 0, while 31 bytes would run into queued data
        // and give npos.
        return bytes <= oldest ? 0 : npos;
    }
    // Wrapped: the queued data runs from oldest to the end and on from the start to write.
    if (at == write && write + bytes <= oldest) return at;
    // This also covers oldest equal to write with data queued: the buffer is full, and no chunk
    // with bytes in it fits until a slot is released.
    return npos;
}

// Expects filePosition to be past the 8-byte head already. Returns 0 with `payload` set, or a
// MovieChunk code that the caller passes on. The payload is a view into context.file, so it holds
// only as long as that vector is left unchanged.
int ReadPayload(MovieContext& context, std::size_t length, std::span<const std::uint8_t>& payload) {
    const std::size_t left = context.file.size() - context.filePosition;
    if (left == 0) {
        context.endOfFile = true;
        return MovieChunk::End;
    }
    if (length > left) {
        // The file ends inside the chunk: the chunk is lost, and reading is over.
        context.filePosition = context.file.size();
        context.endOfFile = true;
        return MovieChunk::End;
    }
    payload = std::span<const std::uint8_t>(context.file).subspan(context.filePosition, length);
    context.filePosition += length;
    return 0;
}

// Copies one compressed frame into the video buffer and records it in the slot ring. Decoding is
// left to MovieRun, which needs the frame's bytes to stay in place until it releases the slot.
int QueueVideo(MovieContext& context, std::size_t length, std::int32_t kind) {
    const std::int32_t queued = context.videoQueued.load();
    const std::int32_t read = context.videoReadIndex.load();
    const std::size_t oldest = context.videoRing[static_cast<std::size_t>(read) % kMovieRingSlots].offset;
    const std::size_t at = RingPlace(context.videoWrite, length, kMovieVideoBufferBytes, queued, oldest);
    // filePosition has not moved yet, so the same chunk is read again from its head once playback
    // has freed some room.
    if (at == static_cast<std::size_t>(-1)) return MovieChunk::Wait;
    context.filePosition += 8;
    std::span<const std::uint8_t> payload;
    if (const int r = ReadPayload(context, length, payload); r != 0) return r;
    std::memcpy(context.videoBuffer.data() + at, payload.data(), length);
    // The read and write indexes only count up; the remainder by kMovieRingSlots turns them into a
    // slot.
    const std::int32_t write = context.videoWriteIndex.load();
    context.videoRing[static_cast<std::size_t>(write) % kMovieRingSlots] = {
        at, static_cast<std::uint32_t>(length), context.framesRead.load(), kind};
    context.videoWrite = at + length;
    // The slot is complete before the counters rise, so code that goes by videoQueued does not
    // meet a half-written entry.
    context.videoWriteIndex.fetch_add(1);
    context.videoQueued.fetch_add(1);
    context.framesRead.fetch_add(1);
    return MovieChunk::Video;
}

// Unlike video, sound is decoded as it is queued, so the ring holds decoded bytes and the space
// needed is the decoded size, not the chunk's length. The codec and channel count come from the
// audio header read earlier.
int QueueAudio(MovieContext& context, MovieParams& params, std::size_t length) {
    if (length > kMovieMaxAudioPayload)
        return RefuseChunk(context, "an audio chunk is larger than 32768 bytes");
    if (context.filePosition + 8 + length > context.file.size()) {
        context.filePosition = context.file.size();
        context.endOfFile = true;
        return MovieChunk::End;
    }
    // Looks at the payload without moving filePosition: the decoded size must be known before a
    // place can be chosen, and a Wait result has to leave the chunk unread.
    const std::span<const std::uint8_t> peek =
        std::span<const std::uint8_t>(context.file).subspan(context.filePosition + 8, length);
    const std::int64_t decoded = MovieDecodedAudioBytes(peek, context.codec, context.channels);
    if (decoded < 0) return RefuseChunk(context, "an audio chunk holds less than its header says");
    if (decoded > static_cast<std::int64_t>(kMovieAudioBufferBytes))
        return RefuseChunk(context, "an audio chunk decodes to more than its buffer holds");
    const std::size_t bytes = static_cast<std::size_t>(decoded);
    const std::int32_t queued = context.audioQueued.load();
    const std::int32_t read = context.audioReadIndex.load();
    const std::size_t oldest = context.audioRing[static_cast<std::size_t>(read) % kMovieRingSlots].offset;
    const std::size_t at = RingPlace(context.audioWrite, bytes, kMovieAudioBufferBytes, queued, oldest);
    if (at == static_cast<std::size_t>(-1)) return MovieChunk::Wait;
    context.filePosition += 8 + length;
    MovieDecodeAudio(context, peek, std::span(context.audioBuffer).subspan(at, bytes));
    // Two audio chunks in a row: from now on audio chunks number the frames.
    if (context.lastRead == MovieChunk::Audio) params.audioOnly = true;
    // Without video frames to count, audio chunks advance framesRead. The count rises before the
    // slot is filled, so with framesRead at 5 this chunk is stored under 6.
    if (params.audioOnly) context.framesRead.fetch_add(1);
    const std::int32_t write = context.audioWriteIndex.load();
    context.audioRing[static_cast<std::size_t>(write) % kMovieRingSlots] = {
        at, static_cast<std::uint32_t>(bytes), context.framesRead.load(), context.audioChunksRead.load(),
        true};
    context.audioWrite = at + bytes;
    context.audioWriteIndex.fetch_add(1);
    context.audioQueued.fetch_add(1);
    context.audioChunksRead.fetch_add(1);
    return MovieChunk::Audio;
}

}  // namespace

void MovieSetSubtitleDrawHook(MovieDrawHook hook) {
    g_drawHook = std::move(hook);
}
void MovieSetSubtitleMeasureHook(MovieMeasureHook hook) {
    g_measureHook = std::move(hook);
}
void MovieSetSubtitleSection(const LanguageSection* section) {
    g_section = section;
}

// Skips four bytes, then walks two groups of key, length and value entries. Keys that are missing
// leave the defaults of MovieAudioFormat in place, and the channel count and sample rate are
// checked only after both groups are read.
velmor::Result<MovieAudioFormat> MovieReadAudioHeader(std::span<const std::uint8_t> payload) {
    MovieAudioFormat format;
    velmor::ByteReader reader(payload);
    TRY(reader.skip(4));
    // Reads entries up to the `end` mark. With `use` false the values are still read, to stay in
    // step with the entries, but are thrown away.
    const auto group = [&](std::uint8_t end, bool use) -> velmor::Status {
        for (;;) {
            if (reader.atEnd()) return velmor::MakeError("the header ends before its end mark");
            const std::uint8_t key = TRY(reader.readU8());
            // The mark is tested before a length is read because it stands alone, with no length
            // or value after it.
            if (key == end) return {};
            const std::uint8_t length = TRY(reader.readU8());
            if (length > 4) return velmor::MakeError("a header value is longer than 4 bytes");
            const auto bytes = TRY(reader.readBytes(length));
            if (!use) continue;
            std::uint32_t raw = 0;
            // Values are stored with the highest byte first, unlike the chunk sizes in
            // MovieReadChunk: the bytes 56 22 give 0x5622, which is 22050.
            for (const std::uint8_t b : bytes) raw = raw << 8 | b;
            // Values of 1..3 bytes are signed numbers of that width.
            std::int32_t value = static_cast<std::int32_t>(raw);
            // The single byte FF becomes 255 - 256 = -1. The two bytes AC 44 become 44100 - 65536
            // = -21436, which the rate check below refuses; 44100 needs a leading zero byte. A
            // length of 0 gives the value 0.
            if (length > 0 && length < 4) {
                const std::uint32_t sign = 1u << (8 * length - 1);
                if (raw & sign) value = static_cast<std::int32_t>(raw) - static_cast<std::int32_t>(sign << 1);
            }
            switch (key) {
                case 0x81:
                    format.bits = value;
                    break;
                case 0x82:
                    format.channels = value;
                    break;
                case 0x83:
                    format.codec = value;
                    break;
                case 0x84:
                    format.sampleRate = value;
                    break;
                default:
                    break;
            }
        }
    };
    TRY(group(0xFD, false));
    TRY(group(0x8A, true));
    if (format.channels != 1 && format.channels != 2)
        return velmor::MakeError("the channel count is not 1 or 2");
    if (format.sampleRate <= 0 || format.sampleRate > 192000)
        return velmor::MakeError("the sample rate is out of range");
    return format;
}

// Handles one chunk at filePosition and returns a MovieChunk code. On Wait the position is
// unchanged and the call can be repeated later; chunks that are queued or skipped move it to the
// next head.
int MovieReadChunk(MovieContext& context, MovieParams& params) {
    if (context.filePosition >= context.file.size()) {
        context.endOfFile = true;
        return MovieChunk::End;
    }
    // Too few bytes are left for a head. They are stepped over, and the next call finds the end of
    // the file.
    if (context.file.size() - context.filePosition < 8) {
        context.filePosition = context.file.size();
        return MovieChunk::Skipped;
    }
    const std::uint8_t* head = context.file.data() + context.filePosition;
    const Tag tag = TagOf(head);
    const std::uint32_t size =
        static_cast<std::uint32_t>(head[4]) | static_cast<std::uint32_t>(head[5]) << 8 |
        static_cast<std::uint32_t>(head[6]) << 16 | static_cast<std::uint32_t>(head[7]) << 24;
    // The size counts the 8-byte head, so a stored 16 means 8 bytes of payload. A smaller value
    // than 8 would wrap around in the subtraction that follows.
    if (size < 8) return RefuseChunk(context, "a chunk is shorter than its own head");
    const std::size_t length = size - 8;
    // The position stays on the end mark, so reading again gives End again.
    if (tag == Tag::End) return MovieChunk::End;
    const auto skip = [&]() {
        context.filePosition += 8;
        std::span<const std::uint8_t> payload;
        const int r = ReadPayload(context, length, payload);
        return r != 0 ? r : MovieChunk::Skipped;
    };
    switch (tag) {
        case Tag::AudioHeader: {
            if (length > kMovieMaxAudioPayload)
                return RefuseChunk(context, "an audio header is larger than 32768 bytes");
            context.filePosition += 8;
            std::span<const std::uint8_t> payload;
            if (const int r = ReadPayload(context, length, payload); r != 0) return r;
            const auto format = MovieReadAudioHeader(payload);
            if (!format) {
                QZReport::warning("MovieReadAudioHeader: %s.\n", format.error().message.c_str());
                return RefuseChunk(context, "the audio header is malformed");
            }
            context.bits = format->bits;
            context.channels = format->channels;
            context.codec = format->codec;
            context.sampleRate = format->sampleRate;
            return MovieChunk::AudioHeader;
        }
        // This header's payload is stepped over without being looked at; the format is fixed at 16
        // bits, two channels and 22050 Hz.
        case Tag::FixedAudioHeader: {
            context.filePosition += 8;
            std::span<const std::uint8_t> payload;
            if (const int r = ReadPayload(context, length, payload); r != 0) return r;
            context.bits = 16;
            context.channels = 2;
            context.sampleRate = 22050;
            context.codec = 10;
            return MovieChunk::AudioHeader;
        }
        case Tag::AudioData:
            // MovieFill can clear hasAudio during playback; sound chunks met after that are passed
            // over instead of queued.
            if (!params.hasAudio) return skip();
            return QueueAudio(context, params, length);
        case Tag::Other: {
            const int r = skip();
            return r == MovieChunk::Skipped ? MovieChunk::Ignored : r;
        }
        case Tag::Video1:
        case Tag::Video2:
        case Tag::Video3:
        case Tag::Video4:
            if (length > kMovieMaxVideoPayload)
                return RefuseChunk(context, "a video frame is larger than 700000 bytes");
            return QueueVideo(context, length,
                              static_cast<std::int32_t>(tag) - static_cast<std::int32_t>(Tag::Video1) + 1);
        default:
            return skip();
    }
}

// Decides from the file's first tag whether to expect sound, sets up both rings and reads ahead
// before playback starts. A file shorter than four bytes matches no tag and counts as silent.
int MovieOpen(MovieContext& context, MovieParams& params) {
    const auto first =
        std::span<const std::uint8_t>(context.file).first(std::min<std::size_t>(4, context.file.size()));
    const std::string_view tag(reinterpret_cast<const char*>(first.data()), first.size());
    params.hasAudio = tag == "SEAD" || tag == "SCHl" || tag == "1SNh";
    context.audioRing = {};
    context.videoRing = {};
    context.videoBuffer.assign(kMovieVideoBufferBytes, 0);
    context.audioBuffer.assign(kMovieAudioBufferBytes, 0);
    // The pre-roll does not update lastRead, so two audio chunks in a row there do not switch the
    // movie to audioOnly; that test starts with MovieFill.
    context.lastRead = MovieChunk::Ignored;
    // Pre-roll. With audio the queue also stops at as many frames as the reading ahead
    // allows, so that a long run of frames cannot overwrite its own slots.
    if (params.hasAudio) {
        while (context.audioQueued.load() < 21 && context.videoQueued.load() < kMovieQueueLimit) {
            int r = MovieReadChunk(context, params);
            if (r == MovieChunk::End || r == MovieChunk::Wait) break;
            // Chunks are read in pairs between checks of the counts, so a queue can end up one
            // past the number tested.
            r = MovieReadChunk(context, params);
            if (r == MovieChunk::End || r == MovieChunk::Wait) break;
        }
    } else {
        while (context.videoQueued.load() < 20) {
            const int r = MovieReadChunk(context, params);
            if (r == MovieChunk::End || r == MovieChunk::Wait) break;
        }
    }
    // No video frame was queued during the pre-roll, so the movie is treated as sound alone and
    // MoviePlayBytes skips the video set-up.
    params.audioOnly = context.videoWriteIndex.load() == 0;
    return 0;
}

// Called once per turn of the playback loop and reads at most two chunks, so that reading ahead
// stays in step with what is played. It does nothing after the end or while either queue is at its
// limit.
void MovieFill(MovieContext& context, MovieParams& params) {
    if (context.lastRead == MovieChunk::End) return;
    if (context.audioQueued.load() >= kMovieQueueLimit || context.videoQueued.load() >= kMovieQueueLimit)
        return;
    const auto read = [&]() {
        const int r = MovieReadChunk(context, params);
        // Wait is not recorded: no chunk was taken, and the tests for two chunks of one kind in a
        // row must compare chunks that were really read.
        if (r != MovieChunk::Wait) context.lastRead = r;
        return r;
    };
    const int r = read();
    if (r == MovieChunk::End) return;
    if (r == MovieChunk::Video && params.hasAudio) {
        // Two frames in a row mean there is no more audio.
        if (read() == MovieChunk::Video) params.hasAudio = false;
    } else if (r == MovieChunk::Audio) {
        // The first read may have filled the audio queue. With sound alone, the second chunk would
        // be one more audio chunk past the limit.
        if (!(params.audioOnly && context.audioQueued.load() >= kMovieQueueLimit)) (void)read();
    }
}

// Looks up the text by frameCounter and draws it into the current frame, so it has to run after
// the frame is decoded and before it is presented.
void MovieDrawSubtitle(MovieContext&, MovieParams& params) {
    if (!g_section || !params.current.Exists()) return;
    std::int32_t index = -1;
    const std::u16string* text = g_section->getStrForFrame(params.frameCounter, &index);
    if (!text || index == -1 || !g_drawHook || !g_measureHook) return;
    std::int32_t width = 0, height = 0, third = 0;
    g_measureHook(text->c_str(), width, height, third);
    // The text stays inside the frame surface, whatever its size.
    const MovieClip clip{0, 0, std::min(640, params.current.width), std::min(470, params.current.height)};
    // Centres the text on a width of 640: a measured width of 200 starts at 220. Text wider than
    // 640 gets a negative start, and the clip cuts off what lies outside.
    g_drawHook(params.current, text->c_str(), (640 - width) / 2, 200, 31, clip);
}

// One turn polls the feeder, tops up the queues, takes at most one video frame and then waits for
// the audio clock. If the feeder does not start, nothing is played, but the closing steps still
// run.
void MovieRun(MovieContext& context, MovieParams& params) {
    const bool feeder = MovieAudioStartFeeder(context, params) == 0;
    if (feeder) {
        params.lateness = 0;
        context.startTick = plat::tickMs();
        for (;;) {
            plat::sleepMs(0);
            MovieAudioFeederPoll(context);
            MovieFill(context, params);
            if (context.refused) break;
            // Waits for the first fill and runs once; the flag is set whatever the open call did,
            // so it is not tried again. Zeroing the clock makes it count from the start of the
            // stream.
            if (!context.audio.streamStarted && params.hasAudio) {
                MovieAudioOpenStream(context);
                context.audio.streamStarted = true;
                context.audioClock.store(0);
            }
            const std::int32_t read = context.videoReadIndex.load();
            MovieVideoSlot& slot = context.videoRing[static_cast<std::size_t>(read) % kMovieRingSlots];
            // A cleared slot has kind 0, so this skips the turn's video work when no frame is
            // waiting.
            if (slot.kind != 0 && context.videoQueued.load() > 0) {
                const std::span<const std::uint8_t> payload =
                    std::span<const std::uint8_t>(context.videoBuffer).subspan(slot.offset, slot.bytes);
                // Being one frame late is tolerated. From two frames on, the picture is skipped to
                // catch up with the sound.
                if (params.lateness <= 1) {
                    if (MovieDecodeFrame(context, params, payload, slot.kind)) {
                        MovieDrawSubtitle(context, params);
                        MoviePresentFrame(context, params);
                        ++context.framesShown;
                    }
                } else {
                    // Behind the sound: palette frames are still decoded (later deltas build on
                    // them) but nothing is shown; DCT frames are dropped whole.
                    if (slot.kind == 1 || slot.kind == 2)
                        (void)MovieDecodeFrame(context, params, payload, slot.kind);
                    ++context.framesDropped;
                }
                // The hook is asked only on turns that took a video frame, and only if the flag is
                // set.
                if ((params.flags & MovieFlag::AbortHook) && params.abortHook && params.abortHook() != 0)
                    break;
                // The slot is released after decoding because the payload is a view into the video
                // buffer. Once videoQueued drops, QueueVideo may write over those bytes. Shown and
                // dropped frames both come through here.
                slot = {};
                context.videoReadIndex.fetch_add(1);
                context.videoQueued.fetch_sub(1);
                MovieSwapFrames(params);
            }
            // Counts turns, not shown pictures, so it also advances for dropped frames and for
            // movies with sound alone.
            ++params.frameCounter;
            // The queues were topped up earlier in this turn, so empty ones mean there is nothing
            // left to play. While sound is expected, its queue has to drain as well.
            if (context.videoQueued.load() == 0 && (!params.hasAudio || context.audioQueued.load() == 0))
                break;
            if (!params.hasAudio) continue;
            // Sound written now is heard later: the video keeps five frames behind the clock.
            for (int wait = 0;
                 wait < kMaxClockWaits && params.frameCounter - (context.audioClock.load() - 5) >= 1;
                 ++wait) {
                plat::sleepMs(0);
                plat::sleepMs(3);
                // The feeder has to be polled here too, since this wait can take up most of a
                // turn.
                MovieAudioFeederPoll(context);
            }
            // With the clock at 20 and frameCounter at 12 this gives 15 - 12 = 3, and the next
            // frame is dropped. At 18 it gives 1, and the next frame is still shown.
            params.lateness = std::max(0, (context.audioClock.load() - 5) - params.frameCounter);
        }
    }
    context.endTick = plat::tickMs();
    // The feeder is stopped first so that it does not work on a stream that is being closed.
    MovieAudioStopFeeder(context);
    MovieAudioCloseStream(context);
}

// Plays a movie held in memory and returns when it is over. The context lives only for this call,
// while `params` belongs to the caller and points to it in the meantime.
void MoviePlayBytes(std::vector<std::uint8_t> file, MovieParams& params) {
    auto context = std::make_unique<MovieContext>();
    context->file = std::move(file);
    context->params = &params;
    params.context = context.get();
    params.current = {};
    params.previous = {};
    params.frameCounter = 0;
    if (MovieOpen(*context, params) != 0) {
        params.context = nullptr;
        return;
    }
    // Comes after MovieOpen because the pre-roll is what reads the audio header and decides
    // audioOnly.
    MovieAudioInit(*context, params);
    if (!params.audioOnly) MovieVideoInit(*context, params);
    MovieRun(*context, params);
    // Release.
    context->file.clear();
    context->videoBuffer = {};
    context->audioBuffer = {};
    context->audioRing = {};
    context->videoRing = {};
    MovieAudioRelease(*context, params);
    MovieVideoRelease(*context, params);
    // The context is destroyed on return, so the caller's params must not keep pointing to it.
    params.context = nullptr;
}

// Reads the whole file and hands it to MoviePlayBytes. A failure is reported and the call returns
// with params untouched. The name is printed with an explicit length because a string_view need
// not end in a zero.
void MoviePlay(std::string_view fileName, MovieParams& params) {
    std::ifstream in{std::string(fileName), std::ios::binary | std::ios::ate};
    if (!in) {
        QZReport::message("MoviePlay: cannot open %.*s.\n", static_cast<int>(fileName.size()),
                          fileName.data());
        return;
    }
    // The file was opened at its end, so the position is its size. The negative case is tested
    // before the cast, which would turn it into a huge number.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxMovieFileBytes) {
        QZReport::warning("MoviePlay: %.*s is too large to play.\n", static_cast<int>(fileName.size()),
                          fileName.data());
        return;
    }
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
        QZReport::warning("MoviePlay: cannot read %.*s.\n", static_cast<int>(fileName.size()),
                          fileName.data());
        return;
    }
    MoviePlayBytes(std::move(bytes), params);
}
