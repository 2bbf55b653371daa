// The small gumps and modal boxes: the plain picture, the sign, the message box with its
// button, focus and busy cursor, the yes/no question, and "Connection lost" as a game box.
#include <memory>

#include "GumpFixture.h"
#include "platform/MessageBox.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/GumpManagerService.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/SimpleGumps.h"

namespace {

// A text entry that has the keyboard focus and shows its caret while it has it.
class Entry final : public TestWindow {
public:
    Entry() : TestWindow(300, 300, 80, 20, 0x0333) {}
    bool IsInputControlGump() const override { return true; }
    bool caret = false;
};

// Two hooks move the entry's caret: losing the focus turns it off, and a redraw turns it on again
// if the entry then holds the focus. A test that sees the caret come back has therefore seen both
// the focus return and the redraw that follows it.
class ModalBoxTest : public GumpFixture {
protected:
    void SetUp() override {
        GumpFixture::SetUp();
        plat::clearRecordedBoxes();
        CGumpManager::Hooks().loseFocus[static_cast<std::size_t>(LoseFocusKind::InputControl)] =
            [this](CGump& g) {
                ++m_lostFocus;
                static_cast<Entry&>(g).caret = false;
            };
        // The caret is worked out from focusGump at the moment of the redraw, so the manager has
        // to set the focus before it asks for the redraw, or the caret stays off.
        CGumpManager::Hooks().redraw = [](CGump& g) {
            if (g.IsInputControlGump()) static_cast<Entry&>(g).caret = CGumpManager::focusGump == &g;
        };
    }
    // Tests put lambdas into ModalBoxes() that hold references to their locals, which are gone by
    // now, so the hooks are emptied before the base teardown runs.
    void TearDown() override {
        ModalBoxes() = ModalBoxHooks{};
        Connections::shutdown();
        ResetLoginLink();
        GumpFixture::TearDown();
    }
    CWaitingGump* Box(bool large, const char* text = "Please wait") {
        return dynamic_cast<CWaitingGump*>(
            CGumpManager::ShowModalMessage(text, nullptr, large, false, false));
    }
    // The window point of box pixel (x, y).
    static std::pair<std::int32_t, std::int32_t> At(const CGump& g, std::int32_t x, std::int32_t y) {
        g.GumpToScreenCoords(x, y);
        return {x, y};
    }

    int m_lostFocus = 0;
};

TEST_F(ModalBoxTest, BoxesHaveTheirSizesAndAreCentredInThePlayArea) {
    std::int32_t w = 0, h = 0;
    GetGumpArtSize(2600, w, h);
    ASSERT_GT(w, 0);
    CWaitingGump* small = Box(false);
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->m_width, 2 * w + 115);
    EXPECT_EQ(small->m_height, 2 * h + 33);
    // The play area is 640 x 480 with its centre at (320, 240). The halves are whole-number
    // divisions: a box 301 wide would stand at 320 - 150 = 170.
    EXPECT_EQ(small->m_x, 320 - small->m_width / 2);
    EXPECT_EQ(small->m_y, 240 - small->m_height / 2);
    EXPECT_EQ(CGumpManager::modalGump, small);
    DeleteGump(small);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    CWaitingGump* large = Box(true, std::string(600, 'x').c_str());
    EXPECT_EQ(large->m_width, 2 * w + 268);
    EXPECT_EQ(large->m_height, 2 * h + 124);
    EXPECT_EQ(large->m_text.size(), kWaitingTextBytes);  // cut to the buffer
    // The button sits centred near the bottom, with the plain arts.
    std::int32_t bw = 0, bh = 0;
    // The button's place is worked out from the size of art 1150, although the button of this box
    // shows 1153; 1150 itself is the alternate button's art.
    GetGumpArtSize(1150, bw, bh);
    ASSERT_NE(large->m_button, nullptr);
    EXPECT_EQ(large->m_button->m_x, (large->m_width - bw) / 2);
    EXPECT_EQ(large->m_button->m_y, large->m_height - 2 * bh);
    EXPECT_EQ(large->m_button->m_artId, 1153);
}

