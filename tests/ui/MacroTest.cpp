// Macros: the key-name and macro files, saving them safely, the key binding, the runner's
// waits and failure limit, and what the actions send.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Event.h"
#include "resources/LogCapture.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/ui/MacroManager.h"
#include "shared/base/ui/Macros.h"
#include "support/ClientFixture.h"
#include "support/datagen/KeyNames.h"

namespace {

// The result is a view into text, not a copy, so the characters must live until the reader called
// with it has finished. A temporary string passed within the same call expression meets that.
std::span<const std::uint8_t> Bytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

constexpr std::uint32_t kF1 = 0x3B, kF10 = 0x44;

MacroAction Act(MacroKind kind, std::int32_t param = 0, std::string text = {}) {
    return MacroAction{kind, param, std::move(text)};
}

// The key-name fixture: every line empty but F1 and F10.
std::string SparseKeyNames() {
    std::string text;
    // A key's name is found by its line, so all 89 lines (0 to 88) must be written even when
    // empty. Leaving one out would shift the names after it to the wrong scan codes.
    for (std::uint32_t scan = 0; scan < 89; ++scan)
        text += (scan == kF1 ? "F1" : scan == kF10 ? "F10" : "") + std::string("\n");
    return text;
}

// An action's param is the place of its name in these lists, so their order matters to the tests:
// "Animal Lore" must stay at 2 and "Create Food" at 1. The spells carry their words in parentheses
// because macro lines give the name without them.
MacroNames FixtureNames() {
    MacroNames names;
    names.keys = ReadKeyNames(Bytes(SparseKeyNames()));
    names.skills = {"Alchemy", "Anatomy", "Animal Lore"};
    names.spells = {"Clumsy (Uus Jux)", "Create Food (In Mani Ylem)", "Feeblemind (Rel Wis)"};
    return names;
}

MacroList Read(std::string_view text, const MacroNames& names = FixtureNames()) {
    return ReadMacros(Bytes(text), names);
}

TEST(KeyNames, LinesEndAtCrOrLfAndMixedPairsCountOnce) {
    // The pairs \r\n and \n\r each end one line, while \r\r and \n\n end two, which gives the
    // empty names after C and D. E has no line end and still counts as a line.
    const KeyNameTable keys = ReadKeyNames(Bytes("A\r\nB\n\rC\r\rD\n\nE"));
    const std::vector<std::string> expected{"A", "B", "C", "", "D", "", "E", ""};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(keys[i], expected[i]) << i;
    // 88 is the last scan code of the table; lines the file doesn't reach are left empty.
    EXPECT_EQ(keys[88], "");
}

// KeyName uses the built-in name where the table's entry is empty, so a table read from nothing
// still names F1 and A. The generated US file must agree with the built-in names for all 89 codes,
// and code 89, just past the table, gives an empty name instead of reading beyond it.
TEST(KeyNames, AMissingFileOrLineFallsBackToTheBuiltInName) {
    const KeyNameTable none = ReadKeyNames({});
    EXPECT_EQ(KeyName(none, kF1), "F1");
    EXPECT_EQ(KeyName(none, 0x1E), "A");
    const KeyNameTable own = ReadKeyNames(Bytes(datagen::KeyNamesText(datagen::UsKeyNames(), "\n")));
    for (std::uint32_t scan = 0; scan < 89; ++scan)
        EXPECT_EQ(KeyName(own, scan), KeyName(none, scan)) << scan;
    EXPECT_EQ(KeyName(own, 89), "");
}

TEST(MacroFile, TheFixtureParsesToItsRecords) {
    // The first block ends its lines with LF and the second with CRLF, so both forms go through
    // the same reader. The run of spaces in the Say line comes out as a single space.
    const MacroList list = Read(
        "F1 0 0 0\nSay hello   world\nWalk N\n########\n"
        "F10 1 0 1\r\nDelay 3\r\nLastTarget \r\n########\r\n");
    ASSERT_EQ(list.macros.size(), 2u);
    const Macro& f1 = list.macros[0];
    EXPECT_EQ(f1.scanCode, kF1);
    EXPECT_EQ(f1.virtualKey, plat::vk::F1);
    // The scan code sits in bits 16 to 23, as in the lParam of a Windows key message: 0x3B becomes
    // 0x3B0000.
    EXPECT_EQ(f1.keyData, kF1 << 16);
    EXPECT_EQ(f1.actions,
              (std::vector<MacroAction>{Act(MacroKind::Say, 0, "hello world"), Act(MacroKind::Walk, 1, "")}));
    const Macro& f10 = list.macros[1];
    EXPECT_EQ(f10.virtualKey, plat::vk::F1 + 9);
    // The three digits after the key name are Ctrl, Alt and Shift in that order, so "1 0 1" means
    // Ctrl and Shift.
    EXPECT_EQ(f10.ctrl, 1);
    EXPECT_EQ(f10.alt, 0);
    EXPECT_EQ(f10.shift, 1);
    EXPECT_EQ(f10.actions,
              (std::vector<MacroAction>{Act(MacroKind::Delay, 0, "3"), Act(MacroKind::LastTarget, 0, "")}));
    EXPECT_TRUE(list.keptBlocks.empty());
}

// A fixed choice such as a direction or window becomes a number and leaves the text empty, while
// skills and spells keep their text beside the number. A skill or spell that isn't in the lists
// gets -1, so its name can still be written back. Action names must match in case, so "say"
// becomes None, but "lefthand" is accepted for LeftHand. An unknown action still takes up one
// entry.
TEST(MacroFile, EachArgumentKindIsReadByItsRule) {
    struct Case {
        const char* line;
        MacroAction expected;
    };
    const Case cases[] = {
        {"Walk W", Act(MacroKind::Walk, 7, "")},
        {"Walk XX", Act(MacroKind::Walk, 0, "")},
        {"Open Backpack", Act(MacroKind::Open, 7, "")},
        {"Minimize PartyChat", Act(MacroKind::Minimize, 11, "")},
        {"UseSkill Animal Lore", Act(MacroKind::UseSkill, 2, "Animal Lore")},
        {"UseSkill Basket Weaving", Act(MacroKind::UseSkill, -1, "Basket Weaving")},
        {"CastSpell Create Food", Act(MacroKind::CastSpell, 1, "Create Food")},
        {"CastSpell Meteor Swarm", Act(MacroKind::CastSpell, -1, "Meteor Swarm")},
        {"Arm/Disarm lefthand", Act(MacroKind::ArmDisarm, 1, "")},
        {"Arm/Disarm anything", Act(MacroKind::ArmDisarm, 2, "")},
        {"Emote waves", Act(MacroKind::Emote, 0, "waves")},
        {"NULL ", Act(MacroKind::None, 0, "")},
        {"Dance wildly", Act(MacroKind::None, 0, "")},
        {"say lower case", Act(MacroKind::None, 0, "")},
        {"WresStun", Act(MacroKind::WresStun, 0, "")},
    };
    for (const Case& c : cases) {
        // One # is enough to end a block; the row of eight is just the form the writer uses.
        const MacroList list = Read(std::string("F1 0 0 0\n") + c.line + "\n#\n");
        ASSERT_EQ(list.macros.size(), 1u) << c.line;
        ASSERT_EQ(list.macros[0].actions.size(), 1u) << c.line;
        EXPECT_EQ(list.macros[0].actions[0], c.expected) << c.line;
    }
}

// A block whose first line can't be understood goes to keptBlocks and the reader carries on with
// the next block. The last three fields are taken as flags and must be 0 or 1, and what stands
// before them is the key name, so "F1 0 0 0 0" asks for a key called "F1 0". A block with a good
// first line is loaded, with extra actions dropped and long text cut. Empty lines are skipped, and
// the end of the text closes a block as # does.
TEST(MacroFile, HostileLinesAreCutIgnoredOrTheirBlockKept) {
    struct Case {
        std::string text;
        std::size_t macros, kept, actions;  // actions of the first macro
        const char* log;
    };
    const std::string longText(300, 'x');
    const Case cases[] = {
        {"F1\nSay a\n#\n", 0, 1, 0, "lacks its three flags"},
        {"F1 0 0\nSay a\n#\nF10 0 0 0\nBow\n#\n", 1, 1, 1, "lacks its three flags"},
        {"1 0 1\nSay a\n#\n", 0, 1, 0, "lacks its three flags"},
        {" 0 0 0\nSay a\n#\n", 0, 1, 0, "lacks its three flags"},
        {"F1 0 2 0\nSay a\n#\n", 0, 1, 0, "lacks its three flags"},
        {"F1 0 0 0 0\nSay a\n#\n", 0, 1, 0, "unknown key \"F1 0\""},
        {"Nowhere 0 0 0\nSay a\n#\n", 0, 1, 0, "unknown key \"Nowhere\""},
        {"F10 0 0 0\nBow\n#\n", 1, 0, 1, ""},
        {"F1 0 0 0\n" + std::string(11, 'B') + "\n" +
             [] {
                 // Eleven Bow lines alone pass the limit of ten, so the case doesn't depend on how
                 // the line of Bs before them is counted.
                 std::string eleven;
                 for (int i = 0; i < 11; ++i) eleven += "Bow\n";
                 return eleven;
             }() +
             "#\n",
         1, 0, 10, "more than 10 actions"},
        {"F1 0 0 0\nSay " + longText + "\n#\n", 1, 0, 1, "longer than 255"},
        {"F1 0 0 0\n\n\nBow\n", 1, 0, 1, ""},
        {"#\n\n########\r\n", 0, 0, 0, ""},
    };
    for (const Case& c : cases) {
        LogCapture log;
        const MacroList list = Read(c.text);
        EXPECT_EQ(list.macros.size(), c.macros) << c.text;
        EXPECT_EQ(list.keptBlocks.size(), c.kept) << c.text;
        // When every block was kept aside there is no first macro to look into, and the actions
        // column is then 0.
        if (!list.macros.empty()) {
            EXPECT_EQ(list.macros[0].actions.size(), c.actions) << c.text;
        }
        // An empty log text means that the log isn't checked, not that it must be empty.
        if (*c.log) {
            EXPECT_GE(log.count(c.log), 1) << c.text;
        }
    }
    // The table compares counts, so the length left after cutting the 300 letters is checked here.
    const MacroList cut = Read("F1 0 0 0\nSay " + longText + "\n#\n");
    EXPECT_EQ(cut.macros[0].actions[0].text.size(), kMacroTextMax);
}

TEST(MacroFile, SavingThenLoadingGivesTheSameListWithSkippedBlocksKept) {
    const MacroNames names = FixtureNames();
    const MacroList list = Read(
        "F1 0 1 0\nSay hi there\nUseSkill Anatomy\nUseSkill Basket Weaving\nCastSpell Feeblemind\n"
        "Arm/Disarm LeftHand\nOpen Mail\nWalk SE\nAttackLast\n#\n"
        "Unknown 1 1 1\nSay kept as it was\n##  end\n"
        "F10 0 0 0\nDelay 12\n########\n",
        names);
    ASSERT_EQ(list.macros.size(), 2u);
    ASSERT_EQ(list.keptBlocks.size(), 1u);
    const std::string written = WriteMacros(list, names);
    // Lines are written with CRLF and each macro ends with eight # signs, whatever the input used.
    // An action without an argument is written with a space after its name, hence "AttackLast ".
    // The unknown skill comes back from its stored text, as its number is -1.
    EXPECT_NE(
        written.find("F1 0 1 0\r\nSay hi there\r\nUseSkill Anatomy\r\nUseSkill Basket Weaving\r\n"
                     "CastSpell Feeblemind\r\nArm/Disarm LeftHand\r\nOpen Mail\r\nWalk SE\r\nAttackLast \r\n"
                     "########\r\n"),
        std::string::npos)
        << written;
    // A kept block holds on to its own closing line, "##  end", instead of getting the eight #
    // signs. Its line ends do become CRLF.
    EXPECT_NE(written.find("Unknown 1 1 1\r\nSay kept as it was\r\n##  end\r\n"), std::string::npos)
        << written;
    // The comparison takes in the kept blocks as well as the macros. Writing a second time must
    // give the same bytes, so repeated saves don't slowly change a player's file.
    EXPECT_EQ(ReadMacros(Bytes(written), names), list);
    EXPECT_EQ(WriteMacros(ReadMacros(Bytes(written), names), names), written);
}

// The space before the parenthesis is dropped too, since a name with a trailing space would not
// match the one in a macro line.
TEST(MacroFile, CutAtParenthesisKeepsTheName) {
    EXPECT_EQ(CutAtParenthesis("Magic Arrow (In Por Ylem)"), "Magic Arrow");
    EXPECT_EQ(CutAtParenthesis("Heal"), "Heal");
    EXPECT_EQ(CutAtParenthesis("(Only)"), "");
}

// What the actions did, in order.
class RecordingWorld : public MacroWorld {
public:
    bool inGame = true;
    bool targetUp = false;
    MacroTarget last;
    // Serial 0 stands for an empty hand; a test changes leftHand to act out an item being taken
    // off.
    std::uint32_t leftHand = 0, backpack = 0x40000010;
    std::vector<std::vector<std::uint8_t>> sent;
    std::vector<std::string> events;

