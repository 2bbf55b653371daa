// Fuzz target: sequences of map windows (0x90) and course edits (0x56) from the server, played
// into the live course map window of a map item and mixed with the player's presses, drags,
// releases and ticks over it, the clock's passing and the item's deletion. Each input is a row
// of 8-byte steps: the kind, then its values.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/Clock.h"
#include "platform/InstallConfig.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/CourseGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Hues.h"
#include "support/datagen/Install.h"
#include "support/datagen/Multimap.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"
#include "support/testshard/WorldPackets.h"

namespace {

// The item is created once per input under this serial, so after a deletion the later steps find
// no window.
constexpr std::uint32_t kMapSerial = 0x40000030;

// Built once, as a static of the fuzz entry. The clock and the service hub are given the addresses
// of its members, so it has to outlive every input. The data files are written before the managers
// that load them start.
struct Setup {
    datagen::TempInstall install{"fuzz-course-packets"};
    ItemWindowWorldServices world;
    ItemWindowGameWindows windows;
    plat::ManualClock clock{5000};
    Setup() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteSampleTileData(install);
        datagen::WriteSampleFonts(install);
        datagen::WriteSampleHues(install);
        datagen::WriteSampleMultimap(install);
        // The course window's own arts only: the sample's whole set takes seconds to make.
        std::vector<datagen::Item> arts = datagen::CourseMapArtItems();
        // The second art a map window step can ask for, beside the framed one.
        arts.push_back(datagen::GumpArtItem(5100, datagen::SolidShape(120, 90, 0x1111)));
        datagen::WriteGumpArt(install, arts);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        // Time moves only when a step advances it, so the ticks do not depend on how fast the
        // machine runs.
        plat::installClock(&clock);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        HueManager::startup();
        FontManager::startup();
        CObjectManager::LoadTileData();
        RegisterHandlers();
        ServiceHub().objects = &ObjectManagerService();
        ServiceHub().world = &world;
        ServiceHub().gameWindows = &windows;
        // Packets the window sends are dropped here, as no server is at the other end.
        TheItemWindowHooks().send = [](const velmor::Result<Packet>&) {};
    }
};

// Joins two bytes, high byte first: 0x12 and 0x34 give 0x1234. The caller keeps at + 1 inside the
// step; the highest start used is 5.
std::uint16_t U16(std::span<const std::uint8_t> step, std::size_t at) {
    return static_cast<std::uint16_t>(step[at] << 8 | step[at + 1]);
}

// Goes through the item rather than keeping a pointer, since a step may delete either the window
// or the item. Gives null when the item is gone, is not a map or has no window.
CCourseGump* Window() {
    auto* map = dynamic_cast<CMapObj*>(CObjectManager::FindObj(kMapSerial));
    return map != nullptr ? CourseGumpOf(*map) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
    while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
    // What the previous input left is taken down first, windows before the objects they show, and
    // then the managers start again.
    Connections::shutdown();
    CObjectManager::shutdown();
    CGumpManager::startup();
    RegisterItemWindows();
    MouseManager::startup();
    CGumpManager::CreateDrawDC(640, 480);
    auto main = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = main;
    Connections::Append(main);
    // The item has to be in the world before the steps, as the window is found through it.
    main->DispatchPacket(testshard::WorldItemPacket(
        {.serial = kMapSerial, .graphic = datagen::sample::kMap, .place = {1000, 1000, 0, 0}}));

    std::span<const std::uint8_t> in(data, size);
    // At most 64 steps, so 512 bytes, are played; a tail shorter than 8 bytes is ignored.
    for (int steps = 0; in.size() >= 8 && steps < 64; ++steps, in = in.subspan(8)) {
        const std::span<const std::uint8_t> step = in.first(8);
        const std::int32_t x = step[1], y = step[2];
        // Looked up afresh for each step, because the one before may have opened or deleted the
        // window.
        CCourseGump* window = Window();
        switch (step[0] % 9) {
            case 0: {
                // A map window: an area up to 510 x 510, now and then the largest a packet holds.
                const bool huge = step[7] == 0xFF;
                // One value of step[1] in four picks the plain 120 by 90 art.
                const std::uint16_t art = step[1] % 4 == 0 ? 5100 : CCourseGump::kFramedMapArt;
                const auto w = static_cast<std::uint16_t>(huge ? 0xFFFF : step[5] * 2);
                const auto h = static_cast<std::uint16_t>(huge ? 0xFFFF : step[6] * 2);
                // The area's fields share bytes: with step[2] to step[5] as 9, 1, 2, 3 its four
                // numbers are 9, 1, 0x0102 and 0x0203. The last two are thus mostly large beside
                // the first two, but may also be smaller.
                main->DispatchPacket(testshard::Wire(0x90, false)
                                         .u32(kMapSerial)
                                         .u16(art)
                                         .u16(step[2])
                                         .u16(step[3])
                                         .u16(U16(step, 3))
                                         .u16(U16(step, 4))
                                         .u16(w)
                                         .u16(h)
                                         .done());
                break;
            }
            case 1:
                // The two leading bytes go in unreduced, so edits of every byte value reach the
                // handler.
                main->DispatchPacket(testshard::Wire(0x56, false)
                                         .u32(kMapSerial)
                                         .u8(step[1])
                                         .u8(step[2])
                                         .u16(U16(step, 3))
                                         .u16(U16(step, 5))
                                         .done());
                break;
            case 2:
                if (window != nullptr) window->HandleLButtonDown(x, y);
                break;
            case 3:
                if (window != nullptr) window->HandleMouseDrag(x, y);
                break;
            case 4:
                // Shifted so that a release can fall left of or above the window's origin: bytes 0
                // to 255 become -64 to 191.
                if (window != nullptr) window->HandleLButtonUp(x - 64, y - 64);
                break;
            case 5:
                if (window != nullptr) window->HandleMouseMove(x, y);
                break;
            case 6:
                // Advances by 0 to 1020 in steps of 4, before the tick so that it sees the new
                // time. The clock moves even with no window open.
                setup.clock.advance(step[1] * 4u);
                if (window != nullptr) window->HandleMouseTick();
                break;
            case 7:
                // Closes only for one value in eight, so most windows live long enough to take
                // several steps.
                if (window != nullptr && step[1] % 8 == 0) DeleteGump(window);
                break;
            case 8:
                // Kept as rare as closing, since nothing brings the item back within this input.
                if (step[1] % 8 == 0) main->DispatchPacket(testshard::DeleteObjectPacket(kMapSerial));
                break;
        }
    }
    while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
    // The item and the connection stay behind until the next input shuts them down at its start.
    return 0;
}
