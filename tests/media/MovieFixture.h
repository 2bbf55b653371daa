// Helpers of the movie tests: a player context for single frames, a log watcher, and the
// pixel rules the decoders must follow.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/Clock.h"
#include "shared/base/foundation/QZReport.h"
#include "shared/base/media/Movie.h"
#include "shared/base/media/MovieVideo.h"

// Collects the report lines while it lives.
class LogWatch {
public:
    LogWatch() {
        m_id = QZReport::addObserver([this](const QZReport::Line& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line.text);
        });
    }
    ~LogWatch() { QZReport::removeObserver(m_id); }
    std::vector<std::string> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    std::size_t count(const std::string& part) {
        std::size_t n = 0;
        for (const std::string& line : lines()) n += line.find(part) != std::string::npos;
        return n;
    }
    std::string all() {
        std::string text;
        for (const std::string& line : lines()) text += line;
        return text;
    }

private:
    int m_id = 0;
    std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// One movie's decoder state without a file: frames go straight to MovieDecodeFrame.
struct FrameDecoder {
    explicit FrameDecoder(std::uint32_t flags = 0, plat::PixelFormat format = plat::PixelFormat::RGB555) {
        params.flags = flags;
        params.format = format;
        context = std::make_unique<MovieContext>();
        MovieVideoInit(*context, params);
    }
    bool decode(std::int32_t kind, const std::vector<std::uint8_t>& payload) {
        return MovieDecodeFrame(*context, params, payload, kind);
    }
    // The next frame: the surfaces swap as after every frame of a playback.
    void next() { MovieSwapFrames(params); }
    std::uint16_t pixel(std::int32_t x, std::int32_t y) const {
        return params.current.pixels[static_cast<std::size_t>(y) * params.current.pitch + x];
    }
    MovieParams params;
    std::unique_ptr<MovieContext> context;
};

// Runs the movie player on the manual clock (the feeder then steps inline).
struct ManualClockScope {
    ManualClockScope() { plat::installClock(&clock); }
    ~ManualClockScope() { plat::installClock(nullptr); }
    plat::ManualClock clock{5000};
};
