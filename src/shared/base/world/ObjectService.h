// ObjectService: what the frame tick and war mode ask of the world objects
// (`CObjectManager` and the player's mobile), with a null implementation until they exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

class ObjectService {
public:
    virtual ~ObjectService() = default;

    // Once per clock second of the fast step: the saved barks age (`CObjectManager::ExpireSavedBarks`).
    virtual void ExpireSavedBarks() = 0;
    // The world step: every object moves a little (`CObjectManager::UpdateMovement`).
    virtual void UpdateMovement() = 0;
    // The player object's war flag; none while there is no player object.
    virtual std::optional<bool> PlayerWarFlag() = 0;
    // The player object takes the war flag and is filed again in the draw list.
    virtual void ApplyPlayerWarFlag(bool war) = 0;
    // `CMobile::IsGhost` of the player.
    virtual bool PlayerIsGhost() = 0;
    // The list of links to mobiles is freed (`FreeObjLinkList`).
    virtual void FreeObjLinkList() = 0;
    // True when the object manager holds an object with this serial.
    virtual bool ObjectExists(std::uint32_t serial) = 0;
    // `CPlayerMobile::SetWalkKey` and `CPlayerMobile::AddWalkKey`: false while there is no
    // player object, so the caller keeps the key in the connection record.
    virtual bool SetPlayerWalkKey(std::size_t slot, std::uint32_t key) = 0;
    virtual bool AddPlayerWalkKey(std::uint32_t key) = 0;
};

// Without world objects there is no player and nothing to move.
class NullObjectService final : public ObjectService {
public:
    void ExpireSavedBarks() override {}
    void UpdateMovement() override {}
    std::optional<bool> PlayerWarFlag() override { return std::nullopt; }
    void ApplyPlayerWarFlag(bool) override {}
    bool PlayerIsGhost() override { return false; }
    void FreeObjLinkList() override {}
    bool ObjectExists(std::uint32_t) override { return false; }
    bool SetPlayerWalkKey(std::size_t, std::uint32_t) override { return false; }
    bool AddPlayerWalkKey(std::uint32_t) override { return false; }
};

// The object service in the hub, else the null one.
ObjectService& Objects();
