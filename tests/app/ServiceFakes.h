// Recording stand-ins for the services that the application calls in managers built later:
// every call that does something is noted in one journal, in order, and the questions answer
// what the test set.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <functional>
#include "shared/base/chat/MessengerService.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/handlers/AppService.h"
#include "shared/base/handlers/WorldEventService.h"
#include "shared/base/login/LoginWindowService.h"
#include "shared/base/net/SendService.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/InputLineService.h"
#include "shared/base/ui/MacroService.h"
#include "shared/base/ui/MouseService.h"
#include "shared/base/world/CParty.h"
#include "shared/base/world/MapService.h"
#include "shared/base/world/MultiPreviewService.h"
#include "shared/base/world/ObjectService.h"
#include "shared/base/world/WalkService.h"
#include "shared/base/world/WeatherService.h"
#include "shared/base/world/WorldFrame.h"
#include "shared/base/world/WorldServices.h"
#include "shared/base/world/objects.h"

// Replaces the client's services with fakes that write what they are asked to do as short text
// lines into one shared journal, so a test can check both the calls and their order across
// services. ServiceFakes owns the journal and the fakes, and Install() points the service hub at
// them. Code under test then calls through the hub; the test reads the entries back by prefix.
// Questions are mostly answered from public fields that the test sets beforehand, usually without
// leaving an entry. The entry texts are what tests compare with, so changing a wording or number
// format changes their results.
class Journal {
public:
    void Note(std::string entry) { m_entries.push_back(std::move(entry)); }
    // The entries that start with `prefix`, in order.
    std::vector<std::string> With(std::string_view prefix) const {
        // The result holds copies, so it stays valid after Clear() or further notes.
        std::vector<std::string> found;
        for (const std::string& entry : m_entries)
            if (entry.starts_with(prefix)) found.push_back(entry);
        return found;
    }
    // Matches by prefix, not by whole entry: Count("weather") also counts "weather clear",
    // "weather set" and "weather shift". Pass a longer prefix to tell them apart.
    int Count(std::string_view prefix) const { return static_cast<int>(With(prefix).size()); }
    // Refers to the live list: later notes show up in it and Clear() empties it, so copy it to
    // keep a snapshot.
    const std::vector<std::string>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    std::vector<std::string> m_entries;
};

// Builds the digits from the lowest up, putting each in front, with no leading zeros: 26 gives 'A'
// (26 % 16 = 10), then '1', so "0x1A".
inline std::string Hex(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // The body runs before the test, so that 0 gives "0x0" and not a bare "0x".
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + text;
}

// Holds no windows. Actions are noted, while most questions answer from a field or a constant and
// leave the journal alone, so asking often does not disturb an expected order of entries.
class FakeGumps final : public GumpService {
public:
    explicit FakeGumps(Journal& journal) : m_journal(journal) {}
    void Update() override { m_journal.Note("gump update"); }
    // True from the start and whatever UpdateRestoreQueue() or RestoreDesktop() do, so code that
    // waits for the desktop goes straight on.
    bool DesktopRestored() override { return true; }
    void UpdateRestoreQueue() override { m_journal.Note("restore step"); }
    void SaveDesktop() override { m_journal.Note("save desktop"); }
    void CreateDrawDC(std::int32_t width, std::int32_t height) override {
        m_journal.Note("draw surface " + std::to_string(width) + "x" + std::to_string(height));
    }
    void OpenGump(GumpKind kind) override {
        // Enumerators are written as their numbers, so renumbering GumpKind changes the entries.
        m_journal.Note("open gump " + std::to_string(static_cast<std::int32_t>(kind)));
    }
    void ShowModalMessage(const char* text) override { m_journal.Note(std::string("modal ") + text); }
    // Declines every key without an entry, so the caller's next handler gets its turn.
    bool PassKeyToKeyReceiver(std::uint32_t, std::uint8_t, bool) override { return false; }
    bool HasFocusGump() override { return focusGump; }
    // Reports the key as used whatever focusGump says; that field only steers HasFocusGump().
    bool FocusGumpHandleKey(std::uint32_t code) override {
        m_journal.Note("focus key " + Hex(code));
        return true;
    }
    void ClearMarkedItem() override { m_journal.Note("clear marked item"); }
    void RedrawWarModeGumps() override { m_journal.Note("redraw war mode gumps"); }
    void CloseGenericGumps(std::uint32_t gumpId, std::uint32_t button) override {
        m_journal.Note("close generic " + Hex(gumpId) + " " + std::to_string(button));
    }
    void CloseModalBox() override { m_journal.Note("close modal box"); }
    void CloseDragGump() override { m_journal.Note("close drag gump"); }
    void SetWorldViewVisible(bool visible) override {
        m_journal.Note(std::string("world view ") + (visible ? "shown" : "hidden"));
    }
    // Both an action and a question: it is noted, and the answer is what the test put in
    // desktopMaximised.
    bool RestoreDesktop() override {
        m_journal.Note("restore desktop");
        return desktopMaximised;
    }
    void PlaceDesktopGumpsBesideGameArea() override { m_journal.Note("desktop gumps beside game area"); }

