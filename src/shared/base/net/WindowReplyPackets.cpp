// The packets with which the game windows answer the server: map course plots, targets,
// picker menus, books, hue pickers, tips, the messenger id, shopping, secure trade, bulletin
// boards, prompts and string queries.
#include "shared/base/net/WindowReplyPackets.h"

#include <algorithm>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/TargetState.h"

namespace {
constexpr std::size_t kTitleField = 60;
constexpr std::size_t kAuthorField = 30;
constexpr std::size_t kLanguageField = 4;
// The highest number of lines that the one-byte count of a bulletin board post can state.
constexpr std::size_t kMaxByteCount = 255;
// The course window's origin: plot points go out relative to it.
constexpr std::int32_t kPlotOffsetX = 24;
constexpr std::int32_t kPlotOffsetY = 31;

// A text as the windows keep it: it ends at its first zero byte.
std::string_view CText(std::string_view text) {
    // Without a zero byte find returns npos and the whole text is kept; "ab\0cd" gives "ab". The
    // result is a view into the caller's text and is valid only as long as that text is.
    return text.substr(0, text.find('\0'));
}

// A zero-terminated text as the last field: cut so that it and its terminator fit.
void LastText(PacketWriter& w, std::string_view text) {
    const std::size_t room = w.room();
    // With 10 bytes left, at most 9 characters and the terminator go out. The test for 0 matters
    // because room is unsigned: room - 1 would wrap to a huge number and cut nothing.
    w.terminated(CText(text).substr(0, room > 0 ? room - 1 : 0));
}

// A text behind a one-byte "length + 1", cut so that the byte cannot wrap and the text, its
// terminator and `after` more bytes fit. False when not even an empty text fits.
bool ByteLengthText(PacketWriter& w, std::string_view text, std::size_t after) {
    // The 2 stands for the length byte and the terminator, which even an empty text needs.
    const std::size_t needed = 2 + after;
    if (w.room() < needed) return false;
    // The check above keeps this subtraction from wrapping. With 100 bytes left and `after` = 1,
    // needed is 3 and up to 97 characters go out; with the length byte and terminator that makes
    // 99, leaving the one byte asked for. With plenty of room the limit is 254, so the length byte
    // reaches 255 at most.
    text = CText(text).substr(0, std::min(kMaxByteLengthText, w.room() - needed));
    w.u8(static_cast<std::uint8_t>(text.size() + 1));
    w.terminated(text);
    return true;
}
}  // namespace

velmor::Result<Packet> BuildMapPlotPacket(std::uint32_t serial, std::uint8_t action, std::uint8_t pin,
                                          std::int32_t x, std::int32_t y) {
    PacketWriter w(PacketId::MapPlot);
    w.u32be(serial);
    w.u8(action);
    w.u8(pin);
    // The subtraction is signed and the cast keeps the low 16 bits: x = 100 sends 76, while x =
    // 20, left of the origin, sends 0xFFFC (-4).
    w.u16be(static_cast<std::uint16_t>(x - kPlotOffsetX));
    w.u16be(static_cast<std::uint16_t>(y - kPlotOffsetY));
    return w.finish();
}

velmor::Result<Packet> BuildTargetResponsePacket(std::uint8_t type, std::uint32_t serial, std::uint16_t x,
                                                 std::uint16_t y, std::int16_t z, std::uint16_t graphic) {
    // Only reads the shared request and leaves it as it is. A reply must therefore be built before
    // the request is reset; after ResetPendingTarget() the cursor id and flags would go out as 0.
    const TargetRequestState& request = PendingTarget();
    PacketWriter w(PacketId::TargetRequest);
    w.u8(type);
    w.u32be(request.cursorId);
    w.u8(request.cursorFlags);
    w.u32be(serial);
    w.u16be(x);
    w.u16be(y);
    // The cast keeps the two's complement bits, so a height of -5 goes out as 0xFFFB.
    w.u16be(static_cast<std::uint16_t>(z));
    w.u16be(graphic);
    return w.finish();
}

velmor::Result<Packet> BuildPickerMenuResponsePacket(std::uint32_t dialog, std::uint16_t menu,
                                                     std::uint16_t index, std::uint16_t graphic,
                                                     std::uint16_t hue) {
    PacketWriter w(PacketId::PickerMenuResponse);
    w.u32be(dialog);
    w.u16be(menu);
    // Passed on unchanged. Since 0 means cancelled, the caller must give a chosen entry a nonzero
    // index.
    w.u16be(index);
    w.u16be(graphic);
    w.u16be(hue);
    return w.finish();
}

velmor::Result<Packet> BuildBookHeaderPacket(std::uint32_t book, std::string_view title,
                                             std::string_view author) {
    PacketWriter w(PacketId::OpenBook);
    w.u32be(book);
    // Covers the two zero bytes and the zero u16 of the layout in one call.
    w.zeros(4);
    w.text(title, kTitleField);
    w.text(author, kAuthorField);
    return w.finish();
}

