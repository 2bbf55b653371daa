// Fuzz target: the conference chat's packets into a recording window. data[0] picks the packet
// (0xB2, 0xB3 or 0xB5), whether a window is open and minimised and whether the translation
// step runs; the rest is the body after the length field (0xB5: a chat name to build).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/ByteReader.h"
#include "shared/base/chat/ChatText.h"
#include "shared/base/chat/ChatWindow.h"
#include "shared/base/handlers/ChatHandlers.h"
#include "shared/base/net/ChatPackets.h"
#include "shared/base/resources/ConfigSettings.h"

namespace {
void Check(bool condition) {
    if (!condition) std::abort();
}

class CheckedWindow final : public ChatWindow {
public:
    void AddMainLine(std::u16string_view text, std::uint16_t colour) override {
        Check(text.size() < kChatFormatCapacity && colour <= 0x7FFF);
    }
    void AddChatLine(std::u16string_view text, std::int32_t, std::int32_t nameStart, std::int32_t nameEnd,
                     std::string_view tag) override {
        Check(text.size() < kChatFormatCapacity && tag.size() <= 4);
        // A name range lies inside the line; an empty name's range may end before it starts.
        Check(nameStart == -1 || (nameStart >= 0 && nameStart < static_cast<std::int32_t>(text.size()) &&
                                  nameEnd < static_cast<std::int32_t>(text.size())));
    }
    bool TranslateLine(std::u16string_view, std::u16string_view) override { return false; }
    void UpdateUser(std::u16string_view name, std::uint16_t) override {
        Check(name.size() <= kMaxChatTextUnits);
    }
    void RemoveUser(std::u16string_view name) override { Check(name.size() <= kMaxChatTextUnits); }
    void ClearUsers() override {}
    void SetConferenceHeader(std::u16string_view text, std::uint16_t) override {
        Check(text.size() <= kMaxChatTextUnits);
    }
    void AddConference(std::u16string_view name, bool) override { Check(name.size() <= kMaxChatTextUnits); }
    void RemoveConference(std::u16string_view name) override { Check(name.size() <= kMaxChatTextUnits); }
    const std::u16string& ChatName() const override { return name; }
    void SetChatName(std::u16string_view n) override { name = n; }
    bool IsMinimised() const override { return minimised; }
    bool NewMessageMark() const override { return mark; }
    void MarkNewMessage() override { mark = true; }
    void Close() override {}

    std::u16string name = u"Me";
    bool minimised = false;
    bool mark = false;
};

// Patterns with every marker, so the formatting paths are all reached.
std::u16string Texts(std::int32_t number) {
    if (number == 95) return u"%1 %x %";
    if (number >= 21 && number <= 61) return u"%1: %2 %";
    if (number >= 65 && number <= 93)
        return u"/w" + std::u16string(1, static_cast<char16_t>(u'a' + number % 26)) + u" ";
    return u"text";
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static CheckedWindow window;
    static const bool ready = [] {
        SetChatTextSource(Texts);
        Config().translationServerAutomatic = false;
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 0xFFF0) return 0;
    const std::uint8_t pick = data[0];
    window.minimised = (pick & 4) != 0;
    window.mark = false;
    SetCurrentChatWindow((pick & 8) != 0 ? nullptr : &window);
    const velmor::ByteReader body(data + 1, size - 1);
    switch (pick & 3) {
        case 0:
        case 3:
            (void)HandleChatMessage(body);
            break;
        case 1:
            (void)HandleChatText(body);
            break;
        case 2: {
            std::u16string name;
            for (std::size_t i = 1; i + 1 < size && name.size() < 64; i += 2)
                name.push_back(static_cast<char16_t>(data[i] << 8 | data[i + 1]));
            const auto packet = BuildOpenChatPacket(name);
            Check(packet.ok() && packet->size() == 64);
            const ChatCommand command = MatchChatCommand(name);
            Check(command.argument.size() <= name.size());
            break;
        }
    }
    SetCurrentChatWindow(nullptr);
    return 0;
}
