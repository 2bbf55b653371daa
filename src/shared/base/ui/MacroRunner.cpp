// Running macros: the per-step runner and the executor of each action kind.
#include "shared/base/ui/MacroRunner.h"

#include <charconv>
#include <memory>
#include <string>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/CInputWindow.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/UiSends.h"

namespace {

// Steps one macro at a time and turns its actions into calls on the current MacroWorld, either an
// installed one or a default that answers as if outside the game. StartMacro copies the macro;
// each UpdateMacro call then serves a pending delay, a target wait or one action, in that order.
// An action that returns 0 is tried again on the next call until the failure count passes its
// limit. Delay and WaitForTarg only set the wait fields, and later calls do the counting.
MacroWorld* g_world = nullptr;

// Text-command types.
constexpr std::uint8_t kCommandUseSkill = 0x24, kCommandCastSpell = 0x56, kCommandOpenDoor = 0x58,
                       kCommandAction = 0xC7;
// Equipment layers of the two hands.
constexpr std::uint8_t kLayerRightHand = 1, kLayerLeftHand = 2;
// Speech modes of the four speech actions.
constexpr std::int32_t kModeSay = 0, kModeEmote = 2, kModeWhisper = 8, kModeYell = 9;
constexpr std::uint8_t kTargetObject = 0, kTargetLocation = 1;

// The kinds listed here run outside the game too; the default puts the others, and a kind added
// later, behind the in-game check. An action stopped by that check counts as done, so the macro
// moves on without using up failures.
bool NeedsGame(MacroKind kind) {
    switch (kind) {
        case MacroKind::Paste:
        case MacroKind::WaitForTarg:
        case MacroKind::TargetNext:
        case MacroKind::AttackLast:
        case MacroKind::Delay:
        case MacroKind::CircleTrans:
        case MacroKind::Command:
        case MacroKind::CloseGumps:
        case MacroKind::AlwaysRun:
        case MacroKind::SaveDesktop:
        case MacroKind::KillGumpOpen:
        case MacroKind::WresDisarm:
        case MacroKind::WresStun:
        case MacroKind::None:
            return false;
        default:
            return true;
    }
}

// The param is an index into kWindowNames, so this range check has to come before the cast to
// MacroWindow.
bool ValidWindow(std::int32_t param) {
    return param >= 0 && param < static_cast<std::int32_t>(kWindowNames.size());
}

void SendCommand(MacroWorld& world, std::uint8_t type, std::string_view text) {
    world.Send(BuildTextCommandPacket(type, text));
}

// Without the hook a window is taken to show object 0. Callers therefore test their own serial
// against 0 as well, or an absent player or backpack would match such a window.
std::uint32_t ShownObject(const CGump& gump) {
    return DesktopHooks().shownObject ? DesktopHooks().shownObject(gump) : 0;
}

// The messages list is a control of the messages window, which is what a macro closes.
bool HoldsMessengerList(const CGump& gump) {
    if (gump.IsMessengerList()) return true;
    // Only direct children are looked at, not their children.
    for (const CGump* child = gump.m_firstChild; child != nullptr; child = child->m_next)
        if (child->IsMessengerList()) return true;
    return false;
}

bool IsNamedWindow(const CGump& gump, MacroWindow window, std::uint32_t player, std::uint32_t backpack) {
    switch (window) {
        case MacroWindow::Configuration:
            return gump.IsOptionsGump();
        case MacroWindow::Paperdoll:
            // The window type is tested first, so the hook is asked only about windows of the
            // right type.
            return gump.IsPaperdollGump() && player != 0 && ShownObject(gump) == player;
        case MacroWindow::Status:
            return gump.IsStatusGump() && player != 0 && ShownObject(gump) == player;
        case MacroWindow::Journal:
            return gump.IsTextGump();
        case MacroWindow::Skills:
            return gump.IsSkillGump();
        case MacroWindow::Spellbook:
            return gump.IsSpellbookGump();
        case MacroWindow::Chat:
            return gump.IsChatGump();
        case MacroWindow::Backpack:
            return gump.IsContainerGump() && backpack != 0 && ShownObject(gump) == backpack;
        case MacroWindow::Overview:
            return gump.IsRadarGump();
        case MacroWindow::Mail:
            return HoldsMessengerList(gump);
        case MacroWindow::PartyManifest:
            return gump.IsPartyGump();
        case MacroWindow::PartyChat:
            return false;
    }
    return false;
}

}  // namespace

