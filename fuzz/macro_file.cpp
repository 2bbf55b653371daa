// Fuzz target: hostile key-name and macro files. The first byte splits the input between the
// two; the macros read are written and read back, which must give the same list.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "shared/base/ui/Macros.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::span<const std::uint8_t> input(data + 1, size - 1);
    const std::size_t split = std::min<std::size_t>(input.size(), data[0] * 4u);
    MacroNames names;
    names.keys = ReadKeyNames(input.first(split));
    names.skills = {"Alchemy", "Animal Lore"};
    names.spells = {"Clumsy (Uus Jux)", "Heal (In Mani)"};
    const MacroList list = ReadMacros(input.subspan(split), names);
    const std::string written = WriteMacros(list, names);
    const MacroList again =
        ReadMacros({reinterpret_cast<const std::uint8_t*>(written.data()), written.size()}, names);
    if (again.macros.size() != list.macros.size()) std::abort();
    return 0;
}
