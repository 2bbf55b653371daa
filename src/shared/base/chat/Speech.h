// Speech going out: the line said in its plain or keyword form, the 8-bit entry point that
// skips the budget, and the budget with its queue that the typed line and macros pass
// through. The frame tick's world step runs the decay, which flushes the queue.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <string_view>

#include "core/Result.h"
#include "shared/base/chat/SpeechFilter.h"
#include "shared/base/chat/SpeechKeywords.h"
#include "shared/base/chat/SpeechLists.h"
#include "shared/base/foundation/CAsciiString.h"
#include "shared/base/foundation/CUnicodeString.h"
#include "shared/base/net/PacketWriter.h"

// The character's speech and emote style, kept by the application.
struct SpeechStyle {
    std::uint16_t speechHue = 0, speechFont = 3, emoteHue = 0, emoteFont = 3;
};
struct SpeechHooks {
    std::function<SpeechStyle()> style;
    // Where the packets go; the main connection when empty.
    std::function<void(const velmor::Result<Packet>&)> send;
    // Where the spam notice goes; a system line (hue 0, font 3) when empty.
    std::function<void(const std::string&)> notice;
};
SpeechHooks& SpeechOutHooks();

inline constexpr std::int32_t kEmoteMode = 2;

// Sends one line: trailing blanks cut, an emote as "*text*", else the keyword form when a
// keyword matches, else the plain form.
void SendUnicodeSpeechPacket(std::u16string_view text, std::int32_t mode);
// 0 when no keyword matched (nothing sent), else the ids matched plus one, the keyword form sent.
std::int32_t MatchSpeechKeywords(std::u16string_view text, std::int32_t mode);
// 8-bit text sent at once, outside the budget.
void SendAsciiSpeech(std::string_view text, std::int32_t mode);

// The budget: characters said and not yet decayed.
struct SpeechBudget {
    std::int32_t cost = 0;
    std::uint32_t lastDecayTick = 0;
};
SpeechBudget& SpeechBudgetState();
// The cost as the rest of the client names it.
extern std::int32_t& SpeechCostCounter;

struct QueuedSpeech {
    bool wide = false;
    CUnicodeString unicodeText;
    CAsciiString asciiText;
    std::int32_t length = 0;
    std::int32_t mode = 0;
};
std::list<QueuedSpeech>& SpeechQueue();

void SayUnicodeSpeech(std::u16string_view text, std::int32_t length, std::int32_t mode);
void SayAsciiSpeech(std::string_view text, std::int32_t length, std::int32_t mode);
bool IsSpeechWithinBudget(std::int32_t length);
void AddSpeechCost(std::int32_t length);
void QueueSpeech(std::string_view text, std::int32_t length, std::int32_t mode);
void QueueUnicodeSpeech(std::u16string_view text, std::int32_t length, std::int32_t mode);
void FlushSpeechQueue();
void ShowSpamNotice();
// The budget starts empty at `now` (start-up) and the queue is dropped unsent (exit).
void ResetSpeechBudget(std::uint32_t now);
void DropSpeechQueue();
// Lowers the cost by "SpamLimit" a second since the last step, then flushes the queue.
void DecaySpeechBudget(std::uint32_t now);

// Everything above back at its start: no budget, queue, keywords, lists or hooks.
void ResetSpeechState();

// Installs the budgeted entry points into the typed line's speech interface (start-up).
void InstallSpeechEntryPoints();