CGump* FindGumpByName(MacroWindow window, std::uint32_t player, std::uint32_t backpack) {
    for (CGump* gump = CGumpManager::firstGump; gump != nullptr; gump = gump->m_next)
        if (IsNamedWindow(*gump, window, player, backpack)) return gump;
    return nullptr;
}

void MacroWorld::Send(const velmor::Result<Packet>& packet) {
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) main->Send(packet);
}

void MacroWorld::Say(std::string_view text, std::int32_t mode) {
    UiSends().SayAsciiSpeech(text, mode);
}

void MacroWorld::Paste() {
    PasteClipboardText();
}

void MacroWorld::CloseAllGumps() {
    CGumpManager::CloseAllGumps();
}

MacroWorld& MacroWorldInUse() {
    // The world is looked up anew on each call, so one installed in the middle of a macro takes
    // effect from the next action.
    static MacroWorld outside;
    return g_world != nullptr ? *g_world : outside;
}

// The pointer is stored without ownership: the world must stay alive while installed, and null
// brings the default back.
void SetMacroWorld(MacroWorld* world) {
    g_world = world;
}

void MacroRunner::StartMacro(const Macro& macro) {
    // A start during a run serves to skip the current wait. The macro passed in is neither queued
    // nor remembered, and the running one goes on from m_nextAction.
    if (m_running) {
        m_delaying = false;
        m_targetWait = 0;
        return;
    }
    // The runner takes a copy, so the list can be edited or replaced while the macro runs.
    m_current = macro;
    m_nextAction = 0;
    m_running = true;
}

// The arm cool-down, the remembered hand items and the last TargetNext pick are left alone, so
// they carry over to the next macro.
void MacroRunner::Stop() {
    m_running = false;
    m_delaying = false;
    m_targetWait = 0;
    m_nextAction = 0;
}

void MacroRunner::UpdateMacro() {
    // This stands before the early returns so that the cool-down also runs during a delay or wait
    // and while no macro runs.
    if (m_coolDown > 0) --m_coolDown;
    if (m_delaying) {
        // With a length of 2 the ticks go 1, 2, 3 and the third call ends the delay; the next
        // action runs on the call after that. A length of 0 still costs one call.
        if (++m_delayTicks > m_delayLength) {
            m_delayTicks = 0;
            m_delaying = false;
        }
        return;
    }
    if (!m_running) return;
    if (m_targetWait != 0) {
        // The wait counts up from 1, as 0 means no wait. With the limit at 100, the hundredth call
        // reaches 101 and gives up; a target cursor ends the wait sooner. Either way the next
        // action runs on the following call.
        if (++m_targetWait > kTargetWaitSteps || MacroWorldInUse().TargetCursorUp()) m_targetWait = 0;
        return;
    }
    if (m_nextAction < m_current.actions.size()) {
        // The index moves on only after a 1. After a 0 it stays, so the next call repeats the same
        // action.
        if (ExecuteMacroAction(m_current, m_nextAction) == 1) {
            ++m_nextAction;
        } else if (++m_failures > kFailureLimit) {
            m_running = false;
            m_failures = 0;
            return;
        }
    }
    // Tested in the same call that ran the last action, so running() turns false without another
    // step. A macro with no actions ends here on its first call.
    if (m_nextAction >= m_current.actions.size()) m_running = false;
}

