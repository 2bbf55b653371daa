// The packet ids and the packet table (id to total length), and the packet layer's start-up.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Every id of the packet table, by the name of the packet it opens. Code says
// PacketId::ServerRelay, never 0x8C: the table in PacketTable.cpp lists the same names in
// the same order, so a value that moved or a name that went missing fails to build.
enum class PacketId : std::uint8_t {
    CreateCharacter = 0x00,         // a new character's name, looks, skills and slot (sent)
    Disconnect = 0x01,              // leaving the shard (sent)
    WalkRequest = 0x02,             // one step: direction, sequence number, walk key (sent)
    Unnamed03 = 0x03,               // neither sent nor handled: framed by its length only
    Unnamed04 = 0x04,               // neither sent nor handled: framed by its length only
    AttackRequest = 0x05,           // attack a mobile (sent)
    DoubleClick = 0x06,             // use an object, or ask for a paperdoll (sent)
    PickUpItem = 0x07,              // lift an item (sent)
    DropItem = 0x08,                // drop the dragged item on the ground or into a container (sent)
    SingleClick = 0x09,             // ask for an object's name (sent)
    Unnamed0A = 0x0A,               // neither sent nor handled: framed by its length only
    Unnamed0B = 0x0B,               // neither sent nor handled: framed by its length only
    Unnamed0C = 0x0C,               // neither sent nor handled: framed by its length only
    Unnamed0D = 0x0D,               // neither sent nor handled: framed by its length only
    Unnamed0E = 0x0E,               // passed on by a secondary connection, with no handler
    Unnamed0F = 0x0F,               // neither sent nor handled: framed by its length only
    Unnamed10 = 0x10,               // neither sent nor handled: framed by its length only
    MobileStatus = 0x11,            // a mobile's status: name, hits, stats
    TextCommand = 0x12,             // a typed command: skill, spell, door, staff tool (sent)
    WearItem = 0x13,                // dress a mobile with the dragged item (sent)
    Unnamed14 = 0x14,               // neither sent nor handled: framed by its length only
    Follow = 0x15,                  // follow a mobile
    Unnamed16 = 0x16,               // neither sent nor handled: framed by its length only
    Unnamed17 = 0x17,               // neither sent nor handled: framed by its length only
    Unnamed18 = 0x18,               // neither sent nor handled: framed by its length only
    Unnamed19 = 0x19,               // neither sent nor handled: framed by its length only
    WorldItem = 0x1A,               // an item on the ground
    LoginConfirm = 0x1B,            // the player enters the world
    AsciiSpeech = 0x1C,             // 8-bit speech and system text
    DeleteObject = 0x1D,            // an object leaves the world
    Unnamed1E = 0x1E,               // neither sent nor handled: framed by its length only
    Unnamed1F = 0x1F,               // neither sent nor handled: framed by its length only
    PlayerUpdate = 0x20,            // the player's graphic, hue and place
    MoveReject = 0x21,              // a step refused: the player goes back
    MoveAck = 0x22,                 // a step confirmed; sent as the walk resync
    DragEffect = 0x23,              // an item seen moving from one place to another
    OpenContainer = 0x24,           // open a container's window
    ContainerItem = 0x25,           // one item put into a container
    Unnamed26 = 0x26,               // neither sent nor handled: framed by its length only
    LiftReject = 0x27,              // a lift refused
    DragClear = 0x28,               // the dragged item goes away
    DropDone = 0x29,                // a drop accepted
    Unnamed2A = 0x2A,               // neither sent nor handled: framed by its length only
    Unnamed2B = 0x2B,               // neither sent nor handled: framed by its length only
    DeathScreen = 0x2C,             // the death screen; the death status is sent back with this id
    MobileAttributes = 0x2D,        // a mobile's hits, mana and stamina
    WornItem = 0x2E,                // an item a mobile wears
    AutoFollowTarget = 0x2F,        // the target of an automatic follow
    AttackTarget = 0x30,            // the player's attack target
    AttackEnded = 0x31,             // the player's attack ended
    Unnamed32 = 0x32,               // neither sent nor handled: framed by its length only
    Grouping = 0x33,                // opens (non-zero) or closes (zero) a group of packets handled together
    StatusRequest = 0x34,           // ask for a mobile's status or skills (sent)
    Unnamed35 = 0x35,               // passed on by a secondary connection, with no handler
    Unnamed36 = 0x36,               // neither sent nor handled: framed by its length only
    Unnamed37 = 0x37,               // neither sent nor handled: framed by its length only
    Pathfind = 0x38,                // walk to a place
    Group = 0x39,                   // a group update
    Skills = 0x3A,                  // the skill list or one skill's change; a skill lock is sent with this id
    ShopResult = 0x3B,              // a purchase closed; the bought goods are sent with this id
    ContainerContents = 0x3C,       // every item of a container
    Unnamed3D = 0x3D,               // neither sent nor handled: framed by its length only
    EditVersions = 0x3E,            // edit server: file versions
    EditStatics = 0x3F,             // edit server: a block of statics
    EditMapBlock = 0x40,            // edit server: a map block
    EditTileData = 0x41,            // edit server: tile data
    EditArt = 0x42,                 // edit server: an art item
    EditAnimData = 0x43,            // edit server: animation data
    EditHues = 0x44,                // edit server: a block of hues
    EditValue = 0x45,               // edit server: one value
    Unnamed46 = 0x46,               // neither sent nor handled: framed by its length only
    Unnamed47 = 0x47,               // neither sent nor handled: framed by its length only
    Unnamed48 = 0x48,               // neither sent nor handled: framed by its length only
    Unnamed49 = 0x49,               // neither sent nor handled: framed by its length only
    Unnamed4A = 0x4A,               // neither sent nor handled: framed by its length only
    Unnamed4B = 0x4B,               // neither sent nor handled: framed by its length only
    Unnamed4C = 0x4C,               // neither sent nor handled: framed by its length only
    Unnamed4D = 0x4D,               // neither sent nor handled: framed by its length only
    PersonalLight = 0x4E,           // a mobile's own light level
    GlobalLight = 0x4F,             // the world's light level
    Unnamed50 = 0x50,               // neither sent nor handled: framed by its length only
    Unnamed51 = 0x51,               // neither sent nor handled: framed by its length only
    Unnamed52 = 0x52,               // neither sent nor handled: framed by its length only
    LoginError = 0x53,              // a game login refused
    PlaySound = 0x54,               // play a sound effect
    LoginComplete = 0x55,           // the world may be shown
    MapPlot = 0x56,                 // a course point on a map; the edits are sent with this id
    Region = 0x57,                  // a region's bounds
    Unnamed58 = 0x58,               // neither sent nor handled: framed by its length only
    Unnamed59 = 0x59,               // neither sent nor handled: framed by its length only
    Unnamed5A = 0x5A,               // neither sent nor handled: framed by its length only
    GameTime = 0x5B,                // the game's time of day
    EditIgnored = 0x5C,             // edit server: no effect
    SelectCharacter = 0x5D,         // play a character (sent)
    Unnamed5E = 0x5E,               // neither sent nor handled: framed by its length only
    Unnamed5F = 0x5F,               // neither sent nor handled: framed by its length only
    Unnamed60 = 0x60,               // neither sent nor handled: framed by its length only
    Unnamed61 = 0x61,               // neither sent nor handled: framed by its length only
    Unnamed62 = 0x62,               // neither sent nor handled: framed by its length only
    Unnamed63 = 0x63,               // neither sent nor handled: framed by its length only
    Unnamed64 = 0x64,               // neither sent nor handled: framed by its length only
    Weather = 0x65,                 // the weather
    BookPages = 0x66,               // pages of a book, in and out
    Unnamed67 = 0x67,               // neither sent nor handled: framed by its length only
    Unnamed68 = 0x68,               // neither sent nor handled: framed by its length only
    Ignored69 = 0x69,               // accepted and ignored
    Ignored6A = 0x6A,               // accepted and ignored
    Unnamed6B = 0x6B,               // neither sent nor handled: framed by its length only
    TargetRequest = 0x6C,           // the server asks for a target; the target is sent with this id
    PlayMusic = 0x6D,               // play a song
    MobileAnimation = 0x6E,         // a mobile's action
    SecureTrade = 0x6F,             // the secure trade window, in and out
    GraphicEffect = 0x70,           // a moving or fixed effect
    BulletinBoard = 0x71,           // a bulletin board, in and out
    WarMode = 0x72,                 // war or peace, in and out
    Ping = 0x73,                    // keep-alive: sent, and ignored when it comes back
    ShopList = 0x74,                // a vendor's goods and prices
    Rename = 0x75,                  // rename a mobile (sent)
    ServerChange = 0x76,            // the player moves to another server area
    MobileMoving = 0x77,            // a mobile moves
    MobileIncoming = 0x78,          // a mobile comes into view with what it wears
    Unnamed79 = 0x79,               // neither sent nor handled: framed by its length only
    Unnamed7A = 0x7A,               // neither sent nor handled: framed by its length only
    Sequence = 0x7B,                // a sequence value
    PickerMenu = 0x7C,              // a menu of items to pick from
    PickerMenuResponse = 0x7D,      // the pick from a menu (sent)
    Unnamed7E = 0x7E,               // neither sent nor handled: framed by its length only
    Unnamed7F = 0x7F,               // neither sent nor handled: framed by its length only
    AccountLogin = 0x80,            // account name, password and key for the login server (sent)
    CharacterAndServerList = 0x81,  // the characters and the servers, edit server login
    LoginRefused = 0x82,            // an account login refused
    DeleteCharacter = 0x83,         // delete a character (sent)
    Unnamed84 = 0x84,               // neither sent nor handled: framed by its length only
    CharacterRefused = 0x85,        // a character request refused
    CharacterListUpdate = 0x86,     // the character slots after a deletion
    Unnamed87 = 0x87,               // neither sent nor handled: framed by its length only
    OpenPaperdoll = 0x88,           // open a mobile's paperdoll
    CorpseEquipment = 0x89,         // what a corpse wears
    Unnamed8A = 0x8A,               // neither sent nor handled: framed by its length only
    Sign = 0x8B,                    // a sign's text
    ServerRelay = 0x8C,             // the game server to connect to, and the key for its login
    Unnamed8D = 0x8D,               // neither sent nor handled: framed by its length only
    Unnamed8E = 0x8E,               // neither sent nor handled: framed by its length only
    Unnamed8F = 0x8F,               // neither sent nor handled: framed by its length only
    MapDisplay = 0x90,              // open a map
    GameLogin = 0x91,               // key, account name and password for the game server (sent)
    EditMulti = 0x92,               // edit server: a multi
    OpenBook = 0x93,                // a book's title and author, in and out
    EditSkill = 0x94,               // edit server: a skill
    HuePicker = 0x95,               // open a hue picker; the chosen hue is sent with this id
    Unnamed96 = 0x96,               // neither sent nor handled: framed by its length only
    MovePlayer = 0x97,              // move the player one step
    NameResponse = 0x98,            // an object's name; the name request is sent with this id
    MultiTarget = 0x99,             // a target request with a multi to place
    Prompt = 0x9A,                  // an 8-bit text prompt, in and out
    HelpRequest = 0x9B,             // a help request (sent)
    Unnamed9C = 0x9C,               // neither sent nor handled: framed by its length only
    Unnamed9D = 0x9D,               // neither sent nor handled: framed by its length only
    SellList = 0x9E,                // what a vendor buys from the player
    SellItems = 0x9F,               // the goods sold to a vendor (sent)
    SelectServer = 0xA0,            // the chosen game server (sent)
    Hits = 0xA1,                    // a mobile's hits
    Mana = 0xA2,                    // a mobile's mana
    Stamina = 0xA3,                 // a mobile's stamina
    MachineInfo = 0xA4,             // the machine's hardware profile (sent)
    OpenWebPage = 0xA5,             // open a web page
    TipWindow = 0xA6,               // a tip or notice
    TipRequest = 0xA7,              // ask for the next or previous tip (sent)
    ServerList = 0xA8,              // the game servers of the login server
    CharacterList = 0xA9,           // the characters and the starting cities
    Combatant = 0xAA,               // the player's opponent
    StringQuery = 0xAB,             // a text query
    StringQueryResponse = 0xAC,     // the answer to a text query (sent)
    UnicodeSpeechRequest = 0xAD,    // the player's speech (sent)
    UnicodeSpeech = 0xAE,           // speech in 16-bit characters
    DisplayDeath = 0xAF,            // a mobile dies: its corpse
    GenericGump = 0xB0,             // a server-made window
    GenericGumpReply = 0xB1,        // the answer of a server-made window (sent)
    ChatMessage = 0xB2,             // a chat system message
    ChatText = 0xB3,                // chat text
    ObjectListTarget = 0xB4,        // a target request over a list of objects
    OpenChat = 0xB5,                // open the chat, in and out
    ObjectHelpRequest = 0xB6,       // ask for help on an object (sent)
    HelpText = 0xB7,                // help text on an object
    Profile = 0xB8,                 // a character's profile, in and out
    Features = 0xB9,                // the features the shard enables
    Pointer = 0xBA,                 // a quest pointer
    MessengerId = 0xBB,             // the messenger id, in and out
    Season = 0xBC,                  // the season and the map
    VersionRequest = 0xBD,          // the server asks for the client's version; answered with this id
    VersionEcho = 0xBE,             // the version check
    Extended = 0xBF,                // extended commands, each with its sub-command, in and out
    HuedEffect = 0xC0,              // a hued effect
    LocalizedMessage = 0xC1,        // a message from the localised table
    UnicodePrompt = 0xC2,           // a 16-bit text prompt, in and out
    GlobalQueueEntry = 0xC3,        // an entry of the global queue
    MarkObject = 0xC4,              // mark an object
    MapBlockReport = 0xC5,          // a map block that differs from the server's (sent)
    MapCheckOn = 0xC6,              // turn the map-block check on
    Effect = 0xC7,                  // a particle effect
    IgnoredC8 = 0xC8,               // accepted and ignored
    IgnoredValueC9 = 0xC9,          // a value the client ignores
    IgnoredValueCA = 0xCA,          // a value the client ignores
    GlobalQueueCount = 0xCB,        // the global queue's count
    LocalizedAffix = 0xCC,          // a localised message with an affix
};

