// The handlers of the login's lists and refusals.
#include "shared/base/handlers/LoginHandlers.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/foundation/Random.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/login/HWProfile.h"
#include "shared/base/login/LoginFlow.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/config.h"

namespace {
constexpr std::size_t kSlotName = 30;
constexpr std::size_t kSlotBytes = 60;
constexpr std::size_t kServerNameKept = 15;
// 2 bytes of id, 32 of name, 1 of fullness, 1 of time zone and 4 of address make 40. It must match
// what HandleServerListPacket reads for an entry, or Bounded works out a wrong limit.
constexpr std::size_t kListServerEntry = 40;
constexpr std::size_t kListServerName = 32;
constexpr std::size_t kLegacyServerEntry = 17;
constexpr std::size_t kLegacyServerName = 16;
constexpr std::size_t kCityEntry = 63;
constexpr std::size_t kCityText = 31;
constexpr std::size_t kCityKept = 30;
constexpr std::int32_t kAutoMessageHue = 0;
constexpr std::int32_t kMissingShardHue = 33;
constexpr const char kLegacyListTitle[] = "Sorted by time zone.  Best service likely with first selection.";
constexpr const char kAccountSite[] = "www.velmoronline.com";

std::string Kept(std::string text, std::size_t width) {
    if (text.size() > width) text.resize(width);
    return text;
}

// The five slots as the lists carry them. Only whether a password came is kept.
velmor::Result<std::array<CharacterSlot, kCharacterSlots>> ReadSlots(velmor::ByteReader& body) {
    std::array<CharacterSlot, kCharacterSlots> slots{};
    for (CharacterSlot& slot : slots) {
        slot.name = Kept(TRY(body.readFixedString(kSlotName)), kSlotName - 1);
        const auto password = TRY(body.readBytes(kSlotName));
        // A password field that starts with a zero byte counts as no password. The index is valid
        // because readBytes has delivered its 30 bytes or the function has already returned.
        slot.hasPassword = password[0] != 0;
    }
    return slots;
}

// A count field bounded by the entries the packet holds; a larger one is logged.
std::size_t Bounded(const char* handler, std::size_t count, std::size_t room, std::size_t entrySize) {
    // Whole entries count: 100 bytes left at 40 an entry make 2, so a count field of 3 comes back
    // as 2 with a warning. Reading up to the returned count then cannot run out of bytes.
    const std::size_t fits = room / entrySize;
    if (count <= fits) return count;
    QZReport::warning("%s: a count of %zu entries, but only %zu fit in the packet.\n", handler, count, fits);
    return fits;
}

// The record's own connection comes first and the main one stands in for it. The result is null
// when neither exists, so callers test it before use. The pointer is borrowed; the context's smart
// pointers keep the ownership.
CClientSock* RecordConnection(PacketContext& context) {
    if (context.record.connection) return context.record.connection.get();
    return context.mainConnection.get();
}

void SaveLoginKey(PacketContext& context, std::uint8_t key) {
    context.login.loginKey = key;
    Config().nextLoginKey = key;
    saveConfigDirective("NextLoginKey", std::to_string(key).c_str());
}

// Folds just A to Z, whatever the locale. The sizes are compared first because std::equal reads as
// many characters from b as a has.
bool EqualsNoCaseAscii(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) {
                   return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
               };
               return lower(x) == lower(y);
           });
}

// The automatic shard login's record leaves the list: its connection closes and is kept as
// the retired one, since its packet is still being handled.
void DropAutomaticRecord(PacketContext& context) {
    if (context.record.connection) {
        context.record.connection->Close();
        // Set before Remove, after which the record and its hold on the connection can no longer
        // be relied on.
        context.retiredConnection = context.record.connection;
    }
    Connections::Remove(&context.record);
}

struct CityEntry {
    std::int32_t index;
    std::string town, area;
};

