// Fuzzes the data-file cache with hostile index, data and verdata files, on both install kinds.
//
// Input: u8 flags (bit 0: CD install), u16le index length, index bytes, u16le data length,
// data bytes, then the rest as "verdata.mul".
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include "core/ByteReader.h"
#include "platform/InstallConfig.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

namespace {
struct Folders {
    datagen::TempInstall hd{"fuzz-cache-hd"};
    datagen::TempInstall cd{"fuzz-cache-cd"};
    datagen::Install cdClient{cd.root() / "client"};
    Folders() {
        datagen::WriteSampleDataFiles(hd);
        datagen::WriteSampleDataFiles(cdClient);
        plat::setCommandLineInstall(hd.folder(), cd.folder());
    }
};

std::span<const std::uint8_t> Section(velmor::ByteReader& in) {
    const std::uint16_t length = in.readU16LE().valueOr(0);
    return in.readBytes(std::min<std::size_t>(length, in.remaining())).valueOr({});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folders folders;
    velmor::ByteReader in(data, size);
    const bool cdInstall = (in.readU8().valueOr(0) & 1) != 0;
    const auto index = Section(in);
    const auto items = Section(in);
    const auto verdata = in.rest();

    const datagen::Install& where =
        cdInstall ? folders.cdClient : static_cast<const datagen::Install&>(folders.hd);
    // Empty files cannot be mapped and would end a maximum install at start-up: keep one byte.
    const std::uint8_t zero[1] = {0};
    where.writeFile("artidx.mul", index.empty() ? std::span<const std::uint8_t>(zero) : index);
    where.writeFile("art.mul", items.empty() ? std::span<const std::uint8_t>(zero) : items);
    folders.hd.writeFile("verdata.mul", verdata);

    FileManager::startup();
    CDHDCache::SetSettings({!cdInstall, 1, true});
    CDHDCache::startup();
    CDHDCache::Init();
    LoadVersionFile();
    std::uint32_t sum = 0;
    for (std::int32_t n = -1; n < 80; ++n) {
        for (std::uint8_t byte : CDHDCache::GetCacheItem(kFileArtIdx, kFileArt, n).bytes) sum += byte;
        for (std::uint8_t byte : CDHDCache::GetCacheRecord(kFileArtIdx, n)) sum += byte;
    }
    CDHDCache::shutdown();
    FileManager::shutdown();
    return static_cast<int>(sum & 0);
}
