// WorldServices: what the world objects ask of the layers above them (the windows that show
// objects, the world view, lighting and the radar, walking along a path, mobile behaviour,
// effects and the packets the objects send), with a null implementation that does nothing
// until those layers fill the slot at start-up.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

class CObj;
class CItem;
class CMobile;
class CContainerObj;

// A window that the gump manager owns, named by the number it gave it; 0 is none. Objects keep
// these instead of pointers so that a closed window is never reached through an object.
using GumpRef = std::uint32_t;

// What an object needs to know of a window it holds.
enum class ObjectGumpKind : std::uint8_t { None, Container, Spellbook, BulletinBoard, Map, Other };

// A bark (overhead text) over an object, as the object keeps it.
struct BarkText {
    std::string text;
    std::int16_t hue = 0;
    std::int16_t font = 0;
    std::uint32_t timing[2] = {0, 0};
};

// The dragged-item record of a pick-up, read by the drop code of the windows.
struct DraggedItem {
    std::int16_t x = 0, y = 0, z = 0;
    std::uint16_t graphic = 0, displayGraphic = 0;
    std::int8_t increment = 0;
    std::uint32_t serial = 0;
    std::uint16_t hue = 0, drawHue = 0, amount = 0;
    std::uint8_t statusFlags = 0;
    std::uint32_t tileFlags = 0;
    std::uint32_t wearerSerial = 0;  // 0 when not worn
    std::int32_t layer = 0;
    std::uint32_t containerSerial = 0;  // 0 when not in a container
};

class WorldServices {
public:
    virtual ~WorldServices() = default;

    // Barks: a new bark window over `speaker` (null: a system line); `journal` false keeps the
    // text out of the journal. Returns the bark's window.
    virtual GumpRef OpenBark(CObj* speaker, const BarkText& bark, bool keep, bool journal) = 0;
    // A bark in the user's language over a static, with the "You see: " prefix.
    virtual GumpRef OpenUnicodeBark(CObj* speaker, std::u16string_view text, std::int16_t hue,
                                    std::int16_t font, std::string_view languageCode) = 0;
    // Every bark of the object re-places itself over it and the stack is arranged again.
    virtual void PlaceBarksOver(CObj& speaker) = 0;

    // Windows in general.
    virtual ObjectGumpKind KindOf(GumpRef gump) = 0;
    virtual void CloseGump(GumpRef gump) = 0;
    virtual void RedrawGump(GumpRef gump) = 0;
    virtual void BringToFront(GumpRef gump) = 0;
    // The top-level window that shows the object, or 0.
    virtual GumpRef FindGumpForObject(const CObj& object) = 0;
    // Every top-level window whose object is `object` closes (a mobile that hides).
    virtual void CloseGumpsOf(const CObj& object) = 0;
    // The container window places a new item in its area.
    virtual void PlaceInContainerGump(GumpRef gump, CObj& item) = 0;
    // Every container window of `parent` redraws the rectangle (container coordinates).
    virtual void RedrawContainerArea(const CObj& parent, std::int32_t left, std::int32_t top,
                                     std::int32_t right, std::int32_t bottom) = 0;
    // The (first, with `firstOnly`) shop window of `vendor` not in sell mode updates its list for
    // the serial and redraws.
    virtual void UpdateShopLists(const CObj& vendor, std::uint32_t serial, bool firstOnly) = 0;
    virtual void RedrawPaperdolls(const CMobile& mobile) = 0;
    // The windows attached to an item that left the world: a bulletin line leaves its board, a
    // status bar stays when `keepStatusBar`, every other one closes.
    virtual void ItemLeftWorld(CItem& item, bool keepStatusBar) = 0;
    // An item goes: the attached windows forget it.
    virtual void DetachGumps(CItem& item) = 0;
    // The size of gump art (container items drawn from gump art).
    virtual bool GumpArtSize(std::int32_t gumpArt, std::int32_t& width, std::int32_t& height) = 0;
    // The trade container shown by a secure-trade window.
    virtual std::uint32_t TradeContainerSerial(GumpRef trade) = 0;
    // The stack window (kind 49) for an object, dragging and holding the mouse; false when it
    // could not open.
    virtual bool OpenStackGump(CObj& object) = 0;
    // The window that follows the mouse with a picked-up item.
    virtual GumpRef OpenDragGump(const DraggedItem& item) = 0;
    virtual bool IsPartyMember(std::uint32_t serial) = 0;
    // The open party manifest (if any) clears its loot caption overlay.
    virtual void ClearPartyOverlay() = 0;
    virtual void SystemMessage(std::string_view text, std::int16_t hue, std::int16_t font) = 0;

