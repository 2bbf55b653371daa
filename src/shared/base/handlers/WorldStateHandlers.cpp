// The login confirmation and the world state handlers.
#include "shared/base/handlers/WorldStateHandlers.h"

#include <charconv>
#include <string>
#include <string_view>

#include "shared/base/foundation/GodClient.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/media/SoundManager.h"
#include "shared/base/net/ExtendedPackets.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/Lighting.h"
#include "shared/base/world/MapService.h"
#include "shared/base/world/ObjectService.h"
#include "shared/base/world/WalkService.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

namespace {
constexpr std::int16_t kLoginHue = 55;
constexpr std::int16_t kSystemFont = 3;
constexpr std::int32_t kLastSeason = 4;
constexpr std::int32_t kSeason4Sound = 581;
constexpr std::int32_t kDeathSong = 42;
constexpr std::uint8_t kDeathCloseBoxOnly = 1;

bool OnMainConnection(const PacketContext& context) {
    return context.mainConnection.get() == &context.connection;
}

// "WxH" of "GamePlayWindowSize"; 640 x 480 for a value that is not two numbers.
void GamePlayWindowSize(std::uint32_t& width, std::uint32_t& height) {
    const std::string& text = Config().gamePlayWindowSize;
    const char* end = text.data() + text.size();
    std::uint32_t w = 0, h = 0;
    auto [afterWidth, widthError] = std::from_chars(text.data(), end, w);
    if (widthError == std::errc() && afterWidth < end && *afterWidth == 'x') {
        auto [afterHeight, heightError] = std::from_chars(afterWidth + 1, end, h);
        if (heightError == std::errc() && afterHeight == end) {
            width = w;
            height = h;
            return;
        }
    }
    width = 640;
    height = 480;
}

// A season the server sent, as the client takes it: above the last one it is 0; the last one
// only while it is allowed, else `current` stays.
std::int32_t AcceptedSeason(std::uint8_t sent, std::int32_t current) {
    if (sent > kLastSeason) return 0;
    if (sent == kLastSeason && !WorldState().season4Allowed) return current;
    return sent;
}

bool IsMulti(const CItem& item) {
    return item.m_multiComponents != nullptr || item.IsMultiComp();
}

// Every object on the ground or worn that is neither the player nor a multi goes.
void ReleaseSeasonalObjects() {
    CPlayerMobile* player = ThePlayer();
    for (bool released = true; released;) {
        released = false;
        for (CItem* o = WorldLists().objects.Front(); o != nullptr; o = o->m_objectLinks.next) {
            if (o == player || o->m_parent != nullptr || IsMulti(*o)) continue;
            o->Release();
            released = true;  // the list changed under the walk: start again
            break;
        }
    }
}

// The season reset of the main connection.
void ChangeSeason(std::int32_t season, PacketContext& context) {
    Maps().SetSeason(season);
    WorldState().globalLight = 0;
    WorldState().personalLight = 0;
    ClearLightLevels();
    CPlayerMobile* player = ThePlayer();
    if (player != nullptr) player->m_lightLevel = 0;
    ReleaseSeasonalObjects();
    const std::int32_t area = Maps().AreaId();
    Maps().ResetMapWindow();
    Walking().ResetWalkState();
    if (player != nullptr) {
        player->PlaceAt(player->m_x, player->m_y, player->m_z);
        Maps().SetCenter(player->m_x, player->m_y, player->m_z, area);
    }
    GraphicManager::ClearBackBuffer();
    UpdateRoofZ();
    DirtyFullScreen();
    if (season == kLastSeason && context.login.inGame && player != nullptr)
        SoundManager::PlaySoundAt(kSeason4Sound, player->m_x, player->m_y, player->m_z, 1.0f, false, 0, true);
}

void SendLoginAnswers(PacketContext& context, std::uint32_t serial) {
    std::shared_ptr<CClientSock>& main = context.mainConnection;
    if (!main) return;
    if (Config().enableMessenger) main->Send(BuildMessengerIdPacket(serial));
    main->Send(BuildStatusRequestPacket(StatusRequestType::Skills, serial));
    // The skill list that answers opens no window.
    GameWindows().SetSkillGumpRequested(false);
    main->Send(BuildVersionPacket());
    std::uint32_t width = 0, height = 0;
    GamePlayWindowSize(width, height);
    SendGameWindowSizePacket(width, height);
    const char* language = LanguageManager::getUserLanguageCodeString();
    SendLanguageCodePacket(language != nullptr ? language : "");
}
}  // namespace

