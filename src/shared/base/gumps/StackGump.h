// CStackGump: the amount chooser of a lifted stack. It shows the amount, a slider and an OK
// button, takes typed digits, and on OK (or Enter) lifts that many. It hangs on the pointer
// from the lift until the button is released.
#pragma once

#include <cstdint>
#include <string>

#include "shared/base/ui/CGump.h"

class CThumbGump;
class CObj;

class CStackGump : public CGump {
public:
    CStackGump(std::int32_t x, std::int32_t y, CDrawItem* stack);
    ~CStackGump() override;

    void Redraw();
    // Closes the chooser, then lifts the chosen amount of a stack still in the world.
    void OnStackOkay();

    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleScroll(std::int32_t position, std::int32_t range, CGump* source) override;
    void HandleKey(std::int32_t key) override;
    void HandleEnter() override { OnStackOkay(); }

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsStackGump() const override { return true; }

    bool m_dragging = false;
    bool m_typing = false;
    std::int32_t m_amount = 0;
    std::int32_t m_maxAmount = 0;
    std::string m_amountText;
    CThumbGump* m_slider = nullptr;

private:
    void AmountChanged();
    std::uint32_t m_serial = 0;
};

inline constexpr std::int32_t kStackArt = 2140;
