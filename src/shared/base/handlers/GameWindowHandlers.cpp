// The game window handlers.
#include "shared/base/handlers/GameWindowHandlers.h"

#include <algorithm>
#include <string>
#include <vector>

#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/BookGump.h"
#include "shared/base/gumps/CourseGump.h"
#include "shared/base/gumps/ObjPickerGump.h"
#include "shared/base/gumps/ShopGump.h"
#include "shared/base/gumps/StringPickerGump.h"
#include "shared/base/gumps/TradeGump.h"
#include "shared/base/gumps/WindowRegistry.h"
#include "shared/base/handlers/HandlerText.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/WindowReplyPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/DefManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/HueGump.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

using handlertext::Hex;

namespace {
constexpr std::uint16_t kBookArt = 510;
// The three minimums are an entry's fixed bytes with empty text: 4 + 1 for shop goods, 4 + 5 x 2
// for a sell entry, 2 + 2 + 1 for a picker entry. Handlers multiply them by the packet's count to
// reject an impossible count before reading entries, so they must change together with the fields
// read.
constexpr std::size_t kShopEntryMinimum = 5;
constexpr std::size_t kSellEntryMinimum = 14;
constexpr std::size_t kPickerEntryMinimum = 5;
// Added to a graphic before it is looked up in the art table and subtracted again from the result.
constexpr std::uint32_t kArtRemapBase = 0x4000;
// The same action number that HandleSecureTradePacket takes from the server as a request to close
// the trade window.
constexpr std::uint8_t kTradeClose = 1;

// A zero-terminated line that may instead end with the packet.
std::string ReadLine(velmor::ByteReader& body) {
    const auto rest = body.rest();
    // Counts up to the first zero or the packet's end. The skip then passes the terminator too,
    // but the min keeps it inside the packet when the line has none. With nothing left the result
    // is an empty string and the reader does not move.
    std::size_t length = 0;
    while (length < rest.size() && rest[length] != 0) ++length;
    std::string line(reinterpret_cast<const char*>(rest.data()), length);
    (void)body.skip(std::min(length + 1, rest.size()));
    return line;
}

// Without a current connection the packet is dropped silently.
void Send(const velmor::Result<Packet>& packet) {
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) main->Send(packet);
}

// Gives null both for an unknown serial and for an object that is not a map, since dynamic_cast
// passes null through, so callers need one check only.
CMapObj* MapOf(std::uint32_t serial) {
    return dynamic_cast<CMapObj*>(CObjectManager::FindObj(serial));
}

// What a board message's fields hold; longer texts from the server are cut with a log line.
constexpr std::size_t kBoardAuthorMax = 29, kBoardSubjectMax = 79, kBoardTimeMax = 41, kBoardBodyLineMax = 79;

// A text of exactly `most` characters passes unchanged. An author of 35 characters is logged and
// cut to 29. `field` only names the text in the log line.
std::string CutBoardText(std::string text, std::size_t most, const char* field) {
    if (text.size() > most) {
        QZReport::warning("HandleBulletinBoardPacket: a message's %s of %zu characters is cut to %zu.\n",
                          field, text.size(), most);
        text.resize(most);
    }
    return text;
}

struct MessageHeader {
    std::uint32_t message = 0;
    std::string poster, subject, time;
};

// The parent serial sits between the message serial and the poster, and only in the form with a
// parent. `parent` is written only when `withParent` is true, so it may be null otherwise. The
// three texts must be read in this order, because each one's length byte decides where the next
// begins.
velmor::Result<MessageHeader> ReadMessageHeader(velmor::ByteReader& body, bool withParent,
                                                std::uint32_t* parent) {
    MessageHeader h;
    h.message = TRY(body.readU32BE());
    if (withParent) *parent = TRY(body.readU32BE());
    h.poster = CutBoardText(TRY(handlertext::Sized8(body)), kBoardAuthorMax, "author");
    h.subject = CutBoardText(TRY(handlertext::Sized8(body)), kBoardSubjectMax, "subject");
    h.time = CutBoardText(TRY(handlertext::Sized8(body)), kBoardTimeMax, "time");
    return h;
}
}  // namespace

