// The world script of the test shard.
#include "support/testshard/WorldScript.h"

#include <algorithm>
#include <cstdio>

namespace testshard {
namespace {
// Builds the world a scripted server plays to a client and plays it on a connection. WorldScript
// and SampleWorld glue packets into one chunk per step and write down by hand what the client
// should hold afterwards; WorldScript also lists the answers expected. PlayWorld then walks the
// steps in order, sending a chunk, matching the answers one by one and handing over to a callback
// that can compare the state. The packets and the expected lists are separate literals, so a
// change to one needs the same change in the other.
constexpr std::uint32_t kItemPlain = 0x40000010;
constexpr std::uint32_t kItemFull = 0x40000011;
constexpr std::uint32_t kItemHued = 0x40000012;
constexpr std::uint32_t kCorpse = 0x40000020;
constexpr std::uint32_t kGuard = 0x00000200;
constexpr std::uint32_t kFriend = 0x00000201;
constexpr std::uint32_t kShirt = 0x40000031, kMount = 0x40000032, kHelm = 0x40000033;

void Append(Bytes& chunk, const Bytes& packet) {
    chunk.insert(chunk.end(), packet.begin(), packet.end());
}

// Sixteen characters are enough: the longest result is "0x" with eight digits and the closing
// zero, eleven in all.
std::string Hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%X", value);
    return text;
}

// The last list names the fields by offset and length. The id takes byte 0 and the fixed pattern
// bytes 1 to 4, so the type is at 5 and the serial at 6.
ExpectedPacket StatusRequest(std::uint8_t type, std::uint32_t serial) {
    return {"0x34 status request",
            Wire(0x34, false).u32(0xEDEDEDED).u8(type).u32(serial).done(),
            {{5, 1, "type"}, {6, 4, "serial"}}};
}

ExpectedPacket SingleClick(std::uint32_t serial) {
    return {"0x09 single click", Wire(0x09, false).u32(serial).done(), {{1, 4, "serial"}}};
}
}  // namespace

// The list is taken by value, so the sort leaves the caller's order alone and two lists compare
// equal whatever order they were gathered in. The guard's shirt gives "0x40000031 g5399 @0,0,0 h34
// on 0x200/5". The amount is not part of the text, so a difference in it does not show.
std::string DescribeObjects(std::vector<ExpectedObject> objects) {
    std::sort(objects.begin(), objects.end(),
              [](const auto& a, const auto& b) { return a.serial < b.serial; });
    std::string text;
    for (const ExpectedObject& o : objects) {
        text += Hex(o.serial) + " g" + std::to_string(o.graphic) + " @" + std::to_string(o.x) + "," +
                std::to_string(o.y) + "," + std::to_string(o.z) + " h" + std::to_string(o.hue);
        if (o.wearer != 0) text += " on " + Hex(o.wearer) + "/" + std::to_string(o.layer);
        // Zero is printed as "n0"; only a negative value, the default for items, leaves the part
        // out.
        if (o.notoriety >= 0) text += " n" + std::to_string(o.notoriety);
        text += "\n";
    }
    return text;
}

