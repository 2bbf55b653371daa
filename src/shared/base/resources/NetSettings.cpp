// The settings the connection code reads: edit server, scrambler constants, time-outs.
#include "shared/base/resources/NetSettings.h"

#include <charconv>
#include <string>

namespace {
// Parses the login scrambler's constants and holds the process's one NetSettings.
// ParseLoginScrambleKeys cuts the text at its commas and hands each field to ParseHexField, which
// trims spaces, drops a 0x prefix and checks the limit. The first bad field ends the parse with an
// error, so a caller gets all seven values or none.
velmor::Result<std::uint32_t> ParseHexField(std::string_view field, std::uint32_t limit) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    if (field.size() > 2 && field[0] == '0' && (field[1] == 'x' || field[1] == 'X')) field.remove_prefix(2);
    // 64 bits wide, so that a field just above 0xFFFFFFFF is still read and then refused by the
    // limit.
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, 16);
    if (field.empty() || error != std::errc() || end != field.data() + field.size() || value > limit)
        return velmor::MakeError("bad scrambler constant '" + std::string(field) + "'");
    return static_cast<std::uint32_t>(value);
}
}  // namespace

velmor::Result<LoginScrambleKeys> ParseLoginScrambleKeys(std::string_view text) {
    std::uint32_t values[7];
    for (int i = 0; i < 7; ++i) {
        const std::size_t comma = text.find(',');
        // The first six fields must be followed by a comma and the seventh must not, so six values
        // fail and so do eight.
        if ((i < 6) != (comma != std::string_view::npos))
            return velmor::MakeError("LoginScrambleKeys needs seven values A,B,C,D,E,F,G");
        // The 0xFFFF limit on the first four is what makes the 16-bit casts below lossless.
        values[i] = TRY(ParseHexField(text.substr(0, comma), i < 4 ? 0xFFFF : 0xFFFFFFFF));
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    }
    LoginScrambleKeys keys;
    keys.a = static_cast<std::uint16_t>(values[0]);
    keys.b = static_cast<std::uint16_t>(values[1]);
    keys.c = static_cast<std::uint16_t>(values[2]);
    keys.d = static_cast<std::uint16_t>(values[3]);
    keys.e = values[4];
    keys.f = values[5];
    keys.g = values[6];
    return keys;
}

NetSettings& GetNetSettings() {
    static NetSettings settings;
    return settings;
}