// The callers pass a one-byte count that Bounded has limited, so the reservation stays small.
// signedIndex picks how the index byte is read: 0xFF is -1 when signed and 255 otherwise.
velmor::Result<std::vector<CityEntry>> ReadCities(velmor::ByteReader& body, std::size_t count,
                                                  bool signedIndex) {
    std::vector<CityEntry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        CityEntry entry;
        entry.index = signedIndex ? TRY(body.readI8()) : TRY(body.readU8());
        entry.town = Kept(TRY(body.readFixedString(kCityText)), kCityKept);
        entry.area = Kept(TRY(body.readFixedString(kCityText)), kCityKept);
        entries.push_back(std::move(entry));
    }
    return entries;
}

std::string CityText(const CityEntry& entry) {
    return entry.town + ": " + entry.area;
}

void FillDistances(std::vector<ServerListEntry>& servers) {
    for (ServerListEntry& entry : servers)
        entry.timeZoneDistance = TimeZoneDistance(entry.timeZone, LoginState().localTimeZone);
}

std::vector<std::uint8_t> DistanceKeys(const std::vector<ServerListEntry>& servers) {
    std::vector<std::uint8_t> keys;
    for (const ServerListEntry& entry : servers) keys.push_back(entry.timeZoneDistance);
    return keys;
}

// A legacy name "Name 5": the number after the last blank is the time zone. Only names with
// a blank are split.
void SplitLegacyTimeZones(std::vector<ServerListEntry>& servers) {
    // The first name decides for the whole list: if it is missing, empty or does not end in a
    // digit, no name is split and no distance is filled in.
    if (servers.empty() || !servers[0].name || servers[0].name->empty()) return;
    const char last = servers[0].name->back();
    if (last < '0' || last > '9') return;
    for (ServerListEntry& entry : servers) {
        if (!entry.name) continue;
        const std::size_t blank = entry.name->rfind(' ');
        if (blank == std::string::npos) continue;
        // The number is read before the name is cut at the blank. "Lake -5" gives zone -5 and the
        // name "Lake"; text after the blank that is no number gives 0.
        entry.timeZone = static_cast<std::int8_t>(std::atoi(entry.name->c_str() + blank + 1));
        entry.name->resize(blank);
    }
    FillDistances(servers);
}

// The starting cities in town groups put in a random order; each group keeps its entries
// in received order.
std::vector<StartingCity> ShuffledCities(const std::vector<std::pair<std::string, StartingCity>>& stored) {
    std::vector<std::vector<StartingCity>> groups;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        // A new group starts where the town differs from the one before, so neighbours of one town
        // stay together while the same town further down forms a group of its own: A, A, B, A
        // makes three groups.
        if (i == 0 || stored[i].first != stored[i - 1].first) groups.emplace_back();
        groups.back().push_back(stored[i].second);
    }
    std::vector<StartingCity> cities;
    while (!groups.empty()) {
        // Draws one group, appends its cities and removes it, so the loop ends after as many
        // rounds as there are groups. The clamp keeps the iterator inside the vector whatever
        // RandomInt returns. With {A1, A2} and {B1}, drawing 1 first gives B1, A1, A2.
        const int pick = RandomInt(static_cast<int>(groups.size()));
        const auto at = groups.begin() + std::clamp(pick, 0, static_cast<int>(groups.size()) - 1);
        cities.insert(cities.end(), at->begin(), at->end());
        groups.erase(at);
    }
    return cities;
}
}  // namespace

