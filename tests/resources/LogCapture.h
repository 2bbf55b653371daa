// A test helper that keeps the report lines written while it lives.
#pragma once

#include <string>
#include <vector>

#include "shared/base/foundation/QZReport.h"

class LogCapture {
public:
    enum class Kind { Any, Warning, Error };

    LogCapture() {
        m_id = QZReport::addObserver([this](const QZReport::Line& line) { m_lines.push_back(line); });
    }
    ~LogCapture() { QZReport::removeObserver(m_id); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Lines of the kind whose text contains `needle` (every line of the kind when empty).
    int count(const std::string& needle, Kind kind = Kind::Any) const {
        int n = 0;
        for (const auto& line : m_lines)
            if (isKind(line, kind) && line.text.find(needle) != std::string::npos) ++n;
        return n;
    }
    int warnings() const { return count("", Kind::Warning); }
    void clear() { m_lines.clear(); }

private:
    // Warnings and messages share a level; the prefix tells them apart.
    static bool isKind(const QZReport::Line& line, Kind kind) {
        switch (kind) {
            case Kind::Any:
                return true;
            case Kind::Warning:
                return line.prefix.find("warning") != std::string::npos;
            case Kind::Error:
                return line.level == QZReport::LevelError;
        }
        return false;
    }
    std::vector<QZReport::Line> m_lines;
    int m_id = 0;
};
