// Fuzz target: the bulletin board, its message editor and the profile window. data[0] picks:
//   0  a sequence of board operations (new threads, replies, removals, clicks on the icons,
//      double clicks, scrolling, the thumb) on a live board with an open message window;
//   1  a key stream into a message being written: at most 79 lines of at most 79 characters;
//   2  the rest as a 0xB8 body through HandleProfilePacket, then a few keys into the window;
//   3  a key stream into one's own profile: at most 511 units.
// Work per input is bounded (operations and keys are capped), and every window goes after it.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/gumps/BBGump.h"
#include "shared/base/gumps/BBMsgGump.h"
#include "shared/base/gumps/ProfileGump.h"
#include "shared/base/handlers/ProfileHandlers.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/ui/CGumpManager.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    if (size < 1) return 0;
    const std::uint8_t mode = data[0] % 4;
    ++data;
    --size;
    if (mode == 0) BoardOps(data, size);
    if (mode == 1) MessageKeys(data, size);
    if (mode == 2) Profile(data, size);
    if (mode == 3) {
        CProfileGump* own = CreateGump<CProfileGump>(nullptr, "Me", u"", u"", true, 1u);
        ProfileKeys(*own, data, size, kMaxKeys);
        Check(own->m_profileText.size() <= kProfileTypedMax);
    }
    while (CGumpManager::firstGump != nullptr) DeleteGump(CGumpManager::firstGump);
    PendingBoardRequest() = BoardRequest{};
    return 0;
}