TEST_F(ModalBoxTest, ALargeBoxSwallowsClicksOutsideItsPicture) {
    TestWindow* behind = Window(0, 0, 640, 480, 0x0111);
    CWaitingGump* box = Box(true);
    // The point (5, 5) lies over the window behind but off the box's picture. The large box still
    // takes the capture, so the window behind does not see the press.
    MouseManager::OnLButtonDown(5, 5);
    EXPECT_EQ(MouseManager::Capture(), box);
    MouseManager::OnLButtonUp(5, 5);
    EXPECT_EQ(behind->leftDowns, 0);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
}

TEST_F(ModalBoxTest, ASmallBoxPassesItsTransparentPixelsToNothing) {
    TestWindow* behind = Window(0, 0, 640, 480, 0x0111);
    CWaitingGump* box = Box(false);
    PunchHole(*box, {60, 5, 70, 15});
    const auto [hx, hy] = At(*box, 65, 10);
    MouseManager::OnLButtonDown(hx, hy);
    // A modal box does not hand a missed press on to the window below it: nobody captures it, and
    // the window behind counts no press.
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    MouseManager::OnLButtonDown(5, 5);  // outside the box
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    EXPECT_EQ(behind->leftDowns, 0);
    const auto [ox, oy] = At(*box, 20, 20);
    MouseManager::OnLButtonDown(ox, oy);
    EXPECT_EQ(MouseManager::Capture(), box);
}

TEST_F(ModalBoxTest, EnterAndTheButtonCloseTheBoxAndTheFocusReturnsWithItsCaret) {
    auto* entry = CreateGump<Entry>(nullptr);
    CGumpManager::SetFocus(entry);
    entry->caret = true;
    CWaitingGump* box = Box(false);
    EXPECT_EQ(CGumpManager::focusGump, box);
    EXPECT_EQ(m_lostFocus, 1);
    EXPECT_FALSE(entry->caret);
    CGumpManagerService service;
    // Key 13 is Enter. The service passes it to the focus gump, which is the box, and closing the
    // box gives the focus back to the entry it was taken from.
    EXPECT_TRUE(service.FocusGumpHandleKey(13));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(CGumpManager::focusGump, entry);
    EXPECT_TRUE(entry->caret);

    // The button: pressed and released over it.
    box = Box(false);
    CButtonGump* button = box->m_button;
    std::int32_t bx = 0, by = 0;
    for (by = 0; by < button->m_height && bx == 0; ++by)
        for (std::int32_t x = 0; x < button->m_width; ++x)
            if (button->HitTest(x, by)) {
                bx = x;
                break;
            }
    // The break leaves just the inner loop, and the outer ++by still runs before bx is tested, so
    // the row that was hit is by - 1: a hit in row 3 ends with by at 4.
    const auto [px, py] = At(*button, bx, by - 1);
    MouseManager::OnLButtonDown(px, py);
    EXPECT_EQ(MouseManager::Capture(), button);
    MouseManager::OnLButtonUp(px, py);
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
    EXPECT_EQ(CGumpManager::focusGump, entry);
}

TEST_F(ModalBoxTest, AnOwnerOrFocusGumpThatGoesFirstIsForgotten) {
    // One window plays both parts, the owner passed to the box and the gump that had the focus
    // before it, so deleting it must clear both pointers.
    TestWindow* owner = Window(0, 0, 50, 50, 0x0111);
    CGumpManager::SetFocus(owner);
    auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::ShowModalMessage("x", owner, false, false, false));
    DeleteGump(owner);
    EXPECT_EQ(box->m_owner, nullptr);
    EXPECT_EQ(box->m_previousFocus, nullptr);
    int restored = 0;
    ModalBoxes().restoreOwner = [&](CGump&) { ++restored; };
    CloseWaitingGump(*box);
    EXPECT_EQ(restored, 0);
    EXPECT_EQ(CGumpManager::focusGump, nullptr);
}

