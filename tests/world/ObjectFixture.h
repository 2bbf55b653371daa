// Fixture of the world-object tests: the display fixture's data and buffer, the sample tile data
// and animated art, the object manager started afresh, the body table built, and world
// services that record what the objects ask of the layers above.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "shared/base/foundation/Services.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/ObjLink.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/animedit.h"
#include "shared/base/world/obj_mem.h"
#include "shared/base/world/objects.h"
#include "support/DisplayFixture.h"
#include "support/datagen/TileData.h"
#include "support/harness/ObjectScript.h"

// Records every call as one line ("CloseGump 101", "SendPickUp 40000001 5", ...).
class RecordingWorldServices : public NullWorldServices {
public:
    // The line ends in " kept" when keep is set and in " unjournaled" when journal is not, so an
    // expected line has to carry the right endings. Each opened gump gets a new reference,
    // starting at 101.
    GumpRef OpenBark(CObj*, const BarkText& bark, bool keep, bool journal) override {
        Note("OpenBark " + bark.text + (keep ? " kept" : "") + (journal ? "" : " unjournaled"));
        return ++next;
    }
    GumpRef OpenUnicodeBark(CObj*, std::u16string_view, std::int16_t hue, std::int16_t font,
                            std::string_view) override {
        Note("OpenUnicodeBark " + std::to_string(hue) + " " + std::to_string(font));
        return ++next;
    }
    void PlaceBarksOver(CObj&) override { Note("PlaceBarksOver"); }
    // A test enters the kinds it needs in the map; a gump that is not listed counts as Other.
    ObjectGumpKind KindOf(GumpRef gump) override {
        auto it = kinds.find(gump);
        return it == kinds.end() ? ObjectGumpKind::Other : it->second;
    }
    void CloseGump(GumpRef gump) override {
        // BarkOwnerGoing() is read while the call is being made, so the line shows whether the
        // gump was closed because its owner was on the way out.
        Note("CloseGump " + std::to_string(gump) + (BarkOwnerGoing() ? " owner going" : ""));
    }
    void RedrawGump(GumpRef gump) override { Note("RedrawGump " + std::to_string(gump)); }
    void BringToFront(GumpRef gump) override { Note("BringToFront " + std::to_string(gump)); }
    // Gives the same answer for every object: 0 unless the test sets a gump.
    GumpRef FindGumpForObject(const CObj&) override { return openGumpForObject; }
    void CloseGumpsOf(const CObj& object) override { Note("CloseGumpsOf " + Hex(object.Serial())); }
    void PlaceInContainerGump(GumpRef gump, CObj& item) override {
        Note("PlaceInContainerGump " + std::to_string(gump) + " " + Hex(item.Serial()));
    }
    void RedrawContainerArea(const CObj& parent, std::int32_t, std::int32_t, std::int32_t,
                             std::int32_t) override {
        Note("RedrawContainerArea " + Hex(parent.Serial()));
    }
    void UpdateShopLists(const CObj& vendor, std::uint32_t serial, bool firstOnly) override {
        Note("UpdateShopLists " + Hex(vendor.Serial()) + " " + Hex(serial) + (firstOnly ? " first" : ""));
    }
    void RedrawPaperdolls(const CMobile& mobile) override {
        Note("RedrawPaperdolls " + Hex(mobile.Serial()));
    }
    void ItemLeftWorld(CItem& item, bool keep) override {
        Note("ItemLeftWorld " + Hex(item.m_serial) + (keep ? " keep" : ""));
    }
    // A fixed answer that leaves no line in calls; a test can look for 40000999 in the calls that
    // follow from it.
    std::uint32_t TradeContainerSerial(GumpRef) override { return 0x40000999; }
    bool OpenStackGump(CObj& object) override {
        Note("OpenStackGump " + Hex(object.Serial()));
        return stackGumpOpens;
    }
    GumpRef OpenDragGump(const DraggedItem& item) override {
        Note("OpenDragGump " + Hex(item.serial));
        return ++next;
    }
    bool IsPartyMember(std::uint32_t serial) override { return party.contains(serial); }
    void SystemMessage(std::string_view text, std::int16_t, std::int16_t) override {
        Note("SystemMessage " + std::string(text));
    }
    const CObj* HighlightedObject() override { return highlighted; }
    void ForgetHighlightedObject() override {
        // Cleared as well as noted, so that the objects get null from HighlightedObject() from
        // here on.
        highlighted = nullptr;
        Note("ForgetHighlightedObject");
    }
    void ForgetPointedAtMobile(const CMobile&) override {}
    void AddOverallLight(std::int32_t delta) override { Note("AddOverallLight " + std::to_string(delta)); }
    // Only counted; no line goes into calls, so a test has to look at lightListChanges.
    void LightListChanged() override { ++lightListChanges; }
    void RedrawRadar() override { Note("RedrawRadar"); }
    bool WalkPathTo(std::int32_t x, std::int32_t y, std::int32_t) override {
        Note("WalkPathTo " + std::to_string(x) + "," + std::to_string(y));
        // The answer is whatever the test put in pathFound, false by default. The third argument
        // is left out of the line.
        return pathFound;
    }
    void StopPathWalking() override { Note("StopPathWalking"); }
    void PlayIdleAction(CMobile& mobile) override { Note("PlayIdleAction " + Hex(mobile.Serial())); }
    void SendDoubleClick(std::uint32_t serial) override { Note("SendDoubleClick " + Hex(serial)); }
    void SendPickUp(std::uint32_t serial, std::uint16_t amount) override {
        Note("SendPickUp " + Hex(serial) + " " + std::to_string(amount));
    }
    void SendTradeCancel(std::uint32_t serial) override { Note("SendTradeCancel " + Hex(serial)); }
    void SendBulletinRequest(std::uint32_t board, std::uint32_t message) override {
        Note("SendBulletinRequest " + Hex(board) + " " + Hex(message));
    }
    void SendTargetedCommand(std::string_view word, std::uint32_t serial, std::int32_t kind) override {
        Note("SendTargetedCommand " + std::string(word) + " " + Hex(serial) + " " + std::to_string(kind));
    }