    bool focusGump = false;
    bool desktopMaximised = false;

private:
    // A reference, not a copy: the journal must outlive the fake, which the member order in
    // ServiceFakes ensures.
    Journal& m_journal;
};

// The four button calls share one format through Button(), for example "left down 10 20" for a
// press at x 10, y 20. Cursor changes are written as the number of the enumerator.
class FakeMouse final : public MouseService {
public:
    explicit FakeMouse(Journal& journal) : m_journal(journal) {}
    void Update() override { m_journal.Note("mouse update"); }
    void OnLButtonDown(std::int32_t x, std::int32_t y) override { Button("left down", x, y); }
    void OnRButtonDown(std::int32_t x, std::int32_t y) override { Button("right down", x, y); }
    void OnLButtonUp(std::int32_t x, std::int32_t y) override { Button("left up", x, y); }
    void OnRButtonUp(std::int32_t x, std::int32_t y) override { Button("right up", x, y); }
    void SetCursorKind(CursorKind kind) override {
        m_journal.Note("cursor " + std::to_string(static_cast<std::int32_t>(kind)));
    }
    void SetCursorForTarget(TargetKind kind) override {
        m_journal.Note("target cursor " + std::to_string(static_cast<std::int32_t>(kind)));
    }
    // On the cursor timer's thread: counted, not noted.
    void CursorTimerProc() override { ++timerTicks; }

    // Atomic because the timer's thread raises it while the test's thread reads it. The journal is
    // a plain vector without a lock, so noting from that thread would race with the other entries.
    std::atomic<int> timerTicks{0};

private:
    void Button(const char* what, std::int32_t x, std::int32_t y) {
        m_journal.Note(std::string(what) + " " + std::to_string(x) + " " + std::to_string(y));
    }
    Journal& m_journal;
};

class FakeMacros final : public MacroService {
public:
    explicit FakeMacros(Journal& journal) : m_journal(journal) {}
    void UpdateMacro() override { m_journal.Note("macro step"); }
    // Every key asked about is noted, also one that starts nothing; the return value alone tells
    // whether a macro began. The second argument is ignored, so a match depends on the key only.
    bool StartMacroForKey(std::uint32_t key, std::uint8_t) override {
        m_journal.Note("macro key " + std::to_string(key));
        // Without the test for 0, key 0 would match the default macroKey, which stands for an
        // empty list.
        return macroKey != 0 && key == macroKey;
    }

    std::uint32_t macroKey = 0;  // the one key of the macro key list; 0: none

private:
    Journal& m_journal;
};

class FakeInputLine final : public InputLineService {
public:
    explicit FakeInputLine(Journal& journal) : m_journal(journal) {}
    // Takes every key as handled, so nothing after the input line sees it. Only the key code is
    // noted; the other two arguments leave no trace.
    bool OnKeyDown(std::uint32_t key, std::uint8_t, bool) override {
        m_journal.Note("line key " + Hex(key));
        return true;
    }
    void OnChar(std::uint32_t code) override { m_journal.Note("line char " + std::to_string(code)); }
    void Redraw(std::uint16_t hue, std::uint16_t font) override {
        m_journal.Note("redraw line " + std::to_string(hue) + " " + std::to_string(font));
    }
    bool PromptPending() override { return promptPending; }
    void SendPromptResponse(std::int32_t type, const char* text) override {
        // The quotes make an empty text visible: type 1 with "" gives "prompt response 1 ''". The
        // text must not be null, since it is appended to a std::string.
        m_journal.Note("prompt response " + std::to_string(type) + " '" + text + "'");
    }

    bool promptPending = false;

private:
    Journal& m_journal;
};

// Stands for the world's objects without having any: the test says through ghost, player and known
// what exists, and the calls never change those fields.
class FakeObjects final : public ObjectService {
public:
    explicit FakeObjects(Journal& journal) : m_journal(journal) {}
    void ExpireSavedBarks() override { m_journal.Note("barks"); }
    void UpdateMovement() override { m_journal.Note("movement"); }
    // Gives no flag at all, as opposed to false, and stays that way after ApplyPlayerWarFlag(),
    // which only leaves an entry.
    std::optional<bool> PlayerWarFlag() override { return std::nullopt; }
    void ApplyPlayerWarFlag(bool war) override {
        m_journal.Note(std::string("player war ") + (war ? "1" : "0"));
    }
    bool PlayerIsGhost() override { return ghost; }
    void FreeObjLinkList() override { m_journal.Note("links"); }
    bool ObjectExists(std::uint32_t serial) override { return known.contains(serial); }
    // With player false the call is refused and nothing is noted, so a missing entry means that no
    // player was there. Otherwise slot 2 and key 26 give "player walk key 2 0x1A".
    bool SetPlayerWalkKey(std::size_t slot, std::uint32_t key) override {
        if (!player) return false;
        m_journal.Note("player walk key " + std::to_string(slot) + " " + Hex(key));
        return true;
    }
    bool AddPlayerWalkKey(std::uint32_t key) override {
        if (!player) return false;
        m_journal.Note("player add walk key " + Hex(key));
        return true;
    }

