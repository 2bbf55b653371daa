// MacroService: what the frame tick and the window procedure ask of the macros, with a null
// implementation until the macros exist.
#pragma once

#include <cstdint>

class MacroService {
public:
    virtual ~MacroService() = default;

    // The world step of the frame tick: the running macro goes on (`UpdateMacro`).
    virtual void UpdateMacro() = 0;
    // The first entry of the macro key list that matches the key and the Control, Alt and
    // Shift states starts its macro; true when one did.
    virtual bool StartMacroForKey(std::uint32_t key, std::uint8_t modifiers) = 0;
};

// Without macros the key list is empty.
class NullMacroService final : public MacroService {
public:
    void UpdateMacro() override {}
    bool StartMacroForKey(std::uint32_t, std::uint8_t) override { return false; }
};

// The macro service in the hub, else the null one.
MacroService& Macros();