WorldStateData& WorldState() {
    static WorldStateData state;
    return state;
}

void ResetWorldState() {
    WorldState() = WorldStateData{};
}

// 0xBD  length u16 | version text, zero-terminated
velmor::Result<Packet> BuildVersionPacket() {
    PacketWriter w(PacketId::VersionRequest);
    w.terminated(kClientVersion);
    return w.finish();
}

// 0xBE  length u16 | value u32 | version text, zero-terminated
velmor::Result<Packet> BuildVersionEchoPacket(std::uint32_t value) {
    PacketWriter w(PacketId::VersionEcho);
    w.u32be(value);
    w.terminated(kClientVersion);
    return w.finish();
}

// 0x1B  serial u32 | u32 | body u16 | x u16 | y u16 | z u16 | direction u8 | area u8 | u32 |
//       area x u16 | area y u16 | area width u16 | area height u16 | 6 bytes
velmor::Status HandleLoginConfirmPacket(PacketContext& context, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    TRY(body.skip(4));
    const std::uint16_t graphic = TRY(body.readU16BE()) & 0x3FFF;
    const auto x = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const auto y = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const auto z = static_cast<std::int16_t>(TRY(body.readU16BE()));
    const std::uint8_t direction = TRY(body.readU8());
    const std::uint8_t area = TRY(body.readU8());
    TRY(body.skip(4));
    AreaBounds bounds;
    bounds.xStart = TRY(body.readU16BE());
    bounds.yStart = TRY(body.readU16BE());
    bounds.width = TRY(body.readU16BE());
    bounds.height = TRY(body.readU16BE());

    // 1. The connection a relay closed is no longer framed: its one owner lets it go.
    if (context.retiredConnection.get() != &context.connection) context.retiredConnection.reset();
    // 2.-3.
    AppSide().SetMainWindowTitle(Config().playerName + " (" + LoginState().shardName + ")");
    WorldSide().SystemMessage("Login confirm on " + context.record.name, kLoginHue, kSystemFont);
    // 4.
    ShardConnection& record = context.record;
    record.playerSerial = serial;
    record.x = x;
    record.y = y;
    record.z = static_cast<std::int8_t>(z);
    record.direction = direction;
    record.serverAreaId = area;
    context.connection.m_inWorld = true;
    if (record.shardMenu != -1) LoginWindows().SwitchShard(context.connection.Handle());
    // 5. Another shard's connection keeps its place in its record.
    if (!OnMainConnection(context)) return {};

    // 6.
    Maps().SetAreaBounds(bounds);
    CPlayerMobile* player = ThePlayer();
    if (player == nullptr) player = new CPlayerMobile(serial, graphic, 0);
    player->m_serial = serial;
    player->SetGraphic(graphic);
    Maps().ClearWorld();
    player->m_direction = direction & 7;
    player->PlaceAt(x, y, z);
    Maps().SetCenter(x, y, z, area);
    // 7.
    LoginWindows().CloseLoginScreens();
    WorldSide().SystemMessage("Welcome to Velmor Online!", 0, kSystemFont);
    GraphicManager::ClearBackBuffer();
    LoginState().inWorld = true;
    UpdateRoofZ();
    // 8.
    SendLoginAnswers(context, serial);
    return {};
}

// 0x76  x u16 | y u16 | z u16 | area u8 | area x u16 | area y u16 | area width u16 | area height u16
velmor::Status HandleServerChangePacket(PacketContext&, velmor::ByteReader body) {
    TRY(body.skip(6));
    const std::uint8_t area = TRY(body.readU8());
    AreaBounds bounds;
    bounds.xStart = TRY(body.readU16BE());
    bounds.yStart = TRY(body.readU16BE());
    bounds.width = TRY(body.readU16BE());
    bounds.height = TRY(body.readU16BE());
    Maps().SetAreaBounds(bounds);
    Maps().SetCenter(kKeepCenter, kKeepCenter, kKeepCenter, area);
    LoginState().inWorld = true;
    return {};
}

