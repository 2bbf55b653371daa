// CPaperdollGump: a mobile dressed in its worn items, with its title. Worn items can be
// clicked, used and lifted off (on the player's own paperdoll); a dragged item can be dropped
// on it to be worn, shown meanwhile as a see-through preview on its layer, or dropped on the
// backpack. The mobile is kept as a serial and looked up when used.
#pragma once

#include <cstdint>
#include <string>

#include "shared/base/ui/CGump.h"
#include "shared/base/world/WorldServices.h"

class CButtonGump;
class CMobile;

class CPaperdollGump : public CGump {
public:
    // `war` picks the war or peace art of the war button.
    CPaperdollGump(std::int32_t x, std::int32_t y, CDrawItem* mobile, std::string title, bool war = false);
    ~CPaperdollGump() override;

    // The picture is built again at the next draw.
    void RequestRedraw() { m_redrawPending = true; }
    // The title under the doll, cut to its field.
    void SetTitle(std::string title);
    void Rebuild();
    // The layer whose item is drawn at (x, y), or -1.
    std::int32_t GetLayerAt(std::int32_t x, std::int32_t y, bool includeBackpack);
    CMobile* Mobile() const;
    // The tile-data layer of a graphic, and its paperdoll art.
    static std::int32_t WornArt(std::uint16_t displayGraphic, bool female);

    void Draw(const ClipRect& clip) override;
    bool HitTest(std::int32_t x, std::int32_t y) override;
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override;
    void HandleLButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleRButtonUp(std::int32_t x, std::int32_t y) override;
    void HandleMouseMove(std::int32_t x, std::int32_t y) override;
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override;
    void HandleMouseTick() override;

    bool IsDropTarget() const override { return true; }
    bool IsPaperdollGump() const override { return true; }
    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }

    std::int32_t m_wearLayer = -1;
    bool m_isOwn = false;
    std::string m_title;
    bool m_dragStarted = false;
    bool m_leftDown = false;
    std::uint32_t m_pressTime = 0;
    std::int32_t m_clickState = 0;
    bool m_redrawPending = true;
    // A press on the mailbag icon: it lifts the mailbag, and no preview is drawn.
    bool m_mailbagPressed = false;
    std::int32_t m_mailbagArt = 4001;
    GumpRef m_mailbagDrag = 0;  // a number, so a finished drag is never reached
    CButtonGump* m_warButton = nullptr;
    GumpRef Ref() const { return m_ref; }

    // The war button's arts follow the mobile's war flag.
    void ShowWarMode();
    // Shows the mobile's status window (raised, or made), then asks for the status.
    void OnStatusButton();

private:
    void BeginDrag();
    void SingleClick(std::int32_t x, std::int32_t y);
    void DoubleClick(std::int32_t x, std::int32_t y);
    void AddButtons(bool war);
    bool HasMailbag() const;
    // The icon under (x, y): 0 none, 1 the profile scroll, 2 the party icon, 3 the mailbag.
    std::int32_t IconAt(std::int32_t x, std::int32_t y) const;

    std::uint32_t m_serial = 0;
    GumpRef m_ref = 0;
};

inline constexpr std::int32_t kPaperdollArt = 2000;
inline constexpr std::int32_t kPaperdollOriginX = 8, kPaperdollOriginY = 19;
inline constexpr std::int32_t kBackpackLayer = 21;
inline constexpr std::int32_t kMailbagLayer = 0xFFFF;
inline constexpr const char* kMailbagHint =
    "Drag the mailbag to another player to give them your greeting card.";

// The server's feature word (bit 0: chat); 0 leaves the chat button inert.
std::uint16_t GetFeatureFlags();
void SetFeatureFlags(std::uint16_t flags);
// Asks the server for the player's own paperdoll.
void RequestOwnPaperdoll();
