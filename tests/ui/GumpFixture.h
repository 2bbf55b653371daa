// Shared fixture of the gump framework's tests: an install with the sample gump art served by
// the data-file cache, a headless session, a 640 x 480 back buffer, the gump and mouse managers
// started afresh with the stand-ins, and a few test windows.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/net/LoginLink.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/resources/LanguageManager.h"
#include "shared/base/ui/BarkGump.h"
#include "shared/base/ui/CGump.h"
#include "shared/base/ui/CGumpManager.h"
#include "shared/base/ui/GumpArt.h"
#include "shared/base/ui/GumpFactory.h"
#include "shared/base/ui/Minimize.h"
#include "shared/base/ui/MouseManager.h"
#include "shared/base/ui/StandInGumps.h"
#include "support/datagen/GumpArt.h"
#include "support/datagen/Install.h"
#include "support/datagen/LanguageFiles.h"
#include "support/datagen/SampleInstall.h"
#include "support/harness/HeadlessSession.h"

// A window of one colour (0 pixels are transparent) that can be dragged by its body, closes on
// a right click and counts what it was told.
class TestWindow : public CGump {
public:
    TestWindow(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t colour)
        : CGump(x, y, nullptr, nullptr, 1, w, h) {
        m_pitch = w;
        m_frames[0] =
            std::make_unique<PixelBlock>(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));
        std::fill(m_frames[0]->pixels.begin(), m_frames[0]->pixels.end(), colour);
    }
    ~TestWindow() override {
        if (destroyed) ++*destroyed;
        if (onDestroy) onDestroy();
    }
    void HandleLButtonDown(std::int32_t x, std::int32_t y) override {
        ++leftDowns;
        BringToFront(false);
        dragging = true;
        m_dragAnchorX = x;
        m_dragAnchorY = y;
    }
    void HandleMouseDrag(std::int32_t x, std::int32_t y) override {
        ++drags;
        if (dragging) Move(x - m_dragAnchorX, y - m_dragAnchorY, true);
    }
    void HandleLButtonUp(std::int32_t, std::int32_t) override {
        dragging = false;
        MouseManager::SetCapture(nullptr);
    }
    void HandleRButtonUp(std::int32_t, std::int32_t) override { DeleteGump(this); }
    void HandleMouseMove(std::int32_t x, std::int32_t y) override {
        ++moves;
        CGump::HandleMouseMove(x, y);
    }
    void HandleMouseMoveAway() override { ++movesAway; }
    void HandleMouseTick() override { ++ticks; }
    void Update() override {
        ++updates;
        if (onUpdate) onUpdate();
    }

    bool dragging = false;
    int leftDowns = 0, drags = 0, moves = 0, movesAway = 0, ticks = 0, updates = 0;
    int* destroyed = nullptr;
    std::function<void()> onDestroy;
    std::function<void()> onUpdate;
};

// A frame of one colour with a hole of colour 0 (transparent) in the rectangle `hole`.
inline void PunchHole(CGump& gump, ClipRect hole) {
    PixelBlock& frame = *gump.m_frames[0];
    for (std::int32_t y = hole.top; y < hole.bottom; ++y)
        for (std::int32_t x = hole.left; x < hole.right; ++x)
            frame.pixels[static_cast<std::size_t>(y) * gump.m_pitch + x] = 0;
}

class GumpFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConfig();
        Config().offsetGumps = true;
        Config().autoArrangeMinimized = true;
        datagen::WriteSampleDataFiles(m_install);
        datagen::WriteLanguageCodes(m_install, datagen::SampleLanguageCodes());
        WriteGumpArt({});
        plat::setCommandLineInstall(m_install.folder(), std::nullopt);
        FileManager::startup();
        StartCache();
        GraphicManager::shutdown();
        GraphicManager::startup();
        DisplayWindow() = DisplayWindowState{};
        GetLoginLink().inGame = true;
        CGumpManager::startup();
        RegisterStandInGumps();
        MouseManager::startup();
        CGumpManager::CreateDrawDC(640, 480);
        m_observer =
            QZReport::addObserver([this](const QZReport::Line& line) { m_log.push_back(line.text); });
    }

    void TearDown() override {
        QZReport::removeObserver(m_observer);
        CGumpManager::shutdown();
        MouseManager::shutdown();
        GraphicManager::shutdown();
        if (m_languageStarted) {
            LanguageManager::shutdown();
            LanguageManager::setSources({});
        }
        CDHDCache::shutdown();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
        DisplayWindow() = DisplayWindowState{};
        GetLoginLink().inGame = false;
        ResetConfig();
    }

    // The sample gump art with `extra` items over it (same numbers replace the sample's).
    void WriteGumpArt(std::vector<datagen::Item> extra) {
        std::vector<datagen::Item> items;
        for (datagen::Item& item : datagen::SampleGumpArtItems()) {
            bool replaced = false;
            for (const datagen::Item& e : extra) replaced = replaced || e.number == item.number;
            if (!replaced) items.push_back(std::move(item));
        }
        for (datagen::Item& e : extra) items.push_back(std::move(e));
        datagen::WriteGumpArt(m_install, items);
    }
    void StartCache() {
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
    }
    // Rewrites the gump art and maps it again.
    void UseGumpArt(std::vector<datagen::Item> extra) {
        CDHDCache::shutdown();
        WriteGumpArt(std::move(extra));
        StartCache();
    }

    // Language sections named `name` with these strings; the language manager starts once.
    void Section(std::string name, std::vector<std::u16string> strings) {
        datagen::LanguageSectionDescription d;
        d.name = std::move(name);
        d.strings = std::move(strings);
        datagen::WriteLanguageSection(m_install, d);
    }
    void StartLanguage() {
        LanguageSources sources;
        sources.systemLanguageCode = [] { return std::string("enu"); };
        sources.configuredLanguageCode = [] { return std::string(); };
        sources.configureTranslationLink = [] {};
        LanguageManager::setSources(sources);
        LanguageManager::startup();
        m_languageStarted = true;
    }

    TestWindow* Window(std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h, std::uint16_t colour,
                       CGump* parent = nullptr) {
        return CreateGump<TestWindow>(parent, x, y, w, h, colour);
    }

    // The window pixel (x, y) of the back buffer through the ring.
    std::uint16_t Pixel(std::int32_t x, std::int32_t y) const {
        const BackBuffer& b = GraphicManager::Buffer();
        std::int64_t ring = (std::int64_t{b.ringOffset} - std::int64_t{b.pitch} * DisplayWindow().viewY -
                             DisplayWindow().viewX) %
                            (std::int64_t{b.pitch} * b.height);
        if (ring < 0) ring += std::int64_t{b.pitch} * b.height;
        const std::int64_t at = (ring + std::int64_t{y} * b.pitch + x) % (std::int64_t{b.pitch} * b.height);
        return b.pixels[static_cast<std::size_t>(at)];
    }
    // Fills the back buffer with a pattern that differs at every pixel of a row.
    void PaintWorld() {
        BackBuffer& b = GraphicManager::Buffer();
        for (std::size_t i = 0; i < b.pixels.size(); ++i)
            b.pixels[i] = static_cast<std::uint16_t>(((i * 37) ^ (i >> 9)) & 0x7FFF) | 1;
    }
    // One drawn frame of the gumps over the back buffer, as the frame tick draws it.
    void DrawFrame() {
        CGumpManager::DrawAllGumps({0, 0, CGumpManager::WindowWidth(), CGumpManager::WindowHeight()}, true);
    }
    // The same pass, stopped before the saves are put back: what the frame shows.
    std::vector<std::uint16_t> DrawnFrame() {
        std::vector<std::uint16_t> shown;
        GraphicManagerHooks().drawCursor = [&] { shown = WindowPixels(); };
        DrawFrame();
        GraphicManagerHooks().drawCursor = nullptr;
        return shown;
    }
    std::vector<std::uint16_t> WindowPixels() const {
        std::vector<std::uint16_t> out;
        for (std::int32_t y = 0; y < CGumpManager::WindowHeight(); ++y)
            for (std::int32_t x = 0; x < CGumpManager::WindowWidth(); ++x) out.push_back(Pixel(x, y));
        return out;
    }

    bool Logged(const std::string& part) const {
        for (const auto& line : m_log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    velmor::harness::HeadlessSession m_session;
    datagen::TempInstall m_install{"gumps"};
    std::vector<std::string> m_log;
    int m_observer = 0;
    bool m_languageStarted = false;
};
