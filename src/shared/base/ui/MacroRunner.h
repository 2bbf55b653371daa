// The macro runner: one macro at a time, an action per world step, with its Delay and
// WaitForTarg waits and its failure limit; and the executor of the action kinds.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/Result.h"
#include "shared/base/net/PacketWriter.h"
#include "shared/base/ui/Macros.h"

class CGump;

// The last target as the target replies keep it.
struct MacroTarget {
    enum class Kind : std::uint8_t { None = 0, Object = 1, Location = 2, LocationWithGraphic = 3 };
    Kind kind = Kind::None;
    std::uint32_t serial = 0xFFFFFFFF;  // none
    std::uint16_t x = 0, y = 0;
    std::int16_t z = 0;
    std::uint16_t graphic = 0;
};

struct MacroPlayer {
    std::uint32_t serial = 0;
    std::uint16_t x = 0, y = 0;
    std::int16_t z = 0;
    std::uint16_t body = 0;
};

// What the actions do to the world, the windows and the connection. The base answers as a
// client outside the game: the application overrides it once the world is there, tests with a
// recording one.
class MacroWorld {
public:
    virtual ~MacroWorld() = default;

    virtual bool InGame() { return false; }
    virtual bool TargetCursorUp() { return false; }
    // Targeting ends and the server's request is forgotten.
    virtual void EndTargeting() {}
    // On the main connection (nothing without one).
    virtual void Send(const velmor::Result<Packet>& packet);
    virtual void Say(std::string_view text, std::int32_t mode);
    // Ends following ("Stopped following." over the player) and steps once.
    virtual void Walk(std::int32_t) {}
    virtual void ToggleWarMode() {}
    virtual void Paste();
    virtual void OpenWindow(MacroWindow) {}
    virtual void CloseWindow(MacroWindow) {}
    virtual void MinimizeWindow(MacroWindow, bool /*minimize*/) {}
    virtual MacroTarget LastTarget() { return {}; }
    virtual std::optional<MacroPlayer> Player() { return std::nullopt; }
    virtual std::int32_t LastSkill() { return -1; }
    virtual std::int32_t LastSpell() { return -1; }
    virtual std::uint32_t LastObject() { return 0; }
    virtual bool ObjectExists(std::uint32_t) { return false; }
    virtual void UseObject(std::uint32_t) {}
    // The yes/no box that saves the desktop and ends the program; nothing while a modal box is up.
    virtual void AskQuit() {}
    virtual void RequestAllNames() {}
    // The mobiles of the object manager's list, in order.
    virtual std::vector<std::uint32_t> Mobiles() { return {}; }
    virtual void ShowLastTargetGump(std::uint32_t) {}
    virtual void SystemMessage(std::string_view) {}
    // An overhead text without an object.
    virtual void Bark(std::string_view) {}
    virtual void ToggleCircleOfTransparency() {}
    // The new state of the always-run flag.
    virtual bool ToggleAlwaysRun() { return false; }
    virtual void CloseAllGumps();
    virtual void SaveDesktop() {}
    virtual void ClearRestoreQueue() {}
    virtual void SendWresDisarm() {}
    virtual void SendWresStun() {}
    // The item on an equipment layer of the player, 0 for none; the player's backpack.
    virtual std::uint32_t ItemOnLayer(std::uint8_t) { return 0; }
    virtual std::uint32_t Backpack() { return 0; }
    // The item becomes the dragged item (its graphic, hue and amount).
    virtual void HoldAsDragged(std::uint32_t) {}
};

// The front-most top-level window a macro names: a paperdoll or status window showing
// `player`, a container window showing `backpack` (the desktop hooks tell what a window shows),
// for Mail the window holding a messenger list; none for PartyChat or an empty list.
CGump* FindGumpByName(MacroWindow window, std::uint32_t player, std::uint32_t backpack);

// The world that the runner uses: the installed one, else the base.
MacroWorld& MacroWorldInUse();
void SetMacroWorld(MacroWorld* world);

class MacroRunner {
public:
    static constexpr std::int32_t kTargetWaitSteps = 100;
    static constexpr std::int32_t kFailureLimit = 10;
    static constexpr std::int32_t kArmDisarmCoolDown = 22;

    // While a macro runs, a start only ends its waits; otherwise the macro starts.
    void StartMacro(const Macro& macro);
    // Once per world step.
    void UpdateMacro();
    // 1: done (also when it did nothing); 0: not possible now.
    int ExecuteMacroAction(const Macro& macro, std::size_t index);
    void ArmDisarm(std::int32_t hand);
    // Ends the running macro (its list is going away).
    void Stop();

    bool running() const { return m_running; }
    std::size_t nextAction() const { return m_nextAction; }
    std::int32_t failures() const { return m_failures; }

private:
    bool m_running = false;
    Macro m_current;
    std::size_t m_nextAction = 0;
    std::int32_t m_failures = 0;
    bool m_delaying = false;
    std::int32_t m_delayTicks = 0, m_delayLength = 0;
    std::int32_t m_targetWait = 0;
    std::uint32_t m_targetNext = 0;
    std::int64_t m_armedItem[3] = {0, 0, 0};  // per hand: 0 none, -1 disarm next, else the item
    std::int32_t m_coolDown = 0;
};