velmor::Status HandleOpenBookPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint8_t writable = TRY(body.readU8());
    const std::uint8_t editable = TRY(body.readU8());
    const std::uint16_t pageCount = TRY(body.readU16BE());
    const std::string title = TRY(handlertext::Field(body, 60));
    const std::string author = TRY(handlertext::Field(body, 30));
    CObj* item = CObjectManager::FindObj(serial);
    if (item == nullptr) return {};
    // A book that is already open only gets its title and author refreshed; the page count and
    // both flags of the new packet are not applied to it.
    if (CBookGump* open = CBookGump::Find(serial)) {
        open->SetHeader(title, author);
        return {};
    }
    CreateGump<CBookGump>(nullptr, 0, 0, kBookArt, item, title, author, pageCount, writable != 0,
                          editable != 0);
    return {};
}

velmor::Status HandleBookPagesPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t count = TRY(body.readU16BE());
    // Each page needs at least its number and line count, 4 bytes, so 3 pages need 12 bytes left.
    // A count that cannot fit is refused before any page is stored.
    if (body.remaining() < count * std::size_t{4})
        return velmor::MakeError(std::to_string(count) + " pages do not fit in the packet");
    if (CObjectManager::FindObj(serial) == nullptr) return {};
    // Pages are stored only in an open window. When the book has none they are dropped, so the
    // packet that opens the book has to be handled first.
    CBookGump* book = CBookGump::Find(serial);
    if (book == nullptr) return {};
    for (std::uint16_t p = 0; p < count; ++p) {
        const std::uint16_t page = TRY(body.readU16BE());
        const std::uint16_t lineCount = TRY(body.readU16BE());
        // Bounds the loop below by the packet's size, counting at least one byte, the terminator,
        // for each line.
        if (body.remaining() < lineCount) return velmor::MakeError("page lines past the end of the packet");
        std::vector<std::string> lines;
        lines.reserve(std::min<std::size_t>(lineCount, BookPage::kLines));
        for (std::uint16_t l = 0; l < lineCount; ++l) {
            std::string line = ReadLine(body);
            // Lines past the page's limit are still read, since the reader must end up on the next
            // page's number, but they are not kept. Long lines are cut to the line length.
            if (lines.size() < BookPage::kLines) lines.push_back(line.substr(0, BookPage::kLineLength));
        }
        // Page numbers start at 1 and run to PageCount. The check comes after the lines are read,
        // so a bad page is skipped and the pages behind it are still read correctly.
        if (page == 0 || page > book->PageCount()) {
            QZReport::warning("Book page %u is outside the book's %u pages\n", static_cast<unsigned>(page),
                              static_cast<unsigned>(book->PageCount()));
            continue;
        }
        if (lineCount > BookPage::kLines)
            QZReport::warning("Book page %u has %u lines: the first 20 are kept\n",
                              static_cast<unsigned>(page), static_cast<unsigned>(lineCount));
        book->ReceivePage(page, lines);
    }
    return {};
}

velmor::Status HandleShopListPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint8_t count = TRY(body.readU8());
    if (body.remaining() < count * kShopEntryMinimum)
        return velmor::MakeError(std::to_string(count) + " goods do not fit in the packet");
    struct Entry {
        std::uint32_t price = 0;
        std::string name;
    };
    // The whole list is read before the container is touched, so a packet that breaks off halfway
    // leaves the old prices and names as they were.
    std::vector<Entry> entries;
    entries.reserve(count);
    for (std::uint8_t i = 0; i < count; ++i) {
        Entry e;
        e.price = TRY(body.readU32BE());
        const std::uint8_t length = TRY(body.readU8());
        e.name = TRY(handlertext::Field(body, length));
        // The name's last byte is its terminator, whatever the server put there.
        if (e.name.size() == length && length > 0) e.name.pop_back();
        entries.push_back(std::move(e));
    }
    CContainerObj* container = serial != 0 ? AsContainer(CObjectManager::FindObj(serial)) : nullptr;
    if (container == nullptr) return {};
    // Clears all items first, so that one the new list does not reach cannot keep a price or name
    // from an earlier list.
    for (CObj* o = container->m_contents; o != nullptr; o = o->m_placedLinks.next) {
        if (CItem* item = AsItem(o)) {
            item->m_shopPrice = 0;
            item->m_shopName.clear();
        }
    }
    // Entries carry no serial: they are matched to the contents by position, so the container's
    // order must be the order the server used. Contents that are not items use up no entry. With 3
    // items and 2 entries the third stays at price 0 without a name; surplus entries are ignored.
    std::size_t next = 0;
    for (CObj* o = container->m_contents; o != nullptr && next < entries.size(); o = o->m_placedLinks.next) {
        CItem* item = AsItem(o);
        if (item == nullptr) continue;
        item->m_shopPrice = entries[next].price;
        item->m_shopName = entries[next].name;
        ++next;
    }
    return {};
}

