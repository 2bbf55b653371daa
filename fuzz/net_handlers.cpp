// Fuzz target: every packet handler through the dispatcher against a small world. data[0] is
// the packet id, data[1] bit 0 sends it on another shard's connection and bit 1 turns the edit
// server on; the rest is the body.
// The harness writes the length field, builds the world afresh (the player, three items, a
// mobile wearing two, a corpse and a party member) and dispatches one exact-size packet, so a
// read past the body is an access out of bounds. The world must stay whole: the player is
// kept and no object holds a layer out of its table.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/WindowRegistry.h"
#include "shared/base/handlers/ObjectHandlers.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/TargetHandlers.h"
#include "shared/base/handlers/WorldEventHandlers.h"
#include "shared/base/handlers/WorldStateHandlers.h"
#include "shared/base/media/MusicManager.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketDispatch.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/MapService.h"
#include "shared/base/world/objects.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/Install.h"
#include "support/testshard/WorldPackets.h"

namespace {
using namespace testshard;

void BuildWorld(CClientSock& main) {
    LoginConfirm confirm;
    confirm.serial = kWorldPlayer;
    confirm.place = {kWorldX, kWorldY, 0, 2};
    main.DispatchPacket(LoginConfirmPacket(confirm));
    main.DispatchPacket(
        WorldItemPacket({.serial = 0x40000010, .graphic = 0x0EED, .place = {1001, 1000, 0, 0}}));
    main.DispatchPacket(
        WorldItemPacket({.serial = 0x40000011, .graphic = 0x0EEE, .place = {1002, 1000, 0, 0}}));
    main.DispatchPacket(
        WorldItemPacket({.serial = 0x40000020, .graphic = 8198, .place = {1003, 1003, 0, 0}}));
    main.DispatchPacket(MobileIncomingPacket({.serial = 0x200, .place = {1003, 1000, 0, 0}},
                                             {{0x40000031, 0x1517, 5, 0x22}, {0x40000032, 0x3EA0, 25, 0}}));
    main.DispatchPacket(MobileIncomingPacket({.serial = 0x201, .place = {1000, 1003, 0, 0}}, {}));
    Party().SetMember(0, kWorldPlayer);
    Party().SetMember(1, 0x201);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static NullMapService maps;
    // The login lists save their key in the settings: a scratch install takes it.
    static datagen::TempInstall install{"fuzz-handlers"};
    static const bool ready = [] {
        install.writeText("qz.cfg", "");
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        GetNetSettings().localAddress = 0x7F000001;
        // Handlers that save a setting (the last tip) write into an install: an empty one of
        // the run's own.
        char folder[] = "/tmp/velmor-fuzz-handlers-XXXXXX";
        if (mkdtemp(folder) != nullptr) plat::setCommandLineInstall(std::string(folder), std::nullopt);
        RegisterHandlers();
        // The wide fonts the profile and journal windows draw with, which a fuzz run has not.
        for (std::int32_t f = 0; f < kUnicodeFontCount; ++f)
            UnicodeUseFontData(f, datagen::SampleUnicodeFontFile());
        // Songs need the data files, which a fuzz run has not.
        MusicManager::Enable(false);
        ServiceHub().maps = &maps;
        ServiceHub().objects = &ObjectManagerService();
        return true;
    }();
    (void)ready;
    if (size < 2 || size > 0xFFF0) return 0;
    const std::uint8_t id = data[0];
    if (!IsKnownPacketId(id) || id == ToByte(PacketId::ServerRelay)) return 0;  // the relay connects

    // The windows a packet opened go before the objects they show, so that none piles up
    // across inputs.
    while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
    Connections::shutdown();
    CObjectManager::shutdown();
    ResetParty();
    ResetWorldState();
    ResetObjectHandlerData();
    ResetWorldEventHandlerData();
    ResetLoginLink();
    ResetTargetHandlerData();
    WindowRegistry::Reset();
    SpeechIgnoreList.entries.clear();
    // data[1] bit 1: the edit server's packets are acted on.
    GetNetSettings().editServer = (data[1] & 2) != 0;
    plat::clearRecordedBoxes();
    auto main = std::make_shared<CClientSock>();
    auto other = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = main;
    Connections::Append(main);
    Connections::Append(other);
    BuildWorld(*main);

    std::vector<std::uint8_t> packet{id};
    if (IsVariablePacket(static_cast<PacketId>(id))) {
        const std::size_t length = size + 1;
        packet.push_back(static_cast<std::uint8_t>(length >> 8));
        packet.push_back(static_cast<std::uint8_t>(length));
    }
    packet.insert(packet.end(), data + 2, data + size);
    // A fixed packet takes its table length, so that most inputs reach their handler.
    if (!IsVariablePacket(static_cast<PacketId>(id)))
        packet.resize(FixedPacketLength(static_cast<PacketId>(id)), 0);
    ((data[1] & 1) != 0 ? other : main)->DispatchPacket(packet);

    // A login confirmation may give the player another serial, never take it away.
    if (ThePlayer() == nullptr) std::abort();
    for (CItem* o = WorldLists().objects.Front(); o != nullptr; o = o->m_objectLinks.next)
        if (o->m_layer >= kMobileLayers) std::abort();
    return 0;
}
