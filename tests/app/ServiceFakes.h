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

#include "shared/base/chat/MessengerService.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/gumps/GameWindowService.h"
#include "shared/base/net/SendService.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/InputLineService.h"
#include "shared/base/ui/MacroService.h"
#include "shared/base/ui/MouseService.h"
#include "shared/base/world/MapService.h"
#include "shared/base/world/MultiPreviewService.h"
#include "shared/base/world/ObjectService.h"
#include "shared/base/world/WalkService.h"
#include "shared/base/world/WeatherService.h"
#include "shared/base/world/WorldFrame.h"

class Journal {
public:
    void Note(std::string entry) { m_entries.push_back(std::move(entry)); }
    // The entries that start with `prefix`, in order.
    std::vector<std::string> With(std::string_view prefix) const {
        std::vector<std::string> found;
        for (const std::string& entry : m_entries)
            if (entry.starts_with(prefix)) found.push_back(entry);
        return found;
    }
    int Count(std::string_view prefix) const { return static_cast<int>(With(prefix).size()); }
    const std::vector<std::string>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    std::vector<std::string> m_entries;
};

inline std::string Hex(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    do {
        text.insert(text.begin(), kDigits[value % 16]);
        value /= 16;
    } while (value != 0);
    return "0x" + text;
}

class FakeGumps final : public GumpService {
public:
    explicit FakeGumps(Journal& journal) : m_journal(journal) {}
    void Update() override { m_journal.Note("gump update"); }
    bool DesktopRestored() override { return true; }
    void UpdateRestoreQueue() override { m_journal.Note("restore step"); }
    void SaveDesktop() override { m_journal.Note("save desktop"); }
    void CreateDrawDC(std::int32_t width, std::int32_t height) override {
        m_journal.Note("draw surface " + std::to_string(width) + "x" + std::to_string(height));
    }
    void OpenGump(GumpKind kind) override {
        m_journal.Note("open gump " + std::to_string(static_cast<std::int32_t>(kind)));
    }
    void ShowModalMessage(const char* text) override { m_journal.Note(std::string("modal ") + text); }
    bool PassKeyToKeyReceiver(std::uint32_t, std::uint8_t, bool) override { return false; }
    bool HasFocusGump() override { return focusGump; }
    bool FocusGumpHandleKey(std::uint32_t code) override {
        m_journal.Note("focus key " + Hex(code));
        return true;
    }
    void ClearMarkedItem() override { m_journal.Note("clear marked item"); }
    void RedrawWarModeGumps() override { m_journal.Note("redraw war mode gumps"); }
    void CloseGenericGumps(std::uint32_t gumpId, std::uint32_t button) override {
        m_journal.Note("close generic " + Hex(gumpId) + " " + std::to_string(button));
    }

    bool focusGump = false;

private:
    Journal& m_journal;
};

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
    bool StartMacroForKey(std::uint32_t key, std::uint8_t) override {
        m_journal.Note("macro key " + std::to_string(key));
        return macroKey != 0 && key == macroKey;
    }

    std::uint32_t macroKey = 0;  // the one key of the macro key list; 0: none

private:
    Journal& m_journal;
};

class FakeInputLine final : public InputLineService {
public:
    explicit FakeInputLine(Journal& journal) : m_journal(journal) {}
    bool OnKeyDown(std::uint32_t key, bool) override {
        m_journal.Note("line key " + Hex(key));
        return true;
    }
    void OnChar(std::uint32_t code) override { m_journal.Note("line char " + std::to_string(code)); }
    void Redraw(std::uint16_t hue, std::uint16_t font) override {
        m_journal.Note("redraw line " + std::to_string(hue) + " " + std::to_string(font));
    }
    bool PromptPending() override { return promptPending; }
    void SendPromptResponse(std::int32_t type, const char* text) override {
        m_journal.Note("prompt response " + std::to_string(type) + " '" + text + "'");
    }

    bool promptPending = false;

private:
    Journal& m_journal;
};

