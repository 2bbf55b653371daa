// The handler table: one entry per packet id, filled by the subsystems that handle them.
#include "shared/base/net/PacketDispatch.h"

#include <array>

namespace {
// Maps each packet id byte to a handler and a name. The list of id and name pairs below decides
// which ids are known; Fill turns it into two arrays indexed by id, giving each known id except
// Grouping an empty handler. GetTable builds that table on first use, and the functions after it
// read or change the same instance. Subsystems then replace the empty handlers through
// SetPacketHandler, which refuses ids without a name, so a new id must be in the list before its
// handler can be installed.
struct HandlerName {
    PacketId id;
    const char* name;
};

// Every id the client handles. The Ignored ids and Ping are accepted and ignored; Grouping
// is handled by the dispatcher itself.
constexpr HandlerName kHandlerNames[] = {
    {PacketId::MobileStatus, "HandleMobileStatusPacket"},
    {PacketId::Follow, "HandleFollowPacket"},
    {PacketId::WorldItem, "HandleWorldItemPacket"},
    {PacketId::LoginConfirm, "HandleLoginConfirmPacket"},
    {PacketId::AsciiSpeech, "HandleAsciiSpeechPacket"},
    {PacketId::DeleteObject, "HandleDeleteObjectPacket"},
    {PacketId::PlayerUpdate, "HandlePlayerUpdatePacket"},
    {PacketId::MoveReject, "HandleMoveRejectPacket"},
    {PacketId::MoveAck, "HandleMoveAckPacket"},
    {PacketId::DragEffect, "HandleDragEffectPacket"},
    {PacketId::OpenContainer, "HandleOpenContainerPacket"},
    {PacketId::ContainerItem, "HandleContainerItemPacket"},
    {PacketId::LiftReject, "HandleLiftRejectPacket"},
    {PacketId::DragClear, "HandleDragClearPacket"},
    {PacketId::DropDone, "HandleDropDonePacket"},
    {PacketId::DeathScreen, "HandleDeathScreenPacket"},
    {PacketId::MobileAttributes, "HandleMobileAttributesPacket"},
    {PacketId::WornItem, "HandleWornItemPacket"},
    {PacketId::AutoFollowTarget, "HandleAutoFollowTargetPacket"},
    {PacketId::AttackTarget, "HandleAttackTargetPacket"},
    {PacketId::AttackEnded, "HandleAttackEndedPacket"},
    {PacketId::Grouping, "grouping"},
    {PacketId::Pathfind, "HandlePathfindPacket"},
    {PacketId::Group, "HandleGroupPacket"},
    {PacketId::Skills, "HandleSkillsPacket"},
    {PacketId::ShopResult, "HandleShopResultPacket"},
    {PacketId::ContainerContents, "HandleContainerContentsPacket"},
    {PacketId::EditVersions, "HandleEditVersionsPacket"},
    {PacketId::EditStatics, "HandleEditStaticsPacket"},
    {PacketId::EditMapBlock, "HandleEditMapBlockPacket"},
    {PacketId::EditTileData, "HandleEditTileDataPacket"},
    {PacketId::EditArt, "HandleEditArtPacket"},
    {PacketId::EditAnimData, "HandleEditAnimDataPacket"},
    {PacketId::EditHues, "HandleEditHuesPacket"},
    {PacketId::EditValue, "HandleEditValuePacket"},
    {PacketId::PersonalLight, "HandlePersonalLightPacket"},
    {PacketId::GlobalLight, "HandleGlobalLightPacket"},
    {PacketId::LoginError, "HandleLoginErrorPacket"},
    {PacketId::PlaySound, "HandlePlaySoundPacket"},
    {PacketId::LoginComplete, "HandleLoginCompletePacket"},
    {PacketId::MapPlot, "HandleMapPlotPacket"},
    {PacketId::Region, "HandleRegionPacket"},
    {PacketId::GameTime, "HandleGameTimePacket"},
    {PacketId::EditIgnored, "HandleEditIgnoredPacket"},
    {PacketId::Weather, "HandleWeatherPacket"},
    {PacketId::BookPages, "HandleBookPagesPacket"},
    {PacketId::Ignored69, "ignored"},
    {PacketId::Ignored6A, "ignored"},
    {PacketId::TargetRequest, "HandleTargetRequestPacket"},
    {PacketId::PlayMusic, "HandlePlayMusicPacket"},
    {PacketId::MobileAnimation, "HandleMobileAnimationPacket"},
    {PacketId::SecureTrade, "HandleSecureTradePacket"},
    {PacketId::GraphicEffect, "HandleGraphicEffectPacket"},
    {PacketId::BulletinBoard, "HandleBulletinBoardPacket"},
    {PacketId::WarMode, "HandleWarModePacket"},
    {PacketId::Ping, "ignored"},
    {PacketId::ShopList, "HandleShopListPacket"},
    {PacketId::ServerChange, "HandleServerChangePacket"},
    {PacketId::MobileMoving, "HandleMobileMovingPacket"},
    {PacketId::MobileIncoming, "HandleMobileIncomingPacket"},
    {PacketId::Sequence, "HandleSequencePacket"},
    {PacketId::PickerMenu, "HandlePickerMenuPacket"},
    {PacketId::CharacterAndServerList, "HandleCharacterAndServerListPacket"},
    {PacketId::LoginRefused, "HandleLoginRefusedPacket"},
    {PacketId::CharacterRefused, "HandleCharacterRefusedPacket"},
    {PacketId::CharacterListUpdate, "HandleCharacterListUpdatePacket"},
    {PacketId::OpenPaperdoll, "HandleOpenPaperdollPacket"},
    {PacketId::CorpseEquipment, "HandleCorpseEquipmentPacket"},
    {PacketId::Sign, "HandleSignPacket"},
    {PacketId::ServerRelay, "HandleServerRelayPacket"},
    {PacketId::MapDisplay, "HandleMapDisplayPacket"},
    {PacketId::EditMulti, "HandleEditMultiPacket"},
    {PacketId::OpenBook, "HandleOpenBookPacket"},
    {PacketId::EditSkill, "HandleEditSkillPacket"},
    {PacketId::HuePicker, "HandleHuePickerPacket"},
    {PacketId::MovePlayer, "HandleMovePlayerPacket"},
    {PacketId::NameResponse, "HandleNameResponsePacket"},
    {PacketId::MultiTarget, "HandleMultiTargetPacket"},
    {PacketId::Prompt, "HandlePromptPacket"},
    {PacketId::SellList, "HandleSellListPacket"},
    {PacketId::Hits, "HandleHitsPacket"},
    {PacketId::Mana, "HandleManaPacket"},
    {PacketId::Stamina, "HandleStaminaPacket"},
    {PacketId::OpenWebPage, "HandleOpenWebPagePacket"},
    {PacketId::TipWindow, "HandleTipWindowPacket"},
    {PacketId::ServerList, "HandleServerListPacket"},
    {PacketId::CharacterList, "HandleCharacterListPacket"},
    {PacketId::Combatant, "HandleCombatantPacket"},
    {PacketId::StringQuery, "HandleStringQueryPacket"},
    {PacketId::UnicodeSpeech, "HandleUnicodeSpeechPacket"},
    {PacketId::DisplayDeath, "HandleDisplayDeathPacket"},
    {PacketId::GenericGump, "HandleGenericGumpPacket"},
    {PacketId::ChatMessage, "HandleChatMessagePacket"},
    {PacketId::ChatText, "HandleChatTextPacket"},
    {PacketId::ObjectListTarget, "HandleObjectListTargetPacket"},
    {PacketId::OpenChat, "HandleOpenChatPacket"},
    {PacketId::HelpText, "HandleHelpTextPacket"},
    {PacketId::Profile, "HandleProfilePacket"},
    {PacketId::Features, "HandleFeaturesPacket"},
    {PacketId::Pointer, "HandlePointerPacket"},
    {PacketId::MessengerId, "HandleMessengerIdPacket"},
    {PacketId::Season, "HandleSeasonPacket"},
    {PacketId::VersionRequest, "HandleVersionRequestPacket"},
    {PacketId::VersionEcho, "HandleVersionEchoPacket"},
    {PacketId::Extended, "HandleExtendedPacket"},
    {PacketId::HuedEffect, "HandleHuedEffectPacket"},
    {PacketId::LocalizedMessage, "HandleLocalizedMessagePacket"},
    {PacketId::UnicodePrompt, "HandleUnicodePromptPacket"},
    {PacketId::GlobalQueueEntry, "HandleGlobalQueueEntryPacket"},
    {PacketId::MarkObject, "HandleMarkObjectPacket"},
    {PacketId::MapCheckOn, "HandleMapCheckOnPacket"},
    {PacketId::Effect, "HandleEffectPacket"},
    {PacketId::IgnoredC8, "ignored"},
    {PacketId::IgnoredValueC9, "HandleIgnoredValuePacket"},
    {PacketId::IgnoredValueCA, "HandleIgnoredValuePacket"},
    {PacketId::GlobalQueueCount, "HandleGlobalQueueCountPacket"},
    {PacketId::LocalizedAffix, "HandleLocalizedAffixPacket"},
};

// The entry of a handler whose subsystem has not installed it yet, and of ignored ids.
velmor::Status EmptyHandler(PacketContext&, velmor::ByteReader) {
    // The body is left unread, and that is not an error: a known packet may arrive before its
    // subsystem has installed a handler.
    return {};
}

// Two parallel arrays with a slot for every byte value, so an id byte needs no range check. A null
// name marks an unknown id. A name with a null handler occurs for Grouping alone.
struct Table {
    std::array<PacketHandler, 256> handlers{};
    std::array<const char*, 256> names{};
};

// Serves both the first build and the reset. It writes every slot again, so handlers installed
// earlier are lost and the result depends on the list alone.
void Fill(Table& table) {
    table.handlers.fill(nullptr);
    table.names.fill(nullptr);
    for (const HandlerName& entry : kHandlerNames) {
        // Names need not be unique: IgnoredValueC9 and IgnoredValueCA share one. An id listed
        // twice would keep the later name.
        table.names[ToByte(entry.id)] = entry.name;
        // The grouping id stays null: the dispatcher's one check for a missing handler
        // then sends it to the dispatcher's own handling too.
        if (entry.id != PacketId::Grouping) table.handlers[ToByte(entry.id)] = EmptyHandler;
    }
}

// The table is a function-local static, so a caller that runs during static initialisation still
// finds it filled. The language guards only this construction against concurrent first calls;
// later changes to the entries take no lock here, so handlers should not be replaced while another
// thread is reading the table.
Table& GetTable() {
    static Table table = [] {
        // Filled as a local and returned whole, so no caller can get the table before its entries
        // are set.
        Table fresh;
        Fill(fresh);
        return fresh;
    }();
    return table;
}
}  // namespace