    bool ghost = false;
    bool player = false;
    // Serials for which ObjectExists() says yes; empty by default, so no object exists until the
    // test adds one.
    std::set<std::uint32_t> known;

private:
    Journal& m_journal;
};

// Keeps no walking state: each call only leaves its entry, so steps do not move anything and a
// test checks the requests themselves.
class FakeWalking final : public WalkService {
public:
    explicit FakeWalking(Journal& journal) : m_journal(journal) {}
    void WalkPathStep() override { m_journal.Note("walk path step"); }
    void UpdateWalking() override { m_journal.Note("walking"); }
    void WalkFromKey(std::int32_t direction) override { m_journal.Note("walk " + std::to_string(direction)); }
    void ResetWalkState() override { m_journal.Note("reset walk state"); }
    // The flag comes first and the position after it, joined by commas: flag 1 at 100, 200, 5
    // gives "reset player position 1 100,200,5".
    void ResetPlayerPosition(std::int32_t flag, std::int32_t x, std::int32_t y, std::int32_t z) override {
        m_journal.Note("reset player position " + std::to_string(flag) + " " + std::to_string(x) + "," +
                       std::to_string(y) + "," + std::to_string(z));
    }
    void ConfirmWalkStep(std::uint8_t sequence) override {
        m_journal.Note("confirm step " + std::to_string(sequence));
    }
    void ServerWalkStep(std::uint8_t direction) override {
        m_journal.Note("server step " + std::to_string(direction));
    }
    void ClearResyncSent() override { m_journal.Note("clear resync sent"); }
    void RecomputeViewOffset() override { m_journal.Note("view offset"); }

private:
    Journal& m_journal;
};

// Shares the "weather" prefix with FakeWorldEvents::SetWeather(), whose entries go to the same
// journal. Update() notes the bare word, so compare whole entries to single it out.
class FakeWeather final : public WeatherService {
public:
    explicit FakeWeather(Journal& journal) : m_journal(journal) {}
    void Update() override { m_journal.Note("weather"); }
    void Clear() override { m_journal.Note("weather clear"); }
    // The values are dropped here; FakeWorldEvents::SetWeather() is the one that writes type,
    // count and temperature.
    void SetWeather(std::uint8_t, std::uint8_t, std::int8_t) override { m_journal.Note("weather set"); }
    void Shift(std::int32_t, std::int32_t) override { m_journal.Note("weather shift"); }

private:
    Journal& m_journal;
};

class FakeMultiPreview final : public MultiPreviewService {
public:
    explicit FakeMultiPreview(Journal& journal) : m_journal(journal) {}
    void Cancel() override { m_journal.Note("cancel preview"); }

private:
    Journal& m_journal;
};

// Nothing reaches a socket: a send ends as an entry, so tests can check what would go out without
// a server.
class FakeSends final : public SendService {
public:
    explicit FakeSends(Journal& journal) : m_journal(journal) {}
    void SendKeepAlive() override { m_journal.Note("keep-alive"); }
    void SendTextCommand(std::uint8_t type, const char* text) override {
        // The type is in hex and the text in quotes: type 18 with "abc" gives "text 0x12 'abc'".
        m_journal.Note("text " + Hex(type) + " '" + text + "'");
    }
    void SendWarMode(std::uint8_t mode, const std::array<std::uint8_t, 3>& bytes) override {
        // Mode first, then the three bytes in array order, all decimal: mode 1 with bytes 0, 50, 0
        // gives "war 1 0 50 0".
        m_journal.Note("war " + std::to_string(mode) + " " + std::to_string(bytes[0]) + " " +
                       std::to_string(bytes[1]) + " " + std::to_string(bytes[2]));
    }
    void SendTargetCancelPacket() override { m_journal.Note("target cancel"); }
    void SendDeathStatus() override { m_journal.Note("death status"); }
    void RequestHelp() override { m_journal.Note("help request"); }

private:
    Journal& m_journal;
};

// Wide text as the journal shows it: characters above 127 as "?".
inline std::string Narrow(const std::u16string& text) {
    std::string narrow;
    for (char16_t c : text) narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    return narrow;
}

