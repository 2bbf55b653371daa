// Fuzz target: random sequences of container contents, equipment, deletes and mouse and key
// events played against the real container windows, the paperdoll, the amount chooser and the
// dragged item, over a player with a bag.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/ContainerGump.h"
#include "shared/base/gumps/DragGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/StackGump.h"
#include "shared/base/gumps/TargetGump.h"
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
    }
};

CGump* FirstOf(bool (CGump::*kind)() const) {
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if ((g->*kind)()) return g;
    return nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Setup setup;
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

    static constexpr std::uint16_t kGraphics[] = {2512, 3701, 3821, 5399, 0x203B, 13705};
    std::span<const std::uint8_t> in(data, size);
    std::uint32_t next = 0x40000100;
    while (in.size() >= 4) {
        const std::uint8_t op = in[0] % 14, a = in[1], b = in[2], c = in[3];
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
        }
    }
    CGumpManager::shutdown();
    MouseManager::shutdown();
    CObjectManager::shutdown();
    return 0;
}
