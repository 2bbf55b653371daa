// CTradeGump: the secure trade window. It shows the player's and the partner's trade
// containers side by side with an accept toggle for each; the toggles show only what the
// server confirms, and a right click asks the server to cancel.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "shared/base/ui/CGump.h"
#include "shared/base/world/WorldLayerServices.h"

class CContainerGump;
class CObj;
class CToggleControlGump;

class CTradeGump : public CGump {
public:
    static constexpr std::size_t kNameLength = 31;

    CTradeGump(CObj* partner, std::uint32_t mine, std::uint32_t theirs, std::string_view name);
    ~CTradeGump() override;

    // The trade window that holds that trade container, or null.
    static CTradeGump* FindByContainer(std::uint32_t container);
    static CTradeGump* FromRef(GumpRef ref);
    // The server's accept states.
    void SetChecks(bool mine, bool theirs);

    void HandleChildChange(CGump* child) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    bool IsTradeGump() const override { return true; }
    bool IsClosable() const override { return false; }

    std::uint32_t Mine() const { return m_mine; }
    std::uint32_t Theirs() const { return m_theirs; }
    const std::string& PartnerName() const { return m_name; }
    CToggleControlGump* myToggle = nullptr;
    CToggleControlGump* theirToggle = nullptr;

private:
    void Redraw();

    std::uint32_t m_partner = 0, m_mine = 0, m_theirs = 0;
    std::string m_name;
    GumpRef m_ref = 0;
    bool m_mouseDown = false;
};
