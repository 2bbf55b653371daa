// CStreamBuf: one of the eight sound channels, a voice of the platform's mixer that holds its
// own copy of the sound it plays.
#pragma once

#include <cstdint>

class CStreamBuf {
public:
    static constexpr std::int32_t kFree = 0xFFFF;     // soundId of a free channel
    static constexpr std::uint32_t kOwnRate = 22048;  // the sound data's sample rate
    static constexpr std::int32_t kHeaderBytes = 40;  // skipped at the front of every item

    // Makes the channel's voice; a voice that cannot be made leaves the channel unusable,
    // with an error box.
    explicit CStreamBuf(int voice);
    ~CStreamBuf();
    CStreamBuf(const CStreamBuf&) = delete;
    CStreamBuf& operator=(const CStreamBuf&) = delete;

    // Starts sound `id` (frequency 0: the data's own rate). False, with nothing changed, when
    // the item holds no samples.
    bool Play(std::int32_t id, std::int32_t pan, std::int32_t level, bool loop, std::uint32_t frequency);
    // Frees the channel once its voice has ended (or was lost), and resumes a paused voice.
    void Update();

    // Stops the sound and frees the channel.
    void Stop();
    void Pause();
    // The level mapping of `level` with the channel's scale, set at once.
    void SetLevel(std::int32_t level);
    // A new master volume: the scale changes and the kept level is mapped again.
    void SetVolumeScale(float scale);

    bool usable() const { return m_usable; }
    bool free() const { return soundId == kFree; }
    std::int32_t level() const { return m_level; }
    std::int32_t pan() const { return m_pan; }
    std::uint32_t rate() const { return m_rate; }
    std::int32_t volume() const { return m_volume; }  // the present mapped volume
    // Counts the sounds started: a slot that took this channel knows whether it still holds it.
    std::uint32_t serial() const { return m_serial; }

    std::int32_t soundId = kFree;
    std::int32_t dataLength = 0;  // bytes of samples (item length - 40)
    bool loop = false;
    std::int32_t loopStart = 0;
    std::int32_t loopEnd = 0;
    float volumeScale = 1.0f;

private:
    void FreeChannel();

    int m_voice;
    bool m_usable = false;
    std::int32_t m_level = 0;
    std::int32_t m_pan = 0;
    std::int32_t m_volume = 0;
    std::uint32_t m_rate = kOwnRate;
    std::uint32_t m_serial = 0;
};

// The level mapping: -2500 + s * (level + 2500) in single precision, truncated toward zero,
// where s is the master volume / 255.
std::int32_t MapSoundLevel(std::int32_t level, float volumeScale);