// Stores the list, then either selects a server for an automatic shard login or shows the shard
// map. The key is saved before the entries are read, so it is kept even when no server comes.
velmor::Status HandleServerListPacket(PacketContext& context, velmor::ByteReader body) {
    const std::uint8_t key = TRY(body.readU8());
    const std::uint16_t countField = TRY(body.readU16BE());
    LoginStateData& state = LoginState();
    if (CClientSock* connection = RecordConnection(context)) MachineInformationStep(*connection);
    LoginTitleStep();
    SaveLoginKey(context, key);

    // The low byte alone carries the count: a field of 0x0203 means 3 entries.
    const std::size_t count =
        Bounded("HandleServerListPacket", countField & 0xFF, body.remaining(), kListServerEntry);
    if (count == 0) {
        ServersDownStep();
        return {};
    }
    std::vector<ServerListEntry> servers(count);
    for (ServerListEntry& entry : servers) {
        entry.id = TRY(body.readU16BE());
        std::string name = Kept(TRY(body.readFixedString(kListServerName)), kServerNameKept);
        // An empty name leaves entry.name unset, and the code that compares or splits names tests
        // for that.
        if (!name.empty()) entry.name = std::move(name);
        entry.fullPercent = TRY(body.readU8());
        entry.timeZone = TRY(body.readI8());
        entry.address = TRY(body.readU32BE());
    }
    state.servers = std::move(servers);

    if (context.connection.m_autoShardLogin) {
        for (const ServerListEntry& entry : state.servers) {
            if (entry.name && EqualsNoCaseAscii(*entry.name, context.record.name)) {
                if (CClientSock* connection = RecordConnection(context))
                    connection->Send(BuildSelectServerPacket(entry.id));
                return {};
            }
        }
        // The text is built from the record's name, so it comes before the record is dropped.
        LoginWindows().SystemMessage(kMissingShardHue, context.record.name + " is not in the server list!");
        DropAutomaticRecord(context);
        return {};
    }

    LoginWindowService& windows = LoginWindows();
    windows.DeleteStatusBox();
    windows.DeleteCharacterSelection();
    windows.ShowAccountLogin(false);
    FillDistances(state.servers);
    const std::vector<std::size_t> order = SortServerList(state.servers, DistanceKeys(state.servers), true);
    windows.ShowShardMap(ServerRows(state.servers, order));
    return {};
}