TEST_F(ModalBoxTest, ALargeBoxWithTheAlternateButtonHoldsTheBusyCursor) {
    auto* box = CreateGump<CWaitingGump>(nullptr, 0, 0, "Working", nullptr, true, true, false, false);
    EXPECT_EQ(MouseManager::GetCursorKind(), 20);
    MouseManager::SetCursorKind(19);
    EXPECT_EQ(MouseManager::GetCursorKind(), 20);
    EXPECT_EQ(box->m_button->m_artId, 1150);
    DeleteGump(box);
    EXPECT_EQ(MouseManager::BusyCount(), 0);
    // Deleting the box ends its busy request and shows 17; the 19 asked for in between is not
    // brought back.
    EXPECT_EQ(MouseManager::GetCursorKind(), 17);
    // A small one, or one without the alternate button, does not.
    DeleteGump(CreateGump<CWaitingGump>(nullptr, 0, 0, "x", nullptr, true, false, false, false));
    DeleteGump(CreateGump<CWaitingGump>(nullptr, 0, 0, "x", nullptr, false, true, false, false));
    EXPECT_EQ(MouseManager::BusyCount(), 0);
}

TEST_F(ModalBoxTest, BackToTheMainMenuRunsAfterTheBoxIsGone) {
    bool boxGone = false;
    // The hook looks at modalGump when it is called. Since boxGone starts false, the test fails
    // both when the hook runs too early and when it does not run.
    ModalBoxes().returnToMainMenu = [&] { boxGone = CGumpManager::modalGump == nullptr; };
    auto* box =
        dynamic_cast<CWaitingGump*>(CGumpManager::ShowModalMessage("bye", nullptr, false, true, false));
    box->HandleKey(13);
    EXPECT_TRUE(boxGone);
}

TEST_F(ModalBoxTest, ConnectionLostIsAGameBoxThatReturnsToTheMainMenu) {
    InstallModalBoxes();
    int menus = 0;
    // Set after InstallModalBoxes, so that the install cannot put another hook in its place.
    ModalBoxes().returnToMainMenu = [&] { ++menus; };
    LoginLink& link = GetLoginLink();
    link.loggedIn = true;
    link.inGame = true;
    // This shared pointer keeps the socket alive through OnConnectionLost, which gets a bare
    // pointer, even if the call takes the socket out of Connections.
    auto main = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = main;
    Connections::Append(main);
    CClientSock::OnConnectionLost(main.get());
    EXPECT_TRUE(plat::recordedBoxes().empty());
    auto* box = dynamic_cast<CWaitingGump*>(CGumpManager::modalGump);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->m_text, "Connection lost");
    EXPECT_TRUE(box->m_backToMainMenu);
    EXPECT_TRUE(link.connectionLostBoxShown);
    box->HandleKey(13);
    EXPECT_EQ(menus, 1);
    EXPECT_FALSE(link.connectionLostBoxShown);
}

