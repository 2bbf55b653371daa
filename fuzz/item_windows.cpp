// Fuzz target: random sequences of container contents, equipment, deletes, the packets these
// windows live on (0x24, 0x25, 0x3C, 0x2E, 0x88, 0x11, 0xA1-0xA3, 0xAA, 0x1D and 0x27 through the
// dispatcher, bodies of any length about known serials) and mouse and key events played
// against the real container windows, the paperdoll, the status windows and bars, the amount
// chooser, the target bars and the dragged item, over a player with a bag.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <span>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/DragGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/StackGump.h"
#include "shared/base/gumps/StatusGump.h"
#include "shared/base/gumps/TargetGump.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/PacketTable.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/TileData.h"
#include "support/datagen/Art.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"

namespace {

constexpr std::uint32_t kBag = 0x40000001;

datagen::Picture Solid(std::int32_t w, std::int32_t h, std::uint16_t colour) {
    return {w, h, std::vector<std::uint16_t>(static_cast<std::size_t>(w * h), colour)};
}

std::vector<datagen::StaticTileRecord> Tiles() {
    auto statics = datagen::SampleStaticTiles();
    statics.push_back({5399, 0x400000, 1, 5, 0, 100, 0, 0, 1, "shirt"});
    statics.push_back({0x203B, 0x400000, 0, 11, 0, 0, 0, 0, 0, "hair"});
    return statics;
}

struct Setup {
    datagen::TempInstall install{"fuzz-item-windows"};
    ItemWindowWorldServices services;
    ItemWindowGameWindows bars;
    Setup() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteTileData(install, datagen::SampleLandTiles(), Tiles());
        std::vector<datagen::Item> art = datagen::SampleArtItems();
        for (std::int32_t g : {2512, 3701, 3821, 3822, 3823, 5399})
            art.push_back({0x4000 + g, datagen::EncodeRleArt(Solid(6 + g % 7, 5 + g % 5, 0x1234)), 0});
        datagen::WriteArt(install, art);
        std::vector<datagen::Item> gumps = datagen::SampleGumpArtItems();
        for (std::int32_t g : {9, 60, 2000, 2001, 2140, 2117, 2141, 2142, 50100})
            gumps.push_back(datagen::GumpArtItem(g, Solid(40 + g % 90, 30 + g % 70, 0x2345)));
        datagen::WriteGumpArt(install, gumps);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        BuildBodyTypeTable();
        ServiceHub().world = &services;
        ServiceHub().gameWindows = &bars;
        TheItemWindowHooks().send = [](const velmor::Result<Packet>&) {};
        TheItemWindowHooks().playSound = [](std::int32_t) {};
        RegisterHandlers();
    }
};

Setup*& TheSetup() {
    static Setup* setup = nullptr;
    return setup;
}

// A packet about one of the serials the run knows, its body cut from the input at any length:
// the length field written, so that the dispatcher hands the handler exactly these bytes.
void DispatchAbout(CClientSock& socket, std::uint8_t which, std::uint32_t serial,
                   std::span<const std::uint8_t> rest) {
    static constexpr std::uint8_t kIds[] = {0x24, 0x25, 0x3C, 0x2E, 0x88, 0x11,
                                            0xA1, 0xA2, 0xA3, 0xAA, 0x1D, 0x27};
    const std::uint8_t id = kIds[which % std::size(kIds)];
    std::vector<std::uint8_t> packet{id};
    const bool variable = IsVariablePacket(static_cast<PacketId>(id));
    if (variable) packet.insert(packet.end(), {0, 0});
    if (id == 0x3C) {  // a count, then records of 19 bytes, the first about the serial
        packet.insert(packet.end(), {0, static_cast<std::uint8_t>(1 + rest.size() / 19)});
    }
    packet.insert(packet.end(),
                  {static_cast<std::uint8_t>(serial >> 24), static_cast<std::uint8_t>(serial >> 16),
                   static_cast<std::uint8_t>(serial >> 8), static_cast<std::uint8_t>(serial)});
    packet.insert(packet.end(), rest.begin(), rest.end());
    if (variable) {
        packet[1] = static_cast<std::uint8_t>(packet.size() >> 8);
        packet[2] = static_cast<std::uint8_t>(packet.size());
    } else {
        packet.resize(FixedPacketLength(static_cast<PacketId>(id)), 0);
    }
    socket.DispatchPacket(packet);
}

