// LanguageTranslationServer: starting the server program, connecting, requests and replies.
#include "shared/base/resources/LanguageTranslationServer.h"

#include <cstdlib>
#include <list>
#include <memory>

#include "core/ByteReader.h"
#include "platform/Clock.h"
#include "platform/MessageBox.h"
#include "platform/NamedLock.h"
#include "platform/Process.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/CTranslationSock.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"

namespace {

// Starts a local translation server, connects to it, and matches its replies to the requests that
// chat code made. The configuration must be set before install, since the server is started and
// connected there. A request needs a source language that differs from the user's; it gets an id,
// is remembered, and is sent over the socket. Packet::update must then be called repeatedly to
// collect replies, store each translation in its request and run the callback. State holds the
// link and is reset by shutdown, while Settings stays.
constexpr std::size_t kReplyHeader = 12;
// Used both as the time given to one connect attempt and as the pause before the next one.
constexpr int kConnectStepMs = 20;
constexpr int kDefaultConnectTimeoutMs = 3000;
// Ids are returned as signed 32-bit numbers, where -1 means refused, so they must stay within the
// positive range.
constexpr std::uint32_t kLargestId = 0x7FFFFFFF;

// The flags are separate on purpose: installed means install has run, whatever came of it; running
// means a server exists; connected means this client has a socket to it. With another client's
// server, running is true and connected is false, so requests are recorded but not sent.
struct State {
    bool installed = false;
    bool running = false;
    bool connected = false;
    std::optional<plat::Pid> process;  // only a server this client started
    std::string userCode;
    std::string sourceCode;
    std::uint32_t nextId = 1;
    std::list<LanguageTranslationServer::Request> requests;  // newest first
    std::unique_ptr<CTranslationSock> socket;
    std::vector<std::uint8_t> sendBuffer;
};

// Settings survive shutdown: the configuration sets them before the link is installed.
struct Settings {
    bool enabled = true;
    std::uint32_t address = LanguageTranslationServer::kLoopback;
    std::uint16_t port = LanguageTranslationServer::kDefaultPort;
    std::string program;
    int connectTimeoutMs = kDefaultConnectTimeoutMs;
    std::vector<std::string> translatorTexts;
};

State& S() {
    static State state;
    return state;
}

Settings& Config() {
    static Settings settings;
    return settings;
}

// Compares the language and ignores the variant in the third letter: "eng" and "ENU" are the same.
// A code shorter than two letters equals nothing, not even itself.
bool SameFirstTwoLetters(const std::string& a, const std::string& b) {
    if (a.size() < 2 || b.size() < 2) return false;
    for (int i = 0; i < 2; ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// A two-letter code yields a zero byte, which goes into the request as it is.
char ThirdLetter(const std::string& code) {
    return code.size() >= 3 ? code[2] : '\0';
}

// The server program: the configured one, else VELMOR_TRANSLATION_SERVER. Only an absolute
// path is started, never a name looked up in a folder that a download could have filled.
std::string ServerProgram() {
    std::string program = Config().program;
    if (program.empty()) {
        if (const char* fromEnvironment = std::getenv("VELMOR_TRANSLATION_SERVER")) program = fromEnvironment;
    }
    return program;
}

// Connects within the configured time; a refused connect (the server is still starting)
// is retried with a new socket.
bool ConnectWithRetries() {
    State& s = S();
    const std::uint32_t start = plat::tickMs();
    const int timeout = Config().connectTimeoutMs;
    // Limits the tries as well as the time: 3000 ms in steps of 20 gives 151 attempts, and a
    // timeout of 0 still gives one.
    const int attempts = timeout / kConnectStepMs + 1;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        // A socket that is still open is used again, so a connect under way is not thrown away;
        // only a closed one is replaced.
        if (!s.socket || !s.socket->IsOpen())
            s.socket = std::make_unique<CTranslationSock>(Config().address, Config().port);
        if (s.socket->Connect(kConnectStepMs)) return true;
        // A closed socket means the attempt failed outright, so wait before trying again instead
        // of using up the attempts at once.
        if (!s.socket->IsOpen()) plat::sleepMs(kConnectStepMs);
        if (static_cast<int>(TickDifference(plat::tickMs(), start)) >= timeout) break;
    }
    s.socket.reset();
    return false;
}

}  // namespace

// Writes the id, then four one-byte values each padded with a zero byte, then the UTF-16 text in
// little-endian order with a zero unit at the end. That makes 12 + 2n + 2 bytes: a text of two
// units takes 18.
std::vector<std::uint8_t> BuildTranslationRequest(std::uint32_t id, std::uint8_t sourceNumber,
                                                  char sourceLetter, std::uint8_t userNumber, char userLetter,
                                                  std::u16string_view text) {
    velmor::ByteWriter w;
    w.u32le(id);
    w.u8(sourceNumber);
    w.u8(0);
    w.u8(static_cast<std::uint8_t>(sourceLetter));
    w.u8(0);
    w.u8(userNumber);
    w.u8(0);
    w.u8(static_cast<std::uint8_t>(userLetter));
    w.u8(0);
    for (char16_t c : text) w.u16le(c);
    w.u16le(0);
    return w.take();
}

// Splits a buffer that may hold several replies back to back. Replies completed before a damaged
// one are still returned; parsing stops at the damage because the start of the next reply can no
// longer be told.
std::vector<TranslationReply> ParseTranslationReplies(std::span<const std::uint8_t> bytes) {
    std::vector<TranslationReply> replies;
    velmor::ByteReader reader(bytes);
    while (!reader.atEnd()) {
        // The smallest valid reply is 14 bytes: the 12-byte header and a two-byte terminator with
        // no text between. This check is also why the id can be read below without testing the
        // result.
        if (reader.remaining() < kReplyHeader + 2) {
            QZReport::warning(
                "LanguageTranslationServer::Packet::update: dropped a reply of %zu bytes, shorter than "
                "its header and terminator.\n",
                reader.remaining());
            break;
        }
        TranslationReply reply;
        reply.id = *reader.readU32LE();
        (void)reader.skip(8);
        bool terminated = false;
        // Needs two bytes for each unit, so an odd byte at the end stops the loop and the reply
        // counts as unterminated.
        while (reader.remaining() >= 2) {
            const char16_t c = *reader.readU16LE();
            if (c == 0) {
                terminated = true;
                break;
            }
            reply.text.push_back(c);
        }
        if (!terminated) {
            QZReport::warning(
                "LanguageTranslationServer::Packet::update: dropped reply %u without its terminator.\n",
                reply.id);
            break;
        }
        replies.push_back(std::move(reply));
    }
    return replies;
}

// Every path marks the link as installed, even when it is disabled or the server fails to start,
// so the attempt is not repeated until shutdown. In those cases running stays false and
// requestTranslation returns -1.
void LanguageTranslationServer::install() {
    State& s = S();
    Settings& c = Config();
    if (s.installed) return;
    if (!c.enabled) {
        s.installed = true;
        return;
    }
    // If either value is zero both are replaced, so a configured port is dropped along with a zero
    // address.
    if (c.address == 0 || c.port == 0) {
        c.address = kLoopback;
        c.port = kDefaultPort;
    }
    if (c.address != kLoopback) {
        plat::messageBox("currently no support for translationServerIPAddress != 0x7f000001 (127.0.0.1)",
                         "LanguageTranslationServer::install:");
        s.installed = true;
        return;
    }
    if (!s.running) {
        if (plat::NamedLock::isHeld(kServerLockName)) {
            // Another client's server: it is running, but it is that client's link.
            s.running = true;
        } else {
            const std::string program = ServerProgram();
            if (program.empty() || program.front() != '/') {
                QZReport::message(
                    "LanguageTranslationServer::install: no translation server program is configured (an "
                    "absolute "
                    "path in VELMOR_TRANSLATION_SERVER); speech is not translated.\n");
            } else if (auto pid = plat::spawn(
                           program, {"-p=" + std::to_string(c.port), "-d=" + FileManager::getHDPath()})) {
                // Recorded before connecting and only for a process started here, so shutdown
                // never ends a server that belongs to another client.
                s.process = *pid;
                if (ConnectWithRetries()) {
                    s.connected = true;
                    s.running = true;
                } else {
                    QZReport::warning(
                        "LanguageTranslationServer::install: no connection to the translation server "
                        "on port %u within %d ms; translation is off.\n",
                        static_cast<unsigned>(c.port), c.connectTimeoutMs);
                    // A server that cannot be reached is of no use to this client. The id is
                    // cleared too, so that shutdown does not terminate it a second time.
                    plat::terminate(*pid);
                    s.process.reset();
                }
            } else {
                QZReport::warning("LanguageTranslationServer::install: cannot start '%s'.\n",
                                  program.c_str());
            }
        }
    }
    s.installed = true;
}

// The process must be ended before the state is replaced, because its id is stored there. The
// reset also closes the link, drops open requests without running their callbacks, and restarts
// the ids at 1.
void LanguageTranslationServer::shutdown() {
    State& s = S();
    if (s.process) plat::terminate(*s.process);
    s = State();
}

void LanguageTranslationServer::setEnabled(bool enabled) {
    Config().enabled = enabled;
}
void LanguageTranslationServer::setAddress(std::uint32_t address) {
    Config().address = address;
}
void LanguageTranslationServer::setPort(std::uint16_t port) {
    Config().port = port;
}
void LanguageTranslationServer::setServerProgram(std::string path) {
    Config().program = std::move(path);
}
void LanguageTranslationServer::setConnectTimeout(int milliseconds) {
    Config().connectTimeoutMs = milliseconds;
}
void LanguageTranslationServer::setTranslatorSettings(std::vector<std::string> texts) {
    Config().translatorTexts = std::move(texts);
}

// Null leaves the earlier code in place. The code is cut to three characters but its case is kept,
// since comparisons ignore case.
void LanguageTranslationServer::setUserLanguageCode(const char* code) {
    if (code == nullptr) {
        plat::messageBox("! ul. not setting user language code",
                         "LanguageTranslationServer::setUserLanguageCode:");
        return;
    }
    S().userCode = std::string(code).substr(0, 3);
}

// Sets the language of the texts that follow. It returns false when there is nothing to translate,
// for example source "enu" for user "eng"; the earlier source code then stays in force.
bool LanguageTranslationServer::setSourceLanguageCode(const char* code) {
    if (code == nullptr || *code == '\0') return false;
    const std::string text = std::string(code).substr(0, 3);
    if (SameFirstTwoLetters(text, S().userCode)) return false;
    S().sourceCode = text;
    return true;
}

// Returns the request's id, or -1 when it is refused. An id does not mean that the text was sent:
// without a connection the request is only recorded. The callback and userData are kept with it,
// so userData must stay valid until the reply comes or the link is shut down.
std::int32_t LanguageTranslationServer::requestTranslation(const char16_t* speaker, const char16_t* text,
                                                           TranslationCallback callback, void* userData,
                                                           std::int32_t value) {
    State& s = S();
    if (!s.installed || !Config().enabled || !s.running) return -1;
    // Compared again here because the user's language may have been set after the source was
    // accepted.
    if (s.sourceCode.empty() || SameFirstTwoLetters(s.sourceCode, s.userCode)) return -1;
    if (text == nullptr) return -1;

    Request request;
    request.callback = callback;
    request.userData = userData;
    request.value = value;
    // Both codes are stored with the request, so a later change of language does not alter it.
    request.sourceCode = s.sourceCode;
    request.userCode = s.userCode;
    request.text = text;
    // Left unset for null, which keeps "no speaker" apart from an empty name; the callback then
    // gets null.
    if (speaker != nullptr) request.speaker = std::u16string(speaker);
    request.id = Packet::generateId();
    s.requests.push_front(std::move(request));
    // A server that never answers must not make the list grow for the whole run.
    if (s.requests.size() > kMaxRequests) s.requests.pop_back();
    Packet::send(s.requests.front());
    return static_cast<std::int32_t>(s.requests.front().id);
}

bool LanguageTranslationServer::isInstalled() {
    return S().installed;
}
bool LanguageTranslationServer::isRunning() {
    return S().running;
}
bool LanguageTranslationServer::isConnected() {
    return S().connected;
}

// The pointer stays valid until the request is pushed out by newer ones or the link is shut down.
const LanguageTranslationServer::Request* LanguageTranslationServer::findRequest(std::uint32_t id) {
    for (const Request& request : S().requests) {
        if (request.id == id) return &request;
    }
    return nullptr;
}

// Hands out 1 to 0x7FFFFFFF and never 0. After the largest id the counter stands at 0x80000000,
// and the next call sets it back to 1.
std::uint32_t LanguageTranslationServer::Packet::generateId() {
    State& s = S();
    if (s.nextId > kLargestId) {
        plat::messageBox("Warning. Text Id has wrapped. Restarting at id=1.",
                         "LanguageTranslationServer::Packet::generateId:");
        s.nextId = 1;
    }
    return s.nextId++;
}

void LanguageTranslationServer::Packet::send(const Request& request) {
    State& s = S();
    if (!s.connected || !s.socket) return;
    // A code that is not in the language list is sent with the default language's number.
    const auto sourceNumber =
        static_cast<std::uint8_t>(LanguageManager::getLanguageNumber(request.sourceCode.c_str()));
    const auto userNumber =
        static_cast<std::uint8_t>(LanguageManager::getLanguageNumber(request.userCode.c_str()));
    s.sendBuffer = BuildTranslationRequest(request.id, sourceNumber, ThirdLetter(request.sourceCode),
                                           userNumber, ThirdLetter(request.userCode), request.text);
    // A failed send ends the connection only if the socket was closed by it. The request is not
    // sent again in either case.
    if (!s.socket->Send(s.sendBuffer) && !s.socket->IsOpen()) s.connected = false;
}

// Does one receive per call and runs the callbacks from here, on the caller's thread.
void LanguageTranslationServer::Packet::update() {
    State& s = S();
    if (!s.installed || !Config().enabled || !s.connected || !s.socket) return;
    const std::size_t received = s.socket->Receive();
    if (!s.socket->IsOpen()) {
        // The server went away: stop polling a dead socket; requests are no longer sent.
        s.connected = false;
        return;
    }
    if (received == 0) return;
    for (TranslationReply& reply : ParseTranslationReplies(s.socket->GetBuffer(received))) {
        Request* request = nullptr;
        for (Request& candidate : s.requests) {
            if (candidate.id == reply.id) {
                request = &candidate;
                break;
            }
        }
        // The request may have been dropped from the full list before its reply came; such a reply
        // is ignored.
        if (request == nullptr) continue;
        if (request->translated) {
            // Only a warning: the new text still replaces the old one and the callback runs again.
            QZReport::warning("LanguageTranslationServer::Packet::update: Packet already translated!\n");
        }
        // The stored translation has the speaker in front, while the callback gets the two apart:
        // speaker "A: " and reply "hi" are stored as "A: hi".
        request->translation = request->speaker.value_or(u"") + reply.text;
        request->translated = true;
        // Runs after the result is stored, so a callback that calls findRequest sees the finished
        // translation.
        if (request->callback != nullptr) {
            request->callback(request->userData, request->value,
                              request->speaker ? request->speaker->c_str() : nullptr, reply.text.c_str());
        }
    }
}