// Each later step starts as a copy of the one before, so its objects and player place carry over
// and only the differences are written. Reordering the steps would therefore change what each one
// expects.
std::vector<WorldStep> WorldScript(const WorldScriptOptions& options) {
    std::vector<WorldStep> steps;

    // 1. The login confirmation, world entry and the world.
    WorldStep enter;
    enter.name = "enter the world";
    LoginConfirm confirm;
    confirm.serial = kWorldPlayer;
    confirm.place = {kWorldX, kWorldY, 0, 2};
    Append(enter.packets, LoginConfirmPacket(confirm));
    enter.packets.push_back(0x55);
    Append(enter.packets, GlobalLightPacket(5));
    Append(enter.packets, SeasonPacket(1, 0));
    Append(enter.packets, FeaturesPacket(1));
    // No optional field is switched on here, and the expected hue is 0.
    Append(enter.packets,
           WorldItemPacket({.serial = kItemPlain, .graphic = 0x0EED, .place = {1001, 1000, 0, 0}}));
    // The form with all the optional fields at once. The increment of 1 leaves no mark on the
    // expected graphic, which stays 0x0EEE in the list below.
    Append(enter.packets, WorldItemPacket({.serial = kItemFull,
                                           .graphic = 0x0EEE,
                                           .increment = 1,
                                           .amount = 250,
                                           .place = {1002, 1001, 3, 4},
                                           .hue = 0x0021,
                                           .flags = 0x20,
                                           .withIncrement = true,
                                           .withAmount = true,
                                           .withDirection = true,
                                           .withHue = true,
                                           .withFlags = true}));
    // The height is negative, so a client that loses the sign ends up with a different z than the
    // -2 expected below.
    Append(
        enter.packets,
        WorldItemPacket(
            {.serial = kItemHued, .graphic = 0x0EEF, .place = {999, 998, -2, 0}, .hue = 7, .withHue = true}));
    Append(enter.packets,
           MobileIncomingPacket({.serial = kGuard, .body = 401, .place = {1003, 1000, 0, 4}, .notoriety = 3},
                                {{kShirt, 0x1517, 5, 0x0022}, {kMount, 0x3EA0, 25, 0}}));
    Append(enter.packets,
           MobileIncomingPacket({.serial = kFriend, .body = 400, .place = {1000, 1003, 0, 0}, .notoriety = 1},
                                {}));
    Append(enter.packets, WorldItemPacket({.serial = kCorpse, .graphic = 8198, .place = {1004, 1004, 0, 0}}));
    // This names the shirt that the guard already wears. The expected list still has it on the
    // guard, so the packet must not move it to the corpse.
    Append(enter.packets, CorpseEquipmentPacket(kCorpse, {{5, kShirt}}));
    Append(enter.packets, MobileStatusPacket({.serial = kWorldPlayer,
                                              .name = "Tester",
                                              .hits = 50,
                                              .maxHits = 50,
                                              .strength = 45,
                                              .dexterity = 35,
                                              .intelligence = 25}));
    Append(enter.packets, MobileAttributesPacket(kGuard, 80, 70, 10, 10, 60, 60));
    enter.packets.insert(enter.packets.end(), {0x5B, 12, 0, 0});  // game time: the 0x55 is not last
    // The answers are compared in order, so this optional one has to be added before the others.
    if (options.messenger)
        enter.answers.push_back({"0xBB messenger id",
                                 Wire(0xBB, false).u32(kWorldPlayer).u32(kWorldPlayer).done(),
                                 {{1, 4, "serial"}, {5, 4, "serial"}}});
    enter.answers.push_back(StatusRequest(5, kWorldPlayer));
    // The version has five characters and fills six bytes, the last one a zero. It starts at
    // offset 3, after the id and the two length bytes.
    enter.answers.push_back(
        {"0xBD client version", Wire(0xBD, true).text("2.0.9", 6).done(), {{3, 6, "version"}}});
    enter.answers.push_back({"0xBF 5 window size",
                             Wire(0xBF, true).u16(5).u32(640).u32(480).done(),
                             {{5, 4, "width"}, {9, 4, "height"}}});
    // The code starts at offset 5, after id, length and the two-byte 11. PlayWorld looks at that
    // byte to tell whether a language was given.
    enter.answers.push_back({"0xBF 11 language",
                             Wire(0xBF, true).u16(11).text(options.languageCode, 3).done(),
                             {{5, 3, "language"}}});
    // One click is expected for each of the two mobiles sent above, in the order they were sent.
    enter.answers.push_back(SingleClick(kGuard));
    enter.answers.push_back(SingleClick(kFriend));
    // The values follow the field order of ExpectedObject: serial, graphic, x, y, z, hue, wearer,
    // layer, notoriety. Worn items have a zero place and name their wearer instead; the player is
    // left out.
    enter.objects = {
        {kItemPlain, 0x0EED, 1001, 1000, 0, 0},   {kItemFull, 0x0EEE, 1002, 1001, 3, 0x21},
        {kItemHued, 0x0EEF, 999, 998, -2, 7},     {kCorpse, 8198, 1004, 1004, 0, 0},
        {kGuard, 401, 1003, 1000, 0, 0, 0, 0, 3}, {kShirt, 0x1517, 0, 0, 0, 0x22, kGuard, 5},
        {kMount, 0x3EA0, 0, 0, 0, 0, kGuard, 25}, {kFriend, 400, 1000, 1003, 0, 0, 0, 0, 1},
    };
    enter.playerX = kWorldX;
    enter.playerY = kWorldY;
    enter.playerDirection = 2;
    steps.push_back(enter);

    // 2. Moves and changes.
    WorldStep change = enter;
    change.name = "move and change";
    // Objects and player place stay as copied, but the old packets and answers must go, or the
    // world would be entered twice. No answers are added, so this step expects none.
    change.packets.clear();
    change.answers.clear();
    Append(change.packets,
           MobileMovingPacket({.serial = kGuard, .body = 401, .place = {1003, 1001, 0, 4}, .notoriety = 6}));
    // The serial is already known, so the item has to be moved from 1001,1000,0 to 1001,999,5 and
    // not listed a second time.
    Append(change.packets,
           WorldItemPacket({.serial = kItemPlain, .graphic = 0x0EED, .place = {1001, 999, 5, 0}}));
    Append(change.packets, WornItemPacket({kHelm, 0x1408, 6, 0x0033}, kGuard));
    Append(change.packets,
           PlayerUpdatePacket({.serial = kWorldPlayer, .body = 400, .place = {1001, 1001, 0, 3}}, 0));
    // ExpectedObject has no field for these values, so the three packets leave no trace in the
    // expected list.
    Append(change.packets, PoolPacket(0xA1, kGuard, 80, 40));
    Append(change.packets, PoolPacket(0xA2, kGuard, 20, 15));
    Append(change.packets, PoolPacket(0xA3, kGuard, 60, 30));
    // The guard's y stays 1000 although the packet above says 1001, and the third step inherits
    // that value.
    for (ExpectedObject& o : change.objects) {
        if (o.serial == kGuard) o.notoriety = 6;  // its step is queued; the place follows with the world step
        if (o.serial == kItemPlain) o.x = 1001, o.y = 999, o.z = 5;
    }
    change.objects.push_back({kHelm, 0x1408, 0, 0, 0, 0x33, kGuard, 6});
    change.playerX = 1001;
    change.playerY = 1001;
    change.playerDirection = 3;
    steps.push_back(change);

    // 3. A party, then deletions and the walk answers inside a group.
    WorldStep remove = change;
    remove.name = "delete inside a group";
    remove.packets.clear();
    remove.answers.clear();
    Append(remove.packets,
           Wire(0xBF, true).u16(6).u8(1).u8(2).u32(kWorldPlayer).u32(kFriend).done());  // the party list
    // The deletions and both walk answers lie between this opening packet and the closing one
    // below.
    Append(remove.packets, GroupPacket(true));
    Append(remove.packets, DeleteObjectPacket(kItemFull));
    Append(remove.packets, DeleteObjectPacket(kFriend));
    Append(remove.packets, DeleteObjectPacket(kCorpse));
    Append(remove.packets, MoveAckPacket(1, 1));
    // The place equals the one the player already has; only the direction changes, from 3 to 5.
    Append(remove.packets, MoveRejectPacket(2, {1001, 1001, 0, 5}));
    Append(remove.packets, GroupPacket(false));
    // These follow from the party list: one request for each of its two members, with type 4 where
    // entering the world used 5.
    remove.answers.push_back(StatusRequest(4, kWorldPlayer));
    remove.answers.push_back(StatusRequest(4, kFriend));
    // The friend is deleted by packet too but stays in the expected list, because the party list
    // sent earlier made it a member. Only the full item and the corpse go.
    std::erase_if(remove.objects,
                  [](const ExpectedObject& o) { return o.serial == kItemFull || o.serial == kCorpse; });
    remove.playerDirection = 5;
    steps.push_back(remove);
    return steps;
}

