// The help queue's packets. They come from any shard connection: the queue is global, and a
// call made on another shard the client is connected to takes the staff member there.
#include "shared/base/handlers/HelpQueueHandlers.h"

#include <string>

#include "shared/base/chat/Speech.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/login/ShardSwitch.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/world/WorldServices.h"

namespace {
constexpr std::int16_t kQueueHue = 33, kQueueFont = 3;
// The base point of the teleport command; a random offset drawn with kTeleportSpread is added to x
// and y separately.
constexpr std::uint32_t kTeleportX = 6000, kTeleportY = 2000;
constexpr int kTeleportSpread = 15;

void QueueMessage(const std::string& text) {
    WorldSide().SystemMessage(text, kQueueHue, kQueueFont);
}

// A name of `count` bytes from the packet, kept up to its first NUL and at most `max` bytes.
velmor::Result<std::string> ReadName(velmor::ByteReader& body, std::size_t count, std::size_t max,
                                     const char* field) {
    // All `count` bytes are taken from the packet even when fewer are kept, so the next field
    // starts in the right place. With `count` 6 and `max` 4, "Harbor" becomes "Harb" and the
    // reader still moves 6 bytes.
    const auto bytes = body.readBytes(count);
    if (!bytes) return velmor::MakeError(std::string(field) + " runs past the packet's end");
    std::string name;
    for (std::uint8_t b : *bytes) {
        if (b == 0 || name.size() == max) break;
        name.push_back(static_cast<char>(b));
    }
    return name;
}

// Folds only the letters A to Z; all other bytes must match exactly, whatever the locale. Names of
// different length never match.
bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (fold(a[i]) != fold(b[i])) return false;
    }
    return true;
}
}  // namespace

velmor::Status HandleGlobalQueueCountPacket(PacketContext&, velmor::ByteReader body) {
    TRY(body.skip(2));
    const std::uint32_t count = TRY(body.readU32BE());
    if (count == 0)
        QueueMessage("There are currently 0 calls in the global queue that you can answer.");
    else if (count == 1)
        QueueMessage("There is currently 1 call in the global queue that you can answer.");
    else
        QueueMessage("There are currently " + std::to_string(count) +
                     " calls in the global queue that you can answer.");
    return {};
}

// The caller reads the call's id first, because the id for an empty queue ends the packet's useful
// part. The fields here have no markers, so the order of the reads is the format: moving one
// shifts everything behind it.
velmor::Result<QueueCall> ReadQueueCall(std::uint32_t callId, velmor::ByteReader& body) {
    QueueCall call;
    call.callId = callId;
    call.callerNumber = TRY(body.readU32BE());
    call.customerNumber = TRY(body.readU32BE());
    call.customerSerial = TRY(body.readU32BE());
    const std::uint8_t nameLength = TRY(body.readU8());
    call.customerName = TRY(ReadName(body, nameLength, kQueueNameMax, "the customer's name"));
    call.extraValue = TRY(body.readU16BE());
    const std::uint8_t shardLength = TRY(body.readU8());
    call.callShard = TRY(ReadName(body, shardLength, kQueueShardMax, "the shard's name"));
    call.callSeconds = TRY(body.readU32BE());
    call.callMap = TRY(body.readU16BE());
    call.x = TRY(body.readU32BE());
    call.y = TRY(body.readU32BE());
    call.z = TRY(body.readI32BE());
    call.volume = TRY(body.readU32BE());
    call.rank = TRY(body.readU32BE());
    call.spareValue = TRY(body.readU32BE());
    call.callType = TRY(body.readU32BE());
    call.anyShard = TRY(body.readI8());
    // A field of fixed size: count and limit are equal, so only a zero byte can shorten the tag.
    call.tag = TRY(ReadName(body, kQueueTagSize, kQueueTagSize, "the tag"));
    const std::uint16_t units = TRY(body.readU16BE());
    // Each unit takes 2 bytes, so 100 units need 200 left. Checking first refuses a bad length
    // before any text is collected.
    if (body.remaining() < std::size_t{units} * 2)
        return velmor::MakeError("the call's text of " + std::to_string(units) +
                                 " units runs past the packet's end");
    for (std::uint16_t i = 0; i < units; ++i) {
        // The text's units come low byte first, unlike the numbers before them. Stopping at the
        // zero leaves the rest unread, which is harmless as long as the text stays the last field.
        const std::uint16_t unit = TRY(body.readU16LE());
        if (unit == 0) break;  // the text ends at its first NUL
        call.callText.push_back(static_cast<char16_t>(unit));
    }
    return call;
}

velmor::Status HandleGlobalQueueEntryPacket(PacketContext& context, velmor::ByteReader body) {
    TRY(body.skip(4));
    const std::uint32_t callId = TRY(body.readU32BE());
    if (callId == kQueueNoCall) {
        QueueMessage("There is nothing in the queue available to you at this time.");
        return {};
    }
    QueueCall call = TRY(ReadQueueCall(callId, body));
    // The call belongs elsewhere only if anyShard is 0 and its shard's name differs from that of
    // the connection the packet came in on. Any other anyShard value keeps the staff member here.
    const bool elsewhere = call.anyShard == 0 && !SameNameNoCase(call.callShard, context.record.name);
    // The shard and customer are copied out before the call is moved into ShowQueueCall, since its
    // strings cannot be relied on afterwards.
    const std::string shard = call.callShard;
    const std::uint32_t customer = call.customerSerial;
    ShowQueueCall(std::move(call));
    if (!elsewhere) {
        // On this shard no teleport is needed; the customer's serial is stored for highlighting.
        queueHighlightSerial = customer;
        return {};
    }
    // The state is saved before the teleport command goes out, and also when the search below
    // finds no matching shard.
    SaveShardState();
    for (const auto& record : Connections::List()) {
        // The first connected shard with the call's name ends the search, so one command at most
        // is sent. With offsets 7 and 12 it reads "=tp (6007 2012) f".
        if (!SameNameNoCase(record->name, shard)) continue;
        const std::uint32_t x = kTeleportX + static_cast<std::uint32_t>(RandomInt(kTeleportSpread));
        const std::uint32_t y = kTeleportY + static_cast<std::uint32_t>(RandomInt(kTeleportSpread));
        SendAsciiSpeech("=tp (" + std::to_string(x) + " " + std::to_string(y) + ") f", 0);
        return {};
    }
    // The call is already on display by now; only the move to its shard is not made.
    QueueMessage("You are not connected to " + shard + "!");
    return {};
}
