// The container, drag-effect and window handlers.
#include "shared/base/handlers/ContainerHandlers.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/gumps/CourseGump.h"
#include "shared/base/gumps/CourseMap.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/gumps/GenericGump.h"
#include "shared/base/gumps/PaperdollGump.h"
#include "shared/base/gumps/SpellbookGump.h"
#include "shared/base/gumps/StringQueryGump.h"
#include "shared/base/gumps/TipsGump.h"
#include "shared/base/gumps/WindowRegistry.h"
#include "shared/base/handlers/HandlerText.h"
#include "shared/base/handlers/WorldEventService.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/DesktopSave.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

using handlertext::Hex;

namespace {
// An open request with this serial names no object, and the window is opened for null.
constexpr std::uint32_t kNoSerial = 0xFFFFFFFF;
constexpr std::uint16_t kSpellbookGump = 0xFFFF;
// The sum of what ReadContainerRecord reads: 4+2+1+2+2+2+4+2 = 19. The contents handler checks the
// packet's size with it, so the two must change together.
constexpr std::size_t kContainerRecordSize = 19;
constexpr std::int16_t kBarkFont = 3;
constexpr std::int32_t kMapArtFirst = 5021;
constexpr std::int32_t kMovingEffect = 0;
constexpr std::uint8_t kDragEffectSpeed = 5;
constexpr std::int32_t kHelpWidth = 160, kHelpHeight = 100;

// Indexed by the reason byte of the lift-reject packet, so the order must stay as it is. A reason
// of 5 or more shows no text.
constexpr std::array<const char*, 5> kLiftRejectTexts = {
    "You can not pick that up.",
    "That is too far away.",
    "That is out of sight.",
    "That item does not belong to you.  You'll have to steal it.",
    "You are already holding an item.",
};

// y goes in the high half and x in the low: x 1, y 2 gives 0x00020001. The cast before the shift
// keeps a large y out of a signed int's sign bit.
std::uint32_t PackPosition(std::uint16_t x, std::uint16_t y) {
    return (static_cast<std::uint32_t>(y) << 16) | x;
}

CMobile* MobileOf(std::uint32_t serial) {
    CObj* object = CObjectManager::FindObj(serial);
    return object != nullptr ? AsMobile(object) : nullptr;
}

// Takes the reader by reference, so repeated calls walk through consecutive records. The fields
// must be read in this order, and the first one that is short ends the read with an error.
velmor::Result<ContainerAddRecord> ReadContainerRecord(velmor::ByteReader& body) {
    ContainerAddRecord r;
    r.serial = TRY(body.readU32BE());
    r.graphic = TRY(body.readU16BE());
    r.increment = TRY(body.readI8());
    r.amount = TRY(body.readU16BE());
    r.x = TRY(body.readI16BE());
    r.y = TRY(body.readI16BE());
    r.container = TRY(body.readU32BE());
    r.hue = TRY(body.readU16BE());
    return r;
}

// The gump manager makes the window; the registry notes that it was asked to.
CGump* OpenGumpFor(CObj* object, std::int32_t kind, bool isContainer) {
    // Recorded before the manager is asked, so the log has the request even when no window comes
    // back. A null object is logged with serial 0.
    WindowRegistry::Record("open gump " + std::to_string(kind) + " " + Hex(object ? object->Serial() : 0) +
                           (isContainer ? " container" : ""));
    return CGumpManager::OpenGump(object, kind, nullptr, isContainer, false);
}

void Bark(CObj& speaker, const char* text) {
    BarkText bark;
    bark.text = text;
    bark.font = kBarkFont;
    speaker.AddBark(bark, false);
}

// The dragged item made again from what the pick-up kept, and put back where it was.
void PutBackDraggedItem() {
    const DraggedItem& d = CObjectManager::Dragged();
    // Serial 0 means there is no item to restore. If an object with that serial already exists,
    // making the item again would put a second one under the same serial.
    if (d.serial == 0 || CObjectManager::FindObj(d.serial) != nullptr) return;
    CMobile* wearer = d.wearerSerial != 0 ? MobileOf(d.wearerSerial) : nullptr;
    CContainerObj* container = nullptr;
    if (d.containerSerial != 0) {
        container = AsContainer(CObjectManager::FindObj(d.containerSerial));
        // Container coordinates mean nothing on the ground: without its container it waits for
        // the server to send it again.
        if (container == nullptr) return;
    }
    // A worn item needs its wearer present and a layer from 1 to kLayerCount - 1. This and the
    // container check run before the item is made, so a refusal leaves no item without a place.
    if (d.wearerSerial != 0 && (wearer == nullptr || d.layer <= 0 || d.layer >= kLayerCount)) return;
    CItem* item = CObjectManager::NewItemOfClass(d.serial, d.graphic, d.increment);
    item->m_hue = d.hue;
    item->m_drawHue = d.drawHue;
    item->m_amount = d.amount;
    item->m_statusFlags = d.statusFlags;
    // The wearer is tried first, then the container, then the ground, since d.x and d.y mean
    // different things in the last two cases.
    if (wearer != nullptr) {
        // A wearer already linked leaves the draw list before the equip and rejoins after it, so
        // it is filed again with the item on. One that was not linked stays out.
        const bool refile = wearer->m_linked != 0;
        if (refile) wearer->RemoveFromDrawList();
        item->EquipOn(wearer, d.layer);
        if (refile) wearer->AddToDrawList();
    } else if (container != nullptr) {
        item->AddToContainer(container, d.x, d.y, 0);
    } else {
        item->PlaceAt(d.x, d.y, d.z);
    }
}

// Tip text: CR ends a line, and a line is broken where it grows past the tip width or its bytes.
std::vector<std::string> TipLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    // The test is <= so that an empty text, or one ending in CR, still gives a last empty line:
    // "A" and a CR yields "A" and "".
    while (start <= text.size()) {
        // find returns npos when no CR is left, and min turns that into the end of the text.
        const std::size_t end = std::min(text.find('\r', start), text.size());
        std::string rest = text.substr(start, end - start);
        do {
            std::string piece = rest.substr(0, kTipLineBytes);
            std::size_t length = piece.size();
            const FontManager::LineBreak cut =
                FontManager::FindLineBreak(kTipFont, piece.c_str(), kTipLineWidth);
            // The index is that of the last byte kept, so the length is one more: index 9 keeps
            // ten bytes. A negative index leaves the piece whole.
            if (cut.index >= 0) length = std::min(length, static_cast<std::size_t>(cut.index) + 1);
            // At least one byte is taken while any remain, so the erase always shortens the rest
            // and the loop ends. An empty rest takes none and gives one empty line.
            length = std::max<std::size_t>(length, std::min<std::size_t>(1, rest.size()));
            lines.push_back(rest.substr(0, length));
            rest.erase(0, length);
        } while (!rest.empty());
        start = end + 1;
    }
    return lines;
}
}  // namespace