CGump* FirstOf(bool (CGump::*kind)() const) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if ((g->*kind)()) return g;
    return nullptr;
}

}  // namespace

// The generated install takes seconds on a loaded machine: made before the first input, so
// that no input is charged for it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Setup made;
    TheSetup() = &made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Setup& setup = *TheSetup();
    CObjectManager::shutdown();
    ReadTileData(datagen::BuildTileData(datagen::SampleLandTiles(), Tiles()), TileData());
    World().centerX = World().centerY = 32;
    World().roofCutZ = World().rawRoofZ = kNoRoofZ;
    CGumpManager::startup();
    RegisterItemWindows();
    MouseManager::startup();
    CGumpManager::CreateDrawDC(640, 480);
    auto* player = new CPlayerMobile(1, 400, 0);
    player->PlaceAt(32, 32, 0);
    CObjectManager::HandleMove({kBag, 3701, 0, 1, 33, 33, 0, 0, 0, 0});

    Connections::shutdown();
    auto socket = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = socket;
    Connections::Append(socket);

    static constexpr std::uint16_t kGraphics[] = {2512, 3701, 3821, 5399, 0x203B, 13705};
    std::span<const std::uint8_t> in(data, size);
    std::uint32_t next = 0x40000100;
    for (std::size_t ops = 0; ops < 2048 && in.size() >= 4; ++ops) {
        const std::uint8_t op = in[0] % 16, a = in[1], b = in[2], c = in[3];
        // The player stays (no packet here deletes it); looked up each time all the same.
        player = ThePlayer();
        if (player == nullptr) break;
        in = in.subspan(4);
        const std::int32_t x = a, y = b;
        auto* bag = dynamic_cast<CContainerGump*>(FirstOf(&CGump::IsContainerGump));
        auto* doll = dynamic_cast<CPaperdollGump*>(FirstOf(&CGump::IsPaperdollGump));
        auto* chooser = dynamic_cast<CStackGump*>(FirstOf(&CGump::IsStackGump));
        switch (op) {
            case 0:
                if (CObj* box = CObjectManager::FindObj(kBag))
                    CGumpManager::OpenGump(box, c % 2 ? 60 : 9, nullptr, true, false);
                break;
            case 1:
                CObjectManager::HandleContainerAdd(
                    {c % 4 == 0 ? next - 1 : next++, kGraphics[c % 6], 0, static_cast<std::uint16_t>(c % 9),
                     static_cast<std::int16_t>(x * 3 - 100), static_cast<std::int16_t>(y * 3 - 100),
                     c % 8 == 0 ? next - 2 : kBag, c});
                break;
            case 2:
                if (bag != nullptr) (c % 2 ? bag->HandleLButtonDown(x, y) : bag->HandleLButtonUp(x, y));
                break;
            case 3:
                if (bag != nullptr) (c % 2 ? bag->HandleMouseDrag(x, y) : bag->HandleMouseTick());
                break;
            case 4:
                if (CDragGump* drag = CurrentDragGump()) {
                    drag->m_x = x * 2;
                    drag->m_y = y * 2;
                    (c % 2 ? drag->HandleLButtonUp(0, 0) : drag->HandleMouseDrag(c, c));
                }
                break;
            case 5:
                if (CObj* o = CObjectManager::FindObj(0x40000100 + c % 32); o != nullptr && o != player)
                    o->Release();
                break;
            case 6:
                if (bag != nullptr) (c % 2 ? bag->HandleRButtonUp(x, y) : bag->HandleMouseMove(x, y));
                break;
            case 7:
                if (doll == nullptr) {
                    CreateGump<CPaperdollGump>(nullptr, x, y, player, std::string(c, 'T'));
                } else if (c % 3 == 0) {
                    doll->HandleRButtonUp(0, 0);
                } else {
                    (c % 3 == 1 ? doll->HandleLButtonDown(x, y) : doll->HandleMouseDrag(x, y));
                    doll->Rebuild();
                }
                break;
            case 8:
                if (CObj* o = CObjectManager::FindObj(0x40000100 + c % 32); o != nullptr && !o->IsMobile())
                    if (CItem* item = AsItem(o); item != nullptr && !o->IsWorn() && o->Parent() == nullptr)
                        item->EquipOn(player, 1 + a % 25);
                break;
            case 9:
                if (chooser != nullptr) (c % 4 == 0 ? chooser->HandleRButtonUp(0, 0) : chooser->HandleKey(a));
                break;
            case 10:
                if (chooser != nullptr) chooser->HandleScroll(a - 10, b - 10, nullptr);
                break;
            case 12:
                if (c % 3 == 0) {
                    auto* mobile = new CMobile(2 + a % 4, 400, 0);
                    mobile->PlaceAt(33, 32, 0);
                } else if (CObj* o = CObjectManager::FindObj(2 + a % 4); o != nullptr) {
                    (c % 3 == 1 ? setup.bars.OpenLastTargetGump(o->Serial())
                                : setup.bars.OpenCombatantGump(o->Serial()));
                }
                break;
            case 13:
                if (c % 4 == 0) {
                    if (CObj* o = CObjectManager::FindObj(2 + a % 4)) o->Release();
                } else if (c % 4 == 1) {
                    setup.bars.UpdateTargetBarHits(2 + a % 4, b - 5, c);
                } else if (c % 4 == 2) {
                    setup.bars.CloseTargetGump(static_cast<TargetBar>(1 + a % 3));
                } else {
                    CGumpManager::Update();
                }
                break;
            case 11:
                if (bag != nullptr) bag->Redraw({x - 50, y - 50, x + c, y + c});
                if (doll != nullptr) doll->HandleLButtonUp(x, y);
                break;
            case 14: {
                static constexpr std::uint32_t kKnown[] = {1, kBag, 2, 3, 4, 5, 0x40000100, 0x40000101};
                const std::size_t n = std::min<std::size_t>(b, in.size());
                DispatchAbout(*socket, a, c % 8 == 7 ? 0x40000100 + c % 32 : kKnown[c % 8], in.first(n));
                in = in.subspan(n);
                break;
            }
            case 15: {  // the status windows: opened, pressed, dragged, released, minimised
                CObj* o = CObjectManager::FindObj(c % 4 == 0 ? 1 : 2 + a % 4);
                CStatusGump* bar = o != nullptr ? FindStatusGump(o->Serial()) : nullptr;
                if (bar == nullptr) {
                    if (o != nullptr && o->IsMobile())
                        CGumpManager::OpenGump(o, 8, nullptr, false, c % 2 == 0);
                } else if (c % 5 == 0) {
                    bar->HandleRButtonUp(x, y);
                } else if (c % 5 == 1) {
                    bar->HandleLButtonDown(x % 60, y % 40);
                } else if (c % 5 == 2) {
                    bar->HandleMouseDrag(x * 2 - 200, y * 2 - 200);
                } else if (c % 5 == 3) {
                    bar->HandleLButtonUp(x % 60, y % 40);
                } else {
                    bar->Redraw();
                }
                break;
            }
        }
    }
    CGumpManager::shutdown();
    Connections::shutdown();
    MouseManager::shutdown();
    CObjectManager::shutdown();
    return 0;
}
