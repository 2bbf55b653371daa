// CInputWindow: the typed-text line at the bottom of the game view: the text and its speech
// mode, the keys and characters that no gump takes, the prompt answer, the party and staff
// commands typed on it, and pasting from the clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

class CInputGump;

constexpr std::size_t kInputLineUnits = 128;
constexpr std::int32_t kInputLineMaxWidth = 600;
constexpr std::int32_t kInputLineFont = 3;
constexpr std::int32_t kStaffBody = 987;

enum class SpeechMode : std::int32_t {
    Normal = 0,
    Broadcast = 1,
    Emote = 2,
    Staff = 5,
    Whisper = 8,
    Yell = 9,
    Party = 11,
};

struct PartyMemberView {
    std::uint32_t serial = 0;
    std::string name;
};

// What the line asks of the world, the party table, targeting and the login flow, filled by
// the layers that own them; an empty member answers no (or does nothing).
struct InputWindowHooks {
    std::function<std::int32_t()> playerBody;
    std::function<std::uint32_t()> playerSerial;  // without it, the main connection's player
    std::function<bool()> inParty;                // the player is a party member
    std::function<std::optional<PartyMemberView>(std::int32_t n)> partyMember;  // n = 1..10
    std::function<bool()> invitationPending;
    std::function<void()> forgetInvitation;
    std::function<std::uint32_t()> invitingLeader;
    std::function<bool()> partyCanLoot;
    std::function<bool()> targeting;  // a target cursor is up
    std::function<void(const std::string& shard)> connectToShardByName;
    std::function<void()> closeShardConnection;
    std::function<void(std::int32_t socket)> switchShard;
    // The emote hue and font of the application (the speech ones come with each redraw).
    std::function<std::uint16_t()> emoteHue;
    std::function<std::uint16_t()> emoteFont;
    // A character as if typed (`HandleTypedKey`); without it the focus gump or the line.
    std::function<void(std::int32_t code)> typedKey;
};

struct PromptState {
    bool pending = false;
    bool unicode = false;
    std::uint32_t serial = 0;
    std::uint32_t promptId = 0;
};

class CInputWindow {
public:
    CInputWindow();
    ~CInputWindow();
    CInputWindow(const CInputWindow&) = delete;
    CInputWindow& operator=(const CInputWindow&) = delete;

    static InputWindowHooks& Hooks();

    // A key-down with no focus gump; true when the line took it.
    // `repeat`: the key is held and this press is the keyboard's repeat.
    bool OnKeyDown(std::uint32_t key, std::uint8_t modifiers, bool repeat = false);
    void OnChar(std::uint32_t code);
    void Redraw();
    void SetSpeechMode(SpeechMode mode);
    // The line's text replaced (at most kInputLineUnits units), as the manifest prepares a party
    // line; the mode stays. Not redrawn here.
    void SetText(std::u16string_view text);
    // The prompt handlers' side: a prompt waits for its answer.
    void SetPrompt(std::uint32_t serial, std::uint32_t promptId, bool unicode);
    void SendPromptResponse(std::int32_t type, std::string_view text);
    // The wide answer of the speech code (0xC2 for a wide prompt, else 0x9A).
    void SendPromptReply(std::int32_t type, std::u16string_view text);
    void HandlePartyCommand();
    bool HandleStaffCommand();
    void PasteClipboardText();
    // The speech hue and font the line is drawn in.
    void SetSpeechStyle(std::uint16_t hue, std::uint16_t font);

    const std::u16string& Text() const { return m_text; }
    SpeechMode Mode() const { return m_mode; }
    const PromptState& Prompt() const { return m_prompt; }
    CInputGump* Gump() const { return m_gump; }
    void ForgetInputGump(const CInputGump* gump);
    // The prefix the line shows in its mode now.
    std::u16string Prefix() const;

private:
    bool Append(char16_t unit);
    bool Fits(std::u16string_view more) const;
    void Say(const std::u16string& text, std::int32_t type);
    void Clear();

    std::u16string m_text;
    SpeechMode m_mode = SpeechMode::Normal;
    std::u16string m_lastLine;
    SpeechMode m_lastMode = SpeechMode::Normal;
    bool m_swallowNextChar = false;
    char16_t m_pendingHigh = 0;  // the first half of a surrogate pair, until its second comes
    PromptState m_prompt;
    CInputGump* m_gump = nullptr;  // owned by the gump tree
    std::uint16_t m_speechHue = 0, m_speechFont = kInputLineFont;
};

// The one line of the client, made at start-up and deleted at shut-down.
CInputWindow* InputWindow();
void CreateInputWindow();
void DestroyInputWindow();
// The help request (menu command and the paperdoll's help button).
void RequestHelp();
void PasteClipboardText();
