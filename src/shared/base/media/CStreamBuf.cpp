// One sound channel over a mixer voice.
#include "shared/base/media/CStreamBuf.h"

#include <algorithm>

#include "platform/AudioOut.h"
#include "shared/base/foundation/CursorTimerLock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/DirectSoundError.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/DataFileTable.h"

// Drives one mixer voice as a sound channel and maps sound levels to the volume that voice gets.
// Play looks the item up in the cache, drops its header, records the sound in the channel's fields
// and starts the voice. After that the owner has to call Update repeatedly, since only there is an
// ended or lost voice noticed and the channel given back through FreeChannel. Play, Update and
// Stop hold a CursorTimerExclusion while they work on the voice.
std::int32_t MapSoundLevel(std::int32_t level, float volumeScale) {
    // Level 0 at scale 0.5 gives -2500 * (1 - 0.5) = -1250; scale 0 gives -2500 whatever the
    // level.
    const float mapped = -2500.0f * (1.0f - volumeScale * (1.0f + static_cast<float>(level) * 0.0004f));
    // Far outside the device's range a level stays at its edge instead of overflowing.
    return static_cast<std::int32_t>(std::clamp(mapped, -100000.0f, 100000.0f));
}

CStreamBuf::CStreamBuf(int voice) : m_voice(voice) {
    QZReport::message("CStreamBuf::CStreamBuf(): begin.\n");
    // The result gates the mixer calls of the other methods, so an unusable channel still keeps
    // its level and scale.
    m_usable = plat::audioOut().createVoice(voice);
    if (!m_usable) ShowDirectSoundError("Failed to create sound buffer", kDsErrAllocated, "");
}

CStreamBuf::~CStreamBuf() {
    if (m_usable) plat::audioOut().releaseVoice(m_voice);
}

bool CStreamBuf::Play(std::int32_t id, std::int32_t pan, std::int32_t level, bool loopFlag,
                      std::uint32_t frequency) {
    // kFree marks an empty channel, so a sound with that id would look free while it plays.
    if (!m_usable || id == kFree || id < 0) return false;
    // The voice copies the samples at once: on a CD install the next request may reuse the
    // cache block that holds them.
    const CDHDCache::CacheItem item = CDHDCache::GetCacheItem(kFileSoundIdx, kFileSound, id);
    // Tested before the cut, because a subspan that starts past the end is undefined; the fields
    // are still untouched here.
    if (item.bytes.size() <= static_cast<std::size_t>(kHeaderBytes)) return false;
    const std::span<const std::uint8_t> samples = item.bytes.subspan(kHeaderBytes);

    soundId = id;
    // Rounded down to whole 16-bit samples: 61 bytes count as 60.
    dataLength = static_cast<std::int32_t>(samples.size() & ~std::size_t{1});
    loopStart = 0;
    loopEnd = dataLength;
    loop = loopFlag;
    m_level = level;
    m_pan = pan;
    m_rate = frequency == 0 ? kOwnRate : frequency;
    m_volume = MapSoundLevel(level, volumeScale);
    ++m_serial;

    CursorTimerExclusion exclusion;
    plat::AudioOut& out = plat::audioOut();
    if (out.lost(m_voice)) out.restore(m_voice);
    const char* failed = nullptr;
    if (!out.setPan(m_voice, m_pan)) {
        failed = "DirectSound SetPan failed.";
    } else if (!out.setVolume(m_voice, m_volume)) {
        failed = "DirectSound SetVolume failed.";
    } else if (!out.setRate(m_voice, m_rate)) {
        failed = "DirectSound SetFrequency failed.";
    } else if (!out.start(m_voice, samples, m_rate, loop, m_pan, m_volume)) {
        failed = "DirectSound SetVolume failed.";
    }
    if (failed != nullptr) {
        // Given up first, so the exclusion is not held while the box is open.
        exclusion.release();
        ShowDirectSoundError(failed, kDsErrInvalidCall, "");
    }
    return true;
}

void CStreamBuf::Update() {
    if (!m_usable || soundId == kFree) return;
    CursorTimerExclusion exclusion;
    plat::AudioOut& out = plat::audioOut();
    if (out.lost(m_voice)) {
        out.restore(m_voice);  // a lost voice loses its sound
        FreeChannel();
        return;
    }
    // Resuming comes before the playing test, so a paused sound is not judged while it stands
    // still.
    if (out.paused(m_voice)) out.resume(m_voice);  // stopped by sound off: it goes on here
    if (!out.playing(m_voice)) FreeChannel();
}

void CStreamBuf::Stop() {
    if (!m_usable) return;
    CursorTimerExclusion exclusion;
    plat::audioOut().stop(m_voice);
    FreeChannel();
}

void CStreamBuf::Pause() {
    if (m_usable) plat::audioOut().pause(m_voice);
}

void CStreamBuf::SetLevel(std::int32_t level) {
    m_level = level;
    m_volume = MapSoundLevel(level, volumeScale);
    if (m_usable) plat::audioOut().setVolume(m_voice, m_volume);
}

void CStreamBuf::SetVolumeScale(float scale) {
    volumeScale = scale;
    SetLevel(m_level);
}

// Level, pan, mapped volume and serial stay as they were; only what describes the sound is reset.
void CStreamBuf::FreeChannel() {
    soundId = kFree;
    loop = false;
    dataLength = 0;
    loopEnd = 0;
    m_rate = kOwnRate;
    if (m_usable) plat::audioOut().setRate(m_voice, kOwnRate);
}