velmor::Status HandleSellListPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t vendor = TRY(body.readU32BE());
    const std::uint16_t count = TRY(body.readU16BE());
    if (body.remaining() < count * kSellEntryMinimum)
        return velmor::MakeError(std::to_string(count) + " entries do not fit in the packet");
    if (vendor == 0 || count == 0) return {};
    const CDefTable* remap = DefManager::GetTable(DefManager::kArtDef);
    std::vector<SellEntry> entries;
    entries.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        SellEntry e;
        e.serial = TRY(body.readU32BE());
        // Held in 32 bits because adding the remap base can pass 16 bits: 0xFFFF + 0x4000 is
        // 0x13FFF.
        std::uint32_t graphic = TRY(body.readU16BE());
        std::int32_t hue = TRY(body.readU16BE());
        e.amount = TRY(body.readU16BE());
        e.price = TRY(body.readU16BE());
        e.name = TRY(handlertext::Sized16(body));
        if (remap != nullptr) {
            if (const CDefEntry* entry = remap->Find(graphic + kArtRemapBase)) {
                // The table's hue is used only when the server sent 0; a hue from the server wins.
                if (hue == 0) hue = entry->hue;
                // Graphic 0x0E75 is looked up as 0x4E75; if the table maps that to 0x4F00, the
                // entry shows 0x0F00. The mask keeps the result within the 16 bits it is stored
                // in.
                graphic = (remap->Remap(graphic + kArtRemapBase, 0) - kArtRemapBase) & 0xFFFF;
            }
        }
        e.graphic = static_cast<std::uint16_t>(graphic);
        e.hue = static_cast<std::uint16_t>(hue);
        entries.push_back(std::move(e));
    }
    // The vendor is looked up after the entries are read, so a malformed list is reported as an
    // error even for an unknown vendor. The windows already open for this vendor are then deleted
    // one by one until Find gives none, which leaves the new one as the only shop for it.
    CObj* object = CObjectManager::FindObj(vendor);
    if (object == nullptr || AsMobile(object) == nullptr) return {};
    while (CShopGump* open = CShopGump::Find(vendor)) DeleteGump(open);
    auto* shop = CreateGump<CShopGump>(nullptr, 100, 0, object, std::move(entries));
    // The bill is raised after the shop is created, and a shop may have none.
    if (CBillGump* bill = shop->Bill()) bill->BringToFront(false);
    return {};
}

velmor::Status HandleShopResultPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t vendor = TRY(body.readU32BE());
    const std::uint8_t flag = TRY(body.readU8());
    if (CObjectManager::FindObj(vendor) == nullptr) return {};
    // Flag 1 tells every shop window of this vendor that the purchase was kept, walking the gump
    // list, where PurchaseKept must leave the current gump alive because m_next is read
    // afterwards. Flag 0 deletes the windows instead and searches afresh after each deletion, so
    // no pointer to a deleted gump is followed. Other flags change nothing.
    if (flag == 1) {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* shop = dynamic_cast<CShopGump*>(g); shop != nullptr && shop->Vendor() == vendor)
                shop->PurchaseKept();
    } else if (flag == 0) {
        // Each shop takes its bill with it.
        while (CShopGump* shop = CShopGump::Find(vendor)) DeleteGump(shop);
    }
    return {};
}

