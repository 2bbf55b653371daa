// Fuzz target: hostile desktop files. What reads is written and read back to the same records,
// and fed to the restore table and queue.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "shared/base/ui/DesktopFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const velmor::Result<DesktopFile> file = ReadDesktopFile(std::span<const std::uint8_t>(data, size));
    if (!file.ok()) return 0;
    const std::vector<std::uint8_t> written = WriteDesktopFile(file.value());
    const velmor::Result<DesktopFile> again = ReadDesktopFile(written);
    if (!again.ok() || !(again.value() == file.value())) std::abort();
    DesktopRestore restore;
    restore.Load(file.value().records, size % 2 == 0, 0x40000001, false, 0);
    if (restore.queue().size() > DesktopRestore::kMaxEntries) std::abort();
    for (DesktopRecord rec : file.value().records) ClampWindowRecord(rec, 1920, 1080);
    return 0;
}
