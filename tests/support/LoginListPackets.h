// The login server's and game server's lists and refusals in their wire form, for tests and
// the test shard: server lists (0xA8, and the legacy 0x81), character lists (0xA9, 0x86)
// and the one-byte refusals (0x82, 0x85).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

using LoginBytes = std::vector<std::uint8_t>;

struct ListedServer {
    std::uint16_t id = 0;
    std::string name;
    std::uint8_t fullPercent = 0;
    std::int8_t timeZone = 0;
    std::uint32_t address = 0;
};

struct ListedCity {
    std::uint8_t index = 0;
    std::string town, area;
};

namespace detail {
inline void Put16(LoginBytes& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v));
}
inline void Put32(LoginBytes& b, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<std::uint8_t>(v >> shift));
}
inline void PutText(LoginBytes& b, const std::string& text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        b.push_back(i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0);
}
inline void PutSlots(LoginBytes& b, const std::vector<std::string>& names, const std::string& password) {
    for (std::size_t i = 0; i < 5; ++i) {
        PutText(b, i < names.size() ? names[i] : std::string(), 30);
        PutText(b, i < names.size() && !names[i].empty() ? password : std::string(), 30);
    }
}
inline void PutCities(LoginBytes& b, const std::vector<ListedCity>& cities) {
    for (const ListedCity& city : cities) {
        b.push_back(city.index);
        PutText(b, city.town, 31);
        PutText(b, city.area, 31);
    }
}
inline LoginBytes Finish(LoginBytes b) {
    b[1] = static_cast<std::uint8_t>(b.size() >> 8);
    b[2] = static_cast<std::uint8_t>(b.size());
    return b;
}
}  // namespace detail

// 0xA8 with `countField` in place of the number of entries when it is given.
inline LoginBytes ServerList(const std::vector<ListedServer>& servers, std::uint8_t key = 7,
                             int countField = -1) {
    LoginBytes b = {0xA8, 0, 0, key};
    detail::Put16(b, static_cast<std::uint16_t>(countField < 0 ? servers.size() : countField));
    for (const ListedServer& s : servers) {
        detail::Put16(b, s.id);
        detail::PutText(b, s.name, 32);
        b.push_back(s.fullPercent);
        b.push_back(static_cast<std::uint8_t>(s.timeZone));
        detail::Put32(b, s.address);
    }
    return detail::Finish(b);
}

// 0x81: slots, servers {id byte, name}, cities.
inline LoginBytes LegacyList(const std::vector<std::string>& characters,
                             const std::vector<std::pair<std::int8_t, std::string>>& servers,
                             const std::vector<ListedCity>& cities, std::uint8_t key = 9) {
    LoginBytes b = {0x81, 0, 0, 0, key};
    detail::PutSlots(b, characters, "pw");
    b.push_back(static_cast<std::uint8_t>(servers.size()));
    for (const auto& [id, name] : servers) {
        b.push_back(static_cast<std::uint8_t>(id));
        detail::PutText(b, name, 16);
    }
    b.push_back(static_cast<std::uint8_t>(cities.size()));
    detail::PutCities(b, cities);
    return detail::Finish(b);
}

// 0xA9: slots and cities.
inline LoginBytes CharacterList(const std::vector<std::string>& characters,
                                const std::vector<ListedCity>& cities) {
    LoginBytes b = {0xA9, 0, 0, 0};
    detail::PutSlots(b, characters, "");
    b.push_back(static_cast<std::uint8_t>(cities.size()));
    detail::PutCities(b, cities);
    return detail::Finish(b);
}

// 0x86: the slots after a deletion.
inline LoginBytes CharacterListUpdate(const std::vector<std::string>& characters) {
    LoginBytes b = {0x86, 0, 0, 0};
    detail::PutSlots(b, characters, "");
    return detail::Finish(b);
}

}  // namespace testsupport