class FakeObjects final : public ObjectService {
public:
    explicit FakeObjects(Journal& journal) : m_journal(journal) {}
    void ExpireSavedBarks() override { m_journal.Note("barks"); }
    void UpdateMovement() override { m_journal.Note("movement"); }
    std::optional<bool> PlayerWarFlag() override { return std::nullopt; }
    void ApplyPlayerWarFlag(bool war) override {
        m_journal.Note(std::string("player war ") + (war ? "1" : "0"));
    }
    bool PlayerIsGhost() override { return ghost; }
    void FreeObjLinkList() override { m_journal.Note("links"); }
    bool ObjectExists(std::uint32_t serial) override { return known.contains(serial); }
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
    std::set<std::uint32_t> known;

private:
    Journal& m_journal;
};

class FakeWalking final : public WalkService {
public:
    explicit FakeWalking(Journal& journal) : m_journal(journal) {}
    void WalkPathStep() override { m_journal.Note("walk path step"); }
    void UpdateWalking() override { m_journal.Note("walking"); }
    void WalkFromKey(std::int32_t direction) override { m_journal.Note("walk " + std::to_string(direction)); }

private:
    Journal& m_journal;
};

class FakeWeather final : public WeatherService {
public:
    explicit FakeWeather(Journal& journal) : m_journal(journal) {}
    void Update() override { m_journal.Note("weather"); }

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

class FakeSends final : public SendService {
public:
    explicit FakeSends(Journal& journal) : m_journal(journal) {}
    void SendKeepAlive() override { m_journal.Note("keep-alive"); }
    void SendTextCommand(std::uint8_t type, const char* text) override {
        m_journal.Note("text " + Hex(type) + " '" + text + "'");
    }
    void SendWarMode(std::uint8_t mode, const std::array<std::uint8_t, 3>& bytes) override {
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

class FakeGameWindows final : public GameWindowService {
public:
    explicit FakeGameWindows(Journal& journal) : m_journal(journal) {}
    bool HasStatusBar(std::uint32_t serial) override { return bars.contains(serial); }
    void AddPartyButtons(std::uint32_t serial) override { m_journal.Note("party buttons " + Hex(serial)); }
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
        std::string entry = "properties " + Hex(popup.serial) + " text " + std::to_string(popup.textNumber);
        if (popup.customText) entry += " custom '" + *popup.customText + "'";
        for (const ItemProperty& p : popup.properties)
            entry += " " + std::to_string(p.textNumber) + "=" + std::to_string(p.value);
        if (!popup.visible) entry += " hidden";
        m_journal.Note(entry);
    }

    std::set<std::uint32_t> bars;

private:
    Journal& m_journal;
};

class FakeMessenger final : public MessengerService {
public:
    explicit FakeMessenger(Journal& journal) : m_journal(journal) {}
    void SendMessengerMail(const MessengerMail& mail) override {
        std::string flags;
        for (bool flag : mail.windowFlags) flags += flag ? '1' : '0';
        m_journal.Note("mail flags " + flags + " to '" + Narrow(mail.address) + "' '" + Narrow(mail.name) +
                       "' '" + Narrow(mail.third) + "' '" + Narrow(mail.fourth) + "' title '" +
                       Narrow(mail.title) + "' from '" + Narrow(mail.senderId) + "'");
    }

private:
    Journal& m_journal;
};

class FakeMaps final : public MapService {
public:
    explicit FakeMaps(Journal& journal) : m_journal(journal) {}
    void SetMap(std::uint8_t map) override {
        m_map = map;
        m_journal.Note("set map " + std::to_string(map));
    }
    std::uint8_t CurrentMap() const override { return m_map; }

private:
    Journal& m_journal;
    std::uint8_t m_map = 0;
};

// Every service of the hub replaced by its fake while Install holds; the fixture empties the
// hub again before the fakes go.
struct ServiceFakes {
    void Install() {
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
    }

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
};

// Counts the drawn frames: the display draws one only while there is a client connection,
// and each one ends with the gumps' final pass.
inline void CountDrawnFrames(int& drawn) {
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    InstallWorldFrame();
    GraphicManagerHooks().drawAllGumps = [&drawn](const ClipRect&) { ++drawn; };
}