WorldStep SampleWorld(const std::string& name) {
    WorldStep enter;
    enter.name = "enter the sample world";
    LoginConfirm confirm;
    confirm.serial = kWorldPlayer;
    confirm.place = {kSampleWorldX, kSampleWorldY, 0, 2};
    Append(enter.packets, LoginConfirmPacket(confirm));
    enter.packets.push_back(0x55);
    Append(enter.packets, GlobalLightPacket(0));
    Append(enter.packets, SeasonPacket(1, 0));
    Append(enter.packets, FeaturesPacket(1));
    // Offsets count from the player's place: at(-2, 3) gives 118,123. The sum is an int, so the
    // casts are needed to put it into the 16-bit fields inside braces.
    const auto at = [](std::int32_t dx, std::int32_t dy) {
        return Place{static_cast<std::uint16_t>(kSampleWorldX + dx),
                     static_cast<std::uint16_t>(kSampleWorldY + dy), 0, 0};
    };
    constexpr std::uint16_t kLeaves = 2, kCorpseGraphic = 8198;  // leaves: art, stackable, light
    Append(enter.packets, WorldItemPacket({.serial = kSampleLeaves,
                                           .graphic = kLeaves,
                                           .amount = 5,
                                           .place = at(2, -1),
                                           .withAmount = true}));
    // Two bodies on one spot: a double click opens both.
    for (const std::uint32_t corpse : {kSampleCorpseA, kSampleCorpseB})
        Append(enter.packets, WorldItemPacket({.serial = corpse,
                                               .graphic = kCorpseGraphic,
                                               .amount = 400,
                                               .place = at(3, 2),
                                               .withAmount = true}));
    // The worn item's serial is a bare number here and again in the list below; both have to
    // match.
    Append(enter.packets,
           MobileIncomingPacket({.serial = kSampleGuard, .body = 401, .place = at(4, 0), .notoriety = 1},
                                {{0x40000110, 7933, 5, 0}}));
    Append(enter.packets,
           MobileIncomingPacket({.serial = kSampleWanderer, .body = 400, .place = at(-2, 3), .notoriety = 3},
                                {}));
    Append(enter.packets, MobileStatusPacket({.serial = kWorldPlayer,
                                              .name = name,
                                              .hits = 50,
                                              .maxHits = 50,
                                              .strength = 45,
                                              .dexterity = 35,
                                              .intelligence = 25}));
    enter.packets.insert(enter.packets.end(), {0x5B, 12, 0, 0});  // game time
    // The amount is the tenth field, so the leaves and corpses must spell out the defaults before
    // it, down to the notoriety of -1.
    enter.objects = {
        {kSampleLeaves, kLeaves, kSampleWorldX + 2, kSampleWorldY - 1, 0, 0, 0, 0, -1, 5},
        {kSampleCorpseA, kCorpseGraphic, kSampleWorldX + 3, kSampleWorldY + 2, 0, 0, 0, 0, -1, 400},
        {kSampleCorpseB, kCorpseGraphic, kSampleWorldX + 3, kSampleWorldY + 2, 0, 0, 0, 0, -1, 400},
        {kSampleGuard, 401, kSampleWorldX + 4, kSampleWorldY, 0, 0, 0, 0, 1},
        {0x40000110, 7933, 0, 0, 0, 0, kSampleGuard, 5},
        {kSampleWanderer, 400, kSampleWorldX - 2, kSampleWorldY + 3, 0, 0, 0, 0, 3},
    };
    enter.playerX = kSampleWorldX;
    enter.playerY = kSampleWorldY;
    enter.playerDirection = 2;
    return enter;
}

