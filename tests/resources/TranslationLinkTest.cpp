// The translation server link against a small scripted server on 127.0.0.1.
#include "shared/base/resources/LanguageTranslationServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/ByteReader.h"
#include "resources/LanguageTestInstall.h"
#include "platform/NamedLock.h"
#include "platform/Net.h"
#include "resources/LogCapture.h"

namespace {

using LTS = LanguageTranslationServer;

// The server side: listens on 127.0.0.1; the client's connect completes in the kernel's
// backlog, so one thread serves both sides, each step bounded by a time-out.
class ScriptedTranslationServer {
public:
    // Port 0 lets the system pick a free port, which is then read back, so the tests depend on no
    // fixed port number.
    ScriptedTranslationServer() {
        m_listener = plat::TcpSocket::create().value();
        EXPECT_TRUE(m_listener.listen(LTS::kLoopback, 0));
        port = m_listener.localPort();
    }
    // Polls before it accepts, so a client that never comes costs at most the time-out and gives
    // false. Tests that expect no connection pass a short time-out and check for that false. The
    // accepted socket becomes m_peer, which receive, send, reply and closePeer work on, so this
    // has to succeed first.
    bool accept(int timeoutMs = 2000) {
        plat::PollEntry entry{m_listener.handle(), true};
        if (plat::poll(std::span(&entry, 1), timeoutMs) <= 0) return false;
        m_peer = m_listener.accept();
        return m_peer.valid();
    }
    // Reads until `count` bytes came or the time is up.
    std::vector<std::uint8_t> receive(std::size_t count, int timeoutMs = 2000) {
        // What came so far is returned even when it is less than `count`, so callers compare the
        // contents rather than wait for an error.
        std::vector<std::uint8_t> bytes;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (bytes.size() < count && std::chrono::steady_clock::now() < deadline) {
            plat::PollEntry entry{m_peer.handle(), true};
            // Waits in slices of 20 ms, so the deadline is looked at again even when nothing
            // arrives.
            if (plat::poll(std::span(&entry, 1), 20) <= 0) continue;
            std::uint8_t buffer[2048];
            // Asks for no more than is still missing, so bytes of a following message stay in the
            // socket. With count 32 and 20 bytes read, it asks for 12.
            const plat::IoResult r =
                m_peer.recv(std::span(buffer, std::min(sizeof buffer, count - bytes.size())));
            if (r.status != plat::IoStatus::Ok) break;
            bytes.insert(bytes.end(), buffer, buffer + r.bytes);
        }
        return bytes;
    }
    void send(std::span<const std::uint8_t> bytes) { EXPECT_EQ(m_peer.send(bytes).bytes, bytes.size()); }
    // Sends a well-formed reply: the id in 4 bytes, low byte first, 8 zero bytes, the UTF-16 text
    // and a 16-bit zero. "Good day" makes 4 + 8 + 16 + 2 = 30 bytes.
    void reply(std::uint32_t id, std::u16string_view text) {
        velmor::ByteWriter w;
        w.u32le(id);
        w.zeros(8);
        for (char16_t c : text) w.u16le(c);
        w.u16le(0);
        send(w.span());
    }
    void closePeer() { m_peer.close(); }