// Mostly notes, but the skills part remembers: opening a skills window or setting the request flag
// changes what the matching question answers next. Status bars have no such memory; bars is
// changed by the test alone.
class FakeGameWindows final : public GameWindowService {
    // Gives the first word of the skill entries. Any value other than Player reads as "separate",
    // which keeps entries for the two windows apart.
    static const char* Which(SkillWindow which) {
        return which == SkillWindow::Player ? "skills" : "separate";
    }

public:
    explicit FakeGameWindows(Journal& journal) : m_journal(journal) {}
    // Answers from bars only. OpenPartyStatusBar() and CloseStatusBar() do not touch the set, so a
    // test that needs the bar to appear or go must edit it itself.
    bool HasStatusBar(std::uint32_t serial) override { return bars.contains(serial); }
    void AddPartyButtons(std::uint32_t serial) override { m_journal.Note("party buttons " + Hex(serial)); }
    // A constant size, so positions worked out from it can be written into a test as fixed
    // numbers.
    BarSize StatusBarSize() override { return {130, 50}; }
    void OpenPartyStatusBar(std::uint32_t serial, std::int32_t x, std::int32_t y) override {
        m_journal.Note("party bar " + Hex(serial) + " at " + std::to_string(x) + "," + std::to_string(y));
    }
    void CloseStatusBar(std::uint32_t serial) override { m_journal.Note("close bar " + Hex(serial)); }
    void SetManifestLeaderButtons(bool leader) override {
        m_journal.Note(std::string("leader buttons ") + (leader ? "on" : "off"));
    }
    void AddPartyChatMessage(const std::u16string& line) override {
        m_journal.Note("party chat '" + Narrow(line) + "'");
    }
    void ShowUnicodeBark(const std::u16string& line, std::uint16_t hue, std::uint8_t font) override {
        m_journal.Note("bark '" + Narrow(line) + "' hue " + std::to_string(hue) + " font " +
                       std::to_string(font));
    }
    void ShowItemProperties(const ItemProperties& popup) override {
        // Optional parts are added only when they apply, in a fixed order. Serial 16 with text
        // 500, custom text "Sword", one property 12 of value 3 and not visible gives "properties
        // 0x10 text 500 custom 'Sword' 12=3 hidden".
        std::string entry = "properties " + Hex(popup.serial) + " text " + std::to_string(popup.textNumber);
        if (popup.customText) entry += " custom '" + *popup.customText + "'";
        for (const ItemProperty& p : popup.properties)
            entry += " " + std::to_string(p.textNumber) + "=" + std::to_string(p.value);
        if (!popup.visible) entry += " hidden";
        m_journal.Note(entry);
    }
    void RedrawStatusBars(std::uint32_t serial) override { m_journal.Note("redraw bars " + Hex(serial)); }
    void UpdateStatusBarAttributes(std::uint32_t serial, const MobileAttributes& a) override {
        std::string entry = "bar attributes " + Hex(serial);
        // Each pair appears only when its flag is set, current value before maximum: hits 40 of 50
        // alone gives "bar attributes 0x1 hits 40/50" for serial 1. Values without their flag are
        // left out, so a test also sees what was not sent.
        if (a.hitsGiven) entry += " hits " + std::to_string(a.hits) + "/" + std::to_string(a.maxHits);
        if (a.manaGiven) entry += " mana " + std::to_string(a.mana) + "/" + std::to_string(a.maxMana);
        if (a.staminaGiven)
            entry += " stamina " + std::to_string(a.stamina) + "/" + std::to_string(a.maxStamina);
        if (a.compare) entry += " compared";
        m_journal.Note(entry);
    }
    void UpdateStatusWindows(std::uint32_t serial, const StatusRecord& record, bool rename) override {
        // The entry shows only the name; the whole record is kept so that a test can look at its
        // other fields. Each call replaces the one before.
        lastStatus = record;
        m_journal.Note("status windows " + Hex(serial) + " '" + record.name + "'" +
                       (rename ? " rename" : ""));
    }
    void UpdateShopMoney(std::uint16_t money) override {
        m_journal.Note("shop money " + std::to_string(money));
    }
    // The maximum comes before the current value in the arguments but after it in the entry: (1,
    // 50, 30) gives "target bar hits 0x1 30/50".
    void UpdateTargetBarHits(std::uint32_t serial, std::int32_t maxHits, std::int32_t hits) override {
        m_journal.Note("target bar hits " + Hex(serial) + " " + std::to_string(hits) + "/" +
                       std::to_string(maxHits));
    }
    void CloseTargetGump(TargetBar kind) override {
        m_journal.Note("close target bar " + std::to_string(static_cast<int>(kind)));
    }
    void OpenCombatantGump(std::uint32_t serial) override { m_journal.Note("combatant bar " + Hex(serial)); }
    // Set by the test; OpenLastTargetGump() notes its serial but does not store it here.
    std::uint32_t LastTargetSerial() override { return lastTarget; }
    void OpenLastTargetGump(std::uint32_t serial) override {
        m_journal.Note("last target bar " + Hex(serial));
    }
    bool IsSkillGumpRequested() override { return skillRequest; }
    // Stored as well as noted, so code that sets the request and later asks for it through
    // IsSkillGumpRequested() gets its own value back.
    void SetSkillGumpRequested(bool requested) override {
        skillRequest = requested;
        m_journal.Note(std::string("skill request ") + (requested ? "1" : "0"));
    }
    bool HasSkillsWindow(SkillWindow which) override {
        return which == SkillWindow::Player ? skillsWindow : separateSkillsWindow;
    }
    void OpenSkillsWindow() override {
        // From here on HasSkillsWindow(SkillWindow::Player) is true, so code that opens the window
        // only when there is none opens it once. No call here sets it back to false.
        skillsWindow = true;
        m_journal.Note("open skills");
    }
    void OpenSeparateSkillsWindow() override {
        separateSkillsWindow = true;
        m_journal.Note("open separate skills");
    }
    void SetSkillUsesLocalValues(SkillWindow which, bool local) override {
        m_journal.Note(std::string(Which(which)) + " local " + (local ? "1" : "0"));
    }
    // The window's word leads, then index, both values and lock: index 3 with 500, 450 and lock 1
    // in the player's window gives "skills skill 3 500 450 1".
    void SetSkillValues(SkillWindow which, std::size_t index, std::uint16_t value, std::uint16_t second,
                        std::uint8_t lock) override {
        m_journal.Note(std::string(Which(which)) + " skill " + std::to_string(index) + " " +
                       std::to_string(value) + " " + std::to_string(second) + " " + std::to_string(lock));
    }
    void RedrawSkillList(SkillWindow which) override {
        m_journal.Note(std::string(Which(which)) + " redraw");
    }
    void ReportSkillChange(std::size_t index, std::uint16_t value) override {
        m_journal.Note("report skill " + std::to_string(index) + " " + std::to_string(value));
    }
    void DeleteMarkedContainerGump() override { m_journal.Note("delete marked container"); }
    bool GameAreaEdgesEnabled() override { return edges; }
    void RecreateGameAreaEdgeGumps() override { m_journal.Note("recreate edges"); }
    void DeleteAllBarkGumps() override { m_journal.Note("delete bark gumps"); }
    void ClearHoldingFlag() override { m_journal.Note("clear holding"); }
    void SetFeatureFlags(std::uint16_t flags) override {
        m_journal.Note("features " + std::to_string(flags));
    }

