// Shared by the help-queue tests: the gump fixture with a player, a connection whose sent bytes
// are read back as packets, the unicode font, and a call to show.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/gumps/EscalateGump.h"
#include "shared/base/gumps/HelpQueue.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/UnicodeFont.h"
#include "shared/base/ui/HTMLBox.h"
#include "shared/base/world/CObjectManager.h"
#include "shared/base/world/objects.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/FontsUnicode.h"
#include "ui/GumpFixture.h"

// The two serials differ so that a command aimed at the customer can be told from one aimed at the
// player. They reach the commands in decimal: 0x77 is the "119" of "=go #119", and 0x42 prints as
// 66.
constexpr std::uint32_t kOwnSerial = 0x00000042;
constexpr std::uint32_t kCustomer = 0x00000077;

// One unit in gives one char out, with '?' for anything outside ASCII, so positions found in the
// narrowed text also hold in the UTF-16 text.
inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
    return out;
}

// The client's packets as lines: "say <text>" for speech, "cmd <type> <text>" for a text
// command (0xEF as its hex body), the hex bytes for anything else.
inline std::vector<std::string> PacketLines(std::span<const std::uint8_t> bytes) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at + 3 <= bytes.size()) {
        // Bytes 1 and 2 hold the length, high byte first, and it counts the whole packet: 12 00 09
        // is nine bytes long. The split therefore works only on packets that carry such a length
        // field.
        const std::size_t length = std::size_t{bytes[at + 1]} << 8 | bytes[at + 2];
        // A length below 3 could leave the position standing still, and one past the end would
        // make subspan read outside the buffer. The lines gathered up to then are still returned.
        if (length < 3 || at + length > bytes.size()) break;
        const auto packet = bytes.subspan(at, length);
        at += length;
        if (packet[0] == 0xAD && packet.size() >= 14) {
            std::string text;
            // The speech text is two-byte units, high byte first, starting at byte 12. The bound
            // on i + 1 skips an odd last byte, and a zero unit ends the text.
            for (std::size_t i = 12; i + 1 < packet.size(); i += 2) {
                const std::uint16_t unit = static_cast<std::uint16_t>(packet[i] << 8 | packet[i + 1]);
                if (unit == 0) break;
                text.push_back(unit < 0x80 ? static_cast<char>(unit) : '?');
            }
            lines.push_back("say " + text);
        } else if (packet[0] == 0x12 && packet.size() >= 4 && packet[3] != 0xEF) {
            std::string text(packet.begin() + 4, packet.end());
            // With no zero byte find gives npos, and substr then keeps the whole text.
            text = text.substr(0, text.find('\0'));
            lines.push_back("cmd " + testsupport::HexBytes(packet.subspan(3, 1)) + " " + text);
        } else {
            lines.push_back(testsupport::HexBytes(packet));
        }
    }
    return lines;
}

class HelpQueueFixture : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());  // the menu's lines
        UnicodeUseFontData(1, datagen::SampleUnicodeFontFile());
        UnicodeSetFont(1);
        plat::installClock(&m_clock);
        // The old connections go before the new client becomes the current one. The fixture keeps
        // a shared pointer of its own, so the sent bytes stay readable whatever Connections does
        // with its copy.
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
        ResetHelpQueue();
        InstallHelpQueue();
        // These two are static and would carry a place from one test into the next, so every test
        // starts from the same box.
        HTMLBox::lastPosition = {10, 10};
        HTMLBox::lastSize = {300, 170};
        new CPlayerMobile(kOwnSerial, 400, 0);  // the object manager owns it
    }
    void TearDown() override {
        ResetHelpQueue();
        HTMLBox::Hooks() = {};
        CGumpManager::shutdown();
        CObjectManager::shutdown();
        Connections::shutdown();
        // The installed clock is a member of this fixture, so the pointer to it must be taken back
        // before the fixture is destroyed.
        plat::installClock(nullptr);
        UnloadUnicodeFont();
        FontManager::shutdown();
        GumpFixture::TearDown();
    }

    // Each test changes only the fields it is about and leaves the rest as here. The 75 seconds
    // read "1m 15s" on the page, and the negative z shows that the sign is kept.
    static QueueCall Call() {
        QueueCall call;
        call.callId = 9;
        call.customerNumber = 5;
        call.customerSerial = kCustomer;
        call.customerName = "Alice";
        call.callShard = "Velmor";
        call.callerNumber = 3;
        call.callSeconds = 75;
        call.callMap = 1;
        call.x = 1000;
        call.y = 2000;
        call.z = -5;
        call.volume = 2;
        call.rank = 4;
        call.callType = 0;
        call.tag = "GQ1";
        call.callText = u"I am stuck";
        return call;
    }
    // What was sent since the last ClearSent.
    std::vector<std::string> Sent() const { return PacketLines(m_client->SendBuffer().subspan(m_sentMark)); }
    std::string SentHex() const { return testsupport::HexBytes(m_client->SendBuffer().subspan(m_sentMark)); }
    // Nothing is erased from the send buffer; the mark moves to its end, and Sent and SentHex read
    // from there.
    void ClearSent() { m_sentMark = m_client->SendBuffer().size(); }
    // Only addresses are compared and the argument is never followed, so a pointer to a gump
    // already deleted may be passed.
    static bool IsOpen(const CGump* gump) {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (g == gump) return true;
        return false;
    }
    static CEscalateGump* OpenForm() {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (g->IsEscalateGump()) return static_cast<CEscalateGump*>(g);
        return nullptr;
    }
    static void Click(std::int32_t x, std::int32_t y) {
        MouseManager::SetMousePosition(x, y);
        MouseManager::OnLButtonDown(x, y);
        MouseManager::OnLButtonUp(x, y);
    }
    // A window point where the box is hit (its picture is not transparent there), left of the
    // scroll bar.
    static std::pair<std::int32_t, std::int32_t> OpaquePoint(const CGump& box) {
        const PixelBlock& frame = *box.m_frames[0];
        // The scan goes row by row from (4, 4) and stops at the first pixel that is not zero. Rows
        // are m_pitch apart, and the window's corner turns the find into a screen point; (-1, -1)
        // means the frame has none.
        for (std::int32_t y = 4; y < frame.height; ++y)
            for (std::int32_t x = 4; x < frame.width - 40; ++x)
                if (frame.pixels[static_cast<std::size_t>(y) * box.m_pitch + x] != 0)
                    return {box.ScreenRect().left + x, box.ScreenRect().top + y};
        return {-1, -1};
    }
    static void RightClick(std::int32_t x, std::int32_t y) {
        MouseManager::SetMousePosition(x, y);
        MouseManager::OnRButtonDown(x, y);
        MouseManager::OnRButtonUp(x, y);
    }

    plat::ManualClock m_clock{1000};
    std::shared_ptr<CClientSock> m_client;
    std::size_t m_sentMark = 0;
};
