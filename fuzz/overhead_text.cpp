// Fuzz target: overhead text and the wide edit list. data[0] picks:
//   0  a sequence of barks (8-bit and wide, over a mobile, an item on the ground, an item in a
//      bag, or as system lines) and item-property popups made from the input's texts, with
//      mouse events on them, expiry by the clock and speakers that go;
//   1  key and click streams into the options window's wide edit list.
// Texts are cut at 1024 characters and operations capped, so each input stays fast; every
// window goes after it.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "platform/InstallConfig.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/BarkGumps.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/gumps/ItemPropGump.h"
#include "shared/base/gumps/ItemWindows.h"
#include "shared/base/gumps/UnicodeEditList.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/render/hue.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/world/BodyTable.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/DrawManager.h"
#include "shared/base/world/TileData.h"
#include "shared/base/world/objects.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/LanguageFiles.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"

namespace {

// Texts as long as the speech handlers pass on; a few whole-screen draws per input.
constexpr std::size_t kMaxOps = 96, kMaxKeys = 512, kMaxText = 1024, kMaxDraws = 3;
// OverheadText finds its objects again by these serials. The gem lies in the bag, so its barks are
// those of a contained item.
constexpr std::uint32_t kBag = 0x40000001, kStone = 0x40000002, kGem = 0x40000003, kMobile = 2;

// One clock serves the whole process. Time moves only when an operation advances it, so the expiry
// of barks does not hang on the speed of the run.
plat::ManualClock& Clock() {
    static plat::ManualClock clock{1000};
    return clock;
}

// The default argument is evaluated at the call, so `line` is the line of the failing check and
// not the one below.
void Check(bool ok, int line = __builtin_LINE()) {
    if (ok) return;
    std::fprintf(stderr, "overhead_text: the check at line %d failed\n", line);
    std::abort();
}

// The sample files must be written before FileManager and the font, hue and language startups look
// for them. The service hub keeps the address of `services`, so a Setup has to live as long as the
// process.
struct Setup {
    datagen::TempInstall install{"fuzz-overhead-text"};
    ItemWindowWorldServices services;
    Setup() {
        datagen::WriteSampleDataFiles(install);
        datagen::WriteSampleFonts(install);
        datagen::WriteSampleUnicodeFonts(install);
        datagen::WriteSampleLanguage(install);
        datagen::WriteSampleGumpArt(install);
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        LanguageSources sources;
        // The language is fixed here, so the locale of the host cannot change what an input does.
        sources.systemLanguageCode = [] { return std::string("enu"); };
        sources.configuredLanguageCode = [] { return std::string(); };
        sources.configureTranslationLink = [] {};
        LanguageManager::setSources(sources);
        LanguageManager::startup();
        BuildBodyTypeTable();
        HueManager::startup();
        FontManager::startup();
        plat::installClock(&Clock());
        ServiceHub().world = &services;
    }
};

// Reads a length byte and that many bytes (times `scale`) as a text, at most kMaxText long.
std::span<const std::uint8_t> TakeText(std::span<const std::uint8_t>& in, std::size_t scale) {
    // Without this test `in.size() - 1` would wrap round to a huge length.
    if (in.empty()) return {};
    // A length byte of 200 with scale 8 asks for 1600 bytes and is cut to 1024; with only 9 bytes
    // left after it, it gets 9. What is not taken stays in `in` and is read as further operations.
    const std::size_t n = std::min({static_cast<std::size_t>(in[0]) * scale, in.size() - 1, kMaxText});
    std::span<const std::uint8_t> text = in.subspan(1, n);
    in = in.subspan(1 + n);
    return text;
}

std::u16string Wide(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    // Units are read low byte first: 0x41 0x00 gives U+0041. An odd last byte is dropped, so five
    // bytes give two units, and surrogates are passed on unpaired.
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
        text.push_back(static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8)));
    return text;
}

// The result is a snapshot of plain pointers. Callers collect it again after each operation, since
// a bark may have gone in between.
std::vector<CBarkGump*> Barks() {
    std::vector<CBarkGump*> out;
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* bark = dynamic_cast<CBarkGump*>(g)) out.push_back(bark);
    return out;
}

// Picks one of four by remainder: 6 gives index 2, the stone. Index 0 gives null, which the bark
// operations turn into a system line.
CObj* Speaker(std::uint8_t pick) {
    static constexpr std::uint32_t kSerials[] = {0, kMobile, kStone, kGem};
    const std::uint32_t serial = kSerials[pick % 4];
    return serial == 0 ? nullptr : CObjectManager::FindObj(serial);
}

// Gives the object a 40 by 60 screen rectangle for its text to be placed over. Relative to the
// view, left runs from -100 to 665 and top from -50 to 460, so a speaker can stand partly or
// wholly outside the 640 by 480 window.
void Place(CObj* object, std::uint8_t a, std::uint8_t b) {
    if (object == nullptr) return;
    object->m_left = a * 3 - 100 + World().viewX;
    object->m_top = b * 2 - 50 + World().viewY;
    object->m_right = object->m_left + 40;
    object->m_bottom = object->m_top + 60;
}

