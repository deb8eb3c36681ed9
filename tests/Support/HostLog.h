#pragma once

#include <host/Base/AppLog.h>

#include <string>
#include <vector>

namespace Support {

/// Keeps what is written to the host's log, and its alerts, for as long as it exists.
struct HostLog {
    HostLog() {
        Pl::AppLogMgr::get().setLogSink([this](Pl::LogLevel level, const std::string& text) {
            (level == Pl::LogLevel::Error     ? errors
             : level == Pl::LogLevel::Warning ? warnings
                                              : information)
                .push_back(text);
        });
        Pl::AppLogMgr::get().setAlertSink([this](const Pl::Alert& alert) { alerts.push_back(alert.message); });
    }
    HostLog(const HostLog&) = delete;
    HostLog& operator=(const HostLog&) = delete;
    ~HostLog() {
        Pl::AppLogMgr::get().setLogSink({});
        Pl::AppLogMgr::get().setAlertSink({});
    }

    std::vector<std::string> errors;
    std::vector<std::string> warnings;
    std::vector<std::string> information;
    std::vector<std::string> alerts;
};

}  // namespace Support
