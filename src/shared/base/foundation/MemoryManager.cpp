// MemoryManager: checked allocation from the heap and the validity test of live objects.
#include "shared/base/foundation/MemoryManager.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>

#include "shared/base/foundation/QZReport.h"

namespace {
std::atomic<bool> g_started{false};
}

void MemoryManager::start() {
    QZReport::print("MemoryManager::start\n");
    if (!g_started.exchange(true)) QZReport::print("MemoryManager::started\n");
}

void MemoryManager::shutdown() {
    QZReport::print("MemoryManager::shutdown: stopping...\n");
    if (g_started.exchange(false)) {
        QZReport::print("MemoryManager::report:\n");
        QZReport::print(" MemoryManager__OVERLOAD_GLOBAL_NEW_AND_DELETE not defined. nothing to report.\n");
        QZReport::print("MemoryManager::stopped.\n");
    }
}

bool MemoryManager::started() {
    return g_started;
}

void* MemoryManager::GetMem(std::int64_t size) {
    if (size <= 0) QZReport::error("MemoryManager::GetMem: size <= 0\n");
    // A negative size, taken at full width, is a request no heap can meet; it is not handed
    // over, since some heaps treat such a request as a crash rather than a null.
    void* block = nullptr;
    if (size >= 0 && static_cast<std::uint64_t>(size) <= PTRDIFF_MAX)
        block = ::operator new(static_cast<std::size_t>(size), std::nothrow);
    if (block == nullptr) QZReport::fatal("MemoryManager::GetMem: m == 0\n");
    return block;
}

void MemoryManager::FreeMem(void* pointer) {
    if (pointer == nullptr || reinterpret_cast<std::uintptr_t>(pointer) == kFreedPointer) return;
    ::operator delete(pointer);
}

bool MemoryManager::validateRawPointer(const void* pointer, std::uint32_t validationCode, const char* file,
                                       int line) {
    if (file == nullptr) file = "";
    if (pointer == nullptr) {
        QZReport::warning("MemoryManager::validateRawPointer: p == 0, from file '%s', line '%d'\n", file,
                          line);
        return false;
    }
    if (reinterpret_cast<std::uintptr_t>(pointer) == kFreedPointer) {
        QZReport::warning("MemoryManager::validateRawPointer: p == 0xdddddddd, from file '%s', line '%d'\n",
                          file, line);
        return false;
    }
    if (validationCode != VALID_OBJECT_BIT_PATTERN) {
        QZReport::warning(
            "MemoryManager::validateRawPointer: validation_code != MemoryManager::VALID_OBJECT_BIT_PATTERN, "
            "from "
            "file '%s', line '%d'\n",
            file, line);
        return false;
    }
    return true;
}