velmor::Result<Packet> BuildHuePickerResponsePacket(std::uint32_t serial, std::uint16_t value,
                                                    std::uint16_t hue) {
    PacketWriter w(PacketId::HuePicker);
    w.u32be(serial);
    w.u16be(value);
    w.u16be(hue);
    return w.finish();
}

velmor::Result<Packet> BuildTipRequestPacket(std::uint16_t tip, std::uint8_t direction) {
    PacketWriter w(PacketId::TipRequest);
    w.u16be(tip);
    w.u8(direction);
    return w.finish();
}

velmor::Result<Packet> BuildMessengerIdPacket(std::uint32_t serial) {
    PacketWriter w(PacketId::MessengerId);
    w.u32be(serial);
    w.u32be(serial);
    return w.finish();
}

velmor::Result<Packet> BuildBuyItemsPacket(std::uint32_t vendor, std::uint8_t flag,
                                           std::span<const BoughtItem> items) {
    // A bill that does not fit fails whole: a shortened one would buy less than was chosen.
    PacketWriter w(PacketId::ShopResult);
    w.u32be(vendor);
    w.u8(flag);
    // No item count is written; the number of items follows from the packet length, at seven bytes
    // an item.
    for (const BoughtItem& item : items) {
        w.u8(item.layer);
        w.u32be(item.serial);
        w.u16be(item.amount);
    }
    return w.finish();
}

velmor::Result<Packet> BuildSellItemsPacket(std::uint32_t vendor, std::span<const SoldItem> items) {
    PacketWriter w(PacketId::SellItems);
    w.u32be(vendor);
    // The cap keeps the count from wrapping to a small number. At six bytes an item behind a
    // nine-byte head, a 16-bit packet length leaves space for 10921 items, so the cap only touches
    // lists too long to send.
    w.u16be(static_cast<std::uint16_t>(std::min<std::size_t>(items.size(), 0xFFFF)));
    for (const SoldItem& item : items) {
        w.u32be(item.serial);
        w.u16be(item.amount);
    }
    return w.finish();
}

velmor::Result<Packet> BuildBookPageRequestPacket(std::uint32_t book, std::uint16_t page) {
    PacketWriter w(PacketId::BookPages);
    w.u32be(book);
    w.u16be(1);
    w.u16be(page);
    // Stands where a page packet has its line count. Both share one id, and this value is what
    // marks the packet as a request instead of page content.
    w.u16be(0xFFFF);
    return w.finish();
}

velmor::Result<Packet> BuildBookPagePacket(std::uint32_t book, std::uint16_t page,
                                           std::span<const std::string> lines) {
    PacketWriter w(PacketId::BookPages);
    w.u32be(book);
    w.u16be(1);
    w.u16be(page);
    // The count goes first, so it counts only the lines that fit behind it.
    std::size_t room = w.room() - 2;
    std::size_t count = 0;
    for (const std::string& line : lines) {
        // The cost of a line as it will be written: a line of 100 characters is cut to 79 and
        // takes 80 bytes with its terminator. This cut must stay the same as the one in the
        // writing loop below, or the room worked out here would be wrong.
        const std::size_t size = CText(line).substr(0, kMaxBookLine).size() + 1;
        // Stops at the first line that does not fit, even if a later, shorter one would. The lines
        // sent are thus an unbroken run from the top, and none moves up into another's place.
        if (size > room || count == 0xFFFF) break;
        room -= size;
        ++count;
    }
    w.u16be(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < count; ++i) w.terminated(CText(lines[i]).substr(0, kMaxBookLine));
    return w.finish();
}

velmor::Result<Packet> BuildSecureTradePacket(std::uint8_t action, std::uint32_t first, std::uint32_t second,
                                              std::uint32_t third) {
    // The three values get no meaning here; the caller picks them to suit the action.
    PacketWriter w(PacketId::SecureTrade);
    w.u8(action);
    w.u32be(first);
    w.u32be(second);
    w.u32be(third);
    w.u8(0);
    return w.finish();
}

velmor::Result<Packet> BuildBulletinBoardRequestPacket(std::uint8_t action, std::uint32_t board,
                                                       std::uint32_t message) {
    PacketWriter w(PacketId::BulletinBoard);
    w.u8(action);
    w.u32be(board);
    w.u32be(message);
    return w.finish();
}

velmor::Result<Packet> BuildBulletinBoardPostPacket(std::uint8_t action, std::uint32_t board,
                                                    std::uint32_t replyTo, std::string_view subject,
                                                    std::span<const std::string> lines) {
    PacketWriter w(PacketId::BulletinBoard);
    w.u8(action);
    w.u32be(board);
    w.u32be(replyTo);
    ByteLengthText(w, subject, 1);  // the line count must still fit behind it
    // Whole lines only, as many as the count byte and the packet hold.
    std::size_t room = w.room() - 1;
    std::size_t count = 0;
    for (const std::string& line : lines) {
        // The 2 is the length byte and the terminator: a line of 300 characters is cut to 254 and
        // takes 256 bytes.
        const std::size_t size = std::min(CText(line).size(), kMaxByteLengthText) + 2;
        if (size > room || count == kMaxByteCount) break;
        room -= size;
        ++count;
    }
    w.u8(static_cast<std::uint8_t>(count));
    // ByteLengthText makes the same cut that was measured above, and the counted lines are known
    // to fit, so the lines written match the count already sent.
    for (std::size_t i = 0; i < count; ++i) ByteLengthText(w, lines[i], 0);
    return w.finish();
}