void MakeWorld() {
    auto* mobile = new CMobile(kMobile, 400, 0);
    mobile->PlaceAt(33, 32, 0);
    CObjectManager::HandleMove({kBag, 3701, 0, 1, 33, 33, 0, 0, 0, 0});
    CObjectManager::HandleMove({kStone, 0x1363, 0, 1, 34, 33, 0, 0, 0, 0});
    // The bag has to be in the world already, as the gem names it as its container.
    CObjectManager::HandleContainerAdd({kGem, 0x1363, 0, 1, 10, 10, kBag, 0});
    for (std::uint32_t serial : {kMobile, kStone, kGem}) Place(CObjectManager::FindObj(serial), 100, 100);
}

// Each operation takes a header of four bytes (kind, speaker and two parameters), and the kinds
// with a text then take that from the same stream. It ends when fewer than four bytes are left or
// at kMaxOps.
void OverheadText(std::span<const std::uint8_t> in) {
    MakeWorld();
    std::size_t draws = 0;
    for (std::size_t op = 0; op < kMaxOps && in.size() >= 4; ++op) {
        const std::uint8_t kind = in[0] % 8, a = in[1], b = in[2], c = in[3];
        in = in.subspan(4);
        CObj* speaker = Speaker(a);
        switch (kind) {
            case 0: {
                // The text is taken before the speaker is looked at, so a bark uses up the same
                // bytes with or without one.
                const std::span<const std::uint8_t> bytes = TakeText(in, 8);
                BarkText bark;
                bark.text.assign(bytes.begin(), bytes.end());
                bark.hue = static_cast<std::int16_t>(b * 17);  // past the table too
                bark.font = static_cast<std::int16_t>(c % 12);
                if (speaker != nullptr)
                    speaker->AddBark(bark, (c & 0x80) != 0, (c & 0x40) != 0);
                else
                    WorldSide().OpenBark(nullptr, bark, false, true);
                break;
            }
            case 1: {
                const std::u16string text = Wide(TakeText(in, 16));
                const auto hue = static_cast<std::int16_t>(b * 17), font = static_cast<std::int16_t>(c % 4);
                if (speaker != nullptr)
                    speaker->AddUnicodeBark(text, hue, font, "enu");
                else
                    WorldSide().OpenUnicodeBark(nullptr, text, hue, font, c % 2 ? "enu" : "");
                break;
            }
            case 2: {
                if (speaker == nullptr) break;
                ItemProperties list;
                list.serial = speaker->Serial();
                list.textNumber = 1050000 + b % 4;
                list.visible = (c & 1) == 0;
                const std::span<const std::uint8_t> custom = TakeText(in, 8);
                // The custom text has been read whether or not it is used, so this flag does not
                // shift the operations that follow.
                if ((c & 2) != 0) list.customText = std::string(custom.begin(), custom.end());
                // Gives 0 to 12 properties, their numbers going round three values. With b = 1 and
                // c = 4 they are 1061001, 1061002, 1061000 and 1061001, with the values 0 to 3.
                for (std::uint32_t i = 0; i < c % 13u; ++i)
                    list.properties.push_back({1061000 + (i + b) % 3, static_cast<std::uint16_t>(b * i)});
                OpenItemPropGump(*speaker, list);
                break;
            }
            case 3: {
                const std::vector<CBarkGump*> barks = Barks();
                if (barks.empty()) break;
                CBarkGump* bark = barks[b % barks.size()];
                // Both coordinates come from one byte and lie in 0 to 63: c = 200 gives x = 8 and
                // y = 50.
                const std::int32_t x = c % 64, y = c / 4;
                switch (a % 6) {
                    case 0:
                        bark->HandleLButtonDown(x, y);
                        break;
                    case 1:
                        bark->HandleLButtonUp(x, y);
                        break;
                    case 2:
                        bark->HandleMouseMove(x, y);
                        break;
                    case 3:
                        bark->HandleMouseMoveAway();
                        break;
                    case 4:
                        bark->HandleMouseTick();
                        break;
                    default:
                        bark->HandleRButtonUp(x, y);  // the bark goes
                        break;
                }
                break;
            }
            case 4:
                // One step is at most 255 * 100 + 255 = 25755. The update follows at once, so
                // barks that are due are dealt with before the checks below.
                Clock().advance(std::uint32_t{b} * 100 + c);
                CGumpManager::Update();
                break;
            case 5:
                Place(speaker, b, c);
                // Place accepts a null speaker but this call dereferences it, hence the test. The
                // new rectangle must be set first, because the barks are laid out over it.
                if (speaker != nullptr) PlaceBarksOver(*speaker);
                break;
            case 6:
                // Only the stone and the gem can go, and only for one value of `c` in four, so
                // most scripts keep speakers to work with.
                if (speaker != nullptr && speaker->Serial() != kMobile && (c & 3) == 0) {
                    speaker->Release();
                    // A bark never outlives its speaker.
                    for (const CBarkGump* bark : Barks()) Check(bark->Speaker() != speaker);
                }
                break;
            default:
                // Drawing the whole screen is slow, so only the first kMaxDraws requests of an
                // input draw and later ones do nothing.
                if (draws++ < kMaxDraws) CGumpManager::DrawAllGumps({0, 0, 640, 480}, true);
                break;
        }
        // Every picture holds the whole of its gump's size.
        for (const CBarkGump* bark : Barks()) {
            // Negative sizes are ruled out first, since the casts in the pixel count below would
            // turn them into huge values.
            Check(bark->m_width >= 0 && bark->m_height >= 0);
            Check(bark->m_height <= kLargestOverheadText && bark->m_width <= kLargestOverheadText + 4);
            const PixelBlock* frame = bark->m_frames.empty() ? nullptr : bark->m_frames[0].get();
            // A 100 by 20 bark needs at least 2000 pixels in its first frame. A bark with no frame
            // yet passes.
            Check(frame == nullptr || frame->pixels.size() >= static_cast<std::size_t>(bark->m_width) *
                                                                  static_cast<std::size_t>(bark->m_height));
        }
    }
}

