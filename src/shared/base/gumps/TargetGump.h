// CTargetGump: the small see-through health bar that hangs under the last target (kind 1) or
// the current combatant (kind 2) and follows it, tinted by its notoriety. Bars are found by
// kind and serial; a bar whose mobile leaves the world goes at the next update.
#pragma once

#include <cstdint>

#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/ui/CGump.h"

class CMobile;

class CTargetGump : public CGump {
public:
    explicit CTargetGump(CDrawItem* mobile);
    ~CTargetGump() override;

    void Render();
    // The width of the filled part of the bar.
    std::int32_t FillWidth() const;

    void Draw(const ClipRect& clip) override;
    void HandleLButtonDown(std::int32_t, std::int32_t) override;
    void HandleLButtonUp(std::int32_t, std::int32_t) override;
    void HandleRButtonDown(std::int32_t, std::int32_t) override;
    void HandleRButtonUp(std::int32_t, std::int32_t) override;
    void Update() override;

    bool IsTransparent() const override { return true; }
    bool IsClosable() const override { return true; }
    bool IsTargetGump() const override { return true; }

    std::int32_t m_kind = 0;
    std::int32_t m_maxHits = 1, m_hits = 1;
    std::uint32_t m_serial = 0;
};

void OpenLastTargetGump(CMobile& mobile);
void OpenCombatantGump(CMobile& mobile);
void CloseTargetGump(std::int32_t kind);
CTargetGump* FindTargetGump(std::uint32_t serial);

// The game window service with the target and status bars behind it; the rest as the null
// service.
class ItemWindowGameWindows : public NullGameWindowService {
public:
    bool HasStatusBar(std::uint32_t serial) override;
    void AddPartyButtons(std::uint32_t serial) override;
    void CloseStatusBar(std::uint32_t serial) override;
    void RedrawStatusBars(std::uint32_t serial) override;
    void UpdateStatusBarAttributes(std::uint32_t serial, const MobileAttributes& attributes) override;
    void UpdateStatusWindows(std::uint32_t serial, const StatusRecord& record, bool rename) override;
    void UpdateTargetBarHits(std::uint32_t serial, std::int32_t maxHits, std::int32_t hits) override;
    void CloseTargetGump(TargetBar kind) override;
    void OpenCombatantGump(std::uint32_t serial) override;
    std::uint32_t LastTargetSerial() override;
    void OpenLastTargetGump(std::uint32_t serial) override;
    // The strips around the play area, while the window may be larger than it.
    bool GameAreaEdgesEnabled() override;
    void RecreateGameAreaEdgeGumps() override;
    void SetFeatureFlags(std::uint16_t flags) override;
    void ShowItemProperties(const ItemProperties& popup) override;
    // The skills windows (gumps/SkillGump.cpp).
    bool IsSkillGumpRequested() override;
    void SetSkillGumpRequested(bool requested) override;
    bool HasSkillsWindow(SkillWindow which) override;
    void OpenSkillsWindow() override;
    void OpenSeparateSkillsWindow() override;
    void SetSkillUsesLocalValues(SkillWindow which, bool local) override;
    void SetSkillValues(SkillWindow which, std::size_t index, std::uint16_t value, std::uint16_t second,
                        std::uint8_t lock) override;
    void RedrawSkillList(SkillWindow which) override;
    void ReportSkillChange(std::size_t index, std::uint16_t value) override;
    void UpdateShopMoney(std::uint16_t money) override;
    // The party manifest and the party chat (gumps/PartyGump.cpp).
    void SetManifestLeaderButtons(bool leader) override;
    void AddPartyChatMessage(const std::u16string& line) override;
};
