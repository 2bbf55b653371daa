// The string picker: its size from the texts, the toggles as one radio group, the two buttons
// and the message when nothing is chosen, a right click as the first button, and no answer
// from deleting it otherwise.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/base/gumps/StringPickerGump.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/ToggleControl.h"
#include "support/PacketRecorder.h"
#include "support/datagen/Fonts.h"
#include "ui/GumpFixture.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using testsupport::HexBytes;

// Opens pickers over made-up art with an unconnected socket as the current connection, so every
// answer piles up in its send buffer and can be compared as hex.
class StringPickerTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        FontManager::LoadFontsFrom(datagen::SampleFontsFile());
        std::vector<datagen::Item> arts = datagen::FrameArtItems(5100, 16, 20, true);
        for (std::int32_t n : {5002, 5003, 5042, 5043, 5200, 5201})
            arts.push_back(
                datagen::GumpArtItem(n, datagen::ButtonShape(40, 20, static_cast<std::uint16_t>(n))));
        UseGumpArt(std::move(arts));
        // Clears any connection left from before, so that the new socket is the one the gump
        // writes to.
        Connections::shutdown();
        m_client = std::make_shared<CClientSock>();
        Connections::CurrentConnection() = m_client;
    }
    void TearDown() override {
        Connections::shutdown();
        FontManager::shutdown();
        GumpFixture::TearDown();
    }
    // Serial 0x44 and id 2 come back in the answer. The last entry has no text at all, to show
    // that it still gets a toggle.
    CStringPickerGump* Open(std::string title = "Choose") {
        return CreateGump<CStringPickerGump>(
            nullptr, title, 0x44u, std::uint16_t{2},
            std::vector<PickerEntry>{
                {0, 0, "Swords"}, {0x1F, 0, "Maces and hammers"}, {0x2E, 3, std::nullopt}});
    }
    // The two buttons are told apart by x alone, 40 for the first and 160 for the second. Null
    // when no button starts exactly there.
    static CButtonGump* ButtonAt(CGump* g, std::int32_t x) {
        for (CGump* c = g->m_firstChild; c != nullptr; c = c->m_next)
            if (c->IsButtonGump() && c->m_x == x) return static_cast<CButtonGump*>(c);
        return nullptr;
    }
    static void Toggle(CToggleControlGump* t) {
        t->HandleLButtonDown(2, 2);
        t->HandleLButtonUp(2, 2);
    }
    std::string Sent() const {
        return HexBytes(Bytes(m_client->SendBuffer().begin(), m_client->SendBuffer().end()));
    }

    std::shared_ptr<CClientSock> m_client;
};

TEST_F(StringPickerTest, ItIsCentredModalAndSizedFromItsTexts) {
    CStringPickerGump* p = Open();
    EXPECT_EQ(p->m_width, 400);
    EXPECT_EQ(p->m_x, (640 - 400) / 2);
    EXPECT_EQ(p->m_y, (480 - p->m_height) / 2);
    EXPECT_EQ(CGumpManager::modalGump, p);
    ASSERT_EQ(p->m_toggles.size(), 3u);
    // Toggles start below the title and step by each text's height and 6; the empty entry
    // takes a line.
    EXPECT_EQ(p->m_toggles[0]->m_x, 20);
    EXPECT_GT(p->m_toggles[2]->m_y, p->m_toggles[1]->m_y);
    // Both steps follow a text of one line, so they must be equal.
    EXPECT_EQ(p->m_toggles[2]->m_y - p->m_toggles[1]->m_y, p->m_toggles[1]->m_y - p->m_toggles[0]->m_y);
    ASSERT_NE(ButtonAt(p, 40), nullptr);
    ASSERT_NE(ButtonAt(p, 160), nullptr);
    EXPECT_EQ(ButtonAt(p, 160)->m_y, p->m_height - 44);
    DeleteGump(p);  // as packet 0x2C would: no answer
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(Sent(), "");
}

TEST_F(StringPickerTest, NothingChosenAsksThenTheChoiceAnswers) {
    CStringPickerGump* p = Open();
    // With no toggle on, the second button sends nothing and puts a message box in front; the
    // picker stays alive behind it.
    ButtonAt(p, 160)->m_callback(*ButtonAt(p, 160));
    EXPECT_EQ(Sent(), "");
    EXPECT_NE(CGumpManager::modalGump, p);  // the message box
    DeleteGump(CGumpManager::modalGump);
    Toggle(p->m_toggles[2]);
    Toggle(p->m_toggles[1]);
    // Turning on another toggle switches this one off, as in a radio group.
    EXPECT_FALSE(p->m_toggles[2]->m_isOn);
    Toggle(p->m_toggles[1]);  // already on: stays on
    EXPECT_TRUE(p->m_toggles[1]->m_isOn);
    ButtonAt(p, 160)->m_callback(*ButtonAt(p, 160));
    // After 7D, the serial and the id come the choice counted from 1, then the entry's two
    // numbers: the second entry gives 0002, 001F and 0000.
    EXPECT_EQ(Sent(),
              "7D000000440002000200"
              "1F0000");
}

TEST_F(StringPickerTest, RightClickIsTheFirstButtonAndLongTitlesAreCut) {
    CStringPickerGump* p = Open(std::string(120, 'T'));
    EXPECT_TRUE(std::any_of(m_log.begin(), m_log.end(),
                            [](const std::string& l) { return l.find("cut to 79") != std::string::npos; }));
    // A toggle is on, yet the right click must still answer like the first button, with zeros for
    // the choice and both numbers.
    Toggle(p->m_toggles[0]);
    p->HandleRButtonUp(5, 5);
    EXPECT_EQ(Sent(),
              "7D000000440002"
              "0000"
              "0000"
              "0000");
}

}  // namespace
