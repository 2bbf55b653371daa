// GameWindowService: what the packet handlers ask of the game windows (status bars, the
// party manifest and chat, wide barks, the object properties popup), with a null
// implementation until those windows exist.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One property line of the popup: a localised text number and its value.
struct ItemProperty {
    std::uint32_t textNumber = 0;
    std::uint16_t value = 0;
};

// What `CItemPropGump` is built from: its text number, the object (whose holder gump the
// popup attaches to), the custom text, at most kMaxProperties properties and the visible flag.
struct ItemProperties {
    static constexpr std::size_t kMaxProperties = 10;
    std::uint32_t serial = 0;
    std::uint32_t textNumber = 0;
    std::optional<std::string> customText;
    std::vector<ItemProperty> properties;
    bool visible = true;
};

// The status record of a mobile as the status packet gave it, copied whole into status windows.
// Every field after the rename flag is 0 when the packet carried only the short form.
struct StatusRecord {
    std::uint32_t reserved[2] = {0, 0};
    std::string name;  // at most 30 characters
    std::uint8_t status = 0;
    std::uint16_t strength = 0, dexterity = 0, intelligence = 0;
    std::uint16_t hitPoints = 0, maxHitPoints = 0;
    std::uint16_t mana = 0, maxMana = 0;        // the second pool
    std::uint16_t stamina = 0, maxStamina = 0;  // the third pool
    std::uint32_t money = 0;
    std::uint16_t valueA = 0, valueB = 0;
    bool operator==(const StatusRecord&) const = default;
};

// Hits, mana and stamina of a mobile as a packet gave them. The single packets give one
// pool, and the bar redraws that part; the packet of all three (`compare`) lets the bar raise
// each part's change flag by comparing with what it shows.
struct MobileAttributes {
    std::int32_t hits = 0, maxHits = 0, mana = 0, maxMana = 0, stamina = 0, maxStamina = 0;
    bool hitsGiven = false, manaGiven = false, staminaGiven = false;
    bool compare = false;
};

// The two skills windows: the player's, and the separate one a listed kind-1 packet opens.
enum class SkillWindow : std::uint8_t { Player, Separate };

// The target health bars by kind.
enum class TargetBar : std::uint8_t { LastTarget = 1, Combatant = 2, Third = 3 };

struct BarSize {
    std::int32_t width = 0;
    std::int32_t height = 0;
};

class GameWindowService {
public:
    virtual ~GameWindowService() = default;

    // True when a status bar of the mobile is open.
    virtual bool HasStatusBar(std::uint32_t serial) = 0;
    // `CStatusGump::AddPartyButtons` on the mobile's open bar.
    virtual void AddPartyButtons(std::uint32_t serial) = 0;
    // The size of a status bar in its party form.
    virtual BarSize StatusBarSize() = 0;
    // A party status bar of the mobile at (x, y): added at the front, then moved by (-1, -1)
    // with clamping to the screen.
    virtual void OpenPartyStatusBar(std::uint32_t serial, std::int32_t x, std::int32_t y) = 0;
    // Deletes the mobile's open status bar, if any.
    virtual void CloseStatusBar(std::uint32_t serial) = 0;
    // The open party manifest gets (true) or loses (false) its kick and add-member buttons.
    virtual void SetManifestLeaderButtons(bool leader) = 0;
    // `CPartyChatGump::AddMessage` when the party chat window is open.
    virtual void AddPartyChatMessage(const std::u16string& line) = 0;
    // `CUnicodeBarkGump` without a speaker: the line shown on screen.
    virtual void ShowUnicodeBark(const std::u16string& line, std::uint16_t hue, std::uint8_t font) = 0;
    // `CItemPropGump`: made, filled and built for a known object.
    virtual void ShowItemProperties(const ItemProperties& popup) = 0;

    // Status bars and windows. Every status bar of the mobile is redrawn whole.
    virtual void RedrawStatusBars(std::uint32_t serial) = 0;
    // The first status bar of the mobile takes the values and redraws the parts that changed.
    virtual void UpdateStatusBarAttributes(std::uint32_t serial, const MobileAttributes& attributes) = 0;
    // Every status window of the mobile takes a copy of the record, may rename it when
    // `rename`, and is redrawn with all four parts.
    virtual void UpdateStatusWindows(std::uint32_t serial, const StatusRecord& record, bool rename) = 0;
    // Every shop window takes the player's money and redraws its bill.
    virtual void UpdateShopMoney(std::uint16_t money) = 0;

