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
};

// Without the game windows no bar is open and nothing is shown.
class NullGameWindowService final : public GameWindowService {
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
};

// The game window service in the hub, else the null one.
GameWindowService& GameWindows();