velmor::Status HandleCharacterAndServerListPacket(PacketContext& context, velmor::ByteReader body) {
    TRY(body.skip(1));
    const std::uint8_t key = TRY(body.readU8());
    const auto slots = TRY(ReadSlots(body));
    const std::uint8_t serverField = TRY(body.readU8());
    // The city count follows the servers: at least its byte must be there.
    if (body.remaining() < 1) return velmor::MakeError("short read (city count)");
    LoginStateData& state = LoginState();
    const bool relayed = state.relayed;
    // Decides what the player gets to see: the characters in edit mode, which a relayed login also
    // uses, or else the legacy server list. Outside edit mode the packet's slots are read but not
    // stored.
    const bool editMode = Config().editServerAddress != 0 || relayed;
    LoginWindowService& windows = LoginWindows();

    if (!relayed && context.mainConnection) MachineInformationStep(*context.mainConnection);
    LoginTitleStep();
    if (editMode) windows.CreateCharacterSelection();
    if (!relayed) SaveLoginKey(context, key);
    if (editMode) {
        state.characterSlots = slots;
        for (std::size_t i = 0; i < slots.size(); ++i)
            if (!slots[i].name.empty())
                windows.AddCharacter(slots[i].name, slots[i].hasPassword, static_cast<std::int32_t>(i));
    }

    // One byte is held back for the city count: with 34 bytes left, 33 / 17 gives 1 server, where
    // 34 / 17 would give 2 and leave nothing for the count. The check above keeps the subtraction
    // from going below 0.
    const std::size_t serverCount =
        Bounded("HandleCharacterAndServerListPacket", serverField, body.remaining() - 1, kLegacyServerEntry);
    if (!editMode && serverCount == 0) {
        ServersDownStep();
        return {};
    }
    std::vector<ServerListEntry> servers(serverCount);
    for (ServerListEntry& entry : servers) {
        // The id byte is widened with its sign before it is stored unsigned: 0xFF becomes -1 and
        // then 0xFFFF, while 5 stays 5.
        entry.id = static_cast<std::uint16_t>(static_cast<std::int16_t>(TRY(body.readI8())));
        std::string name = Kept(TRY(body.readFixedString(kLegacyServerName)), kServerNameKept);
        if (!name.empty()) entry.name = std::move(name);
    }
    // A relayed login, or a packet without servers, leaves the earlier list in place.
    if (!relayed && serverCount != 0) state.servers = std::move(servers);

    const std::size_t cityCount =
        Bounded("HandleCharacterAndServerListPacket", TRY(body.readU8()), body.remaining(), kCityEntry);
    if (cityCount != 0) {
        const std::vector<CityEntry> entries = TRY(ReadCities(body, cityCount, false));
        if (!relayed) {
            std::vector<std::pair<std::string, StartingCity>> stored;
            for (const CityEntry& entry : entries) {
                if (entry.town.empty()) continue;
                // An index has to lie below the bounded count: with 9 cities, 0 to 8 pass. Cities
                // dropped here do not reach the grouping, so the entries around them can join into
                // one group.
                if (entry.index < 0 || static_cast<std::size_t>(entry.index) >= cityCount) {
                    QZReport::warning(
                        "HandleCharacterAndServerListPacket: city index %d is not below %zu; the "
                        "city is skipped.\n",
                        entry.index, cityCount);
                    continue;
                }
                stored.push_back({entry.town, {CityText(entry), entry.index}});
            }
            state.cities = ShuffledCities(stored);
        }
    }

    windows.DeleteStatusBox();
    if (!editMode) windows.DeleteCharacterSelection();
    windows.ShowAccountLogin(false);
    if (!editMode) {
        std::vector<std::size_t> order(state.servers.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
        // The same test on the first name that SplitLegacyTimeZones makes. It decides whether
        // there are distances to sort by, and it is taken beforehand because the split cuts the
        // digits off. Otherwise the servers are shown in received order.
        const bool split = !state.servers.empty() && state.servers[0].name &&
                           !state.servers[0].name->empty() && state.servers[0].name->back() >= '0' &&
                           state.servers[0].name->back() <= '9';
        if (split) {
            SplitLegacyTimeZones(state.servers);
            order = SortServerList(state.servers, DistanceKeys(state.servers), false);
        }
        windows.ShowLegacyServerList(ServerRows(state.servers, order), kLegacyListTitle);
    } else if (windows.CharacterCount() > 0) {
        windows.ShowCharacterSelection();
    } else {
        windows.StartNewCharacter();
    }
    if (Config().autoLogIn && windows.HasCharacterSelection()) windows.PlaySelectedCharacter();
    return {};
}

velmor::Status HandleCharacterListPacket(PacketContext& context, velmor::ByteReader body) {
    TRY(body.skip(1));
    const auto slots = TRY(ReadSlots(body));
    const std::size_t cityCount =
        Bounded("HandleCharacterListPacket", TRY(body.readU8()), body.remaining(), kCityEntry);
    // The index byte is signed here, unlike in the legacy list. This is the packet's last read, so
    // a short one fails before any state or window changes.
    const std::vector<CityEntry> entries = TRY(ReadCities(body, cityCount, true));
    LoginStateData& state = LoginState();
    LoginWindowService& windows = LoginWindows();
    LoginTitleStep();

    if (context.connection.m_autoShardLogin) {
        state.characterSlots = slots;
        // The automatic login takes the first slot that has a name: with slots 0 and 1 empty and 2
        // named, slot 2 is selected. The position in the array is also the slot number sent to the
        // server.
        const auto first =
            std::find_if(slots.begin(), slots.end(), [](const CharacterSlot& s) { return !s.name.empty(); });
        if (first == slots.end()) {
            windows.SystemMessage(kAutoMessageHue, "You have no characters on " + context.record.name + "!");
            context.record.closeRequested = true;
            return {};
        }
        const auto slot = static_cast<std::uint32_t>(first - slots.begin());
        state.characterSlot = static_cast<int>(slot);
        Config().playerName = first->name;
        AppSide().UseCharacterHues(static_cast<std::int32_t>(slot));
        CClientSock* connection = RecordConnection(context);
        // Taken before the record's connection may become the main one below, so without a main
        // connection the packet carries 0.
        const std::uint32_t address = context.mainConnection ? context.mainConnection->LocalAddress() : 0;
        if (connection)
            connection->Send(BuildSelectCharacterPacket(context.login.accountName,
                                                        MakeClientValuesBlock(false), slot, address));
        // An open main connection stays the main one. If it is missing or closed, the shard's
        // connection takes its place, and from then on the record and the context both hold it.
        if ((!context.mainConnection || !context.mainConnection->IsOpen()) && context.record.connection)
            context.mainConnection = context.record.connection;
        windows.SystemMessage(kAutoMessageHue,
                              "Connected to " + context.record.name + " with " + first->name);
        return {};
    }

    windows.CreateCharacterSelection();
    state.characterSlots = slots;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].name.empty())
            windows.AddCharacter(slots[i].name, slots[i].hasPassword, static_cast<std::int32_t>(i));
    if (cityCount != 0) {
        // Cities keep their received position and are not shuffled: an empty town leaves a default
        // city in its place, so later ones do not move up. A count of 0 keeps the earlier list.
        state.cities.assign(cityCount, StartingCity{});
        for (std::size_t i = 0; i < entries.size(); ++i)
            if (!entries[i].town.empty()) state.cities[i] = {CityText(entries[i]), entries[i].index};
    }
    windows.DeleteStatusBox();
    windows.ShowAccountLogin(false);
    if (windows.CharacterCount() > 0)
        windows.ShowCharacterSelection();
    else
        windows.StartNewCharacter();
    return {};
}