TEST_F(ModalBoxTest, ARightClickClosesASignAndALeftDragMovesIt) {
    int destroyed = 0;
    auto* sign = CreateGump<CSignGump>(nullptr, 100, 100, 1150, 0, "Shop", nullptr);
    ASSERT_GT(sign->m_width, 0);
    EXPECT_TRUE(sign->IsSignGump());
    std::int32_t ox = -1, oy = -1;
    for (std::int32_t y = 0; y < sign->m_height && ox < 0; ++y)
        for (std::int32_t x = 0; x < sign->m_width; ++x)
            if (sign->HitTest(x, y)) {
                ox = x, oy = y;
                break;
            }
    ASSERT_GE(ox, 0);
    MouseManager::OnLButtonDown(100 + ox, 100 + oy);
    MouseManager::SetMousePosition(110 + ox, 105 + oy);
    // The drag is applied by the per-frame Update from the new mouse position. The mouse went 10
    // right and 5 down, so the sign goes from (100, 100) to (110, 105).
    MouseManager::Update();
    MouseManager::OnLButtonUp(110 + ox, 105 + oy);
    EXPECT_EQ(sign->m_x, 110);
    EXPECT_EQ(sign->m_y, 105);
    // A child that counts its own destruction, which shows that the right click deleted the sign
    // with its children and did not just hide it.
    struct Watch final : public CGump {
        explicit Watch(int& n) : n(n) {}
        ~Watch() override { ++n; }
        int& n;
    };
    CreateGump<Watch>(sign, destroyed);
    MouseManager::OnRButtonDown(110 + ox, 105 + oy);
    MouseManager::OnRButtonUp(110 + ox, 105 + oy);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(CGumpManager::firstGump, nullptr);
    EXPECT_EQ(MouseManager::Capture(), nullptr);
}

TEST_F(ModalBoxTest, YesAndNoRunTheirCallbacksWithTheData) {
    UseGumpArt({datagen::GumpArtItem(2070, datagen::PanelShape(180, 110, datagen::Rgb555(20, 16, 8)))});
    std::vector<std::pair<char, std::int32_t>> calls;
    auto* box = CreateGump<CYesNoGump>(
        nullptr, "Quit?",
        [&](CYesNoGump& b) {
            // The yes callback leaves the box open so that the no button can be pressed on the
            // same box; closing is up to the callbacks.
            calls.push_back({'y', b.m_data});
        },
        [&](CYesNoGump& b) {
            calls.push_back({'n', b.m_data});
            // The box is deleted from inside its own button's callback, so the code that called
            // back must not touch it afterwards.
            DeleteGump(&b);
        },
        7);
    EXPECT_EQ(CGumpManager::modalGump, box);
    EXPECT_EQ(box->m_x, 320 - 90);
    EXPECT_EQ(box->m_y, 240 - 55);
    // Presses in the middle of each button.
    std::int32_t bw = 0, bh = 0;
    GetGumpArtSize(2074, bw, bh);
    // Yes stands at (100, 75) and No at (37, 75) in the box; half of the button art's size is
    // added to reach the middle.
    const auto [yx, yy] = At(*box, 100 + bw / 2, 75 + bh / 2);
    MouseManager::OnLButtonDown(yx, yy);
    MouseManager::OnLButtonUp(yx, yy);
    const auto [nx, ny] = At(*box, 37 + bw / 2, 75 + bh / 2);
    MouseManager::OnLButtonDown(nx, ny);
    MouseManager::OnLButtonUp(nx, ny);
    EXPECT_EQ(calls, (std::vector<std::pair<char, std::int32_t>>{{'y', 7}, {'n', 7}}));
    EXPECT_EQ(CGumpManager::modalGump, nullptr);
}

TEST_F(ModalBoxTest, APlainPictureIsNeverHitAndDrawsTranslucent) {
    TestWindow* behind = Window(0, 0, 100, 100, 0x0111);
    std::vector<std::uint16_t> source(20 * 20, 0x7C00);
    auto* picture = CreateGump<CDumbGump>(nullptr, 10, 10, 0, 20, 20, 0, source, -1);
    EXPECT_FALSE(picture->IsClosable());
    EXPECT_TRUE(picture->IsTransparent());
    std::vector<std::uint16_t> frame = DrawnFrame();
    EXPECT_EQ(frame[15 * 640 + 15], 0x7C00);
    picture->m_translucent = true;
    frame = DrawnFrame();
    EXPECT_EQ(frame[15 * 640 + 15], Blend75(0x7C00, 0x0111));
    // In front, and still the click reaches the window behind it.
    MouseManager::OnLButtonDown(15, 15);
    EXPECT_EQ(MouseManager::Capture(), behind);
    MouseManager::OnLButtonUp(15, 15);
}

}  // namespace