    // Compares whole lines, so "SendPickUp 40000001" does not match "SendPickUp 40000001 5". It
    // says nothing about order or repeats; for those a test reads calls directly.
    bool Called(const std::string& line) const {
        for (const auto& c : calls)
            if (c == line) return true;
        return false;
    }
    // Always eight upper-case digits, so serial 1 reads 00000001. Expected lines must be written
    // the same way.
    static std::string Hex(std::uint32_t v) {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }

    std::vector<std::string> calls;
    // Raised before it is returned, so the first reference handed out is 101.
    GumpRef next = 100;
    std::map<GumpRef, ObjectGumpKind> kinds;
    std::set<std::uint32_t> party;
    const CObj* highlighted = nullptr;
    GumpRef openGumpForObject = 0;
    bool stackGumpOpens = true;
    bool pathFound = false;
    int lightListChanges = 0;

private:
    void Note(std::string line) { calls.push_back(std::move(line)); }
};

// Tests act on the manager through Move and AddTo and then look at the objects, the world lists
// and the lines in services. Teardown checks that nothing they made is left alive.
class ObjectFixture : public DisplayFixture {
protected:
    void SetUp() override {
        DisplayFixture::SetUp();
        // Virtual, so that a derived fixture can add its own tiles. It runs before the object
        // manager starts and before any test code.
        WriteTileData();
        datagen::WriteSampleAnimData(m_install);
        MakeBuffer(640, 480);
        // The centre is the cell where MakePlayer puts the player, so the default cell of Move,
        // 33, 33, is one step away and in range.
        World().centerX = World().centerY = 32;
        World().roofCutZ = World().rawRoofZ = kNoRoofZ;
        ScrollDrawMap();
        // Set before the manager starts, so objects find the recorder in place from the first one
        // on.
        ServiceHub().world = &services;
        BuildBodyTypeTable();
        ClearObjLinkList();
        CObjectManager::startup();
        animCrap::startup();
        m_clock = plat::tickMs();
    }
    void TearDown() override {
        // The manager goes first because it releases the objects still there; only then do the
        // live counts below have to be zero. A count above zero means that a test or the code
        // under test lost an object.
        CObjectManager::shutdown();
        EXPECT_EQ(StaticObjectPool().Live(), 0);
        EXPECT_EQ(ItemObjectPool().Live(), 0);
        EXPECT_EQ(LiveMobileCount(), 0);
        FreeObjLinkList();
        animCrap::reset();
        TheObjectHooks() = ObjectHooks{};
        ClearBodyTypeTable();
        // Reset only after the manager has shut down, since objects may still call the services
        // while they are released. It must not stay set, because the recorder is a member and ends
        // with this fixture.
        ServiceHub().world = nullptr;
        DisplayFixture::TearDown();
    }