    // The world view: the object highlighted under the mouse and the mobile pointed at.
    virtual const CObj* HighlightedObject() = 0;
    virtual void ForgetHighlightedObject() = 0;
    virtual void ForgetPointedAtMobile(const CMobile& mobile) = 0;
    // What the drawing of mobiles reads of the world view and the game windows: the object
    // pointed at, whether a target cursor is up, the combatant, the mobile of the status bar
    // last selected, the serial selected in the help-queue window, and the marked set of the
    // current connection (looked up at each call, never kept).
    virtual const CObj* PointedAtObject() = 0;
    virtual bool TargetingActive() = 0;
    virtual std::uint32_t CombatantSerial() = 0;
    virtual std::uint32_t SelectedStatusBarSerial() = 0;
    virtual std::uint32_t HelpQueueSerial() = 0;
    virtual bool IsMarkedSerial(std::uint32_t serial) = 0;

    // Lighting and the radar.
    virtual void AddOverallLight(std::int32_t delta) = 0;
    virtual void LightListChanged() = 0;
    virtual void DirtyCarriedLights(CMobile& mobile) = 0;
    virtual void RedrawRadar() = 0;
    // A cleared world: the overall light level, the personal light sum and the player's light
    // level go to 0.
    virtual void ClearLightLevels() = 0;

    // Walking along a path toward (x, y, z) from the player's cell; false when no path.
    virtual bool WalkPathTo(std::int32_t x, std::int32_t y, std::int32_t z) = 0;
    virtual void StopPathWalking() = 0;

    // Mobile behaviour.
    virtual void PlayIdleAction(CMobile& mobile) = 0;
    virtual void FaceFollowTarget(CMobile& mobile) = 0;
    // A running action stops; true when the mobile went with it.
    virtual bool StopAction(CMobile& mobile) = 0;
    virtual void EndAction(CMobile& mobile, bool keep) = 0;
    virtual void PlayFootsteps(CMobile& mobile) = 0;
    // The graphical effects on the mobile and those aimed at it go.
    virtual void DeleteEffectsOf(CMobile& mobile) = 0;
    // Every graphical effect goes (the view was moved to another place).
    virtual void DeleteAllEffects() = 0;
    // The player's walk queue and walk state start afresh (`ResetWalkState`).
    virtual void ResetWalkState() = 0;
    // Deaths being played: true while a corpse link names the serial (`IsPendingCorpseLink`);
    // the death action of a mobile that leaves the corpse (`CMobile::PlayDeathAnim`).
    virtual bool IsPendingCorpseLink(std::uint32_t serial) = 0;
    virtual void PlayDeathAnim(CMobile& mobile, std::uint32_t corpse, std::uint32_t flag) = 0;

    // Packets the objects send.
    virtual void SendDoubleClick(std::uint32_t serial) = 0;
    virtual void SendPickUp(std::uint32_t serial, std::uint16_t amount) = 0;
    virtual void SendTradeCancel(std::uint32_t tradeContainerSerial) = 0;
    virtual void SendBulletinRequest(std::uint32_t board, std::uint32_t message) = 0;
    // The text command of a used scroll (`SendTargetedCommand`).
    virtual void SendTargetedCommand(std::string_view word, std::uint32_t serial, std::int32_t kind) = 0;
    // The map-block report: a local map block whose digest differs from the expected one, with
    // its 196 bytes.
    virtual void SendMapBlockReport(std::uint32_t block, std::span<const std::uint8_t> blockBytes) = 0;
};

