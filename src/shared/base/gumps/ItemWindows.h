// ItemWindows: what the item windows (container windows and the dragged item) share: the
// numbers the world objects know them by, the way they send packets and play sounds, their
// slots in the factory table, and the world services that reach them from the objects.
#pragma once

#include <cstdint>
#include <functional>

#include "core/Result.h"
#include "shared/base/net/PacketWriter.h"
#include "shared/base/world/WorldLayerServices.h"

class CGump;
struct ClipRect;
struct PixelBlock;

struct ItemWindowHooks {
    // Sends on the main connection when empty.
    std::function<void(const velmor::Result<Packet>& packet)> send;
    // Plays the sound through the sound manager when empty.
    std::function<void(std::int32_t id)> playSound;
};
ItemWindowHooks& TheItemWindowHooks();

void SendItemPacket(const velmor::Result<Packet>& packet);
void PlayItemSound(std::int32_t id);

// The number an item window is known by while it lives; 0 is none. A closed window's number
// finds nothing, so a number kept by an object never reaches a freed window.
GumpRef RegisterItemWindow(CGump& gump);
void ForgetItemWindow(GumpRef ref);
CGump* ItemWindowOf(GumpRef ref);
GumpRef ItemWindowRef(const CGump& gump);

// Copies `frame` onto the back buffer at the gump's place, colour 0 left out, within `clip`.
void BlitItemWindowFrame(const CGump& gump, const PixelBlock& frame, const ClipRect& clip);
// True when (x, y) lies on a non-zero pixel of `frame`.
bool FramePixelSet(const PixelBlock* frame, std::int32_t x, std::int32_t y);

// Fills the container, paperdoll, stack and status slots of the factory table.
void RegisterItemWindows();

// The world services with the item windows behind them; the rest as the world layer answers.
class ItemWindowWorldServices : public WorldLayerServices {
public:
    GumpRef OpenBark(CObj* speaker, const BarkText& bark, bool keep, bool journal) override;
    GumpRef OpenUnicodeBark(CObj* speaker, std::u16string_view text, std::int16_t hue, std::int16_t font,
                            std::string_view languageCode) override;
    void PlaceBarksOver(CObj& speaker) override;
    ObjectGumpKind KindOf(GumpRef gump) override;
    void CloseGump(GumpRef gump) override;
    void RedrawGump(GumpRef gump) override;
    void BringToFront(GumpRef gump) override;
    void RedrawPaperdolls(const CMobile& mobile) override;
    GumpRef FindGumpForObject(const CObj& object) override;
    void PlaceInContainerGump(GumpRef gump, CObj& item) override;
    std::uint32_t TradeContainerSerial(GumpRef trade) override;
    void UpdateShopLists(const CObj& vendor, std::uint32_t serial, bool firstOnly) override;
    void RedrawContainerArea(const CObj& parent, std::int32_t left, std::int32_t top, std::int32_t right,
                             std::int32_t bottom) override;
    bool GumpArtSize(std::int32_t gumpArt, std::int32_t& width, std::int32_t& height) override;
    bool OpenStackGump(CObj& object) override;
    GumpRef OpenDragGump(const DraggedItem& item) override;
    void SendDoubleClick(std::uint32_t serial) override;
    void SendPickUp(std::uint32_t serial, std::uint16_t amount) override;
    // A message put into a board whose window is open asks for its line.
    void SendBulletinRequest(std::uint32_t board, std::uint32_t message) override;
    std::uint32_t SelectedStatusBarSerial() override;
    // The caller of the help-queue call shown last.
    std::uint32_t HelpQueueSerial() override;
    // A message that leaves the world leaves its board's list.
    void ItemLeftWorld(CItem& item, bool keepStatusBar) override;
    // The open party manifest loses its loot caption (gumps/PartyGump.cpp).
    void ClearPartyOverlay() override;
    // The radar renders once before the next frame, however often it is asked.
    void RedrawRadar() override;
};
