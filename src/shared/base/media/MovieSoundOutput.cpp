// The movies' sound as the sound output's stereo input.
#include "shared/base/media/MovieSoundOutput.h"

#include <algorithm>

namespace {

// Both objects compete for the output's single stereo input; each remembers what it displaced and
// puts it back on close.
MovieStreamInput g_stream;
FilmSoundInput g_film;

// One whole frame in 16-bit fixed point: positions and steps are counted in 1/65536 of a frame.
constexpr std::uint64_t kOne = 65536;

// A frame is 4 bytes, two little-endian 16-bit samples. The ring must not be empty, and its size
// must be a multiple of 4 so that the second byte exists. In an 8-byte ring, frame 2 wraps to byte
// 0.
std::int16_t SampleAt(const std::vector<std::uint8_t>& ring, std::size_t frame, int channel) {
    const std::size_t at = (frame * 4 + static_cast<std::size_t>(channel) * 2) % ring.size();
    return static_cast<std::int16_t>(ring[at] | ring[at + 1] << 8);
}

// Takes the output's one stereo input for `input`, keeping what held it.
plat::AudioInput* TakeInput(plat::AudioInput* input) {
    plat::AudioOut& out = plat::audioOut();
    plat::AudioInput* previous = out.musicInput();
    out.setMusicInput(input);
    // Null when `input` already held the place, so that closing does not hand the output back to
    // the input being closed.
    return previous == input ? nullptr : previous;
}

void GiveBackInput(plat::AudioInput* input, plat::AudioInput* previous) {
    plat::AudioOut& out = plat::audioOut();
    // If something else has taken the input since, it is left in place.
    if (out.musicInput() == input) out.setMusicInput(previous);
}

}  // namespace

// Returns the ring size really used, or 0 on failure. The request is rounded down to whole frames,
// 1003 bytes becoming 1000. The ring is ready before the input is installed, so the first pull
// finds a complete stream.
std::uint32_t MovieStreamInput::open(std::int32_t rate, std::uint32_t requestBytes) {
    if (rate <= 0 || requestBytes < 4 || !plat::audioOut().available()) return 0;
    {
        std::lock_guard lock(m_lock);
        m_ring.assign(requestBytes & ~3u, 0);
        m_rate = static_cast<std::uint32_t>(rate);
        m_position = 0;
    }
    m_previous = TakeInput(this);
    return static_cast<std::uint32_t>(m_ring.size());
}

std::uint32_t MovieStreamInput::playPosition() {
    std::lock_guard lock(m_lock);
    if (m_ring.empty()) return 0;
    const std::uint64_t frames = m_ring.size() / 4;
    // A byte offset into the ring, cut down to a whole frame: 10.5 frames into an 8-frame ring
    // gives frame 2, byte 8.
    return static_cast<std::uint32_t>((m_position / kOne) % frames * 4);
}

bool MovieStreamInput::write(std::uint32_t position, std::span<const std::uint8_t> bytes) {
    std::lock_guard lock(m_lock);
    if (m_ring.empty()) return false;
    // Wraps at the end of the ring and does not compare with the play position; keeping ahead of
    // it is up to the caller.
    for (std::size_t i = 0; i < bytes.size(); ++i) m_ring[(position + i) % m_ring.size()] = bytes[i];
    return true;
}

void MovieStreamInput::close() {
    GiveBackInput(this, m_previous);
    m_previous = nullptr;
    std::lock_guard lock(m_lock);
    m_ring.clear();
    m_rate = 0;
}

void MovieStreamInput::pullFrames(std::span<std::int16_t> out, std::uint32_t rate) {
    std::lock_guard lock(m_lock);
    if (m_ring.empty() || rate == 0) {
        std::fill(out.begin(), out.end(), 0);
        return;
    }
    // The stream loops: the mixer reads on through it, and the feeder keeps writing ahead.
    const std::uint64_t step = std::uint64_t{m_rate} * kOne / rate;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        const std::size_t frame = static_cast<std::size_t>(m_position / kOne);
        const auto t = static_cast<std::int32_t>(m_position % kOne);
        for (int channel = 0; channel < 2; ++channel) {
            const std::int32_t a = SampleAt(m_ring, frame, channel), b = SampleAt(m_ring, frame + 1, channel);
            out[i + static_cast<std::size_t>(channel)] = static_cast<std::int16_t>(a + ((b - a) * t >> 16));
        }
        m_position += step;
    }
    // Brings the position back inside the ring but keeps its fraction, so the next call carries on
    // without a jump.
    m_position %= std::uint64_t{m_ring.size() / 4} * kOne;
}

// Returns the output's rate, not the source's: write expects samples already at that rate. 0 means
// failure.
std::int32_t FilmSoundInput::open(std::int32_t sourceRate) {
    if (sourceRate <= 0 || !plat::audioOut().available()) return 0;
    {
        std::lock_guard lock(m_lock);
        m_queue.clear();
        m_fraction = 0;
        m_rate = plat::audioOut().outputRate();
    }
    m_previous = TakeInput(this);
    return static_cast<std::int32_t>(m_rate);
}

bool FilmSoundInput::write(std::span<const std::int16_t> stereo) {
    std::lock_guard lock(m_lock);
    if (m_rate == 0) return false;
    // A block is taken whole or refused whole, so false can mean a full queue as well as a closed
    // input.
    if (m_queue.size() / 2 + stereo.size() / 2 > kMaxQueuedFrames) return false;
    m_queue.insert(m_queue.end(), stereo.begin(), stereo.begin() + static_cast<std::ptrdiff_t>(stereo.size() & ~std::size_t{1}));
    return true;
}

void FilmSoundInput::close() {
    GiveBackInput(this, m_previous);
    m_previous = nullptr;
    std::lock_guard lock(m_lock);
    m_queue.clear();
    m_rate = 0;
}

void FilmSoundInput::pullFrames(std::span<std::int16_t> out, std::uint32_t rate) {
    std::lock_guard lock(m_lock);
    // The film's sound was resampled to the output rate when it was opened; a rate changed
    // since is stepped through as the stream does.
    const std::uint64_t step = rate == 0 || m_rate == 0 ? kOne : std::uint64_t{m_rate} * kOne / rate;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        // The queue has run dry: silence is played until more sound is written.
        if (m_queue.size() < 2) {
            out[i] = out[i + 1] = 0;
            continue;
        }
        out[i] = m_queue[0];
        out[i + 1] = m_queue[1];
        m_fraction += step;
        // At equal rates one frame is removed per output frame. From 44100 to 48000 the step is
        // 60211, so now and then a frame stays and is played twice; a step above 65536 skips
        // frames instead.
        while (m_fraction >= kOne && m_queue.size() >= 2) {
            m_queue.pop_front();
            m_queue.pop_front();
            m_fraction -= kOne;
        }
    }
}

void InstallMovieSoundOutput() {
    const plat::AudioOut& out = plat::audioOut();
    // With another backend, or no output, the current sound devices are left as they are.
    if (!out.available() || out.backend() != plat::AudioBackend::Sdl) return;
    SetMovieSoundDevice(&g_stream);
    SetMpegSoundDevice(&g_film);
}

void RemoveMovieSoundOutput() {
    // A device installed by someone else is not removed. Closing an input that does not hold the
    // output leaves the output unchanged.
    if (MovieSoundDevice() == &g_stream) SetMovieSoundDevice(nullptr);
    if (MpegSoundDevice() == &g_film) SetMpegSoundDevice(nullptr);
    g_stream.close();
    g_film.close();
}
