// Speech going out, and the budget and queue in front of it.
#include "shared/base/chat/Speech.h"

#include <algorithm>
#include <string>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/SpeechPackets.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/TextManager.h"
#include "shared/base/ui/UiSends.h"

namespace {
// Sends spoken lines to the shard and holds back a speaker who says too much too fast. The Say
// functions send a line while the budget's cost is below the limit and then add its length to the
// cost; otherwise they show a notice and put the line in the queue. DecaySpeechBudget lowers the
// cost as time passes and then says the queued lines that fit again. Budget, queue and hooks are
// shared by all of these functions without a lock.
SpeechHooks g_hooks;
SpeechBudget g_budget;
std::list<QueuedSpeech> g_queue;
bool g_reportedSpamLimit = false;

constexpr std::int32_t kNoticeHue = 0, kNoticeFont = 3;
constexpr std::uint64_t kTicksPerSecond = 1000;

// A packet that could not be built is logged and dropped before the hook sees it. An installed
// hook takes the place of the connection, and without a current connection the line is lost
// silently.
void Send(const velmor::Result<Packet>& packet) {
    if (!packet) {
        QZReport::warning("speech not sent: %s", packet.error().message.c_str());
        return;
    }
    if (g_hooks.send) {
        g_hooks.send(packet);
        return;
    }
    if (const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection()) main->Send(packet);
}

SpeechStyle Style() {
    return g_hooks.style ? g_hooks.style() : SpeechStyle{};
}

std::string Language() {
    const char* code = LanguageManager::getUserLanguageCodeString();
    // A null code becomes an empty string, since building a std::string from null is undefined.
    return code != nullptr ? code : "";
}

// The limit in use: below 1 it would never let a line through and divides the notice by zero.
std::int32_t SpamLimit() {
    if (Config().spamLimit >= 1) return Config().spamLimit;
    // The flag keeps the warning to one per reset, as this runs for every spoken line.
    if (!g_reportedSpamLimit) {
        QZReport::warning("SpamLimit %d is below 1; using 1", static_cast<int>(Config().spamLimit));
        g_reportedSpamLimit = true;
    }
    return 1;
}

std::u16string_view Trimmed(std::u16string_view text) {
    // find gives npos when there is no zero unit, and min turns that into the full length. Only
    // trailing spaces are removed below; leading ones stay.
    text = text.substr(0, std::min(text.size(), text.find(u'\0')));
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    return text;
}

std::u16string Widen(std::string_view text) {
    std::u16string wide(text.size(), u'\0');
    // Through unsigned char, so that byte 0xE9 becomes U+00E9; a signed char would be extended to
    // 0xFFE9.
    for (std::size_t i = 0; i < text.size(); ++i) wide[i] = static_cast<unsigned char>(text[i]);
    return wide;
}
}  // namespace

// Another name for the budget's cost. Resets assign into the same object, so the reference stays
// valid.
std::int32_t& SpeechCostCounter = g_budget.cost;

SpeechHooks& SpeechOutHooks() {
    return g_hooks;
}

// Returns 0 when no keyword matches and nothing was sent; otherwise the line has already gone out,
// as UTF-8 with the packed ids, and the result is their number plus one, so two ids give 3.
std::int32_t MatchSpeechKeywords(std::u16string_view text, std::int32_t mode) {
    const std::u16string_view line = Trimmed(text);
    const std::vector<std::uint16_t> ids = MatchedKeywordIds(line, SpeechKeywordMap());
    if (ids.empty()) return 0;
    const SpeechStyle style = Style();
    const std::vector<std::uint8_t> block = PackKeywordIds(ids);
    Send(BuildKeywordSpeechPacket({static_cast<std::uint8_t>(mode), style.speechHue, style.speechFont},
                                  Language(), block, UnicodeToUtf8(line)));
    return static_cast<std::int32_t>(ids.size()) + 1;
}

