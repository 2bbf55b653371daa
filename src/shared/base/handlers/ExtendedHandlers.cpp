// The extended commands the server sends (0xBF) and the party commands among them.
#include "shared/base/handlers/ExtendedHandlers.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/chat/MessengerService.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/net/ExtendedPackets.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WorldActionPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/MapService.h"
#include "shared/base/world/ObjectService.h"

namespace {
constexpr std::size_t kWalkKeys = 5;
constexpr std::size_t kHelpTextField = 32;
constexpr std::size_t kMaxPartyText = 2048;
constexpr std::uint8_t kPartyMessageFont = 3;
constexpr std::uint32_t kEndOfList = 0xFFFFFFFF;
constexpr std::uint32_t kCustomText = 0xFFFFFFFD;
constexpr std::uint32_t kHiddenEnd = 0xFFFFFFFC;
constexpr char kNotOnline[] = "<Not Online>";

bool OnMainConnection(const PacketContext& context) {
    return context.mainConnection.get() == &context.connection;
}

// The player's serial: the one of the main connection's record.
std::uint32_t PlayerSerial(const PacketContext& context) {
    if (const ShardConnection* main = Connections::Find(context.mainConnection.get()))
        return main->playerSerial;
    return context.record.playerSerial;
}

std::u16string Widen(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (char c : text) wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return wide;
}

// A sub-command's fault, named so the dropped packet's log line says which one it was.
template <typename T>
velmor::Result<T> Named(const char* what, velmor::Result<T> result) {
    if (result) return result;
    return velmor::MakeError(std::string(what) + ": " + result.error().message);
}

// An 8-bit text in a field of `width` bytes, cut at its zero and at the packet's end. Tells
// whether the text had its terminator.
std::string FieldText(velmor::ByteReader& body, std::size_t width, bool& terminated) {
    const std::span<const std::uint8_t> field = body.readBytes(std::min(width, body.remaining())).value();
    const auto zero = std::find(field.begin(), field.end(), 0);
    terminated = zero != field.end();
    return std::string(field.begin(), zero);
}

// A text of 16-bit characters, high byte first, up to its zero unit or the packet's end
// (an odd last byte is no character); at most `limit` characters are kept.
std::u16string WideText(velmor::ByteReader& body, std::size_t limit, bool& terminated) {
    std::u16string text;
    terminated = false;
    while (body.remaining() >= 2) {
        const char16_t unit = body.readU16BE().value();
        if (unit == 0) {
            terminated = true;
            break;
        }
        if (text.size() < limit) text.push_back(unit);
    }
    return text;
}

void SendStatusRequest(PacketContext& context, std::uint32_t serial) {
    if (context.mainConnection)
        context.mainConnection->Send(BuildStatusRequestPacket(StatusRequestType::Status, serial));
}

void SetLeader(bool leader) {
    Party().isLeader = leader;
    GameWindows().SetManifestLeaderButtons(leader);
}

// The serials of a party list: the count's first kMaxMembers, all read before anything
// changes; the rest of a longer list is not read.
velmor::Result<std::vector<std::uint32_t>> ReadMembers(velmor::ByteReader& body, std::uint8_t count) {
    if (count > CParty::kMaxMembers)
        QZReport::warning("HandlePartyPacket: a party list of %u members; the first %zu are kept.\n", count,
                          CParty::kMaxMembers);
    std::vector<std::uint32_t> members(std::min<std::size_t>(count, CParty::kMaxMembers));
    for (std::uint32_t& serial : members) serial = TRY(body.readU32BE());
    return members;
}

// 1  count u8 | count x member u32
velmor::Status HandleMemberList(PacketContext& context, velmor::ByteReader& body) {
    const std::uint8_t count = TRY(body.readU8());
    const std::vector<std::uint32_t> members = TRY(ReadMembers(body, count));
    CParty& party = Party();
    party.Clear();
    const BarSize bar = GameWindows().StatusBarSize();
    for (std::size_t i = 0; i < members.size(); ++i) {
        const std::uint32_t serial = members[i];
        party.SetMember(i, serial);
        if (GameWindows().HasStatusBar(serial)) {
            GameWindows().AddPartyButtons(serial);
        } else if (Objects().ObjectExists(serial)) {
            // Two columns of five bars.
            const auto row = static_cast<std::int32_t>(i % 5);
            const std::int32_t x = i < 5 ? 0 : bar.width;
            GameWindows().OpenPartyStatusBar(serial, x, row * bar.height);
        } else {
            party.SetName(i, kNotOnline);
        }
        SendStatusRequest(context, serial);
    }
    SetLeader(party.slots[0].serial != 0 && party.slots[0].serial == PlayerSerial(context));
    return {};
}

// 2  count u8 | removed u32 | count x remaining member u32
velmor::Status HandleMemberRemoved(PacketContext& context, velmor::ByteReader& body) {
    const std::uint8_t count = TRY(body.readU8());
    const std::uint32_t removed = TRY(body.readU32BE());
    const std::vector<std::uint32_t> members = TRY(ReadMembers(body, count));
    CParty& party = Party();
    const std::uint32_t player = PlayerSerial(context);
    const bool partyGoesOn = removed != party.slots[0].serial && removed != player;
    party.Clear();
    if (partyGoesOn) {
        GameWindows().CloseStatusBar(removed);
        for (std::size_t i = 0; i < members.size(); ++i) {
            party.SetMember(i, members[i]);
            SendStatusRequest(context, members[i]);
        }
        SetLeader(party.slots[0].serial != 0 && party.slots[0].serial == player);
    } else {
        // The leader or the player left: the party is gone for this client, who may now
        // gather a party of its own.
        for (std::uint32_t serial : members) GameWindows().CloseStatusBar(serial);
        SetLeader(true);
    }
    return {};
}

// 3, 4, 5  sender u32 | text, 16-bit characters high byte first, 16-bit zero
velmor::Status HandlePartyMessage(velmor::ByteReader& body) {
    const std::uint32_t sender = TRY(body.readU32BE());
    bool terminated = false;
    const std::u16string text = WideText(body, kMaxPartyText, terminated);
    if (!terminated)
        QZReport::warning(
            "HandlePartyPacket: a party message without its terminator, cut at the packet end.\n");
    std::u16string line;
    // A sender outside the party shows an empty line.
    if (const int slot = Party().SlotOf(sender); slot >= 0)
        line = u"[" + Widen(Party().slots[static_cast<std::size_t>(slot)].name) + u"]: " + text;
    GameWindows().AddPartyChatMessage(line);
    GameWindows().ShowUnicodeBark(line, static_cast<std::uint16_t>(Config().partyMessageColor),
                                  kPartyMessageFont);
    return {};
}

// 1  five walk keys u32
velmor::Status HandleWalkKeys(PacketContext& context, velmor::ByteReader& body) {
    std::array<std::uint32_t, kWalkKeys> keys{};
    for (std::uint32_t& key : keys) key = TRY(body.readU32BE());
    if (OnMainConnection(context) && Objects().SetPlayerWalkKey(0, keys[0])) {
        for (std::size_t slot = 1; slot < kWalkKeys; ++slot) Objects().SetPlayerWalkKey(slot, keys[slot]);
        return {};
    }
    // No player yet, or another shard's connection: the record keeps them.
    context.record.walkKeys = keys;
    return {};
}

// 2  walk key u32
velmor::Status HandleAddWalkKey(PacketContext& context, velmor::ByteReader& body) {
    const std::uint32_t key = TRY(body.readU32BE());
    if (!OnMainConnection(context) || Objects().AddPlayerWalkKey(key)) return {};
    auto& slots = context.record.walkKeys;
    if (auto empty = std::find(slots.begin(), slots.end(), 0u); empty != slots.end()) *empty = key;
    return {};
}

// 3  address[32] | name[32] | third[32] | fourth[32], each zero-terminated in its field
velmor::Status HandleHelpMail(velmor::ByteReader& body) {
    std::array<std::string, 4> texts;
    bool allTerminated = true;
    for (std::string& text : texts) {
        bool terminated = false;
        text = FieldText(body, kHelpTextField, terminated);
        allTerminated = allTerminated && terminated;
    }
    if (!allTerminated)
        QZReport::warning(
            "HandleExtendedPacket: help mail texts without their terminator, cut at their field.\n");
    // No window flag: the mail goes out on the staff-chat connection without a window, and
    // only while that connection is up.
    MessengerMail mail;
    mail.address = Widen(texts[0]);
    mail.name = Widen(texts[1]);
    mail.third = Widen(texts[2]);
    mail.fourth = Widen(texts[3]);
    mail.title = u"Help Email";
    mail.senderId = mail.address;
    Messenger().SendMessengerMail(mail);
    return {};
}

// 4  gump id u32 | button u32
velmor::Status HandleCloseGenericGumps(velmor::ByteReader& body) {
    const std::uint32_t gumpId = TRY(body.readU32BE());
    const std::uint32_t button = TRY(body.readU32BE());
    Gumps().CloseGenericGumps(gumpId, button);
    return {};
}

// 8  map u8
velmor::Status HandleSetMap(PacketContext& context, velmor::ByteReader& body) {
    const std::uint8_t map = TRY(body.readU8());
    context.record.mapNumber = map;
    // Another shard's map waits in its record until that connection becomes the main one.
    if (OnMainConnection(context)) Maps().SetMap(map);
    return {};
}

// 16  serial u32 | text number u32 | entries, each from a u32 v:
//     -1 end | -3 length u16, text | -4 hidden, end | else text number v, value u16
velmor::Status HandleObjectProperties(velmor::ByteReader& body) {
    ItemProperties popup;
    popup.serial = TRY(body.readU32BE());
    popup.textNumber = TRY(body.readU32BE());
    for (bool ended = false; !ended;) {
        if (body.atEnd()) return velmor::MakeError("property list without its end");
        const std::uint32_t entry = TRY(body.readU32BE());
        if (entry == kEndOfList) {
            ended = true;
        } else if (entry == kCustomText) {
            const std::uint16_t length = TRY(body.readU16BE());
            const auto bytes = TRY(body.readBytes(length));
            const auto zero = std::find(bytes.begin(), bytes.end(), 0);
            popup.customText = std::string(bytes.begin(), zero);
        } else if (entry == kHiddenEnd) {
            popup.visible = false;
            ended = true;
        } else {
            const std::uint16_t value = TRY(body.readU16BE());
            if (popup.properties.size() < ItemProperties::kMaxProperties)
                popup.properties.push_back(ItemProperty{entry, value});
        }
    }
    // The list of an object the client does not know is read and dropped.
    if (Objects().ObjectExists(popup.serial)) GameWindows().ShowItemProperties(popup);
    return {};
}
}  // namespace

