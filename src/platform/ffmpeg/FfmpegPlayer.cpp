// The MPEG player on FFmpeg: libavformat demuxes, libavcodec decodes, libswscale converts
// frames to 16-bit pixels and libswresample the sound to stereo 16-bit at the sink's rate.
#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Clock.h"
#include "platform/MpegPlayer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

namespace plat {
namespace {

// Opens a film, picks a video stream and, where one can be decoded, an audio stream, and plays
// them on the calling thread. openMpegPlayer() hands out a player only after open() succeeds, so
// videoSize() and play() can count on a video decoder. play() reads packets one at a time, sends
// each to its stream's decoder and drains the frames: pictures are converted, held until due and
// given to the showFrame hook, while sound is resampled and written to the sink. A stop noticed by
// stopAsked() sets m_stopped, which ends both the drain loop and the read loop.
constexpr std::uint32_t kPollMs = 5;
// Frames later than this behind the clock are shown at once rather than waited for.
constexpr std::int64_t kMaxWaitMs = 2000;

// The FFmpeg close and free calls that take a pointer to a pointer also null it. The by-value
// parameter gives them a local copy to null, since unique_ptr passes its pointer by value.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrFree {
    void operator()(SwrContext* s) const { swr_free(&s); }
};

std::string AvError(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// The log level is global to the process, so setting it once covers each later player, even when
// two are opened from different threads.
void QuietLibraries() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

// Returns an opened decoder owned by the caller, or null with the reason in `why`, which may
// itself be null. A context that fails halfway is freed by its unique_ptr on the way out.
std::unique_ptr<AVCodecContext, CodecCloser> OpenDecoder(AVFormatContext* format, int stream,
                                                         std::string* why) {
    const AVCodecParameters* parameters = format->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(parameters->codec_id);
    if (!codec) {
        if (why) *why = "no decoder for its streams";
        return nullptr;
    }
    std::unique_ptr<AVCodecContext, CodecCloser> context(avcodec_alloc_context3(codec));
    if (!context || avcodec_parameters_to_context(context.get(), parameters) < 0) {
        if (why) *why = "its decoder cannot be set up";
        return nullptr;
    }
    if (const int r = avcodec_open2(context.get(), codec, nullptr); r < 0) {
        if (why) *why = "its decoder cannot open: " + AvError(r);
        return nullptr;
    }
    return context;
}

class FfmpegPlayer final : public MpegPlayer {
public:
    bool open(std::string_view path, std::string* why) {
        QuietLibraries();
        AVFormatContext* raw = nullptr;
        const std::string name(path);
        if (const int r = avformat_open_input(&raw, name.c_str(), nullptr, nullptr); r < 0) {
            if (why) *why = "cannot open it: " + AvError(r);
            return false;
        }
        // Ownership starts only here: on failure avformat_open_input has already freed the
        // context, and from now on any early return leaves the closing to m_format.
        m_format.reset(raw);
        if (const int r = avformat_find_stream_info(raw, nullptr); r < 0) {
            if (why) *why = "cannot read its streams: " + AvError(r);
            return false;
        }
        m_video = av_find_best_stream(raw, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        if (m_video < 0) {
            if (why) *why = "it holds no video stream";
            return false;
        }
        m_videoCodec = OpenDecoder(raw, m_video, why);
        if (!m_videoCodec) return false;
        if (m_videoCodec->width <= 0 || m_videoCodec->height <= 0 || m_videoCodec->width > 4096 ||
            m_videoCodec->height > 4096) {
            if (why) *why = "its picture size is out of range";
            return false;
        }
        // Passing m_video as the related stream makes FFmpeg prefer sound from the same programme
        // as the chosen picture.
        m_audio = av_find_best_stream(raw, AVMEDIA_TYPE_AUDIO, -1, m_video, nullptr, 0);
        if (m_audio >= 0) {
            // No `why` is passed, because a missing sound decoder is not a failure of open() and
            // must leave no error text behind.
            m_audioCodec = OpenDecoder(raw, m_audio, nullptr);
            if (!m_audioCodec) m_audio = -1;  // the film plays silently
        }
        return true;
    }

    Size videoSize() const override { return {m_videoCodec->width, m_videoCodec->height}; }

    MpegPlayResult play(const MpegPlayHooks& hooks, std::string* why) override {
        // The hooks are borrowed, not copied: the helpers below reach them through this pointer,
        // so they must stay alive until play() returns.
        m_hooks = &hooks;
        m_stopped = false;
        m_framesShown = 0;
        m_started = false;
        std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
        std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
        if (!packet || !frame) {
            if (why) *why = "out of memory";
            return MpegPlayResult::Failed;
        }
        if (m_audio >= 0 && hooks.sound) openSound();
        int readResult = 0;
        // Any negative read result ends the loop, end of file and read error alike; whether that
        // counts as Ended or Failed is decided below by the number of frames shown.
        while (!m_stopped && (readResult = av_read_frame(m_format.get(), packet.get())) >= 0) {
            if (packet->stream_index == m_video) {
                // One packet may yield no frame or several. Draining until the decoder has nothing
                // more leaves it ready to accept the next packet, and a packet it rejects is
                // skipped while the film goes on.
                if (avcodec_send_packet(m_videoCodec.get(), packet.get()) >= 0) drainVideo(frame.get());
            } else if (packet->stream_index == m_audio && m_soundOpen) {
                if (avcodec_send_packet(m_audioCodec.get(), packet.get()) >= 0) drainAudio(frame.get());
            }
            // The packet is reused for each read, so its data is released here whether or not a
            // decoder wanted it.
            av_packet_unref(packet.get());
        }
        if (!m_stopped) {
            // The decoders hold the last frames back until they are flushed.
            avcodec_send_packet(m_videoCodec.get(), nullptr);
            drainVideo(frame.get());
            if (m_soundOpen) {
                avcodec_send_packet(m_audioCodec.get(), nullptr);
                drainAudio(frame.get());
            }
        }
        if (m_soundOpen) hooks.sound->close();
        m_soundOpen = false;
        // A stop is reported as Stopped even if no frame had been shown yet, so it has to be
        // tested before the count.
        if (m_stopped) return MpegPlayResult::Stopped;
        if (m_framesShown == 0) {
            if (why) *why = "no frame could be decoded";
            return MpegPlayResult::Failed;
        }
        return MpegPlayResult::Ended;
    }

private:
    // Sound is optional: each failure here returns with m_soundOpen still false, and play() then
    // skips the audio packets. The sink is asked for the stream's rate but may answer with
    // another, which becomes the resampler's output rate; zero or less means no sound.
    void openSound() {
        AVCodecContext* codec = m_audioCodec.get();
        const std::int32_t rate = m_hooks->sound->open(codec->sample_rate);
        if (rate <= 0) return;
        AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
        SwrContext* raw = nullptr;
        if (swr_alloc_set_opts2(&raw, &stereo, AV_SAMPLE_FMT_S16, rate, &codec->ch_layout, codec->sample_fmt,
                                codec->sample_rate, 0, nullptr) < 0 ||
            swr_init(raw) < 0) {
            swr_free(&raw);
            // The sink did open, so it must be closed here: play() closes it only when m_soundOpen
            // is set.
            m_hooks->sound->close();
            return;
        }
        m_resampler.reset(raw);
        m_outputRate = rate;
        m_soundOpen = true;
    }

    void drainAudio(AVFrame* frame) {
        while (avcodec_receive_frame(m_audioCodec.get(), frame) >= 0) {
            // This is an upper bound that counts samples still held in the resampler. A bound of
            // 1000 sizes the buffer to 2000 values, left and right interleaved; if 960 are made,
            // only the first 1920 are written.
            const int out = swr_get_out_samples(m_resampler.get(), frame->nb_samples);
            if (out > 0) {
                m_samples.resize(static_cast<std::size_t>(out) * 2);
                std::uint8_t* target = reinterpret_cast<std::uint8_t*>(m_samples.data());
                const int made =
                    swr_convert(m_resampler.get(), &target, out,
                                const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
                if (made > 0)
                    (void)m_hooks->sound->write(
                        std::span(m_samples).first(static_cast<std::size_t>(made) * 2));
            }
            av_frame_unref(frame);
        }
    }

    // Milliseconds of the film at which the frame is due.
    std::int64_t dueMs(const AVFrame* frame) const {
        const std::int64_t pts = frame->best_effort_timestamp;
        // A frame without a timestamp is due at the same time as the one before it, so it is shown
        // without a further wait.
        if (pts == AV_NOPTS_VALUE) return m_lastDue;
        const AVRational base = m_format->streams[m_video]->time_base;
        std::int64_t start = m_format->streams[m_video]->start_time;
        if (start == AV_NOPTS_VALUE) start = 0;
        // With a time base of 1/90000, a start of 45000 and a timestamp of 135000, the difference
        // of 90000 units gives 1000 ms.
        return av_rescale_q(pts - start, base, AVRational{1, 1000});
    }

    // Once set, m_stopped stays set until the next play(), even if the hook later answers false.
    bool stopAsked() {
        if (m_hooks->shouldStop && m_hooks->shouldStop()) m_stopped = true;
        return m_stopped;
    }

    void drainVideo(AVFrame* frame) {
        while (!m_stopped && avcodec_receive_frame(m_videoCodec.get(), frame) >= 0) {
            showFrame(frame);
            av_frame_unref(frame);
        }
    }

    void showFrame(AVFrame* frame) {
        const int width = frame->width, height = frame->height;
        // The size is checked again per frame because a stream can change it after open(), and the
        // buffer below is sized from it.
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096) return;
        const AVPixelFormat target =
            m_hooks->format == PixelFormat::RGB565 ? AV_PIX_FMT_RGB565LE : AV_PIX_FMT_RGB555LE;
        // sws_getCachedContext returns the same context while the parameters match, and otherwise
        // frees it and makes a new one. The release() hands the old context over, so it is not
        // freed twice.
        m_scaler.reset(sws_getCachedContext(m_scaler.release(), width, height,
                                            static_cast<AVPixelFormat>(frame->format), width, height, target,
                                            SWS_BILINEAR, nullptr, nullptr, nullptr));
        if (!m_scaler) return;
        m_pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(m_pixels.data()), nullptr, nullptr,
                                   nullptr};
        // A stride is in bytes and a pixel takes two: a 640-pixel row is 1280 bytes. The Surface16
        // below gives its pitch in pixels instead.
        int strides[4] = {width * 2, 0, 0, 0};
        if (sws_scale(m_scaler.get(), frame->data, frame->linesize, 0, height, planes, strides) <= 0) return;

        // Wait for the frame's time on the platform clock, looking for a stop meanwhile.
        const std::int64_t due = dueMs(frame);
        m_lastDue = due;
        // The first converted frame sets both zero points, the clock's and the film's, so time
        // spent opening and decoding before it does not make it late.
        if (!m_started) {
            m_started = true;
            m_startTick = tickMs();
            m_firstDue = due;
        }
        for (;;) {
            // The unsigned 32-bit subtraction survives a wrap of the tick counter: from 0xFFFFFF00
            // to 0x00000100 it gives 512 ms.
            const std::int64_t now = static_cast<std::uint32_t>(tickMs() - m_startTick);
            const std::int64_t wait = (due - m_firstDue) - now;
            // With a first due time of 40, a due time of 120 and 50 ms elapsed, the wait is 30 ms,
            // slept in steps of at most 5. A late frame is shown at once, not dropped, and so is
            // one due more than 2000 ms ahead, so a jump in the timestamps cannot freeze the film.
            if (wait <= 0 || wait > kMaxWaitMs) break;
            if (stopAsked()) return;
            sleepMs(static_cast<std::uint32_t>(std::min<std::int64_t>(wait, kPollMs)));
        }
        const Surface16 surface{width, height, width, m_pixels};
        if (m_hooks->showFrame) m_hooks->showFrame(surface);
        ++m_framesShown;
        (void)stopAsked();
    }

    std::unique_ptr<AVFormatContext, FormatCloser> m_format;
    std::unique_ptr<AVCodecContext, CodecCloser> m_videoCodec;
    std::unique_ptr<AVCodecContext, CodecCloser> m_audioCodec;
    std::unique_ptr<SwsContext, SwsFree> m_scaler;
    std::unique_ptr<SwrContext, SwrFree> m_resampler;
    int m_video = -1;
    int m_audio = -1;
    const MpegPlayHooks* m_hooks = nullptr;
    bool m_stopped = false;
    bool m_soundOpen = false;
    bool m_started = false;
    std::int32_t m_outputRate = 0;
    std::uint32_t m_startTick = 0;
    std::int64_t m_firstDue = 0;
    std::int64_t m_lastDue = 0;
    std::int64_t m_framesShown = 0;
    std::vector<std::uint16_t> m_pixels;
    std::vector<std::int16_t> m_samples;
};

}  // namespace

std::unique_ptr<MpegPlayer> openMpegPlayer(std::string_view path, std::string* why) {
    auto player = std::make_unique<FfmpegPlayer>();
    if (!player->open(path, why)) return nullptr;
    return player;
}

bool mpegPlayerAvailable() {
    return true;
}

}  // namespace plat
