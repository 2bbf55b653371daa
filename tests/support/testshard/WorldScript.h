// The world the test shard plays after a login: the login confirmation and world entry, a world
// of items in every flag form, mobiles with worn items, a corpse and a party member; then moves,
// changes and deletions, some of them inside a group. Each step names what the client must
// answer and what its object lists must hold afterwards.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "support/testshard/TestShard.h"
#include "support/testshard/WorldPackets.h"

namespace testshard {

// One object as the client must hold it: its serial, graphic, place and hue, the wearer and
// layer of a worn item (0 when on the ground), and a mobile's notoriety (-1 for items).
struct ExpectedObject {
    std::uint32_t serial = 0;
    std::uint16_t graphic = 0;
    std::int16_t x = 0, y = 0, z = 0;
    std::uint16_t hue = 0;
    std::uint32_t wearer = 0;
    std::int32_t layer = 0;
    std::int32_t notoriety = -1;
    std::uint16_t amount = 1;  // a corpse's is its body
};
// "0x40000010 g3821 @1001,1000,0 h0" (+ " on 0x200/5", + " n3"), one per object, in serial order.
std::string DescribeObjects(std::vector<ExpectedObject> objects);

struct WorldStep {
    std::string name;
    Bytes packets;                        // sent in one chunk
    std::vector<ExpectedPacket> answers;  // the client's packets, byte for byte, in order
    std::vector<ExpectedObject> objects;  // every object but the player afterwards
    std::int16_t playerX = 0, playerY = 0;
    std::uint8_t playerDirection = 0;
};

struct WorldScriptOptions {
    bool messenger = true;     // the client's "EnableMessenger": 0xBB comes first
    std::string languageCode;  // the client's three letters; empty: 0xBF 11 is checked by id
    // Off, the steps are sent one after the other and the client's answers are left to whoever
    // reads the connection next (a person's client, whose settings the shard does not know).
    bool expectAnswers = true;
};

std::vector<WorldStep> WorldScript(const WorldScriptOptions& options);

// The world a person (or `velmor --auto-login`) logs in to: the player, named `name`, at the
// crossing of the sample install's generated scene, with a movable pile of leaves, a stack of
// two corpses on one spot and two mobiles near by. One step; its answers are not checked.
constexpr std::uint16_t kSampleWorldX = 120, kSampleWorldY = 120;
constexpr std::uint32_t kSampleLeaves = 0x40000100;
constexpr std::uint32_t kSampleCorpseA = 0x40000101, kSampleCorpseB = 0x40000102;
constexpr std::uint32_t kSampleGuard = 0x00000300, kSampleWanderer = 0x00000301;
WorldStep SampleWorld(const std::string& name);

// Plays the steps on the game connection: sends each, expects its answers, then calls
// `afterStep` (the test compares the client's world there) before the next.
velmor::Status PlayWorld(ShardPeer& game, const std::vector<WorldStep>& steps, bool expectAnswers,
                         int timeoutMs,
                         const std::function<velmor::Status(std::size_t step)>& afterStep = {});

}  // namespace testshard