// Each step takes three bytes: the action, the row and a parameter. The list starts with two words
// and an empty row to type into.
void EditList(std::span<const std::uint8_t> in) {
    auto* list = CreateGump<CUnicodeEditListGump>(nullptr, 122, 141, 2431, 80, 30);
    for (const char16_t* word : {u"darn", u"heck"}) list->AddLine(word, 0);
    list->AddLine(u"", 0);
    for (std::size_t k = 0; k < kMaxKeys && in.size() >= 3; ++k) {
        const std::uint8_t a = in[0], b = in[1], c = in[2];
        in = in.subspan(3);
        const auto& rows = list->Rows();
        // An empty list ends the run, since the remainder by `rows.size()` below would divide by
        // zero.
        if (rows.empty()) break;
        auto it = rows.begin();
        std::advance(it, static_cast<std::ptrdiff_t>(b % rows.size()));
        // The action may remove this row, so `row` is not used after the switch; the checks walk
        // the list again.
        CUnicodeInputControlGump* row = *it;
        switch (a % 8) {
            case 0:
            case 1:
            case 2:
                // Characters of every unit value, lone surrogates and controls included.
                row->HandleKey(b | (c << 8));
                break;
            case 3:
                // A multiple of 3 sends Backspace; other values send 0xE021 to 0xE02E. For example
                // 16 gives 0xE021 + 2 = 0xE023.
                row->HandleKey(c % 3 == 0 ? 8 : 0xE021 + c % 14);  // Backspace and the editing keys
                break;
            case 4:
                // x runs from -20 to 235, so clicks left of the text are tried too.
                row->HandleLButtonDown(c - 20, 5);
                row->HandleLButtonUp(c - 20, 5);
                break;
            case 5:
                (c % 2 ? list->ScrollUp() : list->ScrollDown());
                break;
            case 6:
                list->HandleTab();
                break;
            default:
                // One value in eight adds a line of one repeated character, 0 to 248 long; the
                // others click in the list.
                if (c % 8 == 0)
                    list->AddLineAscii(std::string(c, static_cast<char>(b)), 0);
                else
                    list->HandleLButtonDown(c % 150, b % 120);
                break;
        }
        Check(list->Rows().size() <= 80);
        // Every row is checked, not just the one acted on, as an action on one may change its
        // neighbours.
        for (const CUnicodeInputControlGump* r : list->Rows()) {
            Check(r->Text().size() <= CUnicodeInputControlGump::kStorage);
            // The caret may equal the length, which is the place after the last character.
            Check(r->m_caretIndex >= 0 && static_cast<std::size_t>(r->m_caretIndex) <= r->Text().size());
        }
    }
}

}  // namespace

// The sample install (its Unicode font above all) takes seconds to write under the sanitizers:
// it is made once before the first input, so no input is charged for it.
namespace {
Setup& TheSetup() {
    static Setup setup;
    return setup;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TheSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Does nothing after LLVMFuzzerInitialize has run; it covers a driver that calls only this
    // function.
    TheSetup();
    if (size < 1) return 0;
    CObjectManager::shutdown();
    // The tile data is built in memory and loaded anew, before any object is made.
    ReadTileData(datagen::BuildTileData(datagen::SampleLandTiles(), datagen::SampleStaticTiles()),
                 TileData());
    // The view is centred beside the tiles where MakeWorld puts its objects.
    World().centerX = World().centerY = 32;
    World().roofCutZ = World().rawRoofZ = kNoRoofZ;
    TextManager::startup();
    CGumpManager::startup();
    RegisterItemWindows();
    MouseManager::startup();
    CGumpManager::CreateDrawDC(640, 480);
    GraphicManager::SetGamePlayWindowSize(640, 480);
    UnicodeSetFont(0);
    const std::span<const std::uint8_t> in(data + 1, size - 1);
    // Only the lowest bit counts: even values run the barks, odd ones the edit list.
    if (data[0] % 2 == 0)
        OverheadText(in);
    else
        EditList(in);
    // Windows go before the objects, because barks point to their speakers.
    CGumpManager::shutdown();
    MouseManager::shutdown();
    CObjectManager::shutdown();
    TextManager::shutdown();
    return 0;
}