// The meaning of the serials depends on the action. For action 0, `serial` is the trade partner
// and `first` and `second` go to the new window. For the others, `serial` is a container that
// identifies an open trade, and in action 2 `first` and `second` are the two check marks.
velmor::Status HandleSecureTradePacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t action = TRY(body.readU8());
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint32_t first = TRY(body.readU32BE());
    const std::uint32_t second = TRY(body.readU32BE());
    // The name flag may be missing altogether; a packet that ends here counts as one without a
    // name.
    const std::uint8_t nameFlag = body.atEnd() ? 0 : TRY(body.readU8());
    // The name ends at its terminator or the packet, and is cut to what the window shows.
    const std::string name =
        nameFlag != 0 ? ReadLine(body).substr(0, CTradeGump::kNameLength) : std::string();
    if (action == 0) {
        CObj* partner = CObjectManager::FindObj(serial);
        if (partner == nullptr || AsMobile(partner) == nullptr) return {};
        // A trade from an ignored partner opens no window. It is answered at once with a close for
        // the container in `first`, so the server is told rather than left waiting.
        if (IsIgnoredSerial(serial)) {
            Send(BuildSecureTradePacket(kTradeClose, first, 0, 0));
            return {};
        }
        CreateGump<CTradeGump>(nullptr, partner, first, second, name);
        return {};
    }
    // Actions other than 0 need both the container object and a trade window for it; without
    // either the packet has no effect.
    if (AsContainer(CObjectManager::FindObj(serial)) == nullptr) return {};
    CTradeGump* trade = CTradeGump::FindByContainer(serial);
    if (trade == nullptr) return {};
    if (action == 1) {
        DeleteGump(trade);
    } else if (action == 2) {
        trade->SetChecks(first != 0, second != 0);
    }
    return {};
}

velmor::Status HandleBulletinBoardPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t command = TRY(body.readU8());
    const std::uint32_t board = TRY(body.readU32BE());
    if (command == 0) {
        const std::string name = ReadLine(body);
        if (CObjectManager::FindObj(board) == nullptr) return {};
        // A board that is already open is raised and moved back onto the screen instead of being
        // opened twice; the name just read is not used then.
        if (CBBGump* open = FindBoardGump(board)) {
            open->BringToFront(false);
            open->ClampToScreen();
            return {};
        }
        CreateGump<CBBGump>(nullptr, board, name);
        return {};
    }
    if (command == 1) {
        std::uint32_t parent = 0;
        const MessageHeader h = TRY(ReadMessageHeader(body, true, &parent));
        // A line is added only when the board is a known container, the message is a known object
        // and the board's window is open. The header was read before these checks, so a short
        // packet is still an error.
        if (AsContainer(CObjectManager::FindObj(board)) == nullptr ||
            CObjectManager::FindObj(h.message) == nullptr)
            return {};
        CBBGump* window = FindBoardGump(board);
        if (window == nullptr) return {};
        // A parent the client does not know is passed on as 0, so the window is never given the
        // serial of an absent message.
        const std::uint32_t shownParent = CObjectManager::FindObj(parent) != nullptr ? parent : 0;
        window->AddMessageLine(h.message, shownParent, h.poster, h.subject, h.time);
        return {};
    }
    if (command != 2) return {};
    const MessageHeader h = TRY(ReadMessageHeader(body, false, nullptr));
    // The poster's body graphic and hue, and the items worn: accepted and not shown.
    TRY(body.skip(4));
    const std::uint8_t pairCount = TRY(body.readU8());
    // Each pair takes 4 bytes, so 12 pairs skip 48. The skip has to be exact, because the body's
    // line count follows directly.
    TRY(body.skip(pairCount * std::size_t{4}));
    const std::uint8_t lineCount = TRY(body.readU8());
    std::vector<std::string> lines;
    // The count can reach 255 while only the first kMaxMessageBodyLines lines are kept. The rest
    // are still read, so a line that runs past the packet's end fails the whole message.
    for (std::uint8_t i = 0; i < lineCount; ++i) {
        std::string line = CutBoardText(TRY(handlertext::Sized8(body)), kBoardBodyLineMax, "body line");
        if (lines.size() < kMaxMessageBodyLines) lines.push_back(std::move(line));
    }
    if (CObjectManager::FindObj(h.message) == nullptr) return {};
    // The pending request tells the new window which message it replies to, or 0 without one.
    // `request` is a reference to the shared state, so replyTo must be used before the reset
    // below, and the reset keeps a later message from picking up the same request. A message that
    // is not a known object returns earlier and leaves the request pending.
    BoardRequest& request = PendingBoardRequest();
    auto* window = CreateGump<CBBMsgGump>(nullptr, h.message, board, request.pending ? request.replyTo : 0,
                                          h.poster, h.subject, h.time, false);
    request = BoardRequest{};
    // All lines are added first and the body is drawn once at the end.
    for (const std::string& line : lines) window->AppendBodyLine(line);
    window->RedrawBody();
    return {};
}