int MacroRunner::ExecuteMacroAction(const Macro& macro, std::size_t index) {
    if (index >= macro.actions.size()) return 1;
    const MacroAction& action = macro.actions[index];
    MacroWorld& world = MacroWorldInUse();
    if (NeedsGame(action.kind) && !world.InGame()) return 1;
    switch (action.kind) {
        case MacroKind::Say:
            world.Say(action.text, kModeSay);
            break;
        case MacroKind::Emote:
            world.Say(action.text, kModeEmote);
            break;
        case MacroKind::Whisper:
            world.Say(action.text, kModeWhisper);
            break;
        case MacroKind::Yell:
            world.Say(action.text, kModeYell);
            break;
        case MacroKind::Walk:
            // Directions run from 0 to 7; with another value the action does nothing and still
            // counts as done.
            if (action.param >= 0 && action.param < 8) world.Walk(action.param);
            break;
        case MacroKind::WarPeace:
            world.ToggleWarMode();
            break;
        case MacroKind::Paste:
            world.Paste();
            break;
        case MacroKind::Open:
            if (ValidWindow(action.param)) world.OpenWindow(static_cast<MacroWindow>(action.param));
            break;
        case MacroKind::Close:
            if (ValidWindow(action.param)) world.CloseWindow(static_cast<MacroWindow>(action.param));
            break;
        case MacroKind::Minimize:
        case MacroKind::Maximize:
            if (ValidWindow(action.param))
                world.MinimizeWindow(static_cast<MacroWindow>(action.param),
                                     action.kind == MacroKind::Minimize);
            break;
        case MacroKind::OpenDoor:
            SendCommand(world, kCommandOpenDoor, "");
            break;
        case MacroKind::UseSkill:
            if (action.param < 0) {
                QZReport::warning("Macro: unknown skill \"%s\"\n", action.text.c_str());
                break;
            }
            // The skill's table index is sent unchanged with a second number after it: index 21
            // gives "21 0".
            SendCommand(world, kCommandUseSkill, std::to_string(action.param) + " 0");
            break;
        case MacroKind::LastSkill:
            if (const std::int32_t skill = world.LastSkill(); skill >= 0)
                SendCommand(world, kCommandUseSkill, std::to_string(skill) + " 0");
            break;
        case MacroKind::CastSpell:
            if (action.param < 0) {
                QZReport::warning("Macro: unknown spell \"%s\"\n", action.text.c_str());
                break;
            }
            // Spell rows count from 0 but are sent counting from 1, so row 0 goes out as "1".
            // Skills have no such shift.
            SendCommand(world, kCommandCastSpell, std::to_string(action.param + 1));
            break;
        case MacroKind::LastSpell:
            if (const std::int32_t spell = world.LastSpell(); spell >= 0)
                SendCommand(world, kCommandCastSpell, std::to_string(spell + 1));
            break;
        case MacroKind::LastObject:
            // The object may have gone since it was last used, so a serial other than 0 is not
            // enough.
            if (const std::uint32_t object = world.LastObject(); object != 0 && world.ObjectExists(object))
                world.UseObject(object);
            break;
        case MacroKind::Bow:
            SendCommand(world, kCommandAction, "bow");
            break;
        case MacroKind::Salute:
            SendCommand(world, kCommandAction, "salute");
            break;
        case MacroKind::QuitGame:
            world.AskQuit();
            break;
        case MacroKind::AllNames:
            world.RequestAllNames();
            break;
        case MacroKind::LastTarget: {
            // With no target cursor there is no request to answer yet. This is the one place that
            // returns 0, which makes UpdateMacro try again on later steps.
            if (!world.TargetCursorUp()) return 0;
            const MacroTarget target = world.LastTarget();
            switch (target.kind) {
                case MacroTarget::Kind::Object:
                    world.Send(BuildTargetResponsePacket(kTargetObject, target.serial, target.x, target.y,
                                                         target.z, target.graphic));
                    break;
                case MacroTarget::Kind::Location:
                    // Both location replies carry serial 0; they differ in whether the graphic is
                    // passed on.
                    world.Send(
                        BuildTargetResponsePacket(kTargetLocation, 0, target.x, target.y, target.z, 0));
                    break;
                case MacroTarget::Kind::LocationWithGraphic:
                    world.Send(BuildTargetResponsePacket(kTargetLocation, 0, target.x, target.y, target.z,
                                                         target.graphic));
                    break;
                case MacroTarget::Kind::None:
                    break;
            }
            world.EndTargeting();
            break;
        }
        case MacroKind::TargetSelf:
            // Unlike LastTarget, this counts as done when there is no cursor, so it does not hold
            // up the macro.
            if (world.TargetCursorUp()) {
                if (const std::optional<MacroPlayer> player = world.Player())
                    world.Send(BuildTargetResponsePacket(kTargetObject, player->serial, player->x, player->y,
                                                         player->z, player->body));
                world.EndTargeting();
            }
            break;
        case MacroKind::ArmDisarm:
            ArmDisarm(action.param);
            break;
        case MacroKind::WaitForTarg:
            // Starts at 1 because UpdateMacro reads 0 as no wait.
            m_targetWait = 1;
            break;
        case MacroKind::TargetNext: {
            const std::vector<std::uint32_t> mobiles = world.Mobiles();
            if (mobiles.empty()) {
                world.SystemMessage("There are no mobiles on screen to select.");
                break;
            }
            std::size_t at = 0;
            for (std::size_t i = 0; i < mobiles.size(); ++i)
                if (m_targetNext != 0 && mobiles[i] == m_targetNext) at = i;
            // The modulo wraps from the last mobile to the first: with three mobiles and the last
            // pick at index 2, (2 + 1) % 3 gives 0. It relies on the empty list having been
            // handled above. A single mobile is picked again each time.
            m_targetNext = mobiles[(at + 1) % mobiles.size()];
            world.ShowLastTargetGump(m_targetNext);
            break;
        }
        case MacroKind::AttackLast: {
            const MacroTarget target = world.LastTarget();
            if (target.serial == 0xFFFFFFFF)
                world.SystemMessage("You have no last target set.");
            else
                world.Send(BuildAttackRequestPacket(target.serial));
            break;
        }
        case MacroKind::Delay: {
            // from_chars leaves this 0 when the text does not begin with a number or the number
            // does not fit, and the delay then passes after one step. Text after the digits is
            // ignored, so "20 abc" gives 20.
            std::int32_t length = 0;
            const std::string& text = action.text;
            std::from_chars(text.data(), text.data() + text.size(), length);
            m_delaying = true;
            m_delayTicks = 0;
            m_delayLength = length;
            break;
        }
        case MacroKind::CircleTrans:
            world.ToggleCircleOfTransparency();
            break;
        case MacroKind::Command:
        case MacroKind::None:
            break;
        case MacroKind::CloseGumps:
            world.CloseAllGumps();
            break;
        case MacroKind::AlwaysRun:
            world.Bark(world.ToggleAlwaysRun() ? "Always Run is now on." : "Always Run is now off.");
            break;
        case MacroKind::SaveDesktop:
            world.SaveDesktop();
            world.Bark("Done saving desktop.");
            break;
        case MacroKind::KillGumpOpen:
            world.ClearRestoreQueue();
            world.Bark("Cancelled opening containers.");
            break;
        case MacroKind::WresDisarm:
            world.SendWresDisarm();
            break;
        case MacroKind::WresStun:
            world.SendWresStun();
            break;
    }
    return 1;
}