    std::uint16_t port = 0;

private:
    plat::TcpSocket m_listener;
    plat::TcpSocket m_peer;
};

// What OnTranslated was last called with. The count of calls tells a first completion from a
// repeated one.
struct Received {
    int calls = 0;
    std::int32_t value = 0;
    std::u16string speaker;
    std::u16string text;
};

// userData must point to a Received that lives as long as its request can complete. Tests that
// pass nullptr for it rely on no reply coming.
void OnTranslated(void* userData, std::int32_t value, const char16_t* speaker, const char16_t* translated) {
    auto* received = static_cast<Received*>(userData);
    ++received->calls;
    received->value = value;
    // A null speaker is recorded as "(none)", so that a check can tell it from an empty name.
    received->speaker = speaker != nullptr ? speaker : u"(none)";
    received->text = translated;
}

// Runs the main loop's service of the link until `done`, for at most `rounds` × 10 ms.
template <typename Done>
bool PumpUntil(Done done, int rounds = 100) {
    // The condition is tested before each round and once more after the last, so a reply handled
    // in the final round still counts. Negative checks pass 20 rounds, at least 200 ms of waiting.
    for (int i = 0; i < rounds && !done(); ++i) {
        LTS::Packet::update();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
}

// A stand-in for the server program: records its arguments and ends.
std::string WriteServerProgram(const datagen::Install& install) {
    const std::string path = install.path("translator.sh");
    // Written aside and renamed, so the test never reads a file the shell has created but not yet filled.
    const std::string args = install.path("args.txt");
    // printf repeats its format for each argument, so each ends up on its own line, and the quoted
    // "$@" keeps an argument with a space in one piece.
    install.writeText("translator.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" + args + ".part\" && mv \"" +
                                           args + ".part\" \"" + args + "\"\n");
    // A freshly written text file is not executable, and the client has to be able to start this
    // one.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

// The link's settings are static and outlive a test, so the fixture points them at its own
// scripted server and puts them back afterwards. SetUp does not start the client: each test does,
// and can change settings before that.
class TranslationLink : public ::testing::Test {
protected:
    void SetUp() override {
        LTS::setEnabled(true);
        LTS::setAddress(LTS::kLoopback);
        LTS::setPort(server.port);
        LTS::setConnectTimeout(1000);
        LTS::setServerProgram(WriteServerProgram(lang.install));
    }
    void TearDown() override {
        // The client stops while its settings and the scripted server are still there; only then
        // are the settings reset for the next test.
        lang.stop();
        LTS::setServerProgram("");
        LTS::setPort(LTS::kDefaultPort);
        LTS::setConnectTimeout(3000);
        LTS::setEnabled(true);
    }
    // Starts the client (user language English) and accepts its connection.
    void startConnected() {
        lang.start("enu");
        // The client already counts as connected here, before the server side has accepted. A
        // failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_TRUE(LTS::isConnected());
        ASSERT_TRUE(server.accept());
    }
    std::string programArguments() {
        const std::string file = lang.install.path("args.txt");
        // The program runs as a process of its own, so its file may appear late. The wait ends
        // after about 200 × 5 ms = 1 s; without the file the result is an empty string and the
        // caller's comparison fails.
        for (int i = 0; i < 200 && !std::filesystem::exists(file); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    LanguageTestInstall lang{"lang link"};  // a space in the data folder must reach the program intact
    ScriptedTranslationServer server;
};

}  // namespace

TEST(TranslationMessages, RequestLayout) {
    const auto request = BuildTranslationRequest(0x01020304, 102, 'u', 101, 'u', u"Hallo du");
    ASSERT_EQ(request.size(), 30u);  // 12 + 2 × (8 + 1)
    // Every byte of the id differs, so a wrong byte order would show: 0x01020304 goes out as 4, 3,
    // 2, 1. The other four header fields take two bytes each.
    const std::vector<std::uint8_t> header{4, 3, 2, 1, 102, 0, 'u', 0, 101, 0, 'u', 0};
    EXPECT_EQ(std::vector<std::uint8_t>(request.begin(), request.begin() + 12), header);
    EXPECT_EQ(request[12], 'H');
    EXPECT_EQ(request[13], 0);
    // The text takes bytes 12 to 27, 8 characters of 2 bytes, so the terminator is at 28 and 29.
    EXPECT_EQ(request[28], 0);
    EXPECT_EQ(request[29], 0);
}

TEST(TranslationMessages, RepliesAreCheckedBeforeTheyAreRead) {
    // Builds the same layout as ScriptedTranslationServer::reply, but can leave the terminator
    // off.
    auto reply = [](std::uint32_t id, std::u16string_view text, bool terminated = true) {
        velmor::ByteWriter w;
        w.u32le(id);
        w.zeros(8);
        for (char16_t c : text) w.u16le(c);
        if (terminated) w.u16le(0);
        return w.take();
    };
    LogCapture log;
    auto one = ParseTranslationReplies(reply(7, u"Good day"));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].id, 7u);
    EXPECT_EQ(one[0].text, u"Good day");
    EXPECT_EQ(ParseTranslationReplies(reply(8, u"")).at(0).text, u"");  // 14 bytes: the least there is

    auto both = reply(1, u"a");
    const auto second = reply(2, u"bc");
    // Two replies can arrive in one read. The first takes 4 + 8 + 2 + 2 = 16 bytes, so the second
    // has to be found at byte 16, right behind the first one's terminator.
    both.insert(both.end(), second.begin(), second.end());
    EXPECT_EQ(ParseTranslationReplies(both).size(), 2u);

    // 13 bytes are one less than the smallest reply.
    EXPECT_TRUE(ParseTranslationReplies(std::vector<std::uint8_t>(13, 1)).empty());
    EXPECT_GT(log.count("shorter than its header"), 0);
    EXPECT_TRUE(ParseTranslationReplies(reply(9, u"no end", false)).empty());
    auto odd = reply(9, u"x", false);
    // The buffer is now 15 bytes long: 12 of header, 2 for the x and a single zero, which must not
    // pass for a 16-bit terminator.
    odd.push_back(0);  // half a terminator
    EXPECT_TRUE(ParseTranslationReplies(odd).empty());
    EXPECT_GT(log.count("dropped reply 9 without its terminator"), 0);
}

TEST_F(TranslationLink, RoundTripsATextThroughTheServer) {
    startConnected();
    const std::string arguments = programArguments();
    EXPECT_EQ(arguments, "-p=" + std::to_string(server.port) + "\n-d=" + lang.install.folder() + "\n");

    EXPECT_FALSE(LTS::setSourceLanguageCode("ENG"));  // English for an English user: nothing to do
    // While source and user language are the same, a request is refused with -1. Nothing may be
    // sent for it either, or its bytes would come first in the receive below.
    EXPECT_EQ(LTS::requestTranslation(nullptr, u"hello", OnTranslated, nullptr, 0), -1);
    ASSERT_TRUE(LTS::setSourceLanguageCode("deu"));

    Received received;
    const std::int32_t id = LTS::requestTranslation(u"Hans: ", u"Guten Tag", OnTranslated, &received, 42);
    ASSERT_GT(id, 0);
    // "Guten Tag" has 9 characters, plus the terminator. The speaker is not part of the request.
    const auto request = server.receive(12 + 2 * 10);
    EXPECT_EQ(request,
              BuildTranslationRequest(static_cast<std::uint32_t>(id), 102, 'u', 101, 'u', u"Guten Tag"));

    // The reply with an unknown id arrives ahead of the right one, so the single call counted
    // below shows that it was passed over without disturbing the next.
    server.reply(static_cast<std::uint32_t>(id) + 100, u"not asked for");
    server.reply(static_cast<std::uint32_t>(id), u"Good day");
    ASSERT_TRUE(PumpUntil([&] { return received.calls > 0; }));
    EXPECT_EQ(received.calls, 1);
    EXPECT_EQ(received.value, 42);
    EXPECT_EQ(received.speaker, u"Hans: ");
    EXPECT_EQ(received.text, u"Good day");
    const LTS::Request* done = LTS::findRequest(static_cast<std::uint32_t>(id));
    ASSERT_NE(done, nullptr);
    EXPECT_TRUE(done->translated);
    // The stored translation has the speaker in front, while the callback gets speaker and text
    // separately.
    EXPECT_EQ(*done->translation, u"Hans: Good day");

    // The same reply again completes the request again, with a warning.
    LogCapture log;
    server.reply(static_cast<std::uint32_t>(id), u"Good day");
    ASSERT_TRUE(PumpUntil([&] { return received.calls > 1; }));
    EXPECT_GT(log.count("Packet already translated!"), 0);
}

TEST_F(TranslationLink, SurvivesAServerThatNeverAnswersOrSendsGarbage) {
    startConnected();
    ASSERT_TRUE(LTS::setSourceLanguageCode("fra"));
    Received received;
    const std::int32_t id = LTS::requestTranslation(nullptr, u"Bonjour", OnTranslated, &received, 1);
    ASSERT_GT(id, 0);
    // Without an answer the request just stays open; the callback is not run with an empty or
    // original text.
    EXPECT_FALSE(PumpUntil([&] { return received.calls > 0; }, 20));

    LogCapture log;
    // Five bytes cannot hold even the header. They must be thrown away, not kept as the start of
    // the next reply, or the replies below would be read from the wrong place.
    const std::vector<std::uint8_t> shortReply{1, 2, 3, 4, 5};
    server.send(shortReply);
    EXPECT_FALSE(PumpUntil([&] { return received.calls > 0; }, 20));
    EXPECT_GT(log.count("shorter than its header"), 0);

    // A reply with the right id but no terminator is dropped too.
    velmor::ByteWriter open;
    open.u32le(static_cast<std::uint32_t>(id));
    open.zeros(8);
    // This makes 14 bytes, as long as the smallest valid reply, but the last unit is x instead of
    // zero. Only the check of the terminator can reject it.
    open.u16le(u'x');
    server.send(open.span());
    EXPECT_FALSE(PumpUntil([&] { return received.calls > 0; }, 20));
    EXPECT_GT(log.count("without its terminator"), 0);

    // The link still works afterwards.
    server.reply(static_cast<std::uint32_t>(id), u"Hello");
    // The dropped reply carried this request's id, yet the request is still open and the proper
    // reply completes it.
    ASSERT_TRUE(PumpUntil([&] { return received.calls > 0; }));
    EXPECT_EQ(received.speaker, u"(none)");
    EXPECT_EQ(received.text, u"Hello");
}

TEST_F(TranslationLink, SurvivesAServerThatClosesEarly) {
    startConnected();
    server.closePeer();
    LogCapture log;
    // The client notices the closed connection while its update runs, so the log capture only has
    // to exist before this loop.
    ASSERT_TRUE(PumpUntil([] { return !LTS::isConnected(); }));
    EXPECT_GT(log.count("closed the connection"), 0);
    // The server still counts as running: requests get ids, and nothing is sent.
    ASSERT_TRUE(LTS::setSourceLanguageCode("deu"));
    EXPECT_GT(LTS::requestTranslation(nullptr, u"Hallo", OnTranslated, nullptr, 0), 0);
    // An update with a request open and no connection must simply return.
    LTS::Packet::update();
}

TEST_F(TranslationLink, GivesUpWhenNothingListens) {
    std::uint16_t deadPort = 0;
    {
        // Opening and closing a listener yields a port number that was just free, so connecting to
        // it finds nobody.
        ScriptedTranslationServer gone;
        deadPort = gone.port;
    }
    LTS::setPort(deadPort);
    LTS::setConnectTimeout(200);
    LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    lang.start("enu");
    // The bound of 2 s is ten times the connect time-out: enough for a slow machine, yet it shows
    // that start does not wait on and on.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
    EXPECT_FALSE(LTS::isConnected());
    EXPECT_FALSE(LTS::isRunning());
    EXPECT_GT(log.count("no connection to the translation server"), 0);
    ASSERT_TRUE(LTS::setSourceLanguageCode("deu"));
    // Unlike after a connection that was lost later, the server does not count as running here, so
    // the request is refused.
    EXPECT_EQ(LTS::requestTranslation(nullptr, u"Hallo", OnTranslated, nullptr, 0), -1);
}

TEST_F(TranslationLink, ServerOfAnotherClientIsUsedByThatClientOnly) {
    // Holding this lock makes the test look like another client that has the server. The variable
    // keeps it held until the test ends.
    auto lock = plat::NamedLock::tryAcquire(LTS::kServerLockName);
    ASSERT_TRUE(lock);
    lang.start("enu");
    EXPECT_TRUE(LTS::isRunning());
    EXPECT_FALSE(LTS::isConnected());
    EXPECT_FALSE(std::filesystem::exists(lang.install.path("args.txt")));  // not started again
    ASSERT_TRUE(LTS::setSourceLanguageCode("deu"));
    EXPECT_GT(LTS::requestTranslation(nullptr, u"Hallo", OnTranslated, nullptr, 0), 0);
    EXPECT_FALSE(server.accept(50));
}

TEST_F(TranslationLink, OffWithoutSettingOrProgram) {
    LTS::setEnabled(false);
    lang.start("enu");
    // Being installed does not depend on the setting; only running does.
    EXPECT_TRUE(LTS::isInstalled());
    EXPECT_FALSE(LTS::isRunning());
    ASSERT_TRUE(LTS::setSourceLanguageCode("deu"));
    EXPECT_EQ(LTS::requestTranslation(nullptr, u"Hallo", OnTranslated, nullptr, 0), -1);
    lang.stop();
    EXPECT_FALSE(std::filesystem::exists(lang.install.path("args.txt")));

    // Enabled, but no program configured (or one by a relative name): off, said once.
    LTS::setEnabled(true);
    // The file exists in the install folder, but its bare name is treated like no program at all.
    LTS::setServerProgram("translator.sh");
    LogCapture log;
    lang.start("enu");
    EXPECT_FALSE(LTS::isRunning());
    EXPECT_EQ(log.count("no translation server program is configured"), 1);
    EXPECT_FALSE(server.accept(50));
}

TEST_F(TranslationLink, KeepsABoundedNumberOfRequests) {
    startConnected();
    ASSERT_TRUE(LTS::setSourceLanguageCode("deu"));
    const std::int32_t first = LTS::requestTranslation(nullptr, u"a", nullptr, nullptr, 0);
    // With the first request this makes kMaxRequests + 1, one too many, so the oldest has to go
    // and the one after it stays. Ids are handed out in sequence, hence first + 1 below.
    for (std::size_t i = 0; i < LTS::kMaxRequests; ++i)
        LTS::requestTranslation(nullptr, u"b", nullptr, nullptr, 0);
    EXPECT_EQ(LTS::findRequest(static_cast<std::uint32_t>(first)), nullptr);
    EXPECT_NE(LTS::findRequest(static_cast<std::uint32_t>(first) + 1), nullptr);
}