velmor::Status HandlePickerMenuPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t dialog = TRY(body.readU32BE());
    const std::uint16_t menu = TRY(body.readU16BE());
    const std::string title = TRY(handlertext::Sized8(body));
    const std::uint8_t count = TRY(body.readU8());
    if (body.remaining() < count * kPickerEntryMinimum)
        return velmor::MakeError(std::to_string(count) + " entries do not fit in the packet");
    std::vector<PickerEntry> picks;
    for (std::uint8_t i = 0; i < count; ++i) {
        // The reference holds only for this round: the next emplace_back may move the vector's
        // elements.
        PickerEntry& e = picks.emplace_back();
        e.graphic = TRY(body.readU16BE());
        e.hue = TRY(body.readU16BE());
        const std::string text = TRY(handlertext::Sized8(body));
        // An empty text leaves the entry's default text in place.
        if (!text.empty()) e.text = text;
    }
    // The first entry alone decides the window for the whole menu: a graphic other than 0 there
    // opens the object picker. An empty menu, or one whose first graphic is 0, opens the text
    // picker even if later entries have graphics.
    const bool objects = !picks.empty() && picks.front().graphic != 0;
    if (!objects) {
        CreateGump<CStringPickerGump>(nullptr, title, dialog, menu, picks);
        return {};
    }
    CreateGump<CObjPickerGump>(nullptr, 0, 0, title, dialog, menu, picks);
    return {};
}

velmor::Status HandleHuePickerPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t value = TRY(body.readU16BE());
    const std::uint16_t graphic = TRY(body.readU16BE());
    // A picker already open for this serial that replies on close is kept and only moved back onto
    // the screen, so asking twice does not stack windows. The value and graphic of the second
    // request are ignored.
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next) {
        auto* open = dynamic_cast<CHueGump*>(g);
        if (open != nullptr && open->m_replyOnClose && open->m_serial == serial) {
            open->ClampToScreen();
            return {};
        }
    }
    CHueGump* picker = CreateGump<CHueGump>(nullptr, serial, value, graphic);
    picker->ClampToScreen();
    return {};
}

velmor::Status HandleMapPlotPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint8_t command = TRY(body.readU8());
    const std::uint8_t index = TRY(body.readU8());
    const std::uint16_t x = TRY(body.readU16BE());
    const std::uint16_t y = TRY(body.readU16BE());
    // Everything below, including the denial message, needs a known map whose course window is
    // open.
    CMapObj* map = MapOf(serial);
    CCourseGump* course = map != nullptr ? CourseGumpOf(*map) : nullptr;
    if (course == nullptr) return {};
    // Commands 1 to 5 are edits of the course. The position is moved from the course area to the
    // window's art, so x 100, y 100 becomes 124, 131.
    if (command >= 1 && command <= 5) {
        // The window's course area starts 24 and 31 pixels into its art.
        course->ApplyServerEdit(command, index, static_cast<std::uint16_t>(x + CCourseGump::kAreaLeft),
                                static_cast<std::uint16_t>(y + CCourseGump::kAreaTop));
    } else if (command == 7) {
        // For this command the index byte is a flag: 1 allows editing and any other value turns it
        // off.
        course->SetEditable(index == 1);
    } else if (command == 8) {
        WorldSide().SystemMessage("Request to edit denied.", 0, 3);
    }
    return {};
}
