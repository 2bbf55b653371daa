// LogCapture: collects the report lines written while it lives, for tests of the language code.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "shared/base/app/QZReport.h"

// Registers a report observer on construction and removes it on destruction; in between, each
// reported line is stored as its prefix and text joined with nothing between them. The observer
// and the query methods take the same mutex, so a line reported on another thread cannot change
// the vector while a test reads it. The observer holds `this` and the id belongs to one
// registration, so the class cannot be copied.
class LogCapture {
public:
    LogCapture() {
        m_id = QZReport::addObserver([this](const QZReport::Line& line) {
            std::lock_guard lock(m_mutex);
            m_lines.push_back(line.prefix + line.text);
        });
    }
    ~LogCapture() { QZReport::removeObserver(m_id); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // True when some line holds `text`.
    bool contains(std::string_view text) const {
        std::lock_guard lock(m_mutex);
        for (const std::string& line : m_lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
    int count(std::string_view text) const {
        std::lock_guard lock(m_mutex);
        int n = 0;
        // Counts lines, not occurrences: a line that holds the text twice still adds 1.
        for (const std::string& line : m_lines) n += line.find(text) != std::string::npos;
        return n;
    }
    std::vector<std::string> lines() const {
        std::lock_guard lock(m_mutex);
        return m_lines;
    }
    void clear() {
        std::lock_guard lock(m_mutex);
        m_lines.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    int m_id = 0;
};