void SendUnicodeSpeechPacket(std::u16string_view text, std::int32_t mode) {
    const std::u16string_view line = Trimmed(text);
    const SpeechStyle style = Style();
    if (mode == kEmoteMode) {
        // An emote is wrapped in asterisks, "waves" becoming "*waves*", and leaves without a
        // keyword search.
        const std::u16string emote = u"*" + std::u16string(line) + u"*";
        Send(BuildUnicodeSpeechPacket({kEmoteMode, style.emoteHue, style.emoteFont}, Language(), emote));
        return;
    }
    // Above 0 the keyword packet has carried the line already, and going on would say it twice.
    if (MatchSpeechKeywords(line, mode) > 0) return;
    Send(BuildUnicodeSpeechPacket({static_cast<std::uint8_t>(mode), style.speechHue, style.speechFont},
                                  Language(), line));
}

// Sends at once: the budget is neither asked nor charged here.
void SendAsciiSpeech(std::string_view text, std::int32_t mode) {
    SendUnicodeSpeechPacket(Widen(text), mode);
}

SpeechBudget& SpeechBudgetState() {
    return g_budget;
}

std::list<QueuedSpeech>& SpeechQueue() {
    return g_queue;
}

// The length is ignored: only the cost so far counts, so one long line may overshoot. With a limit
// of 10 and a cost of 9, a line of 50 units still goes out and leaves the cost at 59.
bool IsSpeechWithinBudget(std::int32_t) {
    return g_budget.cost < SpamLimit();
}

void AddSpeechCost(std::int32_t length) {
    // Added in 64 bits and held to the 32-bit maximum, so the cost cannot wrap to a negative
    // value; a negative length adds nothing.
    const std::int64_t cost = static_cast<std::int64_t>(g_budget.cost) + std::max(length, 0);
    g_budget.cost = static_cast<std::int32_t>(std::min<std::int64_t>(cost, INT32_MAX));
}

void SayUnicodeSpeech(std::u16string_view text, std::int32_t length, std::int32_t mode) {
    const std::u16string_view line = text.substr(0, std::min(text.size(), text.find(u'\0')));
    if (IsSpeechWithinBudget(length)) {
        SendUnicodeSpeechPacket(line, mode);
        // The cost is the line up to its first zero unit, with trailing spaces counted although
        // the packet leaves them out.
        AddSpeechCost(static_cast<std::int32_t>(line.size()));
        return;
    }
    // Shown before the line is queued, so the wait it names covers the cost and the lines already
    // waiting.
    ShowSpamNotice();
    QueueUnicodeSpeech(line, length, mode);
}

void SayAsciiSpeech(std::string_view text, std::int32_t length, std::int32_t mode) {
    const std::string_view line = text.substr(0, std::min(text.size(), text.find('\0')));
    if (IsSpeechWithinBudget(length)) {
        SendUnicodeSpeechPacket(Widen(line), mode);
        AddSpeechCost(static_cast<std::int32_t>(line.size()));
        return;
    }
    ShowSpamNotice();
    QueueSpeech(line, length, mode);
}

void QueueSpeech(std::string_view text, std::int32_t length, std::int32_t mode) {
    QueuedSpeech& q = g_queue.emplace_back();
    q.wide = false;
    // The temporary string supplies the terminating zero that a string_view need not have.
    q.asciiText.Assign(std::string(text).c_str());
    q.length = length;
    q.mode = mode;
}

void QueueUnicodeSpeech(std::u16string_view text, std::int32_t length, std::int32_t mode) {
    QueuedSpeech& q = g_queue.emplace_back();
    // Decides which of the two text fields is read later on.
    q.wide = true;
    q.unicodeText.Assign(std::u16string(text).c_str());
    q.length = length;
    q.mode = mode;
}

