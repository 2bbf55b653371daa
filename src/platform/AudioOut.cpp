// The portable mixer of the eight voices and the stereo input, and the headless output.
#include "platform/AudioOut.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Clock.h"
#include "platform/Log.h"

#if VELMOR_HAVE_SDL
#include "platform/sdl/SdlAudio.h"
#endif

namespace plat {
namespace {

// The mixer works in pieces of this many frames so that its buffers are made once, at open.
constexpr std::size_t kChunkFrames = 512;
// Doubles as the pan limit: pan runs from -10000 to 10000, volume from -10000 to 0.
constexpr std::int32_t kQuietest = -10000;  // DirectSound's silence, in centibels
// The lower bound also keeps a voice's step above zero at the output rates open() asks for.
constexpr std::uint32_t kMinRate = 100, kMaxRate = 200000;

// Saturates, because a wrapped sum would turn a loud peak into one of the opposite sign.
std::int16_t Clamp16(std::int32_t value) {
    return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, -32768, 32767));
}

}  // namespace

// For example -600 gives 10^-0.3, about 0.5, and -2000 gives 0.1. At -10000 the formula would
// still leave 0.00001, so the floor returns an exact zero.
float centibelGain(std::int32_t centibels) {
    if (centibels >= 0) return 1.0f;
    if (centibels <= kQuietest) return 0.0f;
    return std::pow(10.0f, static_cast<float>(centibels) / 2000.0f);
}

AudioOut::AudioOut() = default;

AudioOut::~AudioOut() {
    close();
}

// A failed device open leaves m_open false, so createVoice() and start() refuse and the mixer
// writes only zeros.
bool AudioOut::open(const AudioOptions& options) {
    if (m_open) return true;
    m_options = options;
    if (m_options.rate < 8000 || m_options.rate > 192000) m_options.rate = 44100;
    {
        auto held = lock();
        m_sum.assign(kChunkFrames * 2, 0);
        m_inputFrames.assign(kChunkFrames * 2, 0);
        for (Voice& v : m_voices) v = Voice{};
    }
    if (m_options.backend == AudioBackend::Sdl) {
#if VELMOR_HAVE_SDL
        std::string why;
        std::uint32_t obtained = 0;
        if (!sdl::openAudio(*this, m_options.rate, m_deviceId, obtained, &why)) {
            log(LogLevel::Warning, "AudioOut: no sound device (" + why + "): the client runs silent.\n");
            return false;
        }
        // The device may run at another rate than asked; steps are worked out from this one when
        // voices are made later.
        m_options.rate = obtained;
#else
        log(LogLevel::Warning, "AudioOut: this build has no sound device: the client runs silent.\n");
        return false;
#endif
    } else if (m_options.clockDriven) {
        m_capture.assign(kCaptureFrames * 2, 0);
        m_captureNext = 0;
        m_captureFull = false;
        // The baseline for the first pump(), so that time before the open is not mixed.
        m_lastPumpMs = tickMs();
        m_pumpRemainder = 0;
    }
    // Set before the device starts, since mixLocked() gives silence while it is false.
    m_open = true;
#if VELMOR_HAVE_SDL
    if (m_options.backend == AudioBackend::Sdl) sdl::startAudio(m_deviceId);
#endif
    return true;
}

void AudioOut::close() {
#if VELMOR_HAVE_SDL
    if (m_deviceId != 0) sdl::closeAudio(m_deviceId);  // the callback has returned after this
#endif
    m_deviceId = 0;
    // Taken only after the device is closed: a callback waiting in mix() needs this lock, and
    // closing while holding it could wait forever.
    auto held = lock();
    m_open = false;
    m_input = nullptr;
    for (Voice& v : m_voices) v = Voice{};
    m_capture.clear();
    m_capture.shrink_to_fit();
    m_captureNext = 0;
    m_captureFull = false;
}

bool AudioOut::available() const {
    return m_open;
}
std::uint32_t AudioOut::outputRate() const {
    return m_options.rate;
}
AudioBackend AudioOut::backend() const {
    return m_options.backend;
}