    std::set<std::uint32_t> bars;
    StatusRecord lastStatus;
    std::uint32_t lastTarget = 0;
    // Starting answers for the questions above. skillRequest and the two window flags also change
    // through calls; edges changes only when the test sets it.
    bool skillRequest = false, skillsWindow = false, separateSkillsWindow = false, edges = false;

private:
    Journal& m_journal;
};

// Puts a whole mail into one entry, so a test compares all its fields at once. The wide fields
// pass through Narrow(), so characters above 127 cannot be told apart in it.
class FakeMessenger final : public MessengerService {
public:
    explicit FakeMessenger(Journal& journal) : m_journal(journal) {}
    void SendMessengerMail(const MessengerMail& mail) override {
        std::string flags;
        // One digit per flag, in the order of the array: true, false, true reads "101".
        for (bool flag : mail.windowFlags) flags += flag ? '1' : '0';
        m_journal.Note("mail flags " + flags + " to '" + Narrow(mail.address) + "' '" + Narrow(mail.name) +
                       "' '" + Narrow(mail.third) + "' '" + Narrow(mail.fourth) + "' title '" +
                       Narrow(mail.title) + "' from '" + Narrow(mail.senderId) + "'");
    }

private:
    Journal& m_journal;
};

// Splits its state in two: the map number and season are kept here, while centre, area and resets
// go on to a NullMapService that also answers AreaId(). Calls are noted in both cases.
class FakeMaps final : public MapService {
public:
    explicit FakeMaps(Journal& journal) : m_journal(journal) {}
    void SetMap(std::uint8_t map) override {
        // Kept so that CurrentMap() answers with the map last set; it is 0 before the first call.
        m_map = map;
        m_journal.Note("set map " + std::to_string(map));
    }
    std::uint8_t CurrentMap() const override { return m_map; }
    void SetAreaBounds(const AreaBounds& b) override {
        m_journal.Note("area bounds " + std::to_string(b.xStart) + "," + std::to_string(b.yStart) + " " +
                       std::to_string(b.width) + "x" + std::to_string(b.height));
    }
    void SetCenter(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t areaId) override {
        // Passed on before noting because AreaId() is answered by m_null; an entry alone would
        // leave that answer unchanged.
        m_null.SetCenter(x, y, z, areaId);
        m_journal.Note("center " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z) +
                       " area " + std::to_string(areaId));
    }
    std::int32_t AreaId() const override { return m_null.AreaId(); }
    void ClearWorld() override {
        m_null.ClearWorld();
        m_journal.Note("clear world");
    }
    void ResetMapWindow() override {
        m_null.ResetMapWindow();
        m_journal.Note("reset map window");
    }
    void TurnOnBlockCheck() override { m_journal.Note("block check on"); }
    std::int32_t Season() const override { return season; }
    void SetSeason(std::int32_t s) override {
        // The same public field the test may preset, so Season() gives whichever value was written
        // last, by the test or by the code under test.
        season = s;
        m_journal.Note("season " + std::to_string(s));
    }

    std::int32_t season = 0;