// Null means an unknown id or Grouping, and this result alone can't tell the two apart;
// PacketHandlerName can, as Grouping has a name. A known id without an installed handler gives the
// empty handler, not null.
PacketHandler GetPacketHandler(std::uint8_t id) {
    return GetTable().handlers[id];
}

// The reference is to the live array, not a snapshot. It stays valid for the life of the table and
// shows later installs and resets, since both write into the same array.
const std::array<PacketHandler, 256>& PacketHandlerTable() {
    return GetTable().handlers;
}

// Replaces whatever handler the id had, without reporting the old one; the last install wins.
bool SetPacketHandler(PacketId id, PacketHandler handler) {
    Table& table = GetTable();
    // The name array serves as the register of known ids. Ping passes although its name is
    // "ignored", so a handler can be installed for it; Grouping has a name and needs its own test,
    // because its slot must stay null.
    if (table.names[ToByte(id)] == nullptr || id == PacketId::Grouping) return false;
    // A null handler uninstalls: the id goes back to the empty handler and its packets are still
    // accepted, whereas a stored null would make it look like an id without a handler.
    table.handlers[ToByte(id)] = handler ? handler : EmptyHandler;
    return true;
}

// The text is a string literal from the list, so the pointer stays valid and is not to be freed.
// The name comes from the list, not from the installed function: it reads the same before and
// after an install.
const char* PacketHandlerName(std::uint8_t id) {
    return GetTable().names[id];
}

// Refills the table in place, so references from PacketHandlerTable remain valid. Handlers must be
// installed again afterwards; LastPacketId keeps its value.
void ResetPacketHandlers() {
    Fill(GetTable());
}

std::int32_t& LastPacketId() {
    // Wider than an id byte so that -1 can't be mistaken for an id: 0xFF is stored as 255. Callers
    // write through the returned reference.
    static std::int32_t lastPacketId = -1;
    return lastPacketId;
}
