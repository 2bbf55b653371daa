// The start-up step that installs every packet handler of this folder in the dispatcher.
#include "shared/base/handlers/PacketHandlers.h"

#include "shared/base/handlers/ChatHandlers.h"
#include "shared/base/handlers/ContainerHandlers.h"
#include "shared/base/handlers/DragHandlers.h"
#include "shared/base/handlers/EditHandlers.h"
#include "shared/base/handlers/ExtendedHandlers.h"
#include "shared/base/handlers/GameWindowHandlers.h"
#include "shared/base/handlers/HelpQueueHandlers.h"
#include "shared/base/handlers/LoginFlowHandlers.h"
#include "shared/base/handlers/LoginHandlers.h"
#include "shared/base/handlers/ObjectHandlers.h"
#include "shared/base/handlers/ProfileHandlers.h"
#include "shared/base/handlers/PromptHandlers.h"
#include "shared/base/handlers/ServerRelay.h"
#include "shared/base/handlers/SpeechHandlers.h"
#include "shared/base/handlers/StatusHandlers.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/handlers/WorldEventHandlers.h"
#include "shared/base/handlers/WorldStateHandlers.h"
#include "shared/base/net/PacketDispatch.h"

namespace {
// Pairs one packet id with the function that handles it. It is a plain aggregate, so the rows of
// the table below fill it by position: the id first, then the handler. Swapping the two fields or
// putting a new one between them means changing the rows too, while a field added at the end with
// a default value leaves the rows as they are.
struct Entry {
    // The key the handler is installed under. It is named through PacketId rather than written as
    // a number, so a row such as PacketId::Hits follows the enumerator if its value changes. The
    // loop in RegisterHandlers passes it on without testing it.
    PacketId id;
    // The handlers share one shape: they take the PacketContext by reference and the ByteReader by
    // value, and return a velmor::Status. Because the reader is a copy, what a handler consumes
    // does not move the caller's reader, while changes to the context remain after it returns. The
    // table is constexpr, so the value must be known at compile time, which the address of a free
    // function is.
    PacketHandler handler;
};

// The one list RegisterHandlers works from. A handler that is declared and defined but has no row
// here builds without an error and is not installed by this step, so a new packet needs its header
// included above and a row here. Each id is listed once, so the order of the rows and their
// grouping serve only the reader. One handler may serve several ids: IgnoredValueC9 and
// IgnoredValueCA both lead to HandleIgnoredValuePacket. The table is constant data, complete
// before any code runs, so it depends on no start-up order of its own.
constexpr Entry kHandlers[] = {
    // The login's lists, refusals and relay.
    {PacketId::ServerRelay, HandleServerRelayPacket},
    {PacketId::CharacterAndServerList, HandleCharacterAndServerListPacket},
    {PacketId::LoginRefused, HandleLoginRefusedPacket},
    {PacketId::CharacterRefused, HandleCharacterRefusedPacket},
    {PacketId::CharacterListUpdate, HandleCharacterListUpdatePacket},
    {PacketId::ServerList, HandleServerListPacket},
    {PacketId::CharacterList, HandleCharacterListPacket},
    {PacketId::Extended, HandleExtendedPacket},
    // The login confirmation and the world state.
    {PacketId::LoginConfirm, HandleLoginConfirmPacket},
    {PacketId::ServerChange, HandleServerChangePacket},
    {PacketId::GlobalLight, HandleGlobalLightPacket},
    {PacketId::Season, HandleSeasonPacket},
    {PacketId::DeathScreen, HandleDeathScreenPacket},
    {PacketId::Features, HandleFeaturesPacket},
    {PacketId::MapCheckOn, HandleMapCheckOnPacket},
    {PacketId::VersionRequest, HandleVersionRequestPacket},
    {PacketId::VersionEcho, HandleVersionEchoPacket},
    {PacketId::MessengerId, HandleMessengerIdPacket},
    {PacketId::IgnoredValueC9, HandleIgnoredValuePacket},
    {PacketId::IgnoredValueCA, HandleIgnoredValuePacket},
    {PacketId::EditIgnored, HandleEditIgnoredPacket},
    // Objects and mobiles.
    {PacketId::WorldItem, HandleWorldItemPacket},
    {PacketId::MobileIncoming, HandleMobileIncomingPacket},
    {PacketId::MobileMoving, HandleMobileMovingPacket},
    {PacketId::PlayerUpdate, HandlePlayerUpdatePacket},
    {PacketId::WornItem, HandleWornItemPacket},
    {PacketId::CorpseEquipment, HandleCorpseEquipmentPacket},
    {PacketId::DeleteObject, HandleDeleteObjectPacket},
    {PacketId::MoveReject, HandleMoveRejectPacket},
    {PacketId::MoveAck, HandleMoveAckPacket},
    {PacketId::MovePlayer, HandleMovePlayerPacket},
    {PacketId::MobileAttributes, HandleMobileAttributesPacket},
    {PacketId::Hits, HandleHitsPacket},
    {PacketId::Mana, HandleManaPacket},
    {PacketId::Stamina, HandleStaminaPacket},
    {PacketId::AutoFollowTarget, HandleAutoFollowTargetPacket},
    {PacketId::Combatant, HandleCombatantPacket},
    {PacketId::DisplayDeath, HandleDisplayDeathPacket},
    {PacketId::MarkObject, HandleMarkObjectPacket},
    // The end of the login.
    {PacketId::LoginError, HandleLoginErrorPacket},
    {PacketId::LoginComplete, HandleLoginCompletePacket},
    // Status, skills, attack, follow and war mode.
    {PacketId::MobileStatus, HandleMobileStatusPacket},
    {PacketId::Skills, HandleSkillsPacket},
    {PacketId::AttackTarget, HandleAttackTargetPacket},
    {PacketId::AttackEnded, HandleAttackEndedPacket},
    {PacketId::Follow, HandleFollowPacket},
    {PacketId::WarMode, HandleWarModePacket},
    // Time, light, weather, sound, music, sequences, path finding, actions and effects.
    {PacketId::GameTime, HandleGameTimePacket},
    {PacketId::PersonalLight, HandlePersonalLightPacket},
    {PacketId::Weather, HandleWeatherPacket},
    {PacketId::PlaySound, HandlePlaySoundPacket},
    {PacketId::PlayMusic, HandlePlayMusicPacket},
    {PacketId::Sequence, HandleSequencePacket},
    {PacketId::Pathfind, HandlePathfindPacket},
    {PacketId::MobileAnimation, HandleMobileAnimationPacket},
    {PacketId::GraphicEffect, HandleGraphicEffectPacket},
    {PacketId::HuedEffect, HandleHuedEffectPacket},
    {PacketId::Effect, HandleEffectPacket},
    // Targeting.
    {PacketId::TargetRequest, HandleTargetRequestPacket},
    // Prompts.
    {PacketId::Prompt, HandlePromptPacket},
    {PacketId::UnicodePrompt, HandleUnicodePromptPacket},
    {PacketId::OpenWebPage, HandleOpenWebPagePacket},
    // The end of a hold.
    {PacketId::DragClear, HandleDragClearPacket},
    {PacketId::DropDone, HandleDropDonePacket},
    // Containers, drag effects, text, the game's windows and the edit server.
    {PacketId::OpenContainer, HandleOpenContainerPacket},
    {PacketId::ContainerItem, HandleContainerItemPacket},
    {PacketId::ContainerContents, HandleContainerContentsPacket},
    {PacketId::LiftReject, HandleLiftRejectPacket},
    {PacketId::DragEffect, HandleDragEffectPacket},
    {PacketId::Group, HandleGroupPacket},
    {PacketId::OpenPaperdoll, HandleOpenPaperdollPacket},
    {PacketId::Sign, HandleSignPacket},
    {PacketId::MapDisplay, HandleMapDisplayPacket},
    {PacketId::TipWindow, HandleTipWindowPacket},
    {PacketId::StringQuery, HandleStringQueryPacket},
    {PacketId::GenericGump, HandleGenericGumpPacket},
    {PacketId::HelpText, HandleHelpTextPacket},
    {PacketId::Pointer, HandlePointerPacket},
    {PacketId::AsciiSpeech, HandleAsciiSpeechPacket},
    {PacketId::UnicodeSpeech, HandleUnicodeSpeechPacket},
    {PacketId::LocalizedMessage, HandleLocalizedMessagePacket},
    {PacketId::LocalizedAffix, HandleLocalizedAffixPacket},
    {PacketId::NameResponse, HandleNameResponsePacket},
    {PacketId::MultiTarget, HandleMultiTargetPacket},
    {PacketId::ObjectListTarget, HandleObjectListTargetPacket},
    {PacketId::OpenBook, HandleOpenBookPacket},
    {PacketId::BookPages, HandleBookPagesPacket},
    {PacketId::ShopList, HandleShopListPacket},
    {PacketId::SellList, HandleSellListPacket},
    {PacketId::ShopResult, HandleShopResultPacket},
    {PacketId::SecureTrade, HandleSecureTradePacket},
    {PacketId::BulletinBoard, HandleBulletinBoardPacket},
    {PacketId::PickerMenu, HandlePickerMenuPacket},
    {PacketId::HuePicker, HandleHuePickerPacket},
    {PacketId::MapPlot, HandleMapPlotPacket},
    {PacketId::EditVersions, HandleEditVersionsPacket},
    {PacketId::EditStatics, HandleEditStaticsPacket},
    {PacketId::EditMapBlock, HandleEditMapBlockPacket},
    {PacketId::EditTileData, HandleEditTileDataPacket},
    {PacketId::EditArt, HandleEditArtPacket},
    {PacketId::EditAnimData, HandleEditAnimDataPacket},
    {PacketId::EditHues, HandleEditHuesPacket},
    {PacketId::EditValue, HandleEditValuePacket},
    {PacketId::EditMulti, HandleEditMultiPacket},
    {PacketId::EditSkill, HandleEditSkillPacket},
    {PacketId::Region, HandleRegionPacket},
    {PacketId::Profile, HandleProfilePacket},
    {PacketId::ChatMessage, HandleChatMessagePacket},
    {PacketId::ChatText, HandleChatTextPacket},
    {PacketId::OpenChat, HandleOpenChatPacket},
    // The staff help queue.
    {PacketId::GlobalQueueCount, HandleGlobalQueueCountPacket},
    {PacketId::GlobalQueueEntry, HandleGlobalQueueEntryPacket},
};
}  // namespace

// Walks the whole table once and hands each pair to the dispatcher. It must be called explicitly,
// since nothing in this file registers itself at load time, and it has to run before the first
// packet that needs one of these handlers is dispatched. It keeps no state and reports no result,
// so a second call passes the same pairs again, and a call after UnregisterHandlers installs the
// full set anew.
void RegisterHandlers() {
    // The row {PacketId::Hits, HandleHitsPacket}, for example, becomes
    // SetPacketHandler(PacketId::Hits, HandleHitsPacket). The entry is taken by const reference,
    // and the dispatcher receives the id and the handler, not a pointer to the row.
    for (const Entry& entry : kHandlers) SetPacketHandler(entry.id, entry.handler);
}

// Does not walk the table: it clears the dispatcher as a whole, so a handler that other code
// installed with SetPacketHandler goes as well and has to be set again by that code. Call it once
// no more packets are to be handled, because the ids listed above have no handler from then until
// RegisterHandlers runs again.
void UnregisterHandlers() {
    ResetPacketHandlers();
}
