// CFightingGump: the fighting-style window. The default style, or a custom one tuned by two
// sliders from 0 to 100; the choice travels in the three trailing bytes of the war-mode packet.
// At most one is open (CGumpManager::fightingGump).
#pragma once

#include <cstdint>

#include "shared/base/ui/CGump.h"

class CButtonGump;
class CThumbGump;

// 0x72 with the player's war flag and the three values, on the main connection.
void SendFightingStylePacket(std::uint8_t style, std::uint8_t value1, std::uint8_t value2);

class CFightingGump final : public CGump {
public:
    static constexpr std::int32_t kSliderLeft = 92, kTrackEnd = 197;

    // At (x, y); an open fighting window gives way to the new one.
    CFightingGump(std::int32_t x, std::int32_t y);
    ~CFightingGump() override;

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsFightingGump() const override { return true; }
    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    // The radio group: the chosen style cannot be cleared by clicking it again.
    void HandleChildChange(CGump* child) override;

    // The sliders' values, 0 at the track's start and 100 at its end.
    static std::int32_t SliderValue(const CThumbGump& slider);
    // The style of the toggles and the sliders' values become the fighting style and go to
    // the server.
    void Apply();
    // The default toggle switched on, as the default button does.
    void ChooseDefault();

    CThumbGump* m_slider1 = nullptr;
    CThumbGump* m_slider2 = nullptr;
    CButtonGump* m_customToggle = nullptr;
    CButtonGump* m_defaultToggle = nullptr;
    std::int32_t m_clickState = 0;
    std::uint32_t m_clickTick = 0;
    bool m_held = false;
    bool m_dragged = false;

private:
    void ShowSliders();
};