void FlushSpeechQueue() {
    // Each line said raises the cost, so the loop stops when the limit is reached and the rest
    // waits for the next decay. The argument 0 has no effect on the test.
    while (!g_queue.empty() && IsSpeechWithinBudget(0)) {
        // Taken off first: saying it cannot queue it again while the budget allows it.
        const QueuedSpeech& head = g_queue.front();
        // Everything is copied out before pop_front, which destroys the entry that `head` refers
        // to.
        const bool wide = head.wide;
        const std::int32_t length = head.length, mode = head.mode;
        const std::u16string unicode = wide ? head.unicodeText.GetBuffer() : u"";
        const std::string ascii = wide ? "" : head.asciiText.GetBuffer();
        g_queue.pop_front();
        if (wide)
            SayUnicodeSpeech(unicode, length, mode);
        else
            SayAsciiSpeech(ascii, length, mode);
    }
}

void ShowSpamNotice() {
    std::int64_t queued = 0;
    for (const QueuedSpeech& q : g_queue)
        queued += q.wide ? q.unicodeText.GetLength() : q.asciiText.GetLength();
    const std::int64_t limit = SpamLimit();
    // The time until the cost falls to the limit, at `limit` units a second and rounded down: a
    // cost of 250 with 50 queued and a limit of 100 gives 2.
    const std::int64_t seconds = (g_budget.cost + queued - limit) / limit;
    const std::string text = "[Spam detected, speech queued for " + std::to_string(seconds) + " seconds]";
    if (g_hooks.notice)
        g_hooks.notice(text);
    else
        ShowSystemMessage(kNoticeHue, kNoticeFont, text.c_str());
}

// Starts counting from `now` with no cost; lines already queued stay there until the next flush.
void ResetSpeechBudget(std::uint32_t now) {
    g_budget = SpeechBudget{0, now};
}

void DropSpeechQueue() {
    g_queue.clear();
}

void DecaySpeechBudget(std::uint32_t now) {
    // In 64 bits, and the tick moves on only by the time the decrease used up (rounded up, never
    // past now), so that short steps still add up and a long silence cannot overflow.
    const std::uint64_t limit = static_cast<std::uint64_t>(SpamLimit());
    // The unsigned 32-bit difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x100 it is 512.
    const std::uint64_t elapsed = static_cast<std::uint32_t>(now - g_budget.lastDecayTick);
    // With a limit of 30, 50 ticks give a decrease of 1 and the tick moves on by 34, leaving 16
    // for the next call. After 20 ticks the decrease is 0 and the tick stays put.
    const std::uint64_t decrease = elapsed * limit / kTicksPerSecond;
    if (g_budget.cost <= 0 || static_cast<std::uint64_t>(g_budget.cost) <= decrease) {
        g_budget.cost = 0;
        // Once the cost is 0 the leftover time is dropped, so silence does not build up credit for
        // later.
        g_budget.lastDecayTick = now;
    } else {
        g_budget.cost -= static_cast<std::int32_t>(decrease);
        g_budget.lastDecayTick +=
            static_cast<std::uint32_t>((decrease * kTicksPerSecond + limit - 1) / limit);
    }
    FlushSpeechQueue();
}

// Clears the keyword map and the word and ignore lists too. With the hooks gone, packets go to the
// current connection and notices to the system message again.
void ResetSpeechState() {
    g_budget = SpeechBudget{};
    g_queue.clear();
    g_hooks = SpeechHooks{};
    g_reportedSpamLimit = false;
    SpeechKeywordMap().clear();
    ObsceneWordList = {};
    IgnoreList = {};
}

// Connects the interface to the Say functions, so typed text passes the budget instead of going
// straight out. The lambdas capture nothing and work on the state in this file.
void InstallSpeechEntryPoints() {
    UiSpeech().sayAscii = [](std::string_view text, std::int32_t mode) {
        SayAsciiSpeech(text, static_cast<std::int32_t>(text.size()), mode);
    };
    UiSpeech().sayUnicode = [](std::u16string_view text, std::int32_t mode) {
        SayUnicodeSpeech(text, static_cast<std::int32_t>(text.size()), mode);
    };
}