// Goes from the special cases to the general one: no object, then the radar ids, then a window for
// a known object. An unknown object opens nothing and is not an error.
velmor::Status HandleOpenContainerPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t id = TRY(body.readU16BE());
    if (serial == kNoSerial) {
        OpenGumpFor(nullptr, id, false);
        return {};
    }
    // Serial 1 opens the radar, 0 closes it if it is open, and any other value does nothing. This
    // must stay ahead of the object lookup, which would take the switch for a serial.
    if (id == 5010 || id == 5011) {
        // The radar's serial is a switch, not an object.
        if (serial == 1) {
            OpenGumpFor(nullptr, id, false);
        } else if (serial == 0 && CGumpManager::radarGump != nullptr) {
            WindowRegistry::Record("close radar");
            DeleteGump(CGumpManager::radarGump);
        }
        return {};
    }
    CObj* object = CObjectManager::FindObj(serial);
    if (object == nullptr) return {};
    CGump* opened = nullptr;
    if (id == kSpellbookGump) {
        // A spellbook already open for this object is redrawn instead of made twice; either way it
        // goes on to the restore step below.
        CSpellbookGump* book = CSpellbookGump::Find(serial);
        if (book != nullptr) {
            book->Redraw();
        } else {
            book = CreateGump<CSpellbookGump>(nullptr, -1, -1, object);
        }
        opened = book;
    } else if (id == 10 || id == 48 || id == 500 || id == 501) {
        // These four ids open with the container flag off; every other id that gets this far opens
        // with it on.
        opened = OpenGumpFor(object, id, false);
    } else {
        opened = OpenGumpFor(object, id, true);
    }
    // While the desktop restore runs, a window it saved takes its saved place; the restore
    // asks for the next one only once this one is placed.
    if (opened != nullptr && !Gumps().DesktopRestored()) PlaceRestoredGump(serial, opened);
    return {};
}

velmor::Status HandleContainerItemPacket(PacketContext&, velmor::ByteReader body) {
    // The whole record is read before the object manager is called, so a short packet adds
    // nothing.
    const ContainerAddRecord record = TRY(ReadContainerRecord(body));
    CObjectManager::HandleContainerAdd(record);
    return {};
}