// Resets the slot to a fresh voice, dropping its samples and its lost mark. The refusal is carried
// over, so creation keeps failing until refuseVoice() clears it.
bool AudioOut::createVoice(int voice) {
    if (!m_open || !valid(voice)) return false;
    auto held = lock();
    Voice& v = m_voices[voice];
    const bool refused = v.refused;
    v = Voice{};
    v.refused = refused;
    v.made = !refused;
    updateGains(v);
    updateStep(v);
    return v.made;
}

void AudioOut::releaseVoice(int voice) {
    if (!valid(voice)) return;
    auto held = lock();
    const bool refused = m_voices[voice].refused;
    m_voices[voice] = Voice{};
    m_voices[voice].refused = refused;
}

// A lost voice still counts as usable: it accepts start() and the setters, but the mixer skips it
// until restore().
bool AudioOut::usable(int voice) const {
    if (!valid(voice)) return false;
    auto held = lock();
    return m_open && m_voices[voice].made;
}

bool AudioOut::start(int voice, std::span<const std::uint8_t> s16le, std::uint32_t rate, bool loop,
                     std::int32_t pan, std::int32_t volume) {
    if (!usable(voice)) return false;
    // The copy is made before the lock is taken: the mixer waits only for the swap.
    const std::size_t count = s16le.size() / 2;
    // Filled without the lock, so two threads must not call start() at once. After the swap below
    // it holds the voice's previous samples, whose memory the next start() reuses.
    m_staging.resize(count);
    // Joins the low byte first, whatever the machine's byte order: 0x34 0x12 becomes 0x1234, and
    // 0x00 0x80 becomes -32768.
    for (std::size_t i = 0; i < count; ++i)
        m_staging[i] = static_cast<std::int16_t>(static_cast<std::uint16_t>(s16le[2 * i]) |
                                                 static_cast<std::uint16_t>(s16le[2 * i + 1]) << 8);
    auto held = lock();
    Voice& v = m_voices[voice];
    v.samples.swap(m_staging);
    v.position = 0;
    v.loop = loop;
    // An active voice must have samples. An empty sound ends at once; if it were active and
    // looping, the mixer would divide by a length of zero.
    v.active = !v.samples.empty();
    v.ended = v.samples.empty();
    v.paused = false;
    v.pan = std::clamp(pan, kQuietest, -kQuietest);
    v.volume = std::clamp(volume, kQuietest, 0);
    v.rate = std::clamp(rate, kMinRate, kMaxRate);
    updateGains(v);
    updateStep(v);
    return true;
}

bool AudioOut::setPan(int voice, std::int32_t pan) {
    if (!usable(voice)) return false;
    auto held = lock();
    m_voices[voice].pan = std::clamp(pan, kQuietest, -kQuietest);
    updateGains(m_voices[voice]);
    return true;
}

bool AudioOut::setVolume(int voice, std::int32_t volume) {
    if (!usable(voice)) return false;
    auto held = lock();
    m_voices[voice].volume = std::clamp(volume, kQuietest, 0);
    updateGains(m_voices[voice]);
    return true;
}

// Only the step changes; the position stays, so a playing sound shifts pitch without jumping.
bool AudioOut::setRate(int voice, std::uint32_t rate) {
    if (!usable(voice)) return false;
    auto held = lock();
    m_voices[voice].rate = std::clamp(rate, kMinRate, kMaxRate);
    updateStep(m_voices[voice]);
    return true;
}

// Clears the ended mark too, so ended() tells a sound that ran out from one that was stopped.
void AudioOut::stop(int voice) {
    if (!valid(voice)) return;
    auto held = lock();
    Voice& v = m_voices[voice];
    v.active = false;
    v.paused = false;
    v.ended = false;
}

void AudioOut::pause(int voice) {
    if (!valid(voice)) return;
    auto held = lock();
    if (m_voices[voice].active) m_voices[voice].paused = true;
}

void AudioOut::resume(int voice) {
    if (!valid(voice)) return;
    auto held = lock();
    m_voices[voice].paused = false;
}

bool AudioOut::playing(int voice) const {
    if (!valid(voice)) return false;
    auto held = lock();
    return m_voices[voice].active;
}
bool AudioOut::paused(int voice) const {
    if (!valid(voice)) return false;
    auto held = lock();
    return m_voices[voice].active && m_voices[voice].paused;
}
bool AudioOut::ended(int voice) const {
    if (!valid(voice)) return false;
    auto held = lock();
    return m_voices[voice].ended;
}
bool AudioOut::lost(int voice) const {
    if (!valid(voice)) return false;
    auto held = lock();
    return m_voices[voice].lost;
}

