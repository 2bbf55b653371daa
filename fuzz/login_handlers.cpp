// Fuzz target: the login's list and refusal handlers through the dispatcher with the
// recording login screens. data[0] picks the packet (0x81, 0x82, 0x85, 0x86, 0xA8, 0xA9);
// data[1] sets the automatic shard login (bit 0), the relayed login (bit 1), the edit
// server (bit 2) and an open character selection (bit 3); the rest is the body. The harness
// writes the length field and dispatches one exact-size packet, so a read past the body is
// an access out of bounds. The lists must stay within their bounds afterwards.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/login/HWProfile.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/NetSettings.h"
#include "support/RecordingLoginScreens.h"
#include "support/datagen/Install.h"

namespace {
constexpr std::uint8_t kIds[] = {0x81, 0x82, 0x85, 0x86, 0xA8, 0xA9};

struct Folder {
    datagen::TempInstall install{"fuzz-login"};
    Folder() {
        install.writeText("qz.cfg", "");
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        HWProfileCachePath() = install.path("hwprofile");
        GetNetSettings().localAddress = 0x7F000001;
        RegisterHandlers();
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Folder folder;
    if (size < 2 || size > 0xFFF0) return 0;
    const std::uint8_t id = kIds[data[0] % std::size(kIds)];
    const std::uint8_t flags = data[1];

    Connections::shutdown();
    ResetLoginLink();
    ResetLoginState();
    Config().editServerAddress = (flags & 4) != 0 ? 0x7F000001 : 0;
    LoginState().relayed = (flags & 2) != 0;
    testsupport::RecordingLoginScreens screens;
    screens.selection = (flags & 8) != 0;
    auto main = std::make_shared<CClientSock>();
    main->m_autoShardLogin = (flags & 1) != 0;
    Connections::CurrentConnection() = main;
    Connections::Append(main).name = "Shard";

    std::vector<std::uint8_t> packet{id};
    if (IsVariablePacket(id)) {
        const std::size_t length = size + 1;
        packet.push_back(static_cast<std::uint8_t>(length >> 8));
        packet.push_back(static_cast<std::uint8_t>(length));
    }
    packet.insert(packet.end(), data + 2, data + size);
    main->DispatchPacket(packet);

    const LoginStateData& state = LoginState();
    if (state.servers.size() > 255 || state.cities.size() > 255) std::abort();
    for (const ServerListEntry& entry : state.servers)
        if (entry.name && entry.name->size() > 15) std::abort();
    for (const CharacterSlot& slot : state.characterSlots)
        if (slot.name.size() > 29) std::abort();
    return 0;
}