// Toggles one hand: an item held there goes to the backpack and is remembered, while an empty hand
// gets the remembered item back. In both branches the pick-up packet goes first, since the drop or
// wear packet that follows places the item it lifted.
void MacroRunner::ArmDisarm(std::int32_t hand) {
    MacroWorld& world = MacroWorldInUse();
    if (m_coolDown > 0) {
        world.SystemMessage("You must wait to perform another action.");
        return;
    }
    // Set before the checks below, so an attempt that ends in a message also starts the cool-down.
    m_coolDown = kArmDisarmCoolDown;
    // This has to stay ahead of the m_armedItem access, which uses hand as an index into three
    // entries; 1 is the left hand and 2 the right.
    if (hand != 1 && hand != 2) {
        world.SystemMessage("You must select the right or left arm in the macro options.");
        return;
    }
    const std::uint8_t layer = hand == 1 ? kLayerLeftHand : kLayerRightHand;
    const std::uint32_t held = world.ItemOnLayer(layer);
    const std::int64_t remembered = m_armedItem[hand];
    const std::optional<MacroPlayer> player = world.Player();
    if (held != 0) {
        const std::uint32_t backpack = world.Backpack();
        // With no backpack there is nowhere to put the item, so it is neither lifted nor
        // remembered.
        if (backpack == 0) return;
        world.HoldAsDragged(held);
        world.Send(BuildPickUpItemPacket(held, 0));
        world.Send(BuildDropItemPacket(held, 0xFFFF, 0xFFFF, 0, backpack));
        m_armedItem[hand] = held;
        return;
    }
    // Tested ahead of the next check, whose <= 0 would also catch -1 and show the message.
    if (remembered == -1) return;
    if (remembered <= 0) {
        world.SystemMessage("You must first disarm a weapon in order to arm one.");
        return;
    }
    // The field has 64 bits so that -1 fits beside the full range of 32-bit serials. The value is
    // positive here and came from such a serial, so the cast loses nothing.
    const auto item = static_cast<std::uint32_t>(remembered);
    // The item may have vanished since it was disarmed, and the wear packet needs the player's
    // serial as the wearer.
    if (!world.ObjectExists(item) || !player) return;
    world.HoldAsDragged(item);
    world.Send(BuildPickUpItemPacket(item, 0));
    world.Send(BuildWearItemPacket(item, layer, player->serial));
}
