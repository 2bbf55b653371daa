// Shared fixture of the art tests: generated art written to "art.mul" of a temporary install
// and served by the data-file cache, a ring back buffer with slack columns, and a model of the
// expected window picture.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/InstallConfig.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/CDHDCache.h"
#include "shared/base/resources/FileManager.h"
#include "shared/base/render/SkipDrawHandler.h"
#include "shared/base/render/hue.h"
#include "support/datagen/Art.h"
#include "support/datagen/Hues.h"
#include "support/datagen/IndexedFiles.h"
#include "support/datagen/Install.h"
#include "support/datagen/SampleInstall.h"

class ArtFixture : public ::testing::Test {
protected:
    static constexpr std::int32_t kWidth = 64, kHeight = 48, kPitch = 72;
    static constexpr std::uint16_t kBackground = 0x2108;
    static constexpr std::uint16_t kSlack = 0x7777;

    void SetUp() override {
        m_hues = datagen::BuildHuesFile();
        HueManager::LoadHues(std::span<const std::uint8_t>(m_hues));
        SkipDrawHandler::startup();
        datagen::WriteSampleDataFiles(m_install);
        plat::setCommandLineInstall(m_install.folder(), std::nullopt);
        StartCache();
        m_observer =
            QZReport::addObserver([this](const QZReport::Line& line) { m_log.push_back(line.text); });
        UseRing(0);
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        CDHDCache::shutdown();
        FileManager::shutdown();
        plat::setCommandLineInstall(std::nullopt, std::nullopt);
        SetSpanTarget(SpanTarget());
        SetHueIndex(0);
        SetBlendMode(0);
        HueManager::shutdown();
    }

    // A fresh ring of kWidth x kHeight window pixels starting at `start`; window pixels hold
    // the background and the slack columns right of the window their own mark.
    void UseRing(std::uint32_t start) {
        m_start = start;
        m_buffer.assign(static_cast<std::size_t>(kPitch * kHeight), kSlack);
        SetSpanTarget(plat::Surface16{kWidth, kHeight, kPitch, m_buffer}, start);
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) Window(x, y) = kBackground;
        m_expected.assign(static_cast<std::size_t>(kWidth * kHeight), kBackground);
    }
    // The buffer pixel of window pixel (x, y), by the ring's mapping.
    std::uint16_t& Window(std::int32_t x, std::int32_t y) {
        const std::size_t total = m_buffer.size();
        return m_buffer[(static_cast<std::size_t>(y * kPitch + x) + m_start) % total];
    }
    std::uint16_t& Expected(std::int32_t x, std::int32_t y) {
        return m_expected[static_cast<std::size_t>(y * kWidth + x)];
    }

    // Rewrites the install's art files with every item added so far and maps them afresh.
    std::uint32_t AddArt(std::uint32_t id, std::vector<std::uint8_t> bytes) {
        m_art[id] = std::move(bytes);
        std::vector<datagen::Item> items;
        for (const auto& [number, data] : m_art)
            items.push_back({static_cast<std::int32_t>(number), data, 0});
        datagen::WriteArt(m_install, items);
        StartCache();
        m_log.clear();  // the restart's own reports are not the test's business
        return id;
    }
    void StartCache() {
        CDHDCache::shutdown();
        FileManager::shutdown();
        FileManager::startup();
        CDHDCache::SetSettings({true, 0, false});
        CDHDCache::SetExiting(false);
        CDHDCache::startup();
        CDHDCache::Init();
    }
    std::uint32_t AddPicture(std::uint32_t id, const datagen::Picture& picture) {
        return AddArt(id, datagen::EncodeRleArt(picture));
    }

    // The model: every opaque pixel of the picture at (x, y) inside `clip` becomes
    // rule(source, what was there).
    template <typename Rule>
    void ExpectDrawn(const datagen::Picture& picture, ClipRect clip, std::int32_t x, std::int32_t y,
                     Rule rule) {
        clip = IntersectRect(clip, {0, 0, kWidth, kHeight});
        for (std::int32_t py = 0; py < picture.height; ++py)
            for (std::int32_t px = 0; px < picture.width; ++px) {
                const std::int32_t wx = x + px, wy = y + py;
                if (wx < clip.left || wx >= clip.right || wy < clip.top || wy >= clip.bottom) continue;
                const std::uint16_t s = picture.at(px, py);
                if (s != 0) Expected(wx, wy) = rule(s, Expected(wx, wy));
            }
    }
    void ExpectDrawn(const datagen::Picture& picture, ClipRect clip, std::int32_t x, std::int32_t y) {
        ExpectDrawn(picture, clip, x, y, [](std::uint16_t s, std::uint16_t) { return s; });
    }

    // Every window pixel equals the model and no slack pixel was written.
    ::testing::AssertionResult MatchesModel() {
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x)
                if (Window(x, y) != Expected(x, y))
                    return ::testing::AssertionFailure() << "window pixel (" << x << ", " << y << ") is "
                                                         << Window(x, y) << ", expected " << Expected(x, y);
        std::size_t slack = 0;
        for (auto p : m_buffer) slack += p == kSlack;
        if (slack != static_cast<std::size_t>((kPitch - kWidth) * kHeight))
            return ::testing::AssertionFailure() << "a pixel outside the window was written";
        return ::testing::AssertionSuccess();
    }

    datagen::TempInstall m_install{"art"};
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_art;
    std::vector<std::uint8_t> m_hues;
    std::vector<std::uint16_t> m_buffer;
    std::vector<std::uint16_t> m_expected;
    std::uint32_t m_start = 0;
    std::vector<std::string> m_log;
    int m_observer = 0;
};
