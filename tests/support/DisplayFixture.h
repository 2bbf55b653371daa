// Shared fixture of the display tests: a headless session, the graphic and draw managers
// started afresh, and simple draw items that paint, hit and report as a test asks.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/render/DisplayWindow.h"
#include "shared/base/render/GraphicManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/world/CDrawItem.h"
#include "shared/base/world/DirtyRect.h"
#include "shared/base/world/DrawManager.h"
#include "support/datagen/Art.h"
#include "support/datagen/Hues.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"
#include "support/harness/HeadlessSession.h"

// A draw item with fixed bounds (world-screen) that fills them with its colour, hits anywhere in
// them, and answers the kind tests a test gives it.
class TestItem : public CDrawItem {
public:
    struct Kind {
        bool land = false, object = false, mobile = false, player = false, dynamic = true;
        std::uint32_t tileFlags = 0;
    };
    TestItem(std::int16_t x, std::int16_t y, std::int16_t z, ClipRect bounds, std::uint16_t colour, Kind kind)
        : m_box(bounds), m_colour(colour), m_kind(kind) {
        m_x = x;
        m_y = y;
        m_z = z;
    }
    void DrawClip(const ClipRect& clip) override {
        ++m_draws;
        const DrawWorld& world = World();
        const ClipRect window{m_left - world.viewX, m_top - world.viewY, m_right - world.viewX,
                              m_bottom - world.viewY};
        const ClipRect r = IntersectRect(window, clip);
        if (r.right <= r.left) return;
        const std::vector<std::uint16_t> run(static_cast<std::size_t>(r.right - r.left), m_colour);
        for (std::int32_t y = r.top; y < r.bottom; ++y) GetSpanTarget().Apply(SpanCopy, r.left, y, run);
    }
    void CalcBounds() override {
        m_left = m_box.left;
        m_top = m_box.top;
        m_right = m_box.right;
        m_bottom = m_box.bottom;
    }
    void AddToDrawList() override { FileInCell(m_kind.land ? m_z - 1 : m_z, m_x, m_y); }
    void Release() override { m_released = true; }
    bool IsObject() const override { return m_kind.object; }
    bool IsLand() const override { return m_kind.land; }
    bool IsMobile() const override { return m_kind.mobile; }
    bool IsPlayer() const override { return m_kind.player; }
    bool IsDynamic() const override { return m_kind.dynamic; }
    std::uint32_t GetTileFlags() const override { return m_kind.tileFlags; }
    bool IsCulled() const override {
        if (m_kind.object && !m_kind.player) return ObjectCullRule(*this) == CullAnswer::Culled;
        return CDrawItem::IsCulled();
    }
    bool PickedAt(std::int32_t, std::int32_t) const override { return true; }
    std::int32_t DrawnGraphic() const override { return m_graphic; }

    ClipRect m_box;
    std::uint16_t m_colour;
    Kind m_kind;
    std::int32_t m_graphic = -1;
    int m_draws = 0;
    bool m_released = false;
};

class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ResetConfig();
        // The data files a client start reads: palette, hues and art among them.
        datagen::WriteSampleDataFiles(m_install);
        datagen::WriteSampleArt(m_install);
        datagen::WriteSampleHues(m_install);
        plat::setCommandLineInstall(m_install.folder(), std::nullopt);
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
        SkipDrawHandler::startup();
        GraphicManager::shutdown();
        DrawManager::shutdown();
        GraphicManager::startup();
        ClearDrawMap();
        DrawManager::startup();
        m_observer =
            QZReport::addObserver([this](const QZReport::Line& line) { m_log.push_back(line.text); });
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        // Items of the test go before the table forgets them.
        m_items.clear();
        DrawManager::shutdown();
        GraphicManager::shutdown();
        CDHDCache::shutdown();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
        SetSpanTarget(SpanTarget());
        ResetConfig();
    }

    // A back buffer of pitch x height around a play window of its standard size.
    void MakeBuffer(std::int32_t pitch, std::int32_t height) {
        GraphicManager::CreateDrawDC(pitch, height);
        RenderDirtyRects();  // consumes the start's full invalidation
    }

    TestItem& Add(std::int16_t x, std::int16_t y, std::int16_t z, ClipRect bounds, std::uint16_t colour,
                  TestItem::Kind kind = {}) {
        m_items.push_back(std::make_unique<TestItem>(x, y, z, bounds, colour, kind));
        return *m_items.back();
    }

    bool Logged(const std::string& part) const {
        for (const auto& line : m_log)
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    velmor::harness::HeadlessSession m_session;
    datagen::TempInstall m_install{"display"};
    std::vector<std::unique_ptr<TestItem>> m_items;
    std::vector<std::string> m_log;
    int m_observer = 0;
};