private:
    Journal& m_journal;
    std::uint8_t m_map = 0;
    NullMapService m_null;
};

// The login screens' windows as a test sets them.
class FakeLoginWindows final : public LoginWindowService {
public:
    explicit FakeLoginWindows(Journal& journal) : m_journal(journal) {}
    void CloseLoginScreens() override { m_journal.Note("close login screens"); }
    void CloseModalAndTransientWindows() override { m_journal.Note("close login boxes"); }
    void CloseCharacterWaitingBox(bool companion) override {
        m_journal.Note(std::string("close character waiting box") + (companion ? " and companion" : ""));
    }
    // A plain answer from the test's field; RemoveCharacter() and CloseLoginScreens() do not
    // change it.
    bool HasCharacterSelection() override { return selection; }
    void RemoveCharacter(std::int32_t slot) override {
        m_journal.Note("remove character " + std::to_string(slot));
    }
    std::int32_t SelectedSlot() override { return slot; }
    // Stored without an entry: a test checks the choice by reading slot, and SelectedSlot() gives
    // it back to the code under test.
    void SetSelectedSlot(std::int32_t s) override { slot = s; }
    void ShowLoginMessage(const std::string& text, BoxOwner owner, bool backToMainMenu) override {
        // Indexed by the number of the BoxOwner, so the names must stand in the enumerators'
        // order, and a new enumerator needs its name here or the index runs past the end.
        static constexpr const char* kOwners[] = {"none", "selection", "main menu", "account login",
                                                  "character creation"};
        m_journal.Note("login box '" + text + "' owner " + kOwners[static_cast<int>(owner)] +
                       (backToMainMenu ? " back to menu" : ""));
    }
    bool HasModalBox() override { return modalBox; }
    bool SetModalBoxAction(std::function<void()> action) override {
        // Without a box the action is dropped, nothing is noted and the caller learns it from
        // false.
        if (!modalBox) return false;
        // Kept rather than run, so a test can call boxAction() itself when the box is meant to be
        // answered. A later action replaces this one.
        boxAction = std::move(action);
        m_journal.Note("box action set");
        return true;
    }
    void SwitchShard(std::int32_t handle) override {
        m_journal.Note("switch shard " + std::to_string(handle));
    }

    bool selection = false;
    bool modalBox = false;
    std::int32_t slot = 0;
    std::function<void()> boxAction;

private:
    Journal& m_journal;
};

