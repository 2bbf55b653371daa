// MemoryManager: checked allocation from the heap and the validity test of live objects.
#pragma once

#include <cstdint>

class MemoryManager {
public:
    // The marker word that live gumps and draw items carry as their second 32-bit word.
    static constexpr std::uint32_t VALID_OBJECT_BIT_PATTERN = 0xFEEDBEEF;
    // A pointer of this value points at memory already freed.
    static constexpr std::uintptr_t kFreedPointer = 0xdddddddd;

    static void start();
    static void shutdown();
    // A block of `size` bytes, uninitialised. A size of 0 or less is reported and still asked
    // of the heap; a heap that cannot give the block is a fatal report.
    static void* GetMem(std::int64_t size);
    // Releases a block of GetMem; null and the freed pattern are ignored.
    static void FreeMem(void* pointer);
    // True when the pointer may be used: not null, not freed, and its object's marker word
    // (`validationCode`) is VALID_OBJECT_BIT_PATTERN. Otherwise warns naming the caller's
    // file and line, and the caller skips the object.
    static bool validateRawPointer(const void* pointer, std::uint32_t validationCode, const char* file,
                                   int line);
    static bool started();
};