velmor::Status HandleExtendedPacket(PacketContext& context, velmor::ByteReader body) {
    const std::uint16_t command = TRY(Named("sub-command", body.readU16BE()));
    switch (static_cast<ExtendedCommand>(command)) {
        case ExtendedCommand::WalkKeys:
            return Named("sub-command 1 (walk keys)", HandleWalkKeys(context, body));
        case ExtendedCommand::AddWalkKey:
            return Named("sub-command 2 (walk key)", HandleAddWalkKey(context, body));
        case ExtendedCommand::HelpMail:
            return Named("sub-command 3 (help mail)", HandleHelpMail(body));
        case ExtendedCommand::CloseGenericGump:
            return Named("sub-command 4 (close gumps)", HandleCloseGenericGumps(body));
        case ExtendedCommand::Party:
            return HandlePartyPacket(context, body);
        case ExtendedCommand::SetMap:
            return Named("sub-command 8 (map)", HandleSetMap(context, body));
        case ExtendedCommand::ObjectProperties:
            return Named("sub-command 16 (object properties)", HandleObjectProperties(body));
        default:
            return {};
    }
}

velmor::Status HandlePartyPacket(PacketContext& context, velmor::ByteReader body) {
    const std::uint8_t command = TRY(Named("sub-command 6 (party)", body.readU8()));
    switch (static_cast<PartyCommand>(command)) {
        case PartyCommand::AddMember:
            return Named("party command 1 (members)", HandleMemberList(context, body));
        case PartyCommand::RemoveMember:
            return Named("party command 2 (member removed)", HandleMemberRemoved(context, body));
        case PartyCommand::PrivateMessage:
        case PartyCommand::Message:
        case PartyCommand::MessageToAll:
            return Named("party message", HandlePartyMessage(body));
        case PartyCommand::Invitation: {
            const std::uint32_t leader = TRY(Named("party command 7 (invitation)", body.readU32BE()));
            Party().invitingLeader = leader;
            Party().invitationPending = true;
            return {};
        }
        default:
            return {};
    }
}
