/*
 * Routes log lines and alerts to replaceable sinks, or to standard error while a sink is empty.
 * The wide overloads convert to UTF-8 and forward to the narrow ones, so each sink is consulted in
 * one place. All callers share one manager, built on first use.
 */
#include <host/Base/AppLog.h>

#include <host/Base/Text.h>

#include <iostream>
#include <utility>

namespace Pl {
namespace {

const char* nameOf(LogLevel level) {
    switch (level) {
        case LogLevel::Error: return "error";
        case LogLevel::Warning: return "warning";
        default: return "information";
    }
}

}  // namespace

AppLogMgr& AppLogMgr::get() {
    static AppLogMgr manager;
    return manager;
}

void AppLogMgr::appLog(LogLevel level, const std::string& text) const {
    if (logSink_) {
        logSink_(level, text);
    } else {
        std::cerr << nameOf(level) << ": " << text << '\n';
    }
}

void AppLogMgr::appLog(LogLevel level, const std::wstring& text) const { appLog(level, ToHString(text)); }

void AppLogMgr::raise(const Alert& alert) const {
    if (alertSink_) {
        alertSink_(alert);
    } else {
        std::cerr << alert.file << ':' << alert.line << ": alert in " << alert.function << ": " << alert.message
                  << '\n';
    }
}

void AppLogMgr::setLogSink(LogSink sink) { logSink_ = std::move(sink); }

void AppLogMgr::setAlertSink(AlertSink sink) { alertSink_ = std::move(sink); }

void bugAlertInternal(std::string_view message, const char* function, const char* file, int line) {
    // The braces fill Alert by position, and its first three fields are all strings, so swapping
    // two of them would still compile. `function` and `file` must not be null, because they become
    // std::string.
    AppLogMgr::get().raise({std::string(message), function, file, line});
}

void bugAlertInternal(std::wstring_view message, const char* function, const char* file, int line) {
    bugAlertInternal(ToHString(message), function, file, line);
}

}  // namespace Pl