// Stands for the main window and the program around it. Requests are noted and have no effect on
// the answers: EnterFullScreen() and LeaveFullScreen() leave fullScreen as the test set it.
class FakeApp final : public AppService {
public:
    explicit FakeApp(Journal& journal) : m_journal(journal) {}
    void SetMainWindowTitle(const std::string& title) override { m_journal.Note("title '" + title + "'"); }
    void SetMainWindowSize(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
        m_journal.Note("window size " + std::to_string(x) + "," + std::to_string(y) + " " +
                       std::to_string(w) + "x" + std::to_string(h));
    }
    bool FullScreenActive() override { return fullScreen; }
    void LeaveFullScreen() override { m_journal.Note("leave full screen"); }
    void EnterFullScreen() override { m_journal.Note("enter full screen"); }
    // 1024 by 768 unless the test changes workArea, so window placement does not depend on the
    // machine's screen.
    WorkArea GetWorkArea() override { return workArea; }
    void ReadCharacterConfig() override { m_journal.Note("read character config"); }
    void LoadMacros() override { m_journal.Note("load macros"); }
    // Distinct from RequestWarMode(), whose entry starts with "request war mode"; the two prefixes
    // let a test tell the mode being set from its being asked for.
    void SetWarMode(bool war) override { m_journal.Note(std::string("set war mode ") + (war ? "1" : "0")); }
    void RequestWarMode(std::int32_t mode) override {
        m_journal.Note("request war mode " + std::to_string(mode));
    }
    void SetWarModeBytes(std::uint8_t a, std::uint8_t b, std::uint8_t c) override {
        m_journal.Note("war bytes " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    void RedrawInputLine() override { m_journal.Note("redraw input line"); }
    void EnterTargetingMode() override { m_journal.Note("enter targeting"); }
    void LeaveTargetingMode() override { m_journal.Note("leave targeting"); }
    void OpenWebPage(const std::string& url) override { m_journal.Note("web page '" + url + "'"); }
    // Only noted: the call returns and the test process goes on, so code after it in the caller
    // still runs.
    void ShowMessageBoxAndQuit(const std::string& text, const std::string& caption,
                               std::int32_t code) override {
        m_journal.Note("box '" + text + "' '" + caption + "' then quit " + std::to_string(code));
    }

    bool fullScreen = false;
    WorkArea workArea{1024, 768};

private:
    Journal& m_journal;
};

// The world objects' services above them: the system lines, barks, radar and deaths noted.
class FakeWorld final : public NullWorldServices {
public:
    explicit FakeWorld(Journal& journal) : m_journal(journal) {}
    GumpRef OpenBark(CObj* speaker, const BarkText& bark, bool, bool) override {
        // A bark without a speaker reads "bark over none '...'". Only the text is written; hue,
        // font and the two flags do not show.
        m_journal.Note("bark over " + (speaker ? Hex(speaker->Serial()) : std::string("none")) + " '" +
                       bark.text + "'");
        // Numbers start at 1 and rise with each bark, so every bark gets its own reference and
        // none gets 0, which OpenUnicodeBark() returns when it opens no bark.
        return ++m_barks;
    }
    // Wide barks are noted as the 8-bit ones, characters past one byte as '?'.
    GumpRef OpenUnicodeBark(CObj* speaker, std::u16string_view text, std::int16_t hue, std::int16_t font,
                            std::string_view) override {
        std::string narrow;
        // The limit is one byte here but 127 in Narrow(): the unit 0xE9 stays a single byte in
        // this entry, while Narrow() would write '?'.
        for (char16_t c : text) narrow.push_back(c < 0x100 ? static_cast<char>(c) : '?');
        // With nobody to speak it, the text becomes a system line, which does show hue and font.
        // No bark is counted.
        if (speaker == nullptr) {
            SystemMessage(narrow, hue, font);
            return 0;
        }
        BarkText bark;
        bark.text = narrow;
        // Goes through the 8-bit version so that both kinds share one entry format and one run of
        // numbers.
        return OpenBark(speaker, bark, false, true);
    }
    void SystemMessage(std::string_view text, std::int16_t hue, std::int16_t font) override {
        m_journal.Note("system '" + std::string(text) + "' hue " + std::to_string(hue) + " font " +
                       std::to_string(font));
    }
    void RedrawRadar() override { m_journal.Note("radar"); }
    // Asks the real party rather than a field of this fake, so a test fills the party itself, and
    // changes made there by the code under test count at once.
    bool IsPartyMember(std::uint32_t serial) override { return Party().IsMember(serial); }
    bool IsPendingCorpseLink(std::uint32_t serial) override { return pendingCorpseLinks.contains(serial); }
    void PlayDeathAnim(CMobile& mobile, std::uint32_t corpse, std::uint32_t flag) override {
        m_journal.Note("death " + Hex(mobile.m_serial) + " corpse " + Hex(corpse) + " flag " +
                       std::to_string(flag));
    }

    // Corpse serials the test declares as still waiting for their link; PlayDeathAnim() does not
    // add to or remove from it.
    std::set<std::uint32_t> pendingCorpseLinks;

private:
    Journal& m_journal;
    GumpRef m_barks = 0;
};

// The world events' owners: clock, weather, sounds, songs, paths, actions, effects, sequences.
class FakeWorldEvents final : public WorldEventService {
public:
    explicit FakeWorldEvents(Journal& journal) : m_journal(journal) {}
    // Numbers are not padded: five past nine gives "time 9:5:0", not "time 9:05:00".
    void SetGameTime(std::uint8_t h, std::uint8_t m, std::uint8_t s) override {
        m_journal.Note("time " + std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s));
    }
    // std::to_string takes the small integers as numbers, not characters, and the temperature
    // keeps its sign: type 1, count 20, minus 5 gives "weather 1 count 20 temperature -5".
    void SetWeather(std::uint8_t type, std::uint8_t count, std::int8_t temperature) override {
        m_journal.Note("weather " + std::to_string(type) + " count " + std::to_string(count) +
                       " temperature " + std::to_string(temperature));
    }
    void SetAmbientSound(std::uint16_t id) override { m_journal.Note("ambient " + std::to_string(id)); }
    void PlaySoundAt(std::uint16_t id, std::int32_t x, std::int32_t y, std::int32_t z) override {
        m_journal.Note("sound " + std::to_string(id) + " at " + std::to_string(x) + "," + std::to_string(y) +
                       "," + std::to_string(z));
    }
    void PlaySong(std::uint16_t song) override { m_journal.Note("song " + std::to_string(song)); }
    void PathfindTo(std::uint16_t x, std::uint16_t y, std::uint16_t z) override {
        m_journal.Note("path to " + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(z));
    }
    // The two direction flags appear as words only when set: action 9 by serial 1 with 5 frames,
    // delay 0, repeat 1, backward, gives "action 0x1 9 frames 5 delay 0 repeat 1 backward".
    void PlayAction(CMobile& mobile, std::uint16_t action, std::uint16_t frames, std::uint8_t delay,
                    std::uint16_t repeat, bool backward, bool backAndForth) override {
        m_journal.Note("action " + Hex(mobile.m_serial) + " " + std::to_string(action) + " frames " +
                       std::to_string(frames) + " delay " + std::to_string(delay) + " repeat " +
                       std::to_string(repeat) + (backward ? " backward" : "") +
                       (backAndForth ? " back-and-forth" : ""));
    }
    void CreateEffect(const EffectRequest& r) override {
        // Each end is shown as the object's serial if there is one, otherwise as the position
        // value, then its height. Both are in hex, so the entry does not say which was used. Type
        // 2, graphic 100, from serial 26 at 0 to serial 43 at 5 begins "effect 2 g100 from 0x1A,0
        // to 0x2B,5 bytes".
        std::string entry = std::string(r.hued ? "hued effect " : "effect ") + std::to_string(r.type) + " g" +
                            std::to_string(r.graphic) + " from " +
                            (r.source ? Hex(r.source->m_serial) : Hex(r.sourcePosition)) + "," +
                            std::to_string(r.sourceZ) + " to " +
                            (r.target ? Hex(r.target->m_serial) : Hex(r.targetPosition)) + "," +
                            std::to_string(r.targetZ) + " bytes";
        for (std::uint8_t b : r.bytes) entry += " " + std::to_string(b);
        // Hue and mode are written only for hued requests, so values left in an unhued one cannot
        // upset a comparison.
        if (r.hued) entry += " hue " + std::to_string(r.hue) + " mode " + std::to_string(r.renderMode);
        m_journal.Note(entry);
    }

private:
    Journal& m_journal;
};

// Every service of the hub replaced by its fake while Install holds; the fixture empties the
// hub again before the fakes go.
struct ServiceFakes {
    void Install() {
        // The hub gets plain addresses of this object's members, so the object must stay in place
        // for as long as the hub holds them. Services set in these slots before are overwritten,
        // not saved.
        Services& hub = ServiceHub();
        hub.gumps = &gumps;
        hub.mouse = &mouse;
        hub.macros = &macros;
        hub.inputLine = &inputLine;
        hub.objects = &objects;
        hub.walking = &walking;
        hub.weather = &weather;
        hub.multiPreview = &multiPreview;
        hub.sends = &sends;
        hub.maps = &maps;
        hub.gameWindows = &gameWindows;
        hub.messenger = &messenger;
        hub.loginWindows = &loginWindows;
        hub.app = &app;
        hub.world = &world;
        hub.worldEvents = &worldEvents;
    }

