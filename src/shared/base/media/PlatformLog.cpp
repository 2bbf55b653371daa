// The platform layer's lines in the report log, at their own level.
#include "shared/base/media/PlatformLog.h"

#include "platform/Log.h"
#include "shared/base/foundation/QZReport.h"

namespace {
void ToReport(plat::LogLevel level, std::string_view line) {
    // The view need not end in a zero byte, so its length bounds each print, and "%.*s" keeps
    // percent signs in the line from acting as a format.
    const int length = static_cast<int>(line.size());
    switch (level) {
        case plat::LogLevel::Error:
            QZReport::error("%.*s", length, line.data());
            break;
        case plat::LogLevel::Warning:
            QZReport::warning("%.*s", length, line.data());
            break;
        case plat::LogLevel::Message:
            QZReport::message("%.*s", length, line.data());
            break;
    }
}
}  // namespace

void RoutePlatformLog() {
    // CSoundManager calls this ahead of InitDirectSound, so the sink is set when the output opens.
    plat::setLogSink(ToReport);
}
