// The handler table: one entry per packet id, filled by the subsystems that handle them.
#include "shared/base/net/PacketDispatch.h"

#include <array>

#include "shared/base/handlers/ServerRelay.h"

namespace {
struct HandlerName {
    std::uint8_t id;
    const char* name;
};

// Every id the client handles. Ids 0x69, 0x6A, 0x73 and 0xC8 are accepted and ignored;
// 0x33 (grouping) is handled by the dispatcher itself.
constexpr HandlerName kHandlerNames[] = {
    {0x11, "HandleMobileStatusPacket"},
    {0x15, "HandleFollowPacket"},
    {0x1A, "HandleWorldItemPacket"},
    {0x1B, "HandleLoginConfirmPacket"},
    {0x1C, "HandleAsciiSpeechPacket"},
    {0x1D, "HandleDeleteObjectPacket"},
    {0x20, "HandlePlayerUpdatePacket"},
    {0x21, "HandleMoveRejectPacket"},
    {0x22, "HandleMoveAckPacket"},
    {0x23, "HandleDragEffectPacket"},
    {0x24, "HandleOpenContainerPacket"},
    {0x25, "HandleContainerItemPacket"},
    {0x27, "HandleLiftRejectPacket"},
    {0x28, "HandleDragClearPacket"},
    {0x29, "HandleDropDonePacket"},
    {0x2C, "HandleDeathScreenPacket"},
    {0x2D, "HandleMobileAttributesPacket"},
    {0x2E, "HandleWornItemPacket"},
    {0x2F, "HandleAutoFollowTargetPacket"},
    {0x30, "HandleAttackTargetPacket"},
    {0x31, "HandleAttackEndedPacket"},
    {0x33, "grouping"},
    {0x38, "HandlePathfindPacket"},
    {0x39, "HandleGroupPacket"},
    {0x3A, "HandleSkillsPacket"},
    {0x3B, "HandleShopResultPacket"},
    {0x3C, "HandleContainerContentsPacket"},
    {0x3E, "HandleEditVersionsPacket"},
    {0x3F, "HandleEditStaticsPacket"},
    {0x40, "HandleEditMapBlockPacket"},
    {0x41, "HandleEditTileDataPacket"},
    {0x42, "HandleEditArtPacket"},
    {0x43, "HandleEditAnimDataPacket"},
    {0x44, "HandleEditHuesPacket"},
    {0x45, "HandleEditValuePacket"},
    {0x4E, "HandlePersonalLightPacket"},
    {0x4F, "HandleGlobalLightPacket"},
    {0x53, "HandleLoginErrorPacket"},
    {0x54, "HandlePlaySoundPacket"},
    {0x55, "HandleLoginCompletePacket"},
    {0x56, "HandleMapPlotPacket"},
    {0x57, "HandleRegionPacket"},
    {0x5B, "HandleGameTimePacket"},
    {0x5C, "HandleEditIgnoredPacket"},
    {0x65, "HandleWeatherPacket"},
    {0x66, "HandleBookPagesPacket"},
    {0x69, "ignored"},
    {0x6A, "ignored"},
    {0x6C, "HandleTargetRequestPacket"},
    {0x6D, "HandlePlayMusicPacket"},
    {0x6E, "HandleMobileAnimationPacket"},
    {0x6F, "HandleSecureTradePacket"},
    {0x70, "HandleGraphicEffectPacket"},
    {0x71, "HandleBulletinBoardPacket"},
    {0x72, "HandleWarModePacket"},
    {0x73, "ignored"},
    {0x74, "HandleShopListPacket"},
    {0x76, "HandleServerChangePacket"},
    {0x77, "HandleMobileMovingPacket"},
    {0x78, "HandleMobileIncomingPacket"},
    {0x7B, "HandleSequencePacket"},
    {0x7C, "HandlePickerMenuPacket"},
    {0x81, "HandleCharacterAndServerListPacket"},
    {0x82, "HandleLoginRefusedPacket"},
    {0x85, "HandleCharacterRefusedPacket"},
    {0x86, "HandleCharacterListUpdatePacket"},
    {0x88, "HandleOpenPaperdollPacket"},
    {0x89, "HandleCorpseEquipmentPacket"},
    {0x8B, "HandleSignPacket"},
    {0x8C, "HandleServerRelayPacket"},
    {0x90, "HandleMapDisplayPacket"},
    {0x92, "HandleEditMultiPacket"},
    {0x93, "HandleOpenBookPacket"},
    {0x94, "HandleEditSkillPacket"},
    {0x95, "HandleHuePickerPacket"},
    {0x97, "HandleMovePlayerPacket"},
    {0x98, "HandleNameResponsePacket"},
    {0x99, "HandleMultiTargetPacket"},
    {0x9A, "HandlePromptPacket"},
    {0x9E, "HandleSellListPacket"},
    {0xA1, "HandleHitsPacket"},
    {0xA2, "HandleManaPacket"},
    {0xA3, "HandleStaminaPacket"},
    {0xA5, "HandleOpenWebPagePacket"},
    {0xA6, "HandleTipWindowPacket"},
    {0xA8, "HandleServerListPacket"},
    {0xA9, "HandleCharacterListPacket"},
    {0xAA, "HandleCombatantPacket"},
    {0xAB, "HandleStringQueryPacket"},
    {0xAE, "HandleUnicodeSpeechPacket"},
    {0xAF, "HandleDisplayDeathPacket"},
    {0xB0, "HandleGenericGumpPacket"},
    {0xB2, "HandleChatMessagePacket"},
    {0xB3, "HandleChatTextPacket"},
    {0xB4, "HandleObjectListTargetPacket"},
    {0xB5, "HandleOpenChatPacket"},
    {0xB7, "HandleHelpTextPacket"},
    {0xB8, "HandleProfilePacket"},
    {0xB9, "HandleFeaturesPacket"},
    {0xBA, "HandlePointerPacket"},
    {0xBB, "HandleMessengerIdPacket"},
    {0xBC, "HandleSeasonPacket"},
    {0xBD, "HandleVersionRequestPacket"},
    {0xBE, "HandleVersionEchoPacket"},
    {0xBF, "HandleExtendedPacket"},
    {0xC0, "HandleHuedEffectPacket"},
    {0xC1, "HandleLocalizedMessagePacket"},
    {0xC2, "HandleUnicodePromptPacket"},
    {0xC3, "HandleGlobalQueueEntryPacket"},
    {0xC4, "HandleMarkObjectPacket"},
    {0xC6, "HandleMapCheckOnPacket"},
    {0xC7, "HandleEffectPacket"},
    {0xC8, "ignored"},
    {0xC9, "HandleIgnoredValuePacket"},
    {0xCA, "HandleIgnoredValuePacket"},
    {0xCB, "HandleGlobalQueueCountPacket"},
    {0xCC, "HandleLocalizedAffixPacket"},
};

// The entry of a handler whose subsystem has not installed it yet, and of ignored ids.
void EmptyHandler(std::span<std::uint8_t>) {}

struct Table {
    std::array<PacketHandler, 256> handlers{};
    std::array<const char*, 256> names{};
};

void Fill(Table& table) {
    table.handlers.fill(nullptr);
    table.names.fill(nullptr);
    for (const HandlerName& entry : kHandlerNames) {
        table.names[entry.id] = entry.name;
        table.handlers[entry.id] = EmptyHandler;
    }
    table.handlers[0x8C] = HandleServerRelayPacket;
}

Table& GetTable() {
    static Table table = [] {
        Table fresh;
        Fill(fresh);
        return fresh;
    }();
    return table;
}
}  // namespace

PacketHandler GetPacketHandler(std::uint8_t id) {
    return GetTable().handlers[id];
}

bool SetPacketHandler(std::uint8_t id, PacketHandler handler) {
    Table& table = GetTable();
    if (table.names[id] == nullptr || id == 0x33) return false;
    table.handlers[id] = handler ? handler : EmptyHandler;
    return true;
}

const char* PacketHandlerName(std::uint8_t id) {
    return GetTable().names[id];
}

void ResetPacketHandlers() {
    Fill(GetTable());
}

std::int32_t& LastPacketId() {
    static std::int32_t lastPacketId = -1;
    return lastPacketId;
}
