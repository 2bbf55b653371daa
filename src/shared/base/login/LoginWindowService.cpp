// The login window service's accessor.
#include "shared/base/login/LoginWindowService.h"

#include "shared/base/foundation/Services.h"
#include "shared/base/login/ShardSwitch.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/TextManager.h"

// The null service inherits this body, so small messages reach the gump manager even without login
// screens.
void LoginWindowService::ShowSmallMessage(const std::string& text) {
    CGumpManager::ShowModalMessage(text.c_str(), nullptr, false, false, false);
}

void LoginWindowService::SystemMessage(std::int32_t hue, const std::string& text) {
    ShowSystemMessage(hue, 3, text.c_str());
}

void LoginWindowService::SwitchShard(std::int32_t socketHandle) {
    SwitchShardOfSocket(socketHandle);
}

// The hub is asked on each call, so callers should not keep the reference: a service installed
// later would be missed.
LoginWindowService& LoginWindows() {
    static NullLoginWindowService none;
    LoginWindowService* service = ServiceHub().loginWindows;
    return service != nullptr ? *service : none;
}