// Without the layers above, nothing shows, nothing is sent, and every window is none.
class NullWorldServices : public WorldServices {
public:
    GumpRef OpenBark(CObj*, const BarkText&, bool, bool) override { return 0; }
    GumpRef OpenUnicodeBark(CObj*, std::u16string_view, std::int16_t, std::int16_t,
                            std::string_view) override {
        return 0;
    }
    void PlaceBarksOver(CObj&) override {}
    ObjectGumpKind KindOf(GumpRef) override { return ObjectGumpKind::None; }
    void CloseGump(GumpRef) override {}
    void RedrawGump(GumpRef) override {}
    void BringToFront(GumpRef) override {}
    GumpRef FindGumpForObject(const CObj&) override { return 0; }
    void CloseGumpsOf(const CObj&) override {}
    void PlaceInContainerGump(GumpRef, CObj&) override {}
    void RedrawContainerArea(const CObj&, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override {}
    void UpdateShopLists(const CObj&, std::uint32_t, bool) override {}
    void RedrawPaperdolls(const CMobile&) override {}
    void ItemLeftWorld(CItem&, bool) override {}
    void DetachGumps(CItem&) override {}
    bool GumpArtSize(std::int32_t, std::int32_t&, std::int32_t&) override { return false; }
    std::uint32_t TradeContainerSerial(GumpRef) override { return 0; }
    bool OpenStackGump(CObj&) override { return false; }
    GumpRef OpenDragGump(const DraggedItem&) override { return 0; }
    bool IsPartyMember(std::uint32_t) override { return false; }
    void ClearPartyOverlay() override {}
    void SystemMessage(std::string_view, std::int16_t, std::int16_t) override {}
    const CObj* HighlightedObject() override { return nullptr; }
    void ForgetHighlightedObject() override {}
    void ForgetPointedAtMobile(const CMobile&) override {}
    const CObj* PointedAtObject() override { return nullptr; }
    bool TargetingActive() override { return false; }
    std::uint32_t CombatantSerial() override { return 0; }
    std::uint32_t SelectedStatusBarSerial() override { return 0; }
    std::uint32_t HelpQueueSerial() override { return 0; }
    bool IsMarkedSerial(std::uint32_t) override { return false; }
    void AddOverallLight(std::int32_t) override {}
    void LightListChanged() override {}
    void DirtyCarriedLights(CMobile&) override {}
    void RedrawRadar() override {}
    void ClearLightLevels() override {}
    bool WalkPathTo(std::int32_t, std::int32_t, std::int32_t) override { return false; }
    void StopPathWalking() override {}
    // Mobile behaviour is the world's own: these go to the mobile and the action list.
    void PlayIdleAction(CMobile& mobile) override;
    void FaceFollowTarget(CMobile&) override {}
    bool StopAction(CMobile& mobile) override;
    void EndAction(CMobile& mobile, bool keep) override;
    void PlayFootsteps(CMobile& mobile) override;
    void DeleteEffectsOf(CMobile&) override {}
    void DeleteAllEffects() override {}
    void ResetWalkState() override {}
    bool IsPendingCorpseLink(std::uint32_t serial) override;
    void PlayDeathAnim(CMobile& mobile, std::uint32_t corpse, std::uint32_t flag) override;
    void SendDoubleClick(std::uint32_t) override {}
    void SendPickUp(std::uint32_t, std::uint16_t) override {}
    void SendTradeCancel(std::uint32_t) override {}
    void SendBulletinRequest(std::uint32_t, std::uint32_t) override {}
    void SendTargetedCommand(std::string_view, std::uint32_t, std::int32_t) override {}
    void SendMapBlockReport(std::uint32_t, std::span<const std::uint8_t>) override {}
};

// The world services in the hub, else the null ones.
WorldServices& WorldSide();
