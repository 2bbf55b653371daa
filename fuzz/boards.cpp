// Fuzz target: the bulletin board, its message editor and the profile window. data[0] picks:
//   0  a sequence of board operations (new threads, replies, removals, clicks on the icons,
//      double clicks, scrolling, the thumb) on a live board with an open message window;
//   1  a key stream into a message being written: at most 79 lines of at most 79 characters;
//   2  the rest as a 0xB8 body through HandleProfilePacket, then a few keys into the window;
//   3  a key stream into one's own profile: at most 511 units;
//   4  a sequence of 0x71 packets through HandleBulletinBoardPacket (the board opened, threads
//      and replies listed, messages shown, texts and counts of every size, raw bodies) mixed
//      with messages entering and leaving the world, clicks, Reply and Remove on the open
//      message windows and the board closing under them.
// Work per input is bounded (operations and keys are capped), and every window goes after it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "core/ByteReader.h"
#include "platform/InstallConfig.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/ProfileGump.h"
#include "shared/base/handlers/GameWindowHandlers.h"
#include "shared/base/handlers/ProfileHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/TileData.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/datagen/TileData.h"

namespace {

constexpr std::size_t kMaxOps = 512, kMaxKeys = 2048;
constexpr std::uint32_t kBoard = 0x40000100;

void Check(bool ok) {
    if (!ok) std::abort();
}

void Setup() {
    static datagen::TempInstall install{"fuzz-boards"};
    datagen::WriteSampleDataFiles(install);
    std::vector<datagen::Item> arts = datagen::SampleGumpArtItems();
    arts.push_back(datagen::GumpArtItem(2170, datagen::PanelShape(400, 360, 0x2108)));
    arts.push_back(datagen::GumpArtItem(5401, datagen::SolidShape(14, 14, 0x0421)));
    arts.push_back(datagen::GumpArtItem(2080, datagen::PanelShape(270, 40, 0x2108)));
    arts.push_back(datagen::GumpArtItem(2094, datagen::ButtonShape(16, 16, 0x03E0)));
    datagen::WriteGumpArt(install, arts);
    plat::setCommandLineInstall(install.folder(), std::nullopt);
    FileManager::startup();
    CDHDCache::SetSettings({true, 0, false});
    CDHDCache::SetExiting(false);
    CDHDCache::startup();
    CDHDCache::Init();
    FontManager::LoadFontsFrom(datagen::SampleFontsFile());
    UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
    ReadTileData(datagen::BuildTileData(datagen::SampleLandTiles(), datagen::SampleStaticTiles()),
                 TileData());
}

std::int32_t Key(std::uint8_t a, std::uint8_t b) {
    // One in four keys is an editing key, the rest characters of every byte value.
    if ((a & 3) == 0) return 0xE021 + b % 14;
    if ((a & 3) == 1) return b % 2 == 0 ? 8 : 13;
    return (a & 3) == 2 ? b : (b | 0x100) + a;
}

void BoardOps(const std::uint8_t* data, std::size_t size) {
    CBBGump* board = CreateGump<CBBGump>(nullptr, kBoard, "Board");
    CBBMsgGump* message = CreateGump<CBBMsgGump>(nullptr, 0x40000200, kBoard, 0, "Me", "Hello", "day", false);
    std::size_t i = 0;
    for (std::size_t op = 0; op < kMaxOps && i + 2 <= size; ++op, i += 2) {
        const std::uint8_t a = data[i], b = data[i + 1];
        const auto& lines = board->Lines();
        CBBLineGump* line = lines.empty() ? nullptr : lines[b % lines.size()];
        switch (a % 9) {
            case 0:
                board->AddMessageLine(0x40000200 + b, 0, "A", "S", "T");
                break;
            case 1:
                board->AddMessageLine(0x40000300 + b, line != nullptr ? line->m_message : 0x40000999, "B",
                                      "RE", "T");
                break;
            case 2:
                if (line != nullptr) board->RemoveMessageLine(line);
                break;
            case 3:
                if (line != nullptr) board->ToggleThread(*line, a % 16, b % 16);
                break;
            case 4:
                board->ScrollUp();
                break;
            case 5:
                board->ScrollDown();
                break;
            case 6:
                board->HandleScroll(a, b, nullptr);
                break;
            case 7:
                if (line != nullptr) {
                    line->HandleLButtonDown(b % 30, 5);
                    line->HandleLButtonUp(b % 30, 5);
                }
                break;
            default:
                message->AppendBodyLine(std::string(b, 'x'));
                message->HandleScroll(a, b, nullptr);
                message->ScrollDown();
                break;
        }
        Check(board->m_lineCount == static_cast<std::int32_t>(board->Lines().size()));
        for (const CBBLineGump* l : board->Lines())
            Check(!l->m_visible || (l->m_y >= board->m_list.top && l->m_y + 18 <= board->m_list.bottom));
    }
}

void MessageKeys(const std::uint8_t* data, std::size_t size) {
    CBBMsgGump* m = CreateGump<CBBMsgGump>(nullptr, 0, kBoard, 0, "Me", "", "Date/Time", true);
    CGumpManager::SetFocus(m);
    for (std::size_t k = 0, i = 0; k < kMaxKeys && i + 2 <= size; ++k, i += 2) {
        m->HandleKey(Key(data[i], data[i + 1]));
        Check(m->m_lines.size() <= kMessageWrittenLinesMax);
        for (const std::string& line : m->m_lines) Check(line.size() <= kMessageLineMax);
        Check(m->m_caretLine >= 0 && m->m_caretLine <= static_cast<std::int32_t>(m->m_lines.size()));
    }
}

void ProfileKeys(CProfileGump& p, const std::uint8_t* data, std::size_t size, std::size_t most) {
    p.m_editing = true;
    for (std::size_t k = 0, i = 0; k < most && i + 2 <= size; ++k, i += 2) {
        p.HandleKey(Key(data[i], data[i + 1]));
        Check(p.m_profileText.size() <= kProfileTextMax && p.m_fixedText.size() <= kProfileTextMax);
        Check(p.m_caret >= 0 && static_cast<std::size_t>(p.m_caret) <= p.EditText().size());
    }
}

void Profile(const std::uint8_t* data, std::size_t size) {
    static CClientSock socket;
    static ShardConnection record;
    static std::shared_ptr<CClientSock> main, retired;
    PacketContext context{PacketId::Profile, socket, record, main, retired, GetLoginLink()};
    (void)HandleProfilePacket(context, velmor::ByteReader(std::span<const std::uint8_t>(data, size)));
    for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
        if (auto* p = dynamic_cast<CProfileGump*>(g)) {
            Check(p->m_title.size() <= kProfileTextMax);
            ProfileKeys(*p, data, std::min<std::size_t>(size, 64), 32);
        }
}

// A sized text of `n` bytes taken from the input (bytes of every value, no terminator).
void SizedText(velmor::ByteWriter& w, std::span<const std::uint8_t>& in, std::uint8_t n) {
    w.u8(n);
    for (std::uint8_t i = 0; i < n; ++i) w.u8(in.empty() ? 'x' : in[i % in.size()]);
}

void BoardPackets(const std::uint8_t* data, std::size_t size) {
    static CClientSock socket;
    static ShardConnection record;
    static std::shared_ptr<CClientSock> main, retired;
    PacketContext context{PacketId::BulletinBoard, socket, record, main, retired, GetLoginLink()};
    CObjectManager::shutdown();
    CObjectManager::HandleMove(
        {kBoard, static_cast<std::uint16_t>(datagen::sample::kBackpack), 0, 1, 33, 33, 0, 0, 0, 0});
    const auto serial = [](std::uint8_t b) { return 0x40000200u + b % 8; };
    std::span<const std::uint8_t> in(data, size);
    for (std::size_t op = 0; op < kMaxOps && in.size() >= 3; ++op) {
        const std::uint8_t a = in[0], b = in[1], c = in[2];
        in = in.subspan(3);
        velmor::ByteWriter w;
        switch (a % 10) {
            case 0:  // the board opened, or raised when open
                w.u8(0);
                w.u32be(c % 4 == 0 ? kBoard + 1 : kBoard);
                w.text("Board");
                w.u8(0);
                break;
            case 1:  // a message enters the board
                CObjectManager::HandleContainerAdd({serial(b), 0x0EB0, 0, 1, 10, 10, kBoard, 0});
                break;
            case 2:  // a message leaves the world
                if (CObj* o = CObjectManager::FindObj(serial(b))) o->Release();
                break;
            case 3:  // a thread's line or a reply, its texts of any length
            case 4:  // a message shown, with its body lines
                w.u8(a % 10 == 3 ? 1 : 2);
                w.u32be(kBoard);
                w.u32be(serial(b));
                if (a % 10 == 3) w.u32be(c % 3 == 0 ? 0 : serial(c));
                SizedText(w, in, c);
                SizedText(w, in, static_cast<std::uint8_t>(c * 3));
                SizedText(w, in, static_cast<std::uint8_t>(c ^ 0x55));
                if (a % 10 == 4) {
                    w.u32be(0);
                    w.u8(b % 4);
                    w.zeros((b % 4) * std::size_t{4});
                    w.u8(c % 120);
                    for (std::uint8_t i = 0; i < c % 120; ++i)
                        SizedText(w, in, static_cast<std::uint8_t>(b + i * 7));
                }
                break;
            case 5: {  // a raw body from the input
                const std::size_t n = std::min<std::size_t>(b, in.size());
                w.bytes(in.first(n));
                in = in.subspan(n);
                break;
            }
            case 6:  // a click or a double click on a line of the open board
                if (CBBGump* board = FindBoardGump(kBoard); board != nullptr && !board->Lines().empty()) {
                    CBBLineGump* line = board->Lines()[b % board->Lines().size()];
                    for (int k = 0; k <= c % 2; ++k) {
                        line->HandleLButtonDown(c % 30, 5);
                        line->HandleLButtonUp(c % 30, 5);
                    }
                }
                break;
            case 7:  // Reply or Remove on a message window
            case 8:
                for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
                    if (auto* m = dynamic_cast<CBBMsgGump*>(g); m != nullptr && !m->m_editable) {
                        a % 10 == 7 ? m->OnReply() : m->OnRemove();
                        break;
                    }
                break;
            default:  // the board closes; its message windows stay
                if (CBBGump* board = FindBoardGump(kBoard)) DeleteGump(board);
                break;
        }
        if (w.size() > 0) (void)HandleBulletinBoardPacket(context, velmor::ByteReader(w.span()));
        if (CBBGump* board = FindBoardGump(kBoard)) {
            Check(board->m_lineCount == static_cast<std::int32_t>(board->Lines().size()));
            for (const CBBLineGump* l : board->Lines())
                Check(CObjectManager::FindObj(l->m_message) != nullptr);
        }
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* m = dynamic_cast<CBBMsgGump*>(g)) {
                Check(m->m_lines.size() <= kMessageLinesMax);
                for (const std::string& line : m->m_lines) Check(line.size() <= kMessageLineMax);
                Check(m->m_author.size() <= kMessageAuthorMax && m->m_subject.size() <= kMessageSubjectMax &&
                      m->m_time.size() <= kMessageTimeMax);
            }
    }
}

}  // namespace

// The generated install takes seconds on a loaded machine: made before the first input, so
// that no input is charged for it.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t mode = data[0] % 5;
    ++data;
    --size;
    if (mode == 0) BoardOps(data, size);
    if (mode == 1) MessageKeys(data, size);
    if (mode == 2) Profile(data, size);
    if (mode == 4) BoardPackets(data, size);
    if (mode == 3) {
        CProfileGump* own = CreateGump<CProfileGump>(nullptr, "Me", u"", u"", true, 1u);
        ProfileKeys(*own, data, size, kMaxKeys);
        Check(own->m_profileText.size() <= kProfileTypedMax);
    }
    while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
    PendingBoardRequest() = BoardRequest{};
    CObjectManager::shutdown();
    return 0;
}