velmor::Result<Packet> BuildPromptResponsePacket(std::uint32_t serial, std::uint32_t prompt,
                                                 std::uint32_t type, std::string_view text) {
    PacketWriter w(PacketId::Prompt);
    w.u32be(serial);
    w.u32be(prompt);
    w.u32be(type);
    // No length goes before the text, so it must stay the last field.
    LastText(w, text);
    return w.finish();
}

velmor::Result<Packet> BuildUnicodePromptResponsePacket(std::uint32_t serial, std::uint32_t prompt,
                                                        std::uint32_t type, std::string_view languageCode,
                                                        std::u16string_view text) {
    PacketWriter w(PacketId::UnicodePrompt);
    w.u32be(serial);
    w.u32be(prompt);
    w.u32be(type);
    w.text(CText(languageCode), kLanguageField);
    // Halving turns the bytes left into 16-bit units: 101 bytes hold 50. Nothing is held back for
    // a terminator, because this form has none.
    w.utf16le(text.substr(0, w.room() / 2));
    return w.finish();
}

velmor::Result<Packet> BuildStringQueryResponsePacket(std::uint32_t serial, std::uint16_t query,
                                                      std::uint8_t ok, std::string_view text) {
    PacketWriter w(PacketId::StringQueryResponse);
    w.u32be(serial);
    w.u16be(query);
    w.u8(ok);
    text = CText(text);
    text = text.substr(0, w.room() - 3);  // its 16-bit length and terminator come with it
    // The length includes the terminator: "yes" sends 4 and an empty answer sends 1.
    w.u16be(static_cast<std::uint16_t>(text.size() + 1));
    w.terminated(text);
    return w.finish();
}

velmor::Result<Packet> BuildGenericGumpReplyPacket(std::uint32_t serial, std::uint32_t gumpId,
                                                   std::uint32_t button,
                                                   std::span<const std::uint32_t> switches,
                                                   std::span<const GumpEntryReply> entries) {
    // The largest value the packet's 16-bit length field can hold.
    constexpr std::size_t kLimit = 65535;
    // id, length, serial, gump, button, S, the switches, T.
    std::size_t size = 1 + 2 + 4 + 4 + 4 + 4 + 4 * switches.size() + 4;
    std::size_t sent = 0;
    for (; sent < entries.size(); ++sent) {
        // An entry takes 4 bytes for its id and length and 2 for each character. With two switches
        // the fixed part is 23 + 8 = 31 bytes, and an entry "abc" adds 10, making 41.
        const std::size_t entry = 4 + 2 * entries[sent].text.size();
        // Ends at the first entry that would pass the limit, so `sent` marks a prefix of the list.
        // The count T and entries.first(sent) below both rely on that.
        if (size + entry > kLimit) break;
        size += entry;
    }
    if (sent < entries.size())
        QZReport::warning("Gump reply: %zu text entries left out, the reply would pass 65535 bytes.\n",
                          entries.size() - sent);
    PacketWriter w(PacketId::GenericGumpReply);
    w.u32be(serial);
    w.u32be(gumpId);
    w.u32be(button);
    w.u32be(static_cast<std::uint32_t>(switches.size()));
    for (const std::uint32_t id : switches) w.u32be(id);
    w.u32be(static_cast<std::uint32_t>(sent));
    for (const GumpEntryReply& entry : entries.first(sent)) {
        w.u16be(entry.id);
        // The cast loses nothing: an entry long enough to overflow 16 bits has already failed the
        // size check above.
        w.u16be(static_cast<std::uint16_t>(entry.text.size()));
        w.utf16be(entry.text);
    }
    return w.finish();
}

velmor::Result<Packet> BuildProfileRequestPacket(std::uint32_t serial) {
    PacketWriter w(PacketId::Profile);
    // Request and update share one id; this byte tells them apart, 0 for the request and 1 for the
    // update.
    w.u8(0);
    w.u32be(serial);
    return w.finish();
}

velmor::Result<Packet> BuildProfileUpdatePacket(std::uint32_t serial, std::u16string_view profile) {
    PacketWriter w(PacketId::Profile);
    w.u8(1);
    w.u32be(serial);
    w.u16be(1);
    // Counts 16-bit units, not bytes: "Hi" sends 2 and is followed by four bytes. A character
    // outside the basic plane counts as two.
    w.u16be(static_cast<std::uint16_t>(profile.size()));
    w.utf16be(profile);
    return w.finish();
}