    // Target health bars: every bar of the mobile takes its hits; `CloseTargetGump`;
    // `OpenCombatantGump`; the serial of the last target's bar (0 without one);
    // `OpenLastTargetGump` for a mobile just picked as a target.
    virtual void UpdateTargetBarHits(std::uint32_t serial, std::int32_t maxHits, std::int32_t hits) = 0;
    virtual void CloseTargetGump(TargetBar kind) = 0;
    virtual void OpenCombatantGump(std::uint32_t serial) = 0;
    virtual std::uint32_t LastTargetSerial() = 0;
    virtual void OpenLastTargetGump(std::uint32_t serial) = 0;

    // Skills: the request that opens the window with the next list; the windows' values,
    // local-values switch and list; `ReportSkillChange` before the tables change.
    virtual bool IsSkillGumpRequested() = 0;
    virtual void SetSkillGumpRequested(bool requested) = 0;
    virtual bool HasSkillsWindow(SkillWindow which) = 0;
    // The player's window brought to the front (restored, clamped), or made at (100, 100).
    virtual void OpenSkillsWindow() = 0;
    // A separate window at (100, 100) with its list flag, its 50 skills zero, local values on.
    virtual void OpenSeparateSkillsWindow() = 0;
    virtual void SetSkillUsesLocalValues(SkillWindow which, bool local) = 0;
    virtual void SetSkillValues(SkillWindow which, std::size_t index, std::uint16_t value,
                                std::uint16_t second, std::uint8_t lock) = 0;
    virtual void RedrawSkillList(SkillWindow which) = 0;
    virtual void ReportSkillChange(std::size_t index, std::uint16_t value) = 0;

    // The rest of what the world-state handlers ask: the marked container window goes; the
    // game-area edge windows are made again; every bark window goes; the holding flag of the
    // drag code clears; the feature flags.
    virtual void DeleteMarkedContainerGump() = 0;
    virtual bool GameAreaEdgesEnabled() = 0;
    virtual void RecreateGameAreaEdgeGumps() = 0;
    virtual void DeleteAllBarkGumps() = 0;
    virtual void ClearHoldingFlag() = 0;
    virtual void SetFeatureFlags(std::uint16_t flags) = 0;
};

// Without the game windows no bar is open and nothing is shown.
class NullGameWindowService : public GameWindowService {
public:
    bool HasStatusBar(std::uint32_t) override { return false; }
    void AddPartyButtons(std::uint32_t) override {}
    BarSize StatusBarSize() override { return {}; }
    void OpenPartyStatusBar(std::uint32_t, std::int32_t, std::int32_t) override {}
    void CloseStatusBar(std::uint32_t) override {}
    void SetManifestLeaderButtons(bool) override {}
    void AddPartyChatMessage(const std::u16string&) override {}
    void ShowUnicodeBark(const std::u16string&, std::uint16_t, std::uint8_t) override {}
    void ShowItemProperties(const ItemProperties&) override {}
    void RedrawStatusBars(std::uint32_t) override {}
    void UpdateStatusBarAttributes(std::uint32_t, const MobileAttributes&) override {}
    void UpdateStatusWindows(std::uint32_t, const StatusRecord&, bool) override {}
    void UpdateShopMoney(std::uint16_t) override {}
    void UpdateTargetBarHits(std::uint32_t, std::int32_t, std::int32_t) override {}
    void CloseTargetGump(TargetBar) override {}
    void OpenCombatantGump(std::uint32_t) override {}
    std::uint32_t LastTargetSerial() override { return 0; }
    void OpenLastTargetGump(std::uint32_t) override {}
    bool IsSkillGumpRequested() override { return m_skillRequest; }
    void SetSkillGumpRequested(bool requested) override { m_skillRequest = requested; }
    bool HasSkillsWindow(SkillWindow) override { return false; }
    void OpenSkillsWindow() override {}
    void OpenSeparateSkillsWindow() override {}
    void SetSkillUsesLocalValues(SkillWindow, bool) override {}
    void SetSkillValues(SkillWindow, std::size_t, std::uint16_t, std::uint16_t, std::uint8_t) override {}
    void RedrawSkillList(SkillWindow) override {}
    void ReportSkillChange(std::size_t, std::uint16_t) override {}
    void DeleteMarkedContainerGump() override {}
    bool GameAreaEdgesEnabled() override { return false; }
    void RecreateGameAreaEdgeGumps() override {}
    void DeleteAllBarkGumps() override {}
    void ClearHoldingFlag() override {}
    void SetFeatureFlags(std::uint16_t flags) override { m_featureFlags = flags; }

    std::uint16_t FeatureFlags() const { return m_featureFlags; }

private:
    bool m_skillRequest = false;
    std::uint16_t m_featureFlags = 0;
};

// The game window service in the hub, else the null one.
GameWindowService& GameWindows();
