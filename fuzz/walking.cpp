// Fuzz target: walking under random server answers. Each input is a list of two-byte steps
// (op, value): a walk request, a world step, or a 0x20, 0x21, 0x22 or 0x97 packet through the
// dispatcher. The walk queue must never hold more than four entries nor point past its end.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/handlers/ObjectHandlers.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/handlers/WorldStateHandlers.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/MapManager.h"
#include "shared/base/world/MapManagerService.h"
#include "shared/base/world/PathManager.h"
#include "shared/base/world/Walking.h"
#include "shared/base/world/objects.h"
#include "support/datagen/Install.h"
#include "support/testshard/WorldPackets.h"

// Drives the player's walk code with a script of steps, in a world set up afresh for every input.
// Handlers, managers and services are installed once per process, while connections, objects and
// walk state are reset each time so that a run does not lean on the one before. A login packet
// places the player; each byte pair then makes one call or sends one packet, and the shared walk
// state is checked after it. A trailing odd byte is ignored.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace testshard;
    static datagen::TempInstall install{"fuzz-walking"};
    // The initialiser of a static runs once, so this set-up happens on the first input alone.
    static const bool ready = [] {
        install.writeText("qz.cfg", "");
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        RegisterHandlers();
        MapManager::startup();
        PathManager::startup();
        InstallWalkingHooks();
        ServiceHub().maps = &TheMapManagerService();
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().walking = &ThePlayerWalkService();
        return true;
    }();
    (void)ready;
    // Bounds a run to 256 steps.
    if (size > 512) return 0;

    // The last input's connection and objects are still here, since the end of a run does not
    // remove them.
    Connections::shutdown();
    CObjectManager::shutdown();
    ResetWorldState();
    ResetObjectHandlerData();
    plat::clearRecordedBoxes();
    auto main = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = main;
    Connections::Append(main);
    LoginConfirm confirm;
    confirm.serial = kWorldPlayer;
    confirm.place = {kWorldX, kWorldY, 0, 2};
    main->DispatchPacket(LoginConfirmPacket(confirm));
    // Comes after the login packet, so that the script does not start from walk state left by the
    // login handler.
    ResetWalkState();
    TheWalkState().resyncSent = false;

    for (std::size_t i = 0; i + 1 < size; i += 2) {
        const std::uint8_t value = data[i + 1];
        switch (data[i] % 7) {
            case 0:
                // The low three bits give 1 to 8 and the top two bits the other arguments: 0xC3
                // becomes 4, 1 and true.
                RequestWalkStep(value % 8 + 1, value >> 7, (value & 0x40) != 0);
                break;
            case 1:
                UpdateWalking();
                break;
            case 2:
                // The byte is free, so an answer need not match a step that was requested.
                main->DispatchPacket(MoveAckPacket(value, 1));
                break;
            case 3:
                // One byte feeds three fields: 0xC5 shifts x by 5, gives -59 as the signed third
                // field and stays 0xC5 in the last.
                main->DispatchPacket(
                    MoveRejectPacket(value, {static_cast<std::uint16_t>(kWorldX + (value & 7)), kWorldY,
                                             static_cast<std::int8_t>(value), value}));
                break;
            case 4:
                main->DispatchPacket(PlayerUpdatePacket(
                    {.serial = kWorldPlayer,
                     .place = {kWorldX, static_cast<std::uint16_t>(kWorldY + (value & 3)), 0, value}},
                    0));
                break;
            case 5:
                main->DispatchPacket(Bytes{0x97, value});
                break;
            // Only remainder 6 gets here.
            default:
                WalkPathStep();
                break;
        }
        const WalkState& w = TheWalkState();
        // The position may equal the length, as it does in an empty queue where both are 0.
        if (w.length < 0 || w.length > 4 || w.position < 0 || w.position > w.length) std::abort();
    }
    // Ends a path still under way, so that it does not run on into the next input.
    StopPathWalking();
    return 0;
}
