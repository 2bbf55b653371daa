// DefManager: loads and holds the nine remap tables.
#include "shared/base/resources/DefManager.h"

#include <memory>
#include <new>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/FileManager.h"

namespace {
std::array<std::unique_ptr<CDefTable>, DefManager::kSlotCount> g_tables;
}

namespace DefManager {

bool startup() {
    for (std::size_t slot = 0; slot < kSlotCount; ++slot) {
        // A name in another case is the same file to an install copied from a CD.
        const std::string& folder = FileManager::getHDPath();
        std::string path = FileManager::findInFolder(folder, kDefFileNames[slot]);
        if (path.empty()) path = folder + kDefFileNames[slot];
        try {
            g_tables[slot] = std::make_unique<CDefTable>(path);
        } catch (const std::bad_alloc&) {
            QZReport::error("DefManager::startup: no memory for the table of '%s'.\n", kDefFileNames[slot]);
            return false;
        }
    }
    return true;
}

void shutdown() {
    for (auto& table : g_tables) table.reset();
}

const CDefTable* GetTable(Slot slot) {
    return slot < kSlotCount ? g_tables[slot].get() : nullptr;
}

}  // namespace DefManager
