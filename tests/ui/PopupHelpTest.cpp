// Popup help: the hover states, one object-help request (0xB6) per hover at the test shard,
// and the persistent and sticky rules of the popup window.
#include "GumpFixture.h"
#include "ShardLink.h"
#include "shared/base/ui/UiSends.h"
#include "shared/base/world/CDrawItem.h"

namespace {

using testshard::Bytes;

class Thing final : public CDrawItem {
public:
    explicit Thing(std::uint32_t serial) : serial(serial) {}
    void DrawClip(const ClipRect&) override {}
    void CalcBounds() override {}
    bool IsObject() const override { return true; }
    std::uint32_t serial;
};

class PopupHelpTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        Config().popupHelpPreDelay = 500;
        MouseManager::Hooks().serialOf = [](const CDrawItem& item) {
            return static_cast<const Thing&>(item).serial;
        };
        // The first thing lies left of x 200, the second right of it.
        MouseManager::Hooks().drawItemAt = [this](std::int32_t x, std::int32_t) -> CDrawItem* {
            if (!m_world) return nullptr;
            return x < 200 ? &m_first : &m_second;
        };
    }
    void TearDown() override {
        m_link.Close();
        GumpFixture::TearDown();
    }
    // Frames of the fast step at 40 ms with the mouse at (x, y).
    void Rest(std::int32_t x, std::int32_t y, int frames) {
        for (int i = 0; i < frames; ++i) {
            MouseManager::SetMousePosition(x, y);
            MouseManager::Update();
            m_session.clock().advance(40);
        }
    }
    // How many 0xB6 requests reached the shard, up to the fence packet that follows them.
    int Requests(std::vector<std::uint32_t>* serials = nullptr) {
        UiSends().HelpRequest();  // the fence
        int count = 0;
        for (;;) {
            const Bytes packet = m_link.Next();
            if (packet.empty() || packet[0] == 0x9B) return count;
            EXPECT_EQ(packet[0], 0xB6);
            EXPECT_EQ(packet.size(), 9u);
            if (serials && packet.size() >= 5)
                serials->push_back(std::uint32_t{packet[1]} << 24 | packet[2] << 16 | packet[3] << 8 |
                                   packet[4]);
            ++count;
        }
    }

    ShardLink m_link;
    Thing m_first{0x40000001}, m_second{0x40000002};
    bool m_world = true;
};

TEST_F(PopupHelpTest, OneRequestPerHoverAtTheShard) {
    ASSERT_TRUE(m_link.Open());
    // Moving during the delay keeps it waiting; resting asks once.
    for (std::int32_t x = 10; x < 60; x += 10) Rest(x, 50, 1);
    EXPECT_EQ(MouseManager::HelpState(), 1);
    Rest(60, 50, 60);
    std::vector<std::uint32_t> serials;
    EXPECT_EQ(Requests(&serials), 1);
    // Resting on and on, with the popup window never answering, asks no more.
    Config().popupHelpPersistant = false;
    Rest(60, 50, 200);
    EXPECT_EQ(Requests(), 0);
    // Another object is asked about once; back on the first, once again (each after the
    // 2000 ms wait for an answer to the last request).
    Rest(300, 50, 150);
    Rest(60, 50, 150);
    EXPECT_EQ(Requests(&serials), 2);
    EXPECT_EQ(serials, (std::vector<std::uint32_t>{0x40000001, 0x40000002, 0x40000001}));
    // Off the objects, the hover is forgotten: coming back asks again.
    m_world = false;
    Rest(60, 50, 20);
    m_world = true;
    Rest(60, 50, 150);
    EXPECT_EQ(Requests(), 1);
    // With popup help off nothing is asked.
    Config().popupHelpEnabled = false;
    Rest(300, 50, 60);
    EXPECT_EQ(Requests(), 0);
}

TEST_F(PopupHelpTest, ThePopupStaysInsideOrWhenStickyAndARightClickInsideClosesIt) {
    TestWindow* help = Window(100, 100, 80, 40, 0x0222);
    CGumpManager::helpTextGump = help;
    Rest(120, 120, 1);
    EXPECT_EQ(CGumpManager::helpTextGump, help);
    Config().popupHelpSticky = true;
    Rest(10, 10, 1);
    EXPECT_EQ(CGumpManager::helpTextGump, help);
    Config().popupHelpSticky = false;
    Rest(10, 10, 1);
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);
    EXPECT_EQ(CGumpManager::firstGump, nullptr);

    help = Window(100, 100, 80, 40, 0x0222);
    CGumpManager::helpTextGump = help;
    MouseManager::OnRButtonDown(120, 120);
    MouseManager::OnRButtonUp(120, 120);
    EXPECT_EQ(CGumpManager::helpTextGump, nullptr);
}

TEST_F(PopupHelpTest, ThePersistentPopupHoldsTheStateUntilItGoes) {
    Rest(60, 50, 20);
    ASSERT_GE(MouseManager::HelpState(), 3);
    TestWindow* help = Window(40, 30, 80, 40, 0x0222);
    CGumpManager::helpTextGump = help;
    Rest(60, 50, 5);
    EXPECT_EQ(MouseManager::HelpState(), 4);
    DeleteGump(help);
    Rest(60, 50, 1);
    EXPECT_EQ(MouseManager::HelpState(), 0);
}

}  // namespace
