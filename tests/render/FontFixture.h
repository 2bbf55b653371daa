// Shared pieces of the font tests: a made-up font whose glyphs name their character, the
// sample fonts, the hue table, a ring buffer with slack columns, and the report lines.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "shared/base/foundation/QZReport.h"
#include "shared/base/resources/ConfigSettings.h"
#include "shared/base/render/FontManager.h"
#include "shared/base/render/SpanOp.h"
#include "shared/base/render/hue.h"
#include "support/datagen/Fonts.h"
#include "support/datagen/Hues.h"

// Font of one-pixel glyphs: every character 32..255 is one pixel whose colour is its code,
// so a drawn row reads back as the text. 'W' is three pixels wide (each the code), 'g' has a
// pixel below the baseline.
inline datagen::BitmapFont CodeFont() {
    datagen::BitmapFont font;
    for (std::int32_t c = 32; c <= 255; ++c)
        font.glyph(c) = datagen::SolidGlyph(1, 1, 0, static_cast<std::uint16_t>(c));
    font.glyph('W') = datagen::SolidGlyph(3, 1, 0, 'W');
    font.glyph('g') = datagen::FontGlyph{1, 2, 1, {'g', 'g'}};
    return font;
}

class FontFixture : public ::testing::Test {
protected:
    static constexpr std::int32_t kWidth = 96, kHeight = 40, kPitch = 100;
    static constexpr std::uint16_t kSlack = 0x7777;

    void SetUp() override {
        m_hues = datagen::BuildHuesFile();
        HueManager::LoadHues(std::span<const std::uint8_t>(m_hues));
        m_observer =
            QZReport::addObserver([this](const QZReport::Line& line) { m_log.push_back(line.text); });
        UseRing(0);
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        FontManager::shutdown();
        Config().shadedFonts = false;
        Config().use565 = false;
        SetHueIndex(0);
        HueManager::shutdown();
    }

    // Slot 0 holds the code font, slots 1..3 the sample fonts 1..3 (partial hue on all four).
    void LoadCodeFont() {
        std::vector<std::optional<datagen::BitmapFont>> slots(25);
        slots[0] = CodeFont();
        slots[4] = CodeFont();  // a font without partial hue
        m_file = datagen::EncodeFontsFile(slots);
        FontManager::LoadFontsFrom(m_file);
    }
    void LoadSampleFonts() { FontManager::LoadFontsFrom(datagen::SampleFontsFile()); }

    void UseRing(std::uint32_t start) {
        m_start = start;
        m_buffer.assign(static_cast<std::size_t>(kPitch * kHeight), kSlack);
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) Window(x, y) = 0;
        m_target = SpanTarget(plat::Surface16{kWidth, kHeight, kPitch, m_buffer}, start);
    }
    std::uint16_t& Window(std::int32_t x, std::int32_t y) {
        return m_buffer[(static_cast<std::size_t>(y * kPitch + x) + m_start) % m_buffer.size()];
    }
    // Row y of the window read back as text: each non-zero pixel a character.
    std::string RowText(std::int32_t y) {
        std::string text;
        for (std::int32_t x = 0; x < kWidth; ++x)
            if (Window(x, y) != 0) text += static_cast<char>(Window(x, y));
        return text;
    }
    std::size_t SlackWritten() const {
        std::size_t written = 0;
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = kWidth; x < kPitch; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y * kPitch + x) + m_start) % m_buffer.size();
                written += m_buffer[at] != kSlack;
            }
        return written;
    }
    std::size_t PixelsSet() {
        std::size_t set = 0;
        for (std::int32_t y = 0; y < kHeight; ++y)
            for (std::int32_t x = 0; x < kWidth; ++x) set += Window(x, y) != 0;
        return set;
    }
    int LogCount(const std::string& needle) const {
        int n = 0;
        for (const auto& line : m_log) n += line.find(needle) != std::string::npos;
        return n;
    }
    ClipRect All() const { return {0, 0, kWidth, kHeight}; }

    std::vector<std::uint8_t> m_hues;
    std::vector<std::uint8_t> m_file;
    std::vector<std::uint16_t> m_buffer;
    std::uint32_t m_start = 0;
    SpanTarget m_target;
    std::vector<std::string> m_log;
    int m_observer = 0;
};
