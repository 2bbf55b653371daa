// CObjectManager: the owner of the world objects. It loads the tile data and writes edits back
// into "tiledata.mul", creates and updates objects from the server's records, moves every
// object a little each world step, finds objects by serial or under a window point, picks them
// up and uses them, keeps the barks of deleted objects for a few seconds and empties the world
// on a reset.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

class ObjectService;

// A world-item, mobile-incoming or mobile-moving record.
struct ObjectMoveRecord {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::int8_t increment = 0;
    std::uint16_t amount = 0;
    std::int16_t x = 0, y = 0;
    std::int8_t z = 0;
    std::uint8_t direction = 0;  // bit 7: running
    std::uint16_t hue = 0;
    std::uint8_t statusFlags = 0;
};

// A container-item or container-contents record.
struct ContainerAddRecord {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::int8_t increment = 0;
    std::uint16_t amount = 0;
    std::int16_t x = 0, y = 0;
    std::uint32_t container = 0;
    std::uint16_t hue = 0;
};

// The barks of a deleted object, kept for its return.
struct SavedBark {
    std::uint32_t serial = 0;
    BarkText bark;
    std::uint8_t age = 0;
};

class CObjectManager {
public:
    static void startup();
    // Releases every object (the player too) and forgets the tile data, the saved barks and the
    // drag state; safe to call twice.
    static void shutdown();

    static void LoadTileData();
    // A tile-data edit: group 512..1023 with a u32 header and 32 static records of 37 bytes,
    // or group 0..511 with a header and 32 land records of 26 bytes, in the file's own
    // little-endian form. Other groups and shorter data are refused; false when nothing changed.
    static bool SetItemTileData(std::int32_t group, std::span<const std::uint8_t> data);
    static bool SetLandTileData(std::int32_t group, std::span<const std::uint8_t> data);

    static void HandleMove(const ObjectMoveRecord& record);
    static void HandleContainerAdd(const ContainerAddRecord& record);
    static void UpdateMovement();

    // A new item of the class its graphic asks for: corpse, map item, container or plain item.
    static CItem* NewItemOfClass(std::uint32_t serial, std::uint16_t graphic, std::int8_t increment);
    static CObj* FindObj(std::uint32_t serial);
    static CObj* GetObjAtScreenLoc(std::int32_t x, std::int32_t y);
    static void UseObj(CObj* object);
    static void ShowStaticName(CObj* object);
    static void GetObject(CObj* object, std::uint16_t amount);
    static void ReleaseAll();

    static void SaveBarks(CObj* object);
    static void RestoreBarks(CObj* object);
    static void ExpireSavedBarks();

    // The state the drop code and the macros read.
    static const DraggedItem& Dragged();
    // The item becomes the dragged item as a lift records it, without the lift's window or
    // packet (the macros' arm and disarm send their own).
    static void HoldAsDragged(CObj& object);
    static GumpRef DragGump();
    static bool PickUpPending();
    static void SetPickUpPending(bool pending);
    static std::uint32_t LastObjectSerial();
    static std::uint16_t LastObjectGraphic();
    static const std::vector<SavedBark>& SavedBarks();
};

bool IsContainerTile(std::int32_t tile);
bool IsMapTile(std::int32_t tile);
bool CanDropAt(std::int32_t x, std::int32_t y);

// The object service that the frame tick and war mode reach through the hub.
ObjectService& ObjectManagerService();
