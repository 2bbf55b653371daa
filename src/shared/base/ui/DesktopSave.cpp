// Saving the desktop.
#include "shared/base/ui/DesktopSave.h"

#include <memory>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/net/ShardConnection.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/resources/ConfigOptions.h"
#include "shared/base/resources/LoginState.h"
#include "shared/base/resources/SettingsFile.h"
#include "shared/base/resources/config.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/MacroManager.h"

namespace {

std::uint32_t PlayerSerial() {
    const std::shared_ptr<CClientSock>& main = Connections::CurrentConnection();
    for (const std::unique_ptr<ShardConnection>& record : Connections::List())
        if (record && (!main || record->connection == main)) return record->playerSerial;
    return 0;
}

DesktopRecord At(DesktopType type, const CGump& gump) {
    DesktopRecord rec;
    rec.type = type;
    rec.x = gump.m_x;
    rec.y = gump.m_y;
    rec.minimised = gump.m_minimized ? 1 : 0;
    return rec;
}

}  // namespace

std::optional<std::string> DesktopSavePath() {
    if (PerCharacterFolder()) return PerCharacterPath("desktop.qzs");
    const int slot = LoginState().characterSlot;
    if (slot < 0 || slot > 4) return std::nullopt;
    return SettingsPath("desktop.qz" + std::to_string(slot + 1));
}

DesktopFile CollectDesktop() {
    DesktopFile file;
    file.player = PlayerSerial();
    for (CGump* gump = CGumpManager::firstGump; gump; gump = gump->m_next) {
        if (gump->IsTextGump()) {
            DesktopRecord rec = At(DesktopType::Text, *gump);
            rec.width = gump->m_width;
            rec.height = gump->m_height;
            file.records.push_back(rec);
        } else if (gump->IsOptionsGump()) {
            file.records.push_back(At(DesktopType::ClientCfg, *gump));
        } else if (gump->IsRadarGump()) {
            DesktopRecord rec = At(DesktopType::Radar, *gump);
            rec.minimised = 0;
            rec.value = gump->m_artId == 5010 ? 1 : 0;
            file.records.push_back(rec);
        }
    }
    DesktopRecord chat;
    chat.type = DesktopType::Chat;
    chat.x = -1;
    file.records.push_back(chat);
    const DisplayWindowState& display = DisplayWindow();
    DesktopRecord window;
    window.type = DesktopType::Window;
    window.viewX = display.viewX;
    window.viewY = display.viewY;
    if (display.window) {
        const plat::Point where = display.window->position();
        window.x = where.x;
        window.y = where.y;
    }
    window.width = display.clientWidth;
    window.height = display.clientHeight;
    file.records.push_back(window);
    DesktopRecord help;
    help.type = DesktopType::HelpText;
    help.x = -1;
    file.records.push_back(help);
    return file;
}

bool SaveDesktopFile() {
    if (!GetLoginLink().inGame) return false;
    TheMacros().SaveMacros();
    SaveConfigOptions();
    const std::optional<std::string> path = DesktopSavePath();
    if (!path) return false;
    if (!MakeParentFolders(*path)) {
        QZReport::error(
            "CGumpManager::SaveDesktop: cannot make the folder of '%s'; the desktop is not saved.\n",
            path->c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes = WriteDesktopFile(CollectDesktop());
    if (WriteSettingsFile(*path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()}) ==
        WriteOutcome::Replaced)
        return true;
    QZReport::error("CGumpManager::SaveDesktop: cannot write '%s'; the old desktop is kept.\n",
                    path->c_str());
    return false;
}
