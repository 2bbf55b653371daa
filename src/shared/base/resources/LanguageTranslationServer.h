// LanguageTranslationServer: the client side of the link to the local machine-translation server.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Called when a reply arrives: the request's user data and value, its speaker text (or null)
// and the translated text.
using TranslationCallback = void (*)(void* userData, std::int32_t value, const char16_t* speaker,
                                     const char16_t* translated);

// Messages on the link, integers little-endian.
//   request: u32 id, u8 source language number, 0, source code's 3rd letter, 0,
//            u8 user language number, 0, user code's 3rd letter, 0, UTF-16LE text, u16 0
//   reply:   u32 id, 8 bytes not read, UTF-16LE text, u16 0
std::vector<std::uint8_t> BuildTranslationRequest(std::uint32_t id, std::uint8_t sourceNumber,
                                                  char sourceLetter, std::uint8_t userNumber, char userLetter,
                                                  std::u16string_view text);
struct TranslationReply {
    std::uint32_t id = 0;
    std::u16string text;
};
// The replies in one received block: normally one, but replies that arrived together are
// read one after the other. A reply shorter than its header, or whose text has no terminator
// before the end of the block, is dropped with a log line (and ends the block).
std::vector<TranslationReply> ParseTranslationReplies(std::span<const std::uint8_t> bytes);

class LanguageTranslationServer {
public:
    // The name of the lock that a running translation server holds.
    static constexpr const char* kServerLockName = "Velmor Online Local Translation Server";
    static constexpr std::uint32_t kLoopback = 0x7F000001;
    static constexpr std::uint16_t kDefaultPort = 28888;
    // Requests kept for late replies; the oldest are forgotten beyond this.
    static constexpr std::size_t kMaxRequests = 256;

    struct Request {
        TranslationCallback callback = nullptr;
        void* userData = nullptr;
        std::int32_t value = 0;
        std::string sourceCode;
        std::string userCode;
        std::u16string text;
        std::optional<std::u16string> speaker;
        std::optional<std::u16string> translation;
        std::uint32_t id = 0;
        bool translated = false;
    };

    // Starts the server program (when this machine runs none) and connects to it; runs once.
    static void install();
    // Ends the server program this client started and forgets the link's state. Safe twice.
    static void shutdown();

    static void setEnabled(bool enabled);
    static void setAddress(std::uint32_t address);
    static void setPort(std::uint16_t port);
    // The translation server program: an absolute path (none: the link stays off).
    static void setServerProgram(std::string path);
    // The longest time install spends connecting before the link gives up.
    static void setConnectTimeout(int milliseconds);
    // The translator name and the three engine settings: kept, never sent.
    static void setTranslatorSettings(std::vector<std::string> texts);

    static void setUserLanguageCode(const char* code);
    static bool setSourceLanguageCode(const char* code);

    // Queues and sends a request; its id, or -1 when the link cannot translate this text.
    static std::int32_t requestTranslation(const char16_t* speaker, const char16_t* text,
                                           TranslationCallback callback, void* userData, std::int32_t value);

    static bool isInstalled();
    static bool isRunning();
    static bool isConnected();
    // The request with `id`, or null (tests, and callers that poll instead of a callback).
    static const Request* findRequest(std::uint32_t id);

    class Packet {
    public:
        static std::uint32_t generateId();
        static void send(const Request& request);
        // Receives what the server sent and completes the requests it answers.
        static void update();
    };
};