// 0x4F  level u8
velmor::Status HandleGlobalLightPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t level = TRY(body.readU8());
    WorldStateData& state = WorldState();
    if (level == state.globalLight) return {};
    state.globalLight = level;
    WorldSide().RedrawRadar();
    if (IsGodClient()) state.globalLight = 0;
    SetGlobalLightLevel(state.globalLight);
    DirtyFullScreen();
    return {};
}

// 0xBC  season u8 | sound flag u8
velmor::Status HandleSeasonPacket(PacketContext& context, velmor::ByteReader body) {
    const std::uint8_t season = TRY(body.readU8());
    const bool sound = TRY(body.readU8()) != 0;
    const std::int32_t mainSeason = Maps().Season();
    ShardConnection& record = context.record;
    if (!OnMainConnection(context)) {
        if (mainSeason == kLastSeason && !(record.season == kLastSeason && sound)) return {};
        record.season = static_cast<std::uint8_t>(AcceptedSeason(season, record.season));
        return {};
    }
    if (mainSeason == kLastSeason && !sound) return {};
    const std::int32_t next = AcceptedSeason(season, mainSeason);
    if (next == mainSeason) return {};
    record.season = static_cast<std::uint8_t>(next);
    ChangeSeason(next, context);
    return {};
}

// 0x2C  action u8
velmor::Status HandleDeathScreenPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t action = TRY(body.readU8());
    CGumpManager::CloseAllButPartyChat();
    Gumps().CloseModalBox();
    if (action == kDeathCloseBoxOnly) return {};
    Gumps().CloseDragGump();
    GraphicManager::SetDeathFadeStep(1);
    if (CPlayerMobile* player = ThePlayer()) player->DeleteAllBarks();
    for (CItem* o = WorldLists().objects.Front(); o != nullptr; o = o->m_objectLinks.next)
        o->DeleteAllBarks();
    for (CObj* o = WorldLists().placed.Front(); o != nullptr; o = o->m_placedLinks.next) o->DeleteAllBarks();
    GameWindows().DeleteAllBarkGumps();
    MusicManager::PlaySong(kDeathSong, true, true);
    if (Objects().PlayerWarFlag().value_or(false)) AppSide().RequestWarMode(0);
    return {};
}

// 0xB9  flags u16
velmor::Status HandleFeaturesPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint16_t flags = TRY(body.readU16BE());
    GameWindows().SetFeatureFlags(flags & 1);
    return {};
}

// 0xC6  (no fields)
velmor::Status HandleMapCheckOnPacket(PacketContext&, velmor::ByteReader) {
    Maps().TurnOnBlockCheck();
    return {};
}

// 0xBD  length u16 | anything
velmor::Status HandleVersionRequestPacket(PacketContext& context, velmor::ByteReader) {
    context.connection.Send(BuildVersionPacket());
    return {};
}

// 0xBE  length u16 | value u32 | anything
velmor::Status HandleVersionEchoPacket(PacketContext& context, velmor::ByteReader body) {
    const std::uint32_t value = TRY(body.readU32BE());
    context.connection.Send(BuildVersionEchoPacket(value));
    return {};
}

// 0xBB  id u32 | id u32
velmor::Status HandleMessengerIdPacket(PacketContext&, velmor::ByteReader body) {
    TRY(body.readU32BE());
    TRY(body.readU32BE());
    return {};
}

// 0xC9, 0xCA  u8 | value u32
velmor::Status HandleIgnoredValuePacket(PacketContext&, velmor::ByteReader body) {
    TRY(body.readU8());
    TRY(body.readU32BE());
    return {};
}

// 0x5C  u8
velmor::Status HandleEditIgnoredPacket(PacketContext&, velmor::ByteReader body) {
    TRY(body.readU8());
    return {};
}