    // The sample tiles plus those a test adds.
    virtual void WriteTileData() {
        auto statics = datagen::SampleStaticTiles();
        statics.push_back({3834, 0x200000, 1, 0, 0, 0, 0, 0, 2, "spellbook"});
        statics.push_back({4006, 0x200000, 1, 0, 0, 0, 0, 0, 2, "tray"});
        statics.push_back({11000 & 0x3FFF, 0x200000, 1, 0, 0, 0, 0, 0, 0, "vendor list"});
        statics.push_back({7400, 0, 1, 0, 0, 0, 0, 0, 0, "flesh"});
        statics.push_back({4380, 0, 1, 0, 0, 0, 0, 0, 0, "blood"});
        datagen::WriteTileData(m_install, datagen::SampleLandTiles(), statics);
    }

    // The file manager forgets what it opened, so that a file a test removed or rewrote is
    // looked for afresh (a data file vanishing under an opened record ends the program).
    void ReopenFiles() {
        FileManager::shutdown();
        FileManager::startup();
    }

    // The player belongs to the object manager once it is made: tests do not delete it, and
    // shutdown has to bring the count of live mobiles to zero.
    CPlayerMobile* MakePlayer(std::uint32_t serial = 1, std::uint16_t body = 400) {
        auto* player = new CPlayerMobile(serial, body, 0);
        player->PlaceAt(32, 32, 0);
        return player;
    }

    static ObjectMoveRecord Record(std::uint32_t serial, std::uint16_t graphic, std::int16_t x,
                                   std::int16_t y, std::int8_t z = 0, std::uint8_t direction = 0,
                                   std::uint16_t amount = 1) {
        return {serial, graphic, 0, amount, x, y, z, direction, 0, 0};
    }
    // Sends the record through the manager and then looks the serial up. A serial already known
    // updates that object, so the pointer may be one the test already holds.
    CObj* Move(std::uint32_t serial, std::uint16_t graphic, std::int16_t x = 33, std::int16_t y = 33,
               std::int8_t z = 0, std::uint8_t direction = 0, std::uint16_t amount = 1) {
        CObjectManager::HandleMove(Record(serial, graphic, x, y, z, direction, amount));
        return CObjectManager::FindObj(serial);
    }
    // Works like Move for an object inside a container: x and y are places within it, and the
    // container is named by serial.
    CObj* AddTo(std::uint32_t serial, std::uint16_t graphic, std::uint32_t container, std::int16_t x = 0,
                std::int16_t y = 0, std::uint16_t amount = 1) {
        CObjectManager::HandleContainerAdd({serial, graphic, 0, amount, x, y, container, 0});
        return CObjectManager::FindObj(serial);
    }
    void ExpectListsSound() {
        const auto faults = velmor::harness::CheckObjectLists();
        // Shows only the first fault. The test for an empty list keeps front() from being called
        // on an empty vector, which is undefined.
        EXPECT_TRUE(faults.empty()) << (faults.empty() ? "" : faults.front());
    }

    RecordingWorldServices services;
    std::uint32_t m_clock = 0;
};