    // Must stay the first member: members are built in order and destroyed in reverse, so the
    // journal exists before any fake refers to it and goes after the last one.
    Journal journal;
    FakeGumps gumps{journal};
    FakeMouse mouse{journal};
    FakeMacros macros{journal};
    FakeInputLine inputLine{journal};
    FakeObjects objects{journal};
    FakeWalking walking{journal};
    FakeWeather weather{journal};
    FakeMultiPreview multiPreview{journal};
    FakeSends sends{journal};
    FakeMaps maps{journal};
    FakeGameWindows gameWindows{journal};
    FakeMessenger messenger{journal};
    FakeLoginWindows loginWindows{journal};
    FakeApp app{journal};
    FakeWorld world{journal};
    FakeWorldEvents worldEvents{journal};
};

// Counts the drawn frames: the display draws one only while there is a client connection,
// and each one ends with the gumps' final pass.
inline void CountDrawnFrames(int& drawn) {
    // A socket object that is never connected here; its presence alone is enough for the display
    // to draw.
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    InstallWorldFrame();
    // Set after InstallWorldFrame(), so the counter is what stands in the hook when frames are
    // drawn. It takes the place of the gump drawing and holds the counter by reference, so the int
    // must live as long as the hook.
    GraphicManagerHooks().drawAllGumps = [&drawn](const ClipRect&) { ++drawn; };
}