constexpr std::uint8_t ToByte(PacketId id) {
    return static_cast<std::uint8_t>(id);
}

// One record of the table: the id, the whole packet's length in bytes (id included) and
// the id's name for log lines. Bit 15 of the length marks an id whose packets carry their
// own length in bytes 1-2.
struct PacketRecord {
    PacketId id;
    std::uint16_t length;
    const char* name;
};

constexpr std::uint16_t kPacketVariable = 0x8000;
constexpr std::size_t kPacketIdCount = 0xCD;
constexpr std::uint8_t kLastPacketId = ToByte(PacketId::LocalizedAffix);

extern const std::array<PacketRecord, kPacketIdCount> PacketTable;
// The table's length field for every byte value, 0 for an id beyond the table: framing
// reads one entry for every packet, from 512 bytes instead of the whole table.
extern const std::array<std::uint16_t, 256> PacketLengths;

// True for ids the table lists; no other id can be framed.
inline bool IsKnownPacketId(unsigned id) {
    return id <= kLastPacketId;
}
// True when the id's packets carry their own length; false for unknown ids. Inline: the
// framing asks once or twice for every packet.
inline bool IsVariablePacket(unsigned id) {
    return IsKnownPacketId(id) && (PacketTable[id].length & kPacketVariable) != 0;
}
inline bool IsVariablePacket(PacketId id) {
    return IsVariablePacket(ToByte(id));
}
// The fixed length of a known fixed id, 0 for variable and unknown ids.
inline std::uint16_t FixedPacketLength(unsigned id) {
    return IsVariablePacket(id) || !IsKnownPacketId(id) ? 0 : PacketTable[id].length;
}
inline std::uint16_t FixedPacketLength(PacketId id) {
    return FixedPacketLength(ToByte(id));
}
// Bytes in front of the first field: 3 for variable ids (id and length), else 1.
inline std::size_t PacketHeaderSize(unsigned id) {
    return IsVariablePacket(id) ? 3 : 1;
}
// The id's name ("ServerRelay"), "unknown" for an id beyond the table.
const char* PacketName(unsigned id);
inline const char* PacketName(PacketId id) {
    return PacketName(ToByte(id));
}

namespace PacketManager {
void startup();
void shutdown();
}  // namespace PacketManager
