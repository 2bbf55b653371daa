// A test fixture that gives the logging facility a private log folder and lock folder, so that
// tests running side by side never share log numbers, and records every report line.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/InstallConfig.h"
#include "platform/MessageBox.h"
#include "shared/base/foundation/QZReport.h"
#include "support/harness/TempDir.h"

class QZReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        QZReport::reset();
        plat::setCommandLineLogDir(m_logs.path());
        plat::clearRecordedBoxes();
        m_observer = QZReport::addObserver([this](const QZReport::Line& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line);
        });
    }
    void TearDown() override {
        QZReport::removeObserver(m_observer);
        QZReport::reset();
        plat::setCommandLineLogDir(std::nullopt);
        plat::clearRecordedBoxes();
    }

    std::string logFile(const std::string& name) const { return m_logs.file(name); }
    // The lines of a log file without their CR LF ends.
    std::vector<std::string> readLog(const std::string& name) const {
        std::ifstream in(logFile(name), std::ios::binary);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            lines.push_back(line);
        }
        return lines;
    }
    std::vector<QZReport::Line> lines() {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    // Index of the first recorded report whose prefix + text contains `needle`, else -1.
    int find(const std::string& needle) {
        auto all = lines();
        for (std::size_t i = 0; i < all.size(); ++i)
            if ((all[i].prefix + all[i].text).find(needle) != std::string::npos) return static_cast<int>(i);
        return -1;
    }

    velmor::harness::TempDir m_logs;
    velmor::harness::TempDir m_runtime;
    velmor::harness::ScopedEnv m_runtimeEnv{"XDG_RUNTIME_DIR", m_runtime.path()};

private:
    std::mutex m_mutex;
    std::vector<QZReport::Line> m_lines;
    int m_observer = 0;
};
