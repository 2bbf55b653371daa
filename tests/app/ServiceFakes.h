// Recording stand-ins for the services that the application calls in managers built later:
// every call that does something is noted in one journal, in order, and the questions answer
// what the test set.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/foundation/Services.h"
#include "shared/base/net/SendService.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/ui/GumpService.h"
#include "shared/base/ui/InputLineService.h"
#include "shared/base/ui/MacroService.h"
#include "shared/base/ui/MouseService.h"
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

    bool ghost = false;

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
};

// Counts the drawn frames: the display draws one only while there is a client connection,
// and each one ends with the gumps' final pass.
inline void CountDrawnFrames(int& drawn) {
    Connections::CurrentConnection() = std::make_shared<CClientSock>();
    InstallWorldFrame();
    GraphicManagerHooks().drawAllGumps = [&drawn](const ClipRect&) { ++drawn; };
}
