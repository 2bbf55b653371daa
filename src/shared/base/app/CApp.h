// CApp: the application object between the program entry and the subsystems: the install
// path, the player and account settings, the character data, the game clock, targeting,
// war mode and the frame tick.
#pragma once

#include <array>
#include <cstdint>
#include <string>

struct CAppState {
    bool started = false;
    std::uint32_t frameInterval = 50;
    std::string installPath;  // ends in '/'

    // The player's and account's names and passwords are settings (ConfigSettings).

    std::uint16_t speechHue = 995, emoteHue = 995, speechFont = 3, emoteFont = 3;
    std::array<std::uint16_t, 5> charSpeechHues{};
    std::array<std::uint16_t, 5> charEmoteHues{};

    // The game clock: 20 tick-seconds make a minute.
    int hour = 0, minute = 0, tickSecond = 0;
    std::uint32_t lastFastStep = 0, lastClockSecond = 0, lastWorldStep = 0;
    std::int64_t lastKeepAlive = 0;  // wall-clock seconds

    bool targeting = false;
    std::string targetCommandWord;
    int targetCommandKind = 0;
    std::int32_t targetCommandValue = 0;  // 0: the word is sent
    bool targetCommandPending = false;

    int pendingWarMode = -1;  // -1 none, 0 peace, 1 war
    bool playerWarFlag = false;

    std::uint32_t mapFilesMask = 0;
    int mapCountdown = 0;

    // The frame gate: on, a world step draws its frame only when something may have changed
    // the picture (the client's main loop turns it on; off, every world step draws).
    bool skipUnchangedFrames = false;
    std::uint64_t looksPrint = 0;       // CGumpManager::LooksPrint of the last world step
    std::uint32_t lastLooksChange = 0;  // when the gate last saw a change
    std::uint32_t skippedFrames = 0;    // frames the gate left undrawn
};

class CApp {
public:
    static void startup();
    static void shutdown();
    // The frame tick: the fast step (more than 32 ms), the world step (at least 76 ms) and,
    // unless `skipDrawing` or the frame gate finds nothing changed, the drawn frame.
    static void Update(bool skipDrawing);

    static void LoadPlayerFile();
    // Paths in the install folder and the CD folder.
    static std::string get_HDpath(const std::string& name);
    static std::string get_CDpath(const std::string& name);
    static void LoadCharData();
    static void SaveCharData();
    static std::uint32_t GetMapFilesMask() { return state().mapFilesMask; }

    static CAppState& state();

    // Settable start time of the frame reference and the steps (tests).
    static void ResetTickTimes(std::uint32_t now);
};

// The default hues of a character slot without "chardata.mul".
constexpr std::uint16_t kDefaultSpeechHue = 0x02B2;
constexpr std::uint16_t kDefaultEmoteHue = 0x0225;
constexpr std::size_t kCharDataSize = 20;

// What the player picked for a pending targeted command: nothing, a location or an object.
struct TargetChoice {
    bool location = false;
    std::int32_t x = 0, y = 0, z = 0;
    bool object = false;
    bool mobile = false;
    std::uint32_t serial = 0;
};

void EnterTargetingMode();
void LeaveTargetingMode();
// 1 war, 0 peace, -1 toggle.
void RequestWarMode(int mode);
void SetWarMode(bool war);
// The player's war flag: the player object's, else the one the server set last.
bool PlayerAtWar();
void SendTextCommand(std::uint8_t type, const char* text);
// A staff command that may need a target: kind 0 at once, 1 a location, 2 a mobile.
void SendTargetedCommand(const char* word, int kind, std::int32_t value);
// The completion of the pending targeted command, called by the targeting code.
void CompleteTargetedCommand(const TargetChoice& target);
bool TargetedCommandPending();
void HandleTypedKey(int code);
// Redraws the speech entry line in the speech hue and font while "FrameCounter" is on.
void RedrawInputWindow();
// The gump manager becomes the frame's gump pass (and presents the frame); done by CApp::startup.
void InstallGumpPass();
