// The login fixture with the real login screens: the sample install's gump art and fonts, the
// graphic, gump and mouse managers, and the screens installed behind the login window service.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

#include "login/LoginFixture.h"
#include "shared/base/gumps/LoginScreens.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/ui/CButtonGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/InputControl.h"
#include "shared/base/ui/ModalBoxes.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/ToggleControl.h"
#include "support/LoginAnswers.h"
#include "support/testshard/TestShard.h"

class LoginScreensFixture : public LoginFixture {
protected:
    void SetUp() override {
        LoginFixture::SetUp();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        FontManager::startup();
        GraphicManager::startup();
        CGumpManager::startup();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        InstallLoginScreens();
    }
    void TearDown() override {
        RemoveLoginScreens();
        CGumpManager::shutdown();
        MouseManager::shutdown();
        GraphicManager::shutdown();
        FontManager::shutdown();
        CDHDCache::shutdown();
        LoginFixture::TearDown();
    }

    // The client pointed at the scripted shard on loopback, which is started here and becomes
    // its one login server: a fresh main connection and the shard's keys.
    velmor::Status PointAtShard(testshard::TestShard& shard, int timeoutMs) {
        Connections::shutdown();
        client.reset();
        Connections::CurrentConnection() = std::make_shared<CClientSock>();
        NetSettings& settings = GetNetSettings();
        settings.scrambleKeys = testsupport::kShardKeys;
        settings.localAddress = testshard::kLoginAddress;
        settings.blockingTimeoutMs = timeoutMs;
        TRY(shard.Start());
        LoginServerEntry entry;
        entry.address = testshard::kLoginAddress;
        entry.port = shard.LoginPort();
        LoginState().loginServers = {entry};
        return {};
    }

    std::string QzCfg() const {
        std::ifstream in(install.path("qz.cfg"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static bool Holds(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    // The text of the open modal or status box, or empty.
    static std::string BoxText() {
        for (CGump* g = CGumpManager::firstGump; g != nullptr; g = g->m_next)
            if (auto* box = dynamic_cast<CWaitingGump*>(g)) return box->m_text;
        return {};
    }
    // A click on a button: down and up inside it.
    static void Press(CGump& button) {
        button.HandleLButtonDown(1, 1);
        button.HandleLButtonUp(1, 1);
    }
    // The child button of `screen` with this up art, or null.
    static CButtonGump* ButtonOf(CGump& screen, std::int32_t art) {
        for (CGump* g = screen.m_firstChild; g != nullptr; g = g->m_next)
            if (auto* button = dynamic_cast<CButtonGump*>(g); button && button->m_artId == art) return button;
        return nullptr;
    }
    void Servers(std::vector<ServerListEntry> entries) { LoginState().servers = std::move(entries); }
};
