#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace Pl {

enum class LogLevel { Error = 1, Information = 3, Warning = 4 };

/// An internal inconsistency, and the place that noticed it.
struct Alert {
    std::string message;
    std::string function;
    std::string file;
    int line = 0;
};

/// The application's log and its alerts. Each goes to standard error unless it has a sink. Sinks get UTF-8.
class AppLogMgr {
public:
    using LogSink = std::function<void(LogLevel, const std::string&)>;
    using AlertSink = std::function<void(const Alert&)>;

    static AppLogMgr& get();

    void appLog(LogLevel level, const std::string& text) const;
    void appLog(LogLevel level, const std::wstring& text) const;
    void raise(const Alert& alert) const;

    /// An empty sink restores standard error.
    void setLogSink(LogSink sink);
    void setAlertSink(AlertSink sink);

private:
    AppLogMgr() = default;

    LogSink logSink_;
    AlertSink alertSink_;
};

/// Raises an alert and returns: the caller goes on.
void bugAlertInternal(std::string_view message, const char* function, const char* file, int line);
void bugAlertInternal(std::wstring_view message, const char* function, const char* file, int line);

}  // namespace Pl
