// The packet table (id to total length) and the packet layer's start-up.
#include "shared/base/net/PacketTable.h"

#include "shared/base/foundation/QZReport.h"

namespace {
// Fixes the total length and name of every known packet id at compile time. The rows in kTable are
// the single source: two static_asserts check their order and lengths, then PacketTable copies
// them and PacketLengths spreads the lengths over all 256 byte values. Code that has an id can
// therefore index either array directly, PacketTable only after a range check. This constant keeps
// the rows short and marks an id whose packets have no fixed length.
constexpr std::uint16_t V = kPacketVariable;

// Rows in id order; the name is the enum's own, so a log line says what the enum says.
#define Row(name, length)             \
    PacketRecord {                    \
        PacketId::name, length, #name \
    }
// A fixed length counts the whole packet, id byte included: AccountLogin is 1 + 30 + 30 + 1 = 62.
// A packet builder and its row must change together. The position of a row is its id, so a new id
// goes at the end, after LocalizedAffix at 0xCC, with its enum value and kPacketIdCount changed to
// match.
constexpr std::array<PacketRecord, kPacketIdCount> kTable = {{
    Row(CreateCharacter, 104),
    Row(Disconnect, 5),
    Row(WalkRequest, 7),
    Row(Unnamed03, V),
    Row(Unnamed04, 2),
    Row(AttackRequest, 5),
    Row(DoubleClick, 5),
    Row(PickUpItem, 7),
    Row(DropItem, 14),
    Row(SingleClick, 5),
    Row(Unnamed0A, 11),
    Row(Unnamed0B, 266),
    Row(Unnamed0C, V),
    Row(Unnamed0D, 3),
    Row(Unnamed0E, V),
    Row(Unnamed0F, 61),
    Row(Unnamed10, 215),
    Row(MobileStatus, V),
    Row(TextCommand, V),
    Row(WearItem, 10),
    Row(Unnamed14, 6),
    Row(Follow, 9),
    Row(Unnamed16, 1),
    Row(Unnamed17, V),
    Row(Unnamed18, V),
    Row(Unnamed19, V),
    Row(WorldItem, V),
    Row(LoginConfirm, 37),
    Row(AsciiSpeech, V),
    Row(DeleteObject, 5),
    Row(Unnamed1E, 4),
    Row(Unnamed1F, 8),
    Row(PlayerUpdate, 19),
    Row(MoveReject, 8),
    Row(MoveAck, 3),
    Row(DragEffect, 26),
    Row(OpenContainer, 7),
    Row(ContainerItem, 20),
    Row(Unnamed26, 5),
    Row(LiftReject, 2),
    Row(DragClear, 5),
    Row(DropDone, 1),
    Row(Unnamed2A, 5),
    Row(Unnamed2B, 2),
    Row(DeathScreen, 2),
    Row(MobileAttributes, 17),
    Row(WornItem, 15),
    Row(AutoFollowTarget, 10),
    Row(AttackTarget, 5),
    Row(AttackEnded, 1),
    Row(Unnamed32, 2),
    Row(Grouping, 2),
    Row(StatusRequest, 10),
    Row(Unnamed35, 653),
    Row(Unnamed36, V),
    Row(Unnamed37, 8),
    Row(Pathfind, 7),
    Row(Group, 9),
    Row(Skills, V),
    Row(ShopResult, V),
    Row(ContainerContents, V),
    Row(Unnamed3D, 2),
    Row(EditVersions, 37),
    Row(EditStatics, V),
    Row(EditMapBlock, 201),
    Row(EditTileData, V),
    Row(EditArt, V),
    Row(EditAnimData, 553),
    Row(EditHues, 713),
    Row(EditValue, 5),
    Row(Unnamed46, V),
    Row(Unnamed47, 11),
    Row(Unnamed48, 73),
    Row(Unnamed49, 93),
    Row(Unnamed4A, 5),
    Row(Unnamed4B, 9),
    Row(Unnamed4C, V),
    Row(Unnamed4D, V),
    Row(PersonalLight, 6),
    Row(GlobalLight, 2),
    Row(Unnamed50, V),
    Row(Unnamed51, V),
    Row(Unnamed52, V),
    Row(LoginError, 2),
    Row(PlaySound, 12),
    Row(LoginComplete, 1),
    Row(MapPlot, 11),
    Row(Region, 110),
    Row(Unnamed58, 106),
    Row(Unnamed59, V),
    Row(Unnamed5A, V),
    Row(GameTime, 4),
    Row(EditIgnored, 2),
    Row(SelectCharacter, 73),
    Row(Unnamed5E, V),
    Row(Unnamed5F, 49),
    Row(Unnamed60, 5),
    Row(Unnamed61, 9),
    Row(Unnamed62, 15),
    Row(Unnamed63, 13),
    Row(Unnamed64, 1),
    Row(Weather, 4),
    Row(BookPages, V),
    Row(Unnamed67, 21),
    Row(Unnamed68, V),
    Row(Ignored69, V),
    Row(Ignored6A, 3),
    Row(Unnamed6B, 9),
    Row(TargetRequest, 19),
    Row(PlayMusic, 3),
    Row(MobileAnimation, 14),
    Row(SecureTrade, V),
    Row(GraphicEffect, 28),
    Row(BulletinBoard, V),
    Row(WarMode, 5),
    Row(Ping, 2),
    Row(ShopList, V),
    Row(Rename, 35),
    Row(ServerChange, 16),
    Row(MobileMoving, 17),
    Row(MobileIncoming, V),
    Row(Unnamed79, 9),
    Row(Unnamed7A, V),
    Row(Sequence, 2),
    Row(PickerMenu, V),
    Row(PickerMenuResponse, 13),
    Row(Unnamed7E, 2),
    Row(Unnamed7F, V),
    Row(AccountLogin, 62),
    Row(CharacterAndServerList, V),
    Row(LoginRefused, 2),
    Row(DeleteCharacter, 39),
    Row(Unnamed84, 69),
    Row(CharacterRefused, 2),
    Row(CharacterListUpdate, V),
    Row(Unnamed87, V),
    Row(OpenPaperdoll, 66),
    Row(CorpseEquipment, V),
    Row(Unnamed8A, V),
    Row(Sign, V),
    Row(ServerRelay, 11),
    Row(Unnamed8D, V),
    Row(Unnamed8E, V),
    Row(Unnamed8F, V),
    Row(MapDisplay, 19),
    Row(GameLogin, 65),
    Row(EditMulti, V),
    Row(OpenBook, 99),
    Row(EditSkill, V),
    Row(HuePicker, 9),
    Row(Unnamed96, V),
    Row(MovePlayer, 2),
    Row(NameResponse, V),
    Row(MultiTarget, 26),
    Row(Prompt, V),
    Row(HelpRequest, 258),
    Row(Unnamed9C, 309),
    Row(Unnamed9D, 51),
    Row(SellList, V),
    Row(SellItems, V),
    Row(SelectServer, 3),
    Row(Hits, 9),
    Row(Mana, 9),
    Row(Stamina, 9),
    Row(MachineInfo, 149),
    Row(OpenWebPage, V),
    Row(TipWindow, V),
    Row(TipRequest, 4),
    Row(ServerList, V),
    Row(CharacterList, V),
    Row(Combatant, 5),
    Row(StringQuery, V),
    Row(StringQueryResponse, V),
    Row(UnicodeSpeechRequest, V),
    Row(UnicodeSpeech, V),
    Row(DisplayDeath, 13),
    Row(GenericGump, V),
    Row(GenericGumpReply, V),
    Row(ChatMessage, V),
    Row(ChatText, V),
    Row(ObjectListTarget, V),
    Row(OpenChat, 64),
    Row(ObjectHelpRequest, 9),
    Row(HelpText, V),
    Row(Profile, V),
    Row(Features, 3),
    Row(Pointer, 6),
    Row(MessengerId, 9),
    Row(Season, 3),
    Row(VersionRequest, V),
    Row(VersionEcho, V),
    Row(Extended, V),
    Row(HuedEffect, 36),
    Row(LocalizedMessage, V),
    Row(UnicodePrompt, V),
    Row(GlobalQueueEntry, V),
    Row(MarkObject, 6),
    Row(MapBlockReport, 203),
    Row(MapCheckOn, 1),
    Row(Effect, 49),
    Row(IgnoredC8, 2),
    Row(IgnoredValueC9, 6),
    Row(IgnoredValueCA, 6),
    Row(GlobalQueueCount, 7),
    Row(LocalizedAffix, V),
}};
#undef Row

// Row i holds id i: an enum value that disagrees with its place in the table fails here.
constexpr bool RowsInIdOrder() {
    // Swapping the rows of Hits and Mana, for example, would put id 0xA2 at index 0xA1 and return
    // false there.
    for (std::size_t i = 0; i < kTable.size(); ++i)
        if (ToByte(kTable[i].id) != i) return false;
    return true;
}
// PacketName relies on this: it uses the id as the row index and never compares it with the id
// stored in the row.
static_assert(RowsInIdOrder(), "the packet table and PacketId disagree");

// PacketLengths marks an id beyond the table with 0, so no fixed length may be 0.
constexpr bool EveryFixedLengthAtLeastOne() {
    // Rows of variable length are tested as well, so this also proves that kPacketVariable is not
    // 0 and can't be confused with the mark for an unknown id.
    for (const PacketRecord& row : kTable)
        if (row.length == 0) return false;
    return true;
}
// Framing that steps over a packet by its length would stay on the same byte with a length of 0,
// so such a row stops the build.
static_assert(EveryFixedLengthAtLeastOne(), "a fixed packet length of 0 would never advance the framing");

// Runs at compile time on the checked rows. The array starts as all zeros and only ids with a row
// are overwritten, so 0xCD to 0xFF keep 0.
constexpr std::array<std::uint16_t, 256> LengthsOf(const std::array<PacketRecord, kPacketIdCount>& table) {
    std::array<std::uint16_t, 256> lengths{};
    // Indexed by the row's own id rather than by a running count, so the lengths would land
    // correctly whatever the row order.
    for (const PacketRecord& row : table) lengths[ToByte(row.id)] = row.length;
    return lengths;
}
}  // namespace

// Initialised from a constant, so the table is ready before any dynamic initialiser runs and can
// be read from other files' static objects.
const std::array<PacketRecord, kPacketIdCount> PacketTable = kTable;
// Has 256 entries where PacketTable has only kPacketIdCount, so any byte from the stream can index
// it without a check. The reader must test for 0 before using the result as a length.
const std::array<std::uint16_t, 256> PacketLengths = LengthsOf(kTable);

// Never returns null, so the result can go straight into a log line: 0x80 gives "AccountLogin".
// The check has to come before the index because the parameter is a full unsigned and may lie far
// beyond the last row. The text is a string literal that the caller must not free.
const char* PacketName(unsigned id) {
    return IsKnownPacketId(id) ? PacketTable[id].name : "unknown";
}

namespace PacketManager {
// Only logs. The tables above are complete before the program starts running, so looking up a
// length or a name does not depend on this call.
void startup() {
    QZReport::print("PacketManager::startup: begin.\n");
}

// The main window holds no menu here (it asks for a menu resource the program does not
// carry), so there is no menu handle to destroy.
void shutdown() {}
}  // namespace PacketManager