// The voice stays made, so start() works again without createVoice().
void AudioOut::restore(int voice) {
    if (!valid(voice)) return;
    auto held = lock();
    Voice& v = m_voices[voice];
    v.lost = false;
    v.active = false;
    v.paused = false;
    v.ended = false;
}

// The input is not owned. As pulls happen under this lock, a caller on another thread than the
// mixer knows that no pull of the old input is running once this returns.
void AudioOut::setMusicInput(AudioInput* input) {
    auto held = lock();
    m_input = input;
}

AudioInput* AudioOut::musicInput() const {
    auto held = lock();
    return m_input;
}

// Must follow each change of pan or volume. With volume -600 and pan 2000 the right gain is about
// 0.5 and the left a tenth of that, 0.05.
void AudioOut::updateGains(Voice& v) {
    const float gain = centibelGain(v.volume);
    // A positive pan takes its amount off the left side, a negative one off the right.
    v.gainLeft = gain * (v.pan > 0 ? centibelGain(-v.pan) : 1.0f);
    v.gainRight = gain * (v.pan < 0 ? centibelGain(v.pan) : 1.0f);
}

// Must follow a change of the voice's rate. A 22050 Hz sound on a 44100 Hz output steps half a
// sample per frame, 0x80000000.
void AudioOut::updateStep(Voice& v) {
    const std::uint64_t outRate = m_options.rate == 0 ? 44100 : m_options.rate;
    v.step = (static_cast<std::uint64_t>(v.rate) << 32) / outRate;
}

void AudioOut::mix(std::span<std::int16_t> out) {
    auto held = lock();
    mixLocked(out);
}

// The caller holds m_lock. Each piece sums the voices in 32 bits, adds the input, then clamps;
// positions carry over to the next piece or call.
void AudioOut::mixLocked(std::span<std::int16_t> out) {
    std::size_t done = 0;
    const std::size_t frames = out.size() / 2;
    if (!m_open || m_sum.size() < kChunkFrames * 2) {
        std::fill(out.begin(), out.end(), std::int16_t{0});
        return;
    }
    const bool anyVoice = std::any_of(m_voices.begin(), m_voices.end(),
                                      [](const Voice& v) { return v.active && !v.paused && !v.lost; });
    if (!anyVoice) {
        // The music alone (or silence): the sum would be the input itself, already in range.
        std::fill(out.begin(), out.end(), std::int16_t{0});
        if (m_input) {
            // The input is still asked for at most 512 frames at a time, as when voices play.
            for (std::size_t at = 0; at < frames; at += kChunkFrames) {
                const std::size_t n = std::min(kChunkFrames, frames - at);
                m_input->pullFrames(out.subspan(at * 2, n * 2), m_options.rate);
            }
        }
        return;
    }
    while (done < frames) {
        const std::size_t n = std::min(kChunkFrames, frames - done);
        std::int32_t* sum = m_sum.data();
        std::fill(sum, sum + n * 2, 0);
        for (Voice& v : m_voices) {
            if (!v.active || v.paused || v.lost) continue;
            const std::size_t count = v.samples.size();
            const std::uint64_t end = static_cast<std::uint64_t>(count) << 32;
            const std::int16_t* data = v.samples.data();
            for (std::size_t f = 0; f < n; ++f) {
                if (v.position >= end) {
                    if (!v.loop) {
                        v.active = false;
                        v.ended = true;
                        break;
                    }
                    // A remainder, not a reset to zero, keeps the fraction and copes with steps
                    // longer than the loop: in 100 samples, position 101.25 becomes 1.25.
                    v.position %= end;
                }
                const std::size_t i = static_cast<std::size_t>(v.position >> 32);
                const std::int32_t s0 = data[i];
                // The last sample blends into the first when looping; a one-shot holds its last
                // value instead of reading past the end.
                const std::int32_t s1 = i + 1 < count ? data[i + 1] : (v.loop ? data[0] : s0);
                // The top 16 bits of the fraction weigh the two samples: halfway between 100 and
                // 200 it is 32768, giving 150. The product needs 64 bits, as a full-scale
                // difference would overflow 32.
                const std::int64_t frac = static_cast<std::int64_t>((v.position >> 16) & 0xFFFF);
                const float value =
                    static_cast<float>(s0 + ((static_cast<std::int64_t>(s1 - s0) * frac) >> 16));
                sum[2 * f] += static_cast<std::int32_t>(value * v.gainLeft);
                sum[2 * f + 1] += static_cast<std::int32_t>(value * v.gainRight);
                v.position += v.step;
            }
            // A voice that played its last sample in this piece ends here, not one piece later.
            if (v.active && !v.loop && v.position >= end) {
                v.active = false;
                v.ended = true;
            }
        }
        if (m_input) {
            std::span<std::int16_t> input(m_inputFrames.data(), n * 2);
            // Cleared first, so frames the input leaves unwritten add silence, not the previous
            // piece.
            std::fill(input.begin(), input.end(), std::int16_t{0});
            m_input->pullFrames(input, m_options.rate);
            for (std::size_t k = 0; k < n * 2; ++k) sum[k] += input[k];
        }
        // Clamped only after everything is added, so peaks of opposite sign can still cancel.
        for (std::size_t k = 0; k < n * 2; ++k) out[done * 2 + k] = Clamp16(sum[k]);
        done += n;
    }
}

