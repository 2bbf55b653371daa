// Fuzz target: the body of one 0xAE into a small world (a mobile, an item, one of them on
// the ignore list, a listed word, the filter on). data[0] picks the serial the packet names
// (the mobile, the item, an unknown one or none); the rest is the body after it. The display
// is handed at most 2048 units and a name of at most 29 bytes, and then shows the line.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/chat/SpeechDisplay.h"
#include "shared/base/chat/SpeechLists.h"
#include "shared/base/foundation/Services.h"
#include "shared/base/handlers/PacketHandlers.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/net/socklib.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/NetSettings.h"
#include "shared/base/world/CObjectManager.h"
#include "support/datagen/Install.h"
#include "support/testshard/WorldPackets.h"

namespace {
using namespace testshard;

class CheckedDisplay final : public SpeechDisplayService {
public:
    void DisplayUnicodeSpeech(const UnicodeSpeech& speech) override {
        if (speech.text.size() > 2048 || speech.name.size() > 29) std::abort();
        m_barks.DisplayUnicodeSpeech(speech);
    }

private:
    BarkSpeechDisplay m_barks;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static datagen::TempInstall install{"fuzz-speech-in"};
    static CheckedDisplay display;
    static const bool ready = [] {
        install.writeText("qz.cfg", "");
        plat::setCommandLineInstall(install.folder(), std::nullopt);
        FileManager::startup();
        GetNetSettings().localAddress = 0x7F000001;
        RegisterHandlers();
        ServiceHub().objects = &ObjectManagerService();
        InstallSpeechDisplay(&display);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 0xFFF0) return 0;
    static constexpr std::uint32_t kSerials[] = {0x200, 0x40000010, 0x12345, 0xFFFFFFFF};
    const std::uint32_t serial = kSerials[data[0] & 3];
    Config().obscenityFilter = (data[0] & 4) != 0;
    Config().translationServerAutomatic = false;
    ObsceneWordList = {};
    AddObsceneWord(ObsceneWordList, u"darn");
    IgnoreList.entries = {{"Eve", 0x12345}, {"Bob", (data[0] & 8) != 0 ? 0x200u : 0u}};

    Connections::shutdown();
    CObjectManager::shutdown();
    auto main = std::make_shared<CClientSock>();
    Connections::CurrentConnection() = main;
    Connections::Append(main);
    LoginConfirm confirm;
    confirm.serial = kWorldPlayer;
    confirm.place = {kWorldX, kWorldY, 0, 2};
    main->DispatchPacket(LoginConfirmPacket(confirm));
    main->DispatchPacket(
        WorldItemPacket({.serial = 0x40000010, .graphic = 0x0EED, .place = {1001, 1000, 0, 0}}));
    main->DispatchPacket(MobileIncomingPacket({.serial = 0x200, .place = {1003, 1000, 0, 0}}, {}));

    std::vector<std::uint8_t> packet{0xAE, 0, 0};
    for (int shift = 24; shift >= 0; shift -= 8) packet.push_back(static_cast<std::uint8_t>(serial >> shift));
    packet.insert(packet.end(), data + 1, data + size);
    packet[1] = static_cast<std::uint8_t>(packet.size() >> 8);
    packet[2] = static_cast<std::uint8_t>(packet.size());
    main->DispatchPacket(packet);
    return 0;
}