velmor::Status HandleContainerContentsPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint16_t count = TRY(body.readU16BE());
    // Checked before memory is reserved or any object touched: ten records need 190 bytes. Bytes
    // beyond the last record are ignored.
    if (body.remaining() < count * kContainerRecordSize)
        return velmor::MakeError(std::to_string(count) + " records do not fit in the packet");
    // With no records there is no container serial to go by, so an empty list releases nothing.
    if (count == 0) return {};
    std::vector<ContainerAddRecord> records;
    records.reserve(count);
    // Every record is parsed before the old contents go, so a read error cannot leave the
    // container half replaced.
    for (std::uint16_t i = 0; i < count; ++i) records.push_back(TRY(ReadContainerRecord(body)));
    // The list is the whole of the container: what it held before goes first.
    if (CContainerObj* first = AsContainer(CObjectManager::FindObj(records.front().container))) {
        // Only the container named by the first record is emptied; a record naming another one
        // just adds to it.
        first->ReleaseContents();
        // A window of the mobile that holds the container (a vendor's) shows the old goods.
        if (CMobile* holder = AsMobile(first->Parent())) {
            if (const GumpRef gump = WorldSide().FindGumpForObject(*holder); gump != 0)
                WorldSide().CloseGump(gump);
        }
    }
    for (const ContainerAddRecord& r : records) CObjectManager::HandleContainerAdd(r);
    // The redraw waits until all items are in, so the window is drawn once with the full list. It
    // goes by the container of the last record.
    if (CObj* last = CObjectManager::FindObj(records.back().container)) {
        if (const GumpRef gump = WorldSide().FindGumpForObject(*last); gump != 0)
            WorldSide().RedrawGump(gump);
    }
    return {};
}

// The item is put back, the drag gump closed if there is one, and the holding flag cleared
// whatever the reason byte says; the reason only picks the message.
velmor::Status HandleLiftRejectPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t reason = TRY(body.readU8());
    PutBackDraggedItem();
    if (const GumpRef drag = CObjectManager::DragGump(); drag != 0) WorldSide().CloseGump(drag);
    GameWindows().ClearHoldingFlag();
    if (reason < kLiftRejectTexts.size()) WorldSide().SystemMessage(kLiftRejectTexts[reason], 0, 3);
    return {};
}

velmor::Status HandleDragEffectPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint16_t graphic = TRY(body.readU16BE());
    const std::uint8_t increment = TRY(body.readU8());
    // Four bytes with no use here are stepped over so that the source serial is read from the
    // right place.
    TRY(body.skip(4));
    const std::uint32_t source = TRY(body.readU32BE());
    const std::uint16_t sourceX = TRY(body.readU16BE());
    const std::uint16_t sourceY = TRY(body.readU16BE());
    const std::int8_t sourceZ = TRY(body.readI8());
    const std::uint32_t target = TRY(body.readU32BE());
    const std::uint16_t targetX = TRY(body.readU16BE());
    const std::uint16_t targetY = TRY(body.readU16BE());
    const std::int8_t targetZ = TRY(body.readI8());
    EffectRequest r;
    r.type = kMovingEffect;
    // The sum is kept to 16 bits, so graphic 0xFFFF with increment 1 becomes 0.
    r.graphic = static_cast<std::uint16_t>(graphic + increment);
    // Either end is null when its serial is no known mobile. The positions are filled in
    // regardless, so the request carries coordinates in every case.
    r.source = MobileOf(source);
    r.target = MobileOf(target);
    r.sourcePosition = PackPosition(sourceX, sourceY);
    r.sourceZ = sourceZ;
    r.targetPosition = PackPosition(targetX, targetY);
    r.targetZ = targetZ;
    r.bytes[0] = kDragEffectSpeed;
    WorldEvents().CreateEffect(r);
    return {};
}

velmor::Status HandleGroupPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t first = TRY(body.readU32BE());
    const std::uint32_t second = TRY(body.readU32BE());
    CPlayerMobile* player = ThePlayer();
    if (player == nullptr) return {};
    // When the first serial is 0 the second one is a code: 1 for removed, 0 for illegal. When the
    // first is the player's own serial, the second names the new member, and the text appears over
    // that member, not the player.
    if (first == 0 && second == 1) {
        Bark(*player, "Removed from group.");
    } else if (first == 0 && second == 0) {
        Bark(*player, "Illegal group.");
    } else if (first == player->Serial()) {
        if (CObj* member = CObjectManager::FindObj(second)) Bark(*member, "Now grouped.");
    }
    return {};
}