velmor::Status HandleLoginRefusedPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t reason = TRY(body.readU8());
    LoginWindowService& windows = LoginWindows();
    windows.DeleteStatusBox();
    // Reason 254 brings the account login back without a message, after taking the shard map down.
    if (reason == 254) {
        windows.DeleteShardMapQuietly();
        windows.ShowAccountLogin(true);
        return {};
    }
    std::string text;
    bool backToMenu = false;
    switch (reason) {
        case 0:
            text =
                "Either the Account Name or Password you provided were incorrect.  If this is a new account "
                "your "
                "account may not be active yet.  Please try again shortly.";
            backToMenu = true;
            break;
        case 1:
            text = "Someone is already using this account.";
            break;
        case 2:
            text = std::string("Your account has been blocked. Please visit ") + kAccountSite +
                   " for information on reactivating your account.";
            break;
        case 3:
            text = "Your account credentials are invalid. Check your user ID and password and try again.";
            break;
        default:
            text =
                "There is some problem communicating with Tarnet. Please restart Velmor Online and try "
                "again.";
            backToMenu = true;
            break;
    }
    windows.ShowLoginMessage(text, BoxOwner::AccountLogin, backToMenu);
    windows.ShowAccountLogin(true);
    return {};
}

velmor::Status HandleCharacterRefusedPacket(PacketContext&, velmor::ByteReader body) {
    static constexpr const char* kTexts[] = {
        "That character password is invalid.",
        "That character does not exist.",
        "That character is being played right now.",
        "That character is not old enough to delete. The character must be 7 days old before it can be "
        "deleted.",
        "That character is currently queued for backup and cannot be deleted.",
    };
    // Read before the window test, so an empty packet is an error even when there is no character
    // selection to show a message on.
    const std::uint8_t reason = TRY(body.readU8());
    LoginWindowService& windows = LoginWindows();
    if (!windows.HasCharacterSelection()) return {};
    windows.DeleteStatusBox();
    // The reason is the index into the table: 0 to 4 have a text, and a larger value gets the
    // general one instead of reading past the end.
    windows.ShowLoginMessage(reason < std::size(kTexts) ? kTexts[reason] : "Couldn't carry out your request.",
                             BoxOwner::CharacterSelection, false);
    return {};
}

velmor::Status HandleCharacterListUpdatePacket(PacketContext&, velmor::ByteReader body) {
    TRY(body.skip(1));
    const auto slots = TRY(ReadSlots(body));
    LoginWindowService& windows = LoginWindows();
    if (!windows.HasCharacterSelection()) return {};
    // The slots are cleared first, since an empty name in the update adds nothing and the old
    // character would stay on show in that slot.
    for (std::int32_t slot = 0; slot < static_cast<std::int32_t>(kCharacterSlots); ++slot)
        windows.RemoveCharacter(slot);
    LoginState().characterSlots = slots;
    for (std::size_t i = 0; i < slots.size(); ++i)
        if (!slots[i].name.empty())
            windows.AddCharacter(slots[i].name, slots[i].hasPassword, static_cast<std::int32_t>(i));
    windows.DeleteStatusBox();
    windows.ShowCharacterSelection();
    return {};
}