// Stops at the first failure and returns it; an empty list succeeds. Without expectAnswers the
// steps go out back to back, nothing is read and afterStep is not called.
velmor::Status PlayWorld(ShardPeer& game, const std::vector<WorldStep>& steps, bool expectAnswers,
                         int timeoutMs, const std::function<velmor::Status(std::size_t step)>& afterStep) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const WorldStep& step = steps[i];
        TRY(game.Send(step.packets));
        if (!expectAnswers) continue;
        // The test below goes by the answer's name, so its text must stay the same as the one
        // WorldScript gives.
        for (const ExpectedPacket& answer : step.answers) {
            // Without a language code only the id of 0xBF 11 is known.
            if (answer.name == "0xBF 11 language" && answer.bytes[5] == 0) {
                // The packet still has to be read here, or the next expected answer would be
                // compared with it.
                TRY(game.Expect(0xBF, timeoutMs));
                continue;
            }
            // A span of one keeps the answers apart, so the id-only case can sit between exact
            // ones. The step's name goes in front of the message to show where the script failed.
            auto status = game.ExpectPackets(std::span(&answer, 1), timeoutMs);
            if (!status) return velmor::MakeError(step.name + ": " + status.error().message);
        }
        if (afterStep) TRY(afterStep(i));
    }
    return {};
}

}  // namespace testshard