// Works on two things in turn: the real window, made or raised by the gump manager, and the
// registry's own entry for the same serial. All fields are read first, and an unknown mobile ends
// it without an error.
velmor::Status HandleOpenPaperdollPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::string title = TRY(handlertext::TerminatedField(body, 60, "HandleOpenPaperdollPacket: the title"));
    const std::uint8_t flags = TRY(body.readU8());
    CMobile* mobile = MobileOf(serial);
    if (mobile == nullptr) return {};
    // The paperdoll window itself: a second request brings the open one to the front as it is.
    const bool wasOpen = CGumpManager::FindGumpForObject(mobile, true, false, CGumpManager::firstGump, false);
    // wasOpen has to be read before this call, because afterwards the window exists in both cases.
    // The title is therefore set only on a window made just now.
    auto* window = dynamic_cast<CPaperdollGump*>(CGumpManager::OpenGump(mobile, 10, nullptr, false, false));
    if (window != nullptr && !wasOpen) window->SetTitle(title);
    // An entry already there is restored if minimised and noted as front, but keeps its old title;
    // the title and flags just received are dropped.
    if (GameWindow* open = WindowRegistry::Find(WindowKind::Paperdoll, serial)) {
        if (open->minimised) {
            open->minimised = false;
            WindowRegistry::Note(*open, "restore", Hex(serial));
        }
        WindowRegistry::Note(*open, "front", Hex(serial));
        return {};
    }
    std::int32_t width = 0, height = 0;
    // Only the art's width is used, to log a place against the right edge: an art 262 wide in a
    // window 800 wide gives x 538.
    GetGumpArtSize(mobile->IsPlayer() ? 10 : 11, width, height);
    const std::int32_t x = CGumpManager::WindowWidth() - width;
    GameWindow& doll = WindowRegistry::Open(
        WindowKind::Paperdoll, serial,
        Hex(serial) + " at " + std::to_string(x) + ",0 '" + title + "' flags " + std::to_string(flags));
    doll.title = title;
    return {};
}

velmor::Status HandleSignPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t art = TRY(body.readU16BE());
    const std::string title = TRY(handlertext::Sized16(body));
    const std::string text = TRY(handlertext::Sized16(body));
    // Serial 0 or an object not in the world counts as unknown. Such a sign is kept under serial
    // 0, though the log shows the serial sent, and opens anew each time; a known object gets one
    // sign at a time.
    const bool known = serial != 0 && CObjectManager::FindObj(serial) != nullptr;
    if (known && WindowRegistry::Find(WindowKind::Sign, serial) != nullptr) return {};
    GameWindow& sign = WindowRegistry::Open(
        WindowKind::Sign, known ? serial : 0,
        Hex(serial) + " at 100,100 art " + std::to_string(art) + " '" + title + "' '" + text + "'");
    sign.title = title;
    return {};
}

velmor::Status HandleMapDisplayPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t art = TRY(body.readU16BE());
    std::array<std::uint16_t, 6> bounds{};  // left, top, right, bottom, width, height
    for (std::uint16_t& value : bounds) value = TRY(body.readU16BE());
    // The cast of a null pointer is null too, so one test below covers both an unknown serial and
    // an object that is not a map.
    auto* map = dynamic_cast<CMapObj*>(CObjectManager::FindObj(serial));
    if (map == nullptr || art < kMapArtFirst) return {};
    // The last two values are the width and height, and they are checked before any window is
    // made. A refused area is reported, yet the packet still counts as handled.
    if (!CourseAreaAllowed(bounds[4], bounds[5])) {
        QZReport::warning("HandleMapDisplayPacket: a map area of %u x %u; no map window opens.\n", bounds[4],
                          bounds[5]);
        return {};
    }
    const CourseArea area{bounds[0], bounds[1], bounds[2], bounds[3], bounds[4], bounds[5]};
    // The log line is written only after the window exists, so a failed open leaves no entry.
    if (OpenCourseGump(*map, art, area) == nullptr) return {};
    std::string details = "open course " + Hex(serial) + " at 0,0 art " + std::to_string(art);
    for (std::uint16_t value : bounds) details += " " + std::to_string(value);
    WindowRegistry::Record(std::move(details));
    return {};
}

