// The steps of a login: choosing and connecting to a login server, the account login, the
// play and create requests, and the shared pieces of the server list handlers (distances,
// the sort, the list rows, the window title, the servers-down box).
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shared/base/login/LoginWindowService.h"
#include "shared/base/net/LoginPackets.h"
#include "shared/base/resources/LoginState.h"

// Chooses the address of the next login attempt into the login link's connect address and
// port. False when nothing was chosen (no server configured, a host that does not resolve):
// nothing may connect then.
bool ChooseServer(bool useBackup);
// 1 when a login connection is open (opened now or already), 0 when every attempt failed.
int ConnectToLoginServer();
void VerifyAccount(const std::string& account, const std::string& password, std::uint8_t loginKey);
// The password is accepted for the screens' sake and never sent; the stored character
// password is cleared once the request left.
void PlayCharacter(const std::string& name, const std::string& password, std::int32_t slot);
void CreateCharacter(const NewCharacterChoices& choices);
// The log-out's share of the login state: the account password is wiped unless it is
// remembered (the new main menu fills its entry from it), and the character password always.
void ForgetPasswordsAtLogOut();

// The 30-byte block of 0x5D and 0x00: the map files present and, when `counted`, the login
// counter raised by one and saved as "ClientLogin".
ClientBlock MakeClientValuesBlock(bool counted);

// The distance in hours of a server's time zone from the local one on a 24-hour dial.
std::uint8_t TimeZoneDistance(std::int8_t serverZone, std::int32_t localZone);
// The order of the entries by their key, ties in list order; with `holdBackZone50` the
// entries whose time-zone byte is 50 are never moved forward and end up last.
std::vector<std::size_t> SortServerList(std::span<const ServerListEntry> servers,
                                        std::span<const std::uint8_t> keys, bool holdBackZone50);
// The rows of a server list in `order`: "Unknown Server" for a nameless entry, a negative
// id byte negated in hue 995.
std::vector<ServerRow> ServerRows(std::span<const ServerListEntry> servers,
                                  std::span<const std::size_t> order);

// The window title: the account name, its last name, and the shard once relayed.
void LoginTitleStep();
// The "servers are down" box, the reconnect off and the login connection closed.
void ServersDownStep();

// What tests replace: the random start of the login server attempts.
struct LoginFlowHooks {
    std::function<int(int count)> randomStart;
};
LoginFlowHooks& GetLoginFlowHooks();
