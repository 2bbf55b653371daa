// Graphical effects: spells, missiles, explosions and lightning, each a small transparent gump
// driven by the per-frame update, with a draw item in the world draw list that draws its
// picture at the effect's position.
#pragma once

#include <cstdint>
#include <span>

#include "shared/base/ui/CGump.h"
#include "shared/base/world/EffectDraw.h"

class CObj;
class CSequence;

// The fields of an effect record of a server sequence, as a factory was asked for it.
struct EffectCall {
    std::uint8_t type = 0;
    CObj* source = nullptr;
    CObj* target = nullptr;
    std::uint16_t graphic = 0;
    std::uint32_t sourcePosition = 0;  // y << 16 | x
    std::int16_t sourceZ = 0;
    std::uint32_t targetPosition = 0;
    std::int16_t targetZ = 0;
    std::uint8_t speed = 0, duration = 0, startBackward = 0, backAndForth = 0, fixedDirection = 0,
                 explode = 0;
    std::uint32_t hue = 0, renderMode = 0;
};

class CMissileGump : public CGump, public EffectOwner {
public:
    static constexpr std::int32_t kArrivalBox = 24;

    CMissileGump();
    ~CMissileGump() override;

    bool IsTransparent() const override { return true; }
    bool IsMissileGump() const override { return true; }
    bool IsClosable() const override { return false; }
    void Update() override;

    EffectLook Look() const override;
    bool GumpArtSize(std::int32_t& width, std::int32_t& height) const override;
    void DrawGumpArt(const ClipRect& clip, std::int32_t x, std::int32_t y) const override;
    void DrawItemGone() override { m_drawItem = nullptr; }

    // The constructors, plain when hue and render mode are 0. Each sets the effect up; the
    // caller opens it.
    void InitMovingLocToLoc(std::uint32_t source, std::int16_t sourceZ, std::uint32_t target,
                            std::int16_t targetZ, std::uint16_t graphic, std::uint8_t speed,
                            bool fixedDirection, bool explode, std::uint32_t hue = 0,
                            std::uint32_t renderMode = 0);
    void InitMovingLocToObj(std::uint32_t source, std::int16_t sourceZ, CObj& target, std::uint16_t graphic,
                            std::uint8_t speed, bool fixedDirection, bool explode, std::uint32_t hue = 0,
                            std::uint32_t renderMode = 0);
    void InitMovingObjToLoc(CObj& source, std::uint32_t target, std::int16_t targetZ, std::uint16_t graphic,
                            std::uint8_t speed, bool fixedDirection, bool explode, std::uint32_t hue = 0,
                            std::uint32_t renderMode = 0);
    void InitMovingObjToObj(CObj& source, CObj& target, std::uint16_t graphic, std::uint8_t speed,
                            bool fixedDirection, bool explode, std::uint32_t hue = 0,
                            std::uint32_t renderMode = 0);
    void InitStationary(std::uint32_t position, std::int16_t z, std::uint16_t graphic, std::uint8_t speed,
                        std::uint8_t duration, bool startBackward, bool backAndForth, std::uint32_t hue = 0,
                        std::uint32_t renderMode = 0);
    void InitOnObject(CObj& object, std::uint16_t graphic, std::uint8_t speed, std::uint8_t duration,
                      bool startBackward, bool backAndForth, std::uint32_t hue = 0,
                      std::uint32_t renderMode = 0);
    void InitLightning(std::uint32_t position, std::int16_t z);

    // Fields.
    std::int32_t m_currentX = 0, m_currentY = 0;
    std::int16_t m_targetCellX = 0, m_targetCellY = 0, m_targetZ = 0;
    CObj* m_targetObject = nullptr;
    CEffectDrawItem* m_drawItem = nullptr;
    std::int32_t m_endX = 0, m_endY = 0;
    double m_stepX = 0, m_stepY = 0;
    double m_exactX = 0, m_exactY = 0;
    std::uint8_t m_angle = 0;
    // Counts and the speed are kept wide, so long flights and fast speeds never wrap.
    std::int32_t m_updatesLeft = 0;
    std::int32_t m_frameDelay = 1, m_frameCounter = 0;
    std::int32_t m_speed = 0;
    std::uint16_t m_firstGraphic = 0, m_lastGraphic = 0, m_currentGraphic = 0;
    bool m_spin = false, m_explode = false, m_turns = false, m_stationary = false, m_backward = false,
         m_backAndForth = false, m_animated = false, m_gumpArt = false;
    CSequence* m_sequence = nullptr;
    std::uint32_t m_hue = 0;
    std::uint32_t m_renderMode = 0;

private:
    void SetUpGraphic(std::uint16_t graphic, bool movingFixed);
    void StartDrawItemAt(std::int32_t x, std::int32_t y, std::int32_t z);
    void AimAtTarget();
    void NextFrame();
    std::int16_t m_seenTargetX = 0, m_seenTargetY = 0, m_seenTargetZ = 0;
    std::int32_t m_startCellX = 0, m_startCellY = 0, m_startCellZ = 0;
};

// The window point of map cell (x, y, z), + 43 unless for lightning.
void CellWindowPoint(std::int32_t x, std::int32_t y, std::int32_t z, bool lightning, std::int32_t& wx,
                     std::int32_t& wy);
// (2 x speed + 10)-pixel steps, the frame delay of stationary effects, and the homing speed.
std::int32_t FrameDelayForSpeed(std::int32_t speed);
std::int32_t HomingSpeed(std::int32_t speedArgument);

// While a server sequence records, both factories store the call as a record of it (hued
// records from the hued factory) and make nothing.
CMissileGump* CreateHuedGraphicalEffect(const EffectCall& call);
CMissileGump* CreateGraphicalEffect(EffectCall call);
CMissileGump* CreateMovingEffectLocToLoc(std::uint16_t graphic, std::uint32_t source, std::int16_t sourceZ,
                                         std::uint32_t target, std::int16_t targetZ, std::uint8_t speed,
                                         bool fixedDirection, bool explode);
CMissileGump* CreateMovingEffectLocToObj(std::uint16_t graphic, std::uint32_t source, std::int16_t sourceZ,
                                         CObj& target, std::uint8_t speed, bool fixedDirection, bool explode);
CMissileGump* CreateMovingEffectObjToLoc(std::uint16_t graphic, CObj& source, std::uint32_t target,
                                         std::int16_t targetZ, std::uint8_t speed, bool fixedDirection,
                                         bool explode);
CMissileGump* CreateMovingEffectObjToObj(std::uint16_t graphic, CObj& source, CObj& target,
                                         std::uint8_t speed, bool fixedDirection, bool explode);
CMissileGump* CreateLightningAt(std::uint32_t position, std::int16_t z);

void ShiftMissileGumps(std::int32_t dx, std::int32_t dy);
void ShiftEffectCells(std::int32_t dx, std::int32_t dy);
void DeleteAllEffects();
void DeleteEffectsOf(const CObj& object);
// Rebuilds the effect of a sequence record (types 0..6 plain, 9..15 hued), opens it and hands
// it the sequence to go on with when it ends; null when the record makes nothing.
CMissileGump* PlayEffectRecord(CSequence& sequence, std::int32_t type, std::span<const std::uint8_t> data);
// The world's effect hooks (the sequences' effect player among them) at start-up, and their removal at exit.
void InstallEffects();
void RemoveEffects();