    bool InGame() override { return inGame; }
    bool TargetCursorUp() override { return targetUp; }
    void EndTargeting() override { events.push_back("end targeting"); }
    void Send(const velmor::Result<Packet>& packet) override {
        // The assertion leaves Send at once, so a packet that failed to build marks the test as
        // failed and is not added to sent.
        ASSERT_TRUE(packet.ok());
        sent.emplace_back(packet.value().bytes().begin(), packet.value().bytes().end());
    }
    void Say(std::string_view text, std::int32_t mode) override {
        events.push_back("say " + std::to_string(mode) + " " + std::string(text));
    }
    void OpenWindow(MacroWindow window) override {
        events.push_back("open " + std::string(kWindowNames[static_cast<int>(window)]));
    }
    MacroTarget LastTarget() override { return last; }
    // The serial 0x1234 appears again as the last four bytes of the equip packet in the arm and
    // disarm test.
    std::optional<MacroPlayer> Player() override { return MacroPlayer{0x1234, 10, 20, -5, 0x190}; }
    void SystemMessage(std::string_view text) override { events.push_back("message " + std::string(text)); }
    // Layer 2 is the left hand here; every other layer reports nothing worn.
    std::uint32_t ItemOnLayer(std::uint8_t layer) override { return layer == 2 ? leftHand : 0; }
    std::uint32_t Backpack() override { return backpack; }
    bool ObjectExists(std::uint32_t) override { return true; }
};

class MacroRunnerTest : public ::testing::Test {
protected:
    // The runner reaches the world through this one shared pointer. TearDown clears it because the
    // world is a member of the fixture and goes away with it.
    void SetUp() override { SetMacroWorld(&world); }
    void TearDown() override { SetMacroWorld(nullptr); }
    // The key fields keep their defaults, as these tests hand the macro straight to the runner and
    // no key lookup takes place.
    static Macro MacroOf(std::vector<MacroAction> actions) {
        Macro macro;
        macro.actions = std::move(actions);
        return macro;
    }
    // One call of UpdateMacro is one step, so waits are counted in calls here and no test has to
    // sleep.
    void Steps(int count) {
        for (int i = 0; i < count; ++i) runner.UpdateMacro();
    }
    RecordingWorld world;
    MacroRunner runner;
};

// A Delay of n lets the next action run on step n + 2 after its own: with 3, four steps pass in
// silence and the fifth speaks. The runner stops on the step that finishes the last action,
// without needing one more.
TEST_F(MacroRunnerTest, DelayOfThreeThenSaySpeaksOnTheFifthStepAfter) {
    runner.StartMacro(MacroOf({Act(MacroKind::Delay, 0, "3"), Act(MacroKind::Say, 0, "now")}));
    Steps(1);  // the Delay runs
    Steps(4);
    EXPECT_TRUE(world.events.empty());
    Steps(1);
    EXPECT_EQ(world.events, std::vector<std::string>{"say 0 now"});
    EXPECT_FALSE(runner.running());
}

// The wait gives up after a hundred steps and moves on to action 1. LastTarget then fails and is
// tried again on each step: ten failures are allowed, the eleventh stops the macro, and the count
// returns to 0 for the next one.
TEST_F(MacroRunnerTest, WaitForTargetThenLastTargetStopsAfterMoreThanTenFailures) {
    runner.StartMacro(MacroOf({Act(MacroKind::WaitForTarg), Act(MacroKind::LastTarget)}));
    Steps(1 + 100);  // the wait, then a hundred steps without a target cursor
    EXPECT_EQ(runner.nextAction(), 1u);
    Steps(10);
    EXPECT_TRUE(runner.running());
    EXPECT_EQ(runner.failures(), 10);
    Steps(1);
    EXPECT_FALSE(runner.running());
    EXPECT_EQ(runner.failures(), 0);
    EXPECT_TRUE(world.sent.empty());
}

TEST_F(MacroRunnerTest, ATargetCursorEndsTheWaitAndLastTargetAnswersIt) {
    world.last = {MacroTarget::Kind::Object, 0x4000ABCD, 1, 2, 3, 0x0EED};
    runner.StartMacro(MacroOf({Act(MacroKind::WaitForTarg), Act(MacroKind::LastTarget)}));
    // The first step begins the wait and the next two find no target cursor, so the macro is still
    // waiting when the cursor appears.
    Steps(3);
    world.targetUp = true;
    Steps(2);  // the wait ends, then LastTarget
    ASSERT_EQ(world.sent.size(), 1u);
    EXPECT_EQ(world.sent[0][0], 0x6C);
    EXPECT_EQ(world.events, std::vector<std::string>{"end targeting"});
    EXPECT_FALSE(runner.running());
}

// StartMacro during a delay works as a key press that cuts the delay short, and the macro passed
// to it is dropped. Without that, the delay of 50 would outlast these steps by far and nothing
// would be said.
TEST_F(MacroRunnerTest, AKeyDuringADelayEndsItAndStartsNothingElse) {
    runner.StartMacro(MacroOf({Act(MacroKind::Delay, 0, "50"), Act(MacroKind::Say, 0, "first")}));
    Steps(2);
    runner.StartMacro(MacroOf({Act(MacroKind::Say, 0, "second")}));
    Steps(2);
    EXPECT_EQ(world.events, std::vector<std::string>{"say 0 first"});
}

// Each action reports itself done, so three steps finish three actions and none is retried as a
// failure. AttackLast still gives its message because world.last was left unset.
TEST_F(MacroRunnerTest, OutsideTheGameInGameActionsDoNothingButCountAsDone) {
    world.inGame = false;
    runner.StartMacro(
        MacroOf({Act(MacroKind::Say, 0, "x"), Act(MacroKind::OpenDoor), Act(MacroKind::AttackLast)}));
    Steps(3);
    EXPECT_FALSE(runner.running());
    EXPECT_EQ(world.events, std::vector<std::string>{"message You have no last target set."});
    EXPECT_TRUE(world.sent.empty());
}

TEST_F(MacroRunnerTest, ArmDisarmTwiceWithinTheCoolDownMustWait) {
    world.leftHand = 0x40000020;
    runner.ArmDisarm(1);
    ASSERT_EQ(world.sent.size(), 2u);
    EXPECT_EQ(world.sent[0][0], 0x07);
    EXPECT_EQ(world.sent[1][0], 0x08);
    // The cool-down is counted by UpdateMacro even with no macro running. After 21 steps it still
    // refuses and after 22 it allows, and the refused call in between doesn't start it again.
    Steps(21);
    runner.ArmDisarm(1);
    EXPECT_EQ(world.events.back(), "message You must wait to perform another action.");
    Steps(1);
    // The test empties the hand itself, as no server answers the first two packets. The runner has
    // to remember the serial it took off: 0x40000020 comes back in the equip packet, followed by
    // layer 2 and the player's serial.
    world.leftHand = 0;
    runner.ArmDisarm(1);  // the hand is empty: the item taken off goes back on
    ASSERT_EQ(world.sent.size(), 4u);
    EXPECT_EQ(world.sent[3],
              (std::vector<std::uint8_t>{0x13, 0x40, 0x00, 0x00, 0x20, 2, 0x00, 0x00, 0x12, 0x34}));
}

TEST_F(MacroRunnerTest, EachActionSendsItsPacket) {
    world.last = {MacroTarget::Kind::Object, 0x00000777, 0, 0, 0, 0};
    struct Case {
        MacroAction action;
        std::vector<std::uint8_t> bytes;
    };
    auto command = [](std::uint8_t type, std::string_view text) {
        // Bytes 1 and 2 are the packet length, high byte first, covering the four leading bytes,
        // the text and its closing zero. For "2 0" that is 4 + 3 + 1 = 8. The high byte is fixed
        // at 0, so this helper suits texts of up to 250 characters.
        std::vector<std::uint8_t> bytes{0x12, 0, static_cast<std::uint8_t>(4 + text.size() + 1), type};
        for (char ch : text) bytes.push_back(static_cast<std::uint8_t>(ch));
        bytes.push_back(0);
        return bytes;
    };
    // A skill is sent by its place in the list as it stands, while a spell is sent counting from
    // one, so spell 0 goes out as "1".
    const Case cases[] = {
        {Act(MacroKind::UseSkill, 2, "Animal Lore"), command(0x24, "2 0")},
        {Act(MacroKind::CastSpell, 0, "Clumsy"), command(0x56, "1")},
        {Act(MacroKind::OpenDoor), command(0x58, "")},
        {Act(MacroKind::Bow), command(0xC7, "bow")},
        {Act(MacroKind::Salute), command(0xC7, "salute")},
        {Act(MacroKind::AttackLast), {0x05, 0x00, 0x00, 0x07, 0x77}},
    };
    for (const Case& c : cases) {
        // Clearing first makes the size check and sent[0] belong to this case alone.
        world.sent.clear();
        EXPECT_EQ(runner.ExecuteMacroAction(MacroOf({c.action}), 0), 1);
        ASSERT_EQ(world.sent.size(), 1u) << kActionNames[static_cast<int>(c.action.kind)];
        EXPECT_EQ(world.sent[0], c.bytes) << kActionNames[static_cast<int>(c.action.kind)];
    }
    LogCapture log;
    world.sent.clear();
    // A skill that isn't known is logged and nothing is sent, yet the result is 1, so a running
    // macro goes on to its next action instead of retrying.
    EXPECT_EQ(runner.ExecuteMacroAction(MacroOf({Act(MacroKind::UseSkill, -1, "Basket Weaving")}), 0), 1);
    EXPECT_TRUE(world.sent.empty());
    EXPECT_EQ(log.count("unknown skill \"Basket Weaving\""), 1);
}

TEST_F(MacroRunnerTest, TargetNextStepsThroughTheMobiles) {
    struct Cycling : RecordingWorld {
        std::vector<std::uint32_t> mobiles;
        std::vector<std::uint32_t> shown;
        std::vector<std::uint32_t> Mobiles() override { return mobiles; }
        void ShowLastTargetGump(std::uint32_t serial) override { shown.push_back(serial); }
    } cycling;
    // This takes the place of the fixture's own world; TearDown clears the pointer as usual.
    SetMacroWorld(&cycling);
    const Macro next = MacroOf({Act(MacroKind::TargetNext)});
    runner.ExecuteMacroAction(next, 0);
    EXPECT_EQ(cycling.events, std::vector<std::string>{"message There are no mobiles on screen to select."});
    cycling.mobiles = {1, 2, 3};
    for (int i = 0; i < 4; ++i) runner.ExecuteMacroAction(next, 0);
    // The runner keeps its place in the list between calls. The first serial shown is the second
    // entry, and after the last one it wraps round to the first.
    EXPECT_EQ(cycling.shown, (std::vector<std::uint32_t>{2, 3, 1, 2}));
}

class MacroStoreTest : public ClientFixture {
protected:
    void SetUp() override {
        // The base fixture and the app have to be up before the tests load macros; TearDown undoes
        // the steps in reverse, freeing the macros while the client is still there.
        ClientFixture::SetUp();
        StartApp();
        SetMacroWorld(&world);
    }
    void TearDown() override {
        SetMacroWorld(nullptr);
        TheMacros().FreeMacros();
        ClientFixture::TearDown();
    }
    RecordingWorld world;
};

TEST_F(MacroStoreTest, TheCharactersFileIsPreferredAndAKeyWithItsModifiersStartsIt) {
    // Both files bind F1, but with different modifiers and words, so the key that works and the
    // text spoken show which file was loaded.
    install.writeText("macros.txt", "F1 0 0 0\nSay shared\n#\n");
    install.writeText("Desktop/acct/Shard/Hero/macros.txt", "F1 1 0 0\nSay own\n#\n");
    TheMacros().LoadMacros();
    ASSERT_EQ(TheMacros().list().macros.size(), 1u);
    EXPECT_FALSE(TheMacros().StartMacroForKey(plat::vk::F1, plat::ModCtrl)) << "no character is known yet";

    Config().accountName = "acct";
    LoginState().shardName = "Shard";
    Config().playerName = "Hero";
    // The account, shard and player names choose the folder, and a file is picked when LoadMacros
    // runs, so it must be called again once they are set.
    TheMacros().LoadMacros();
    // The modifiers must match exactly: the macro is bound to Ctrl+F1, so neither plain F1 nor
    // Ctrl+Shift+F1 starts it.
    EXPECT_FALSE(TheMacros().StartMacroForKey(plat::vk::F1, plat::ModNone));
    EXPECT_FALSE(TheMacros().StartMacroForKey(plat::vk::F1, plat::ModCtrl | plat::ModShift));
    EXPECT_TRUE(TheMacros().StartMacroForKey(plat::vk::F1, plat::ModCtrl));
    TheMacros().UpdateMacro();
    EXPECT_EQ(world.events, std::vector<std::string>{"say 0 own"});
}

// Finding no file is not the same as finding an empty one: LoadMacros leaves the loaded list
// alone.
TEST_F(MacroStoreTest, WithoutAMacroFileTheListStays) {
    install.writeText("macros.txt", "F1 0 0 0\nBow\n#\n");
    TheMacros().LoadMacros();
    install.removeFile("macros.txt");
    TheMacros().LoadMacros();
    EXPECT_EQ(TheMacros().list().macros.size(), 1u);
}

TEST_F(MacroStoreTest, AnInterruptedSaveLeavesTheOldFileWhole) {
    const std::string old = "F1 0 0 0\r\nSay old\r\n########\r\n";
    install.writeText("macros.txt", old);
    TheMacros().LoadMacros();
    // This is a copy, so the edit reaches the store through SetList.
    MacroList edited = TheMacros().list();
    edited.macros[0].actions[0].text = "new";
    TheMacros().SetList(edited);
    LogCapture log;
    // Just the next rename fails. The first save therefore returns false with the old file
    // untouched, and the second writes the edited list, which was still in memory.
    FailNextSettingsRenameForTest();
    EXPECT_FALSE(TheMacros().SaveMacros());
    EXPECT_GE(log.count("CApp::SaveMacros", LogCapture::Kind::Error), 1);
    EXPECT_EQ(ReadSettingsFile(install.path("macros.txt")), old);
    EXPECT_TRUE(TheMacros().SaveMacros());
    EXPECT_EQ(ReadSettingsFile(install.path("macros.txt")), "F1 0 0 0\r\nSay new\r\n########\r\n");
}

TEST_F(MacroStoreTest, ACharactersSaveGoesToItsOwnFolder) {
    install.writeText("macros.txt", "F1 0 0 0\nBow\n#\n");
    TheMacros().LoadMacros();
    Config().accountName = "acct";
    LoginState().shardName = "Shard";
    Config().playerName = "Hero";
    // The list came from the shared file, but the names known at the time of saving decide where
    // it goes. The shared file keeps its LF line ends and single #, which shows it wasn't
    // rewritten.
    EXPECT_TRUE(TheMacros().SaveMacros());
    EXPECT_EQ(ReadSettingsFile(install.path("Desktop/acct/Shard/Hero/macros.txt")),
              "F1 0 0 0\r\nBow \r\n########\r\n");
    EXPECT_EQ(ReadSettingsFile(install.path("macros.txt")), "F1 0 0 0\nBow\n#\n");
}

}  // namespace
