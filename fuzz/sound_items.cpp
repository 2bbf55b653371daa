// Fuzzes the sound player with hostile "soundidx.mul" and "sound.mul" files and a script of
// calls, mixing as it goes, and checks the channel slots after every call.
//
// Input: u16le index length, index bytes, u16le data length, data bytes, then the script:
// records of u8 call | u16le id | u8 argument.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/ByteReader.h"
#include "platform/AudioOut.h"
#include "platform/InstallConfig.h"
#include "platform/Platform.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "support/datagen/Install.h"
#include "support/datagen/RemapFiles.h"
#include "support/datagen/SampleInstall.h"

namespace {
// One install folder serves the whole process: it is filled once, on the first input, and each
// input then rewrites just its two sound files. The member is constructed before the constructor's
// body, so the folder exists when the sample files go in.
struct Folders {
    datagen::TempInstall hd{"fuzz-sound"};
    Folders() {
        datagen::WriteSampleDataFiles(hd);
        datagen::WriteEmptyDefs(hd);
        plat::setCommandLineInstall(hd.folder(), std::nullopt);
        plat::startup(true, nullptr);
    }
};

// Cuts one length-prefixed block off the front. A length beyond the input is cut down to what is
// left, so a prefix of 500 with 20 bytes behind it gives 20; a missing prefix counts as 0.
std::span<const std::uint8_t> Section(velmor::ByteReader& in) {
    const std::uint16_t length = in.readU16LE().valueOr(0);
    return in.readBytes(std::min<std::size_t>(length, in.remaining())).valueOr({});
}

// Traps instead of returning, so the fuzzer keeps the input that broke the rule.
void Check(bool holds) {
    if (!holds) __builtin_trap();
}

// Slots name a channel or none, never the same one, and channels hold a valid id or none.
void CheckSlots() {
    const SoundManager::SlotsView slots = SoundManager::Slots();
    Check(slots.ambientChannel >= -1 && slots.ambientChannel < SoundManager::kChannelCount);
    Check(slots.fadingChannel >= -1 && slots.fadingChannel < SoundManager::kChannelCount);
    // Both slots may be -1 at once; what must not happen is that they share a real channel.
    Check(slots.ambientChannel == -1 || slots.ambientChannel != slots.fadingChannel);
    Check(slots.ambientChannel == -1 || slots.ambientLevel <= SoundManager::kAmbientTop);
    for (int i = 0; i < SoundManager::kChannelCount; ++i) {
        const SoundManager::ChannelView channel = SoundManager::Channel(i);
        Check(channel.soundId == 0xFFFF ||
              (channel.soundId >= 0 && channel.soundId < SoundManager::kSoundCount));
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folders folders;
    velmor::ByteReader in(data, size);
    const auto index = Section(in);
    const auto items = Section(in);
    const std::uint8_t zero[1] = {0};
    // An empty section is written as a single zero byte, so neither file is ever zero bytes long.
    folders.hd.writeFile("soundidx.mul", index.empty() ? std::span<const std::uint8_t>(zero) : index);
    folders.hd.writeFile("sound.mul", items.empty() ? std::span<const std::uint8_t>(zero) : items);

    // Started again for each input, after both files are written, so that the managers meet this
    // input's bytes.
    FileManager::startup();
    CDHDCache::SetSettings({true, 1, false});
    CDHDCache::SetExiting(false);
    CDHDCache::startup();
    CDHDCache::Init();
    plat::AudioOptions options;
    options.rate = 22048;
    plat::audioOut().open(options);
    SoundManager::CSoundManager();
    SoundManager::InitDirectSound(nullptr);
    // A record takes four bytes, so the reads below cannot run short; the cap of 64 calls bounds
    // the time one input takes.
    for (int call = 0; call < 64 && in.remaining() >= 4; ++call) {
        const std::uint8_t op = in.readU8().valueOr(0);
        const std::uint16_t id = in.readU16LE().valueOr(0);
        const std::uint8_t arg = in.readU8().valueOr(0);
        // Runs from 0 for arg 0 down to -10200 for arg 255.
        const auto level = -static_cast<std::int32_t>(arg) * 40;
        switch (op % 8) {
            case 0:
                // The cast makes ids from 0x8000 up negative (0xFFFF becomes -1), while
                // PlaySoundAt below gets the same id unsigned.
                SoundManager::PlaySound(static_cast<std::int16_t>(id), (arg - 128) * 20, level, arg & 1,
                                        arg % 20, arg & 2);
                break;
            case 1:
                SoundManager::PlaySoundAt(id, arg, arg / 3, 0, static_cast<float>(arg) / 64.0f, arg & 1,
                                          arg % 20, arg & 2);
                break;
            case 2:
                SoundManager::SetAmbientSound(id);
                break;
            case 3:
                // At least one update and at most 16.
                for (int i = 0; i <= arg % 16; ++i) SoundManager::Update();
                break;
            case 4:
                plat::audioOut().render(static_cast<std::size_t>(arg) * 40);
                break;
            case 5:
                SoundManager::Enable(arg & 1);
                break;
            case 6:
                SoundManager::SetVolume(arg);
                break;
            case 7:
                // The script never reopens the output, so the remaining records run in whatever
                // state the loss left.
                plat::audioOut().loseDevice();
                break;
        }
        CheckSlots();
    }
    // Taken down in the reverse of the start-up order, the player before the output and the files
    // under it.
    SoundManager::shutdown();
    plat::audioOut().close();
    CDHDCache::shutdown();
    FileManager::shutdown();
    return 0;
}