std::vector<std::int16_t> AudioOut::render(std::size_t frames) {
    std::vector<std::int16_t> out(frames * 2, 0);
    mix(out);
    return out;
}

void AudioOut::pump() {
#if VELMOR_HAVE_SDL
    if (m_open && m_options.backend == AudioBackend::Sdl && sdl::audioDeviceGone(m_deviceId)) deviceLost();
#endif
    if (!m_open || m_options.backend != AudioBackend::Headless || !m_options.clockDriven) return;
    const std::uint32_t now = tickMs();
    // The 32-bit subtraction survives the tick's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
    const std::uint64_t elapsed = static_cast<std::uint32_t>(now - m_lastPumpMs);
    m_lastPumpMs = now;
    // The remainder carries thousandths of a frame, so short pumps do not drift: at 44100 Hz, 16
    // ms gives 705 frames and 600 left over, the next 16 ms gives 706 and 200.
    const std::uint64_t scaled = elapsed * m_options.rate + m_pumpRemainder;
    std::uint64_t frames = scaled / 1000;
    m_pumpRemainder = scaled % 1000;
    // A clock that jumps far ahead mixes only what the capture keeps.
    frames = std::min<std::uint64_t>(frames, kCaptureFrames);
    auto held = lock();
    while (frames > 0) {
        // Mixes at most up to the ring's end, then goes on from its start.
        const std::size_t room = kCaptureFrames - m_captureNext;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(frames, room));
        mixLocked(std::span<std::int16_t>(m_capture.data() + m_captureNext * 2, n * 2));
        m_captureNext += n;
        if (m_captureNext == kCaptureFrames) {
            m_captureNext = 0;
            m_captureFull = true;
        }
        frames -= n;
    }
}

// Returns a copy, oldest frame first. Once the ring has wrapped, the oldest frame sits at
// m_captureNext, so that tail goes before the head.
std::vector<std::int16_t> AudioOut::capture() const {
    auto held = lock();
    if (m_capture.empty()) return {};
    std::vector<std::int16_t> out;
    if (m_captureFull)
        out.assign(m_capture.begin() + static_cast<std::ptrdiff_t>(m_captureNext * 2), m_capture.end());
    out.insert(out.end(), m_capture.begin(),
               m_capture.begin() + static_cast<std::ptrdiff_t>(m_captureNext * 2));
    return out;
}

// Affects later createVoice() calls only; a voice already made stays usable.
void AudioOut::refuseVoice(int voice, bool refuse) {
    if (!valid(voice)) return;
    auto held = lock();
    m_voices[voice].refused = refuse;
}

void AudioOut::loseDevice() {
    deviceLost();
}

// Leaves active set, so playing() still reports a lost voice, frozen at its position.
void AudioOut::deviceLost() {
    auto held = lock();
    for (Voice& v : m_voices)
        if (v.made) v.lost = true;
}

// Built on first use; its destructor closes the output at program exit.
AudioOut& audioOut() {
    static AudioOut out;
    return out;
}

}  // namespace plat