// The type decides two things: every type but 1 shows a window, and only 0 and 1 store the number.
// Type 0 therefore does both, and type 1 stores without showing.
velmor::Status HandleTipWindowPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint8_t type = TRY(body.readU8());
    const std::uint32_t number = TRY(body.readU32BE());
    const std::string text = TRY(handlertext::Sized16(body));
    if (type != 1) {
        const std::vector<std::string> lines = TipLines(text);
        // Both sides must be large enough: 1024 by 500 still uses the place at 200,100.
        const bool beside = CGumpManager::WindowWidth() >= 800 && CGumpManager::WindowHeight() >= 600;
        CreateGump<CTipsGump>(nullptr, beside ? 450 : 200, beside ? 500 : 100, lines, type == 0);
    }
    const std::string decimal = std::to_string(number);
    // The value in memory and the saved directive change together, so the running program and the
    // next start agree.
    if (type == 0) {
        Config().lastTip = static_cast<std::int32_t>(number);
        saveConfigDirective("LastTip", decimal.c_str());
    } else if (type == 1) {
        Config().currentVer = static_cast<std::int32_t>(number);
        saveConfigDirective("CurrentVer", decimal.c_str());
    }
    return {};
}

// All seven fields must be read before the window is made, so a short packet opens nothing. The
// serial is not looked up; it goes to the window as sent.
velmor::Status HandleStringQueryPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint16_t id = TRY(body.readU16BE());
    const std::string title = TRY(handlertext::Sized16(body));
    const std::uint8_t cancel = TRY(body.readU8());
    const std::uint8_t style = TRY(body.readU8());
    const std::uint32_t limit = TRY(body.readU32BE());
    const std::string text = TRY(handlertext::Sized16(body));
    CreateGump<CStringQueryGump>(nullptr, serial, id, title, cancel, style, limit, text);
    return {};
}

velmor::Status HandleGenericGumpPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    const std::uint32_t gumpId = TRY(body.readU32BE());
    const std::int32_t x = TRY(body.readI32BE());
    const std::int32_t y = TRY(body.readI32BE());
    const std::string layout = TRY(handlertext::Sized16(body));
    const std::uint16_t count = TRY(body.readU16BE());
    // Each text takes its length field at least: a count past that is refused before anything
    // is kept.
    if (count > body.remaining() / 2) return velmor::MakeError(std::to_string(count) + " texts do not fit");
    std::vector<std::u16string> texts;
    texts.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        // The length counts 16-bit units, not bytes: 5 takes ten bytes from the packet.
        const std::uint16_t length = TRY(body.readU16BE());
        texts.push_back(TRY(handlertext::Wide(body, length)));
    }
    // Created only once every text has been read, so an error part way through opens no window.
    // The texts are moved in, and the local list is not to be used afterwards.
    CreateGump<GenericGump>(nullptr, serial, gumpId, x, y, layout, std::move(texts));
    return {};
}

velmor::Status HandleHelpTextPacket(PacketContext&, velmor::ByteReader body) {
    const std::uint32_t serial = TRY(body.readU32BE());
    // An odd last byte is half a character and is left out.
    const std::u16string text = TRY(handlertext::Wide(body, body.remaining() / 2));
    // The text is read before this test, so a packet too short for its serial is an error even
    // when popup help is switched off.
    if (CObjectManager::FindObj(serial) == nullptr || !Config().popupHelpEnabled) return {};
    // One popup at a time: a pinned one keeps its text and the new one is dropped.
    if (GameWindow* open = WindowRegistry::FindAny(WindowKind::HelpPopup)) {
        if (open->pinned) return {};
        // Closing destroys the entry that open points to, so open must not be used past this line.
        // The id is passed by value, so it outlives the entry.
        WindowRegistry::Close(open->id);
    }
    std::int32_t mx = 0, my = 0;
    MouseManager::GetMousePos(mx, my);
    // Half the popup's size is taken off so that it is centred on the mouse: a pointer at 300,200
    // gives 220,150. Near the left or top edge the result can be negative, and it is logged as it
    // is.
    WindowRegistry::Open(WindowKind::HelpPopup, serial,
                         Hex(serial) + " at " + std::to_string(mx - kHelpWidth / 2) + "," +
                             std::to_string(my - kHelpHeight / 2) + " '" + handlertext::Narrow(text) + "'");
    return {};
}

velmor::Status HandlePointerPacket(PacketContext&, velmor::ByteReader body) {
    // Any value but 0 shows the arrow. The coordinates must be present even when it is being
    // hidden.
    const bool show = TRY(body.readU8()) != 0;
    const std::uint16_t x = TRY(body.readU16BE());
    const std::uint16_t y = TRY(body.readU16BE());
    WindowRegistry::Record("pointer " + std::to_string(x) + "," + std::to_string(y) +
                           (show ? " shown" : " hidden"));
    CGumpManager::ShowPointerGump(x, y, show);
    return {};
}
